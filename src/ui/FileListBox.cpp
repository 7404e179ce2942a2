#include "ui/FileListBox.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include <QDir>
#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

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
// case, sorted by name the same way. Hidden files are left out. Runs on a
// worker thread; a cancelled reading stops early and gives nothing.
void matchingFiles(QPromise<QStringList>& promise, const QString& folder,
                   const QStringList& patterns)
{
    QStringList names;
    std::error_code error;
    std::filesystem::directory_iterator it(PathBytes(folder).toStdString(), error);
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        if (promise.isCanceled())
            return;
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
    promise.addResult(std::move(names));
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

// A reading still running is told to stop; its watcher goes with the list, so
// its names arrive nowhere.
FileListBox::~FileListBox()
{
    if (reading_)
        reading_->cancel();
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

bool FileListBox::listing() const { return readingDue_ || reading_; }

// The rows go at once, not when the new names arrive: until then they would
// be names from another folder, or another pattern, that a click could pick.
// Emptying the model resets it, which drops the selection with it.
void FileListBox::list()
{
    model_->setStringList({});
    if (reading_) {
        reading_->cancel();
        reading_ = nullptr;
    }
    if (!readingDue_) {
        readingDue_ = true;
        QMetaObject::invokeMethod(this, &FileListBox::startReading, Qt::QueuedConnection);
    }
}

void FileListBox::startReading()
{
    if (!readingDue_)
        return;
    readingDue_ = false;
    auto* reading = new QFutureWatcher<QStringList>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] { showRead(reading); });
    reading_ = reading;
    reading->setFuture(QtConcurrent::run(matchingFiles, path_,
                                         pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts)));
}

void FileListBox::showRead(QFutureWatcher<QStringList>* reading)
{
    reading->deleteLater();
    if (reading != reading_)
        return;
    reading_ = nullptr;
    const QFuture<QStringList> names = reading->future();
    if (names.isCanceled() || names.resultCount() == 0)
        return;
    model_->setStringList(names.result());
    emit listed();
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
