#include "app/FileListBox.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStringListModel>

namespace zelvora {

namespace {

QString cleanFolder(const QString& folder)
{
    // Lexical cleaning only: a folder reached through a link keeps the name
    // it was given.
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(folder).absolutePath()));
}

bool listable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

} // namespace

FileListBox::FileListBox(QWidget* parent, const QString& name, const QRect& geometry)
    : QListView(parent), model_(new QStringListModel(this)),
      path_(cleanFolder(QDir::currentPath()))
{
    setObjectName(name);
    setGeometry(geometry);
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    connect(this, &QAbstractItemView::doubleClicked, this, &FileListBox::fileDoubleClicked);
}

bool FileListBox::setPath(const QString& folder)
{
    // An embedded NUL would cut the name short on its way to the system, so
    // the folder checked would not be the one named.
    if (folder.isEmpty() || folder.contains(QChar(u'\0')))
        return false;
    const QString cleaned = cleanFolder(folder);
    if (!listable(cleaned))
        return false;
    path_ = cleaned;
    list();
    return true;
}

void FileListBox::setPattern(const QString& pattern)
{
    pattern_ = pattern;
    list();
}

QString FileListBox::FileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

QStringList FileListBox::rows() const { return model_->stringList(); }

void FileListBox::list()
{
    QDir dir(path_);
    // Name filters match without regard to case unless told otherwise; not
    // asking for hidden entries leaves out the dot-files.
    dir.setNameFilters(pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts));
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    // A new string list resets the model, which drops the selection with it.
    model_->setStringList(dir.entryList());
}

// The view raises its double-click for a row only, but for any button; only
// the left one opens a file.
void FileListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

} // namespace zelvora
