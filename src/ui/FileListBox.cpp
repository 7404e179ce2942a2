#include "ui/FileListBox.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include <QDir>
#include <QMouseEvent>

#include "base/FileNames.h"
#include "ui/PathListModel.h"

namespace zelvora {

namespace {

// Folders and names go to the system as their own bytes, not through QDir or
// QFileInfo: those would lose what is not UTF-8 (see PathFromBytes), so such
// a folder could not be listed, nor such a file shown.

QString currentFolder()
{
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    return error ? QDir::currentPath() : PathFromBytes(here.native());
}

QString cleanFolder(const QString& folder)
{
    // Lexical cleaning only: a folder reached through a link keeps the name
    // it was given.
    const QString absolute =
        QDir::isAbsolutePath(folder) ? folder : currentFolder() + QLatin1Char('/') + folder;
    return QDir::toNativeSeparators(QDir::cleanPath(absolute));
}

bool listable(const QString& folder)
{
    const QByteArray bytes = PathBytes(folder);
    std::error_code error;
    return std::filesystem::is_directory(bytes.toStdString(), error)
        && ::access(bytes.constData(), R_OK | X_OK) == 0;
}

// The names of the regular files in `folder` (links to them included) that
// match one of `patterns` (all of them when there is none), without regard to
// case, sorted by name the same way. Hidden files are left out.
QStringList matchingFiles(const QString& folder, const QStringList& patterns)
{
    QStringList names;
    std::error_code error;
    std::filesystem::directory_iterator it(PathBytes(folder).toStdString(), error);
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code kind;
        if (!it->is_regular_file(kind))
            continue;
        const QString path = PathFromBytes(name);
        // Matched and compared as shown: the patterns are plain text, and a
        // lone surrogate would make the match fail.
        if (patterns.isEmpty() || QDir::match(patterns, ShownPath(path)))
            names << path;
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = QString::compare(ShownPath(a), ShownPath(b), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

} // namespace

FileListBox::FileListBox(QWidget* parent, const QString& name, const QRect& geometry)
    : QListView(parent), model_(new PathListModel(this)),
      path_(cleanFolder(currentFolder()))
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
    return selected.isEmpty() ? QString() : model_->path(selected.first().row());
}

QStringList FileListBox::rows() const { return model_->stringList(); }

void FileListBox::list()
{
    // A new string list resets the model, which drops the selection with it.
    model_->setStringList(
        matchingFiles(path_, pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts)));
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
