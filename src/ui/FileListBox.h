#pragma once

#include <QListView>
#include <QPointer>
#include <QStringList>

template <class T>
class QFutureWatcher;

namespace zelvora {

class PathListModel;

// The files of one folder whose names match a pattern, by name alone, with one
// selected file at most. Folders and hidden files are never listed. Setting
// the folder or the pattern empties the list (the selection goes with it) and
// has the folder read again on a worker thread, from the next turn of the
// event loop: a folder of tens of thousands of files takes a good part of a
// second to read, and the window must go on answering meanwhile. Settings made
// before that turn are read as one, so a folder that is replaced at once is
// never read. Names and folders are kept byte for byte (see PathFromBytes) and
// shown with what cannot be decoded replaced.
class FileListBox : public QListView {
    Q_OBJECT
public:
    // `geometry` is in pixels from the parent's top-left corner. The list
    // starts on the process's current folder, and is first read when its
    // owner sets the pattern.
    FileListBox(QWidget* parent, const QString& name, const QRect& geometry);
    ~FileListBox() override;

    // The folder listed: a full path in native separators, with no trailing
    // separator except for the root folder.
    QString Path() const { return path_; }
    // Lists `folder` (made absolute and cleaned). A text that is empty, is not
    // an existing folder or names one that cannot be read fails, and leaves
    // the folder and the rows as they were.
    bool setPath(const QString& folder);

    // Wildcards separated by semicolons ("*.mp3;*.wav"), matched without
    // regard to case.
    QString Pattern() const { return pattern_; }
    void setPattern(const QString& pattern);

    // The selected file's name; empty when none is selected.
    QString FileName() const;
    QStringList rows() const;

    // True from setting the folder or the pattern until the rows show them.
    bool listing() const;

signals:
    // The rows now show the folder and the pattern last set.
    void listed();

    // A left double-click on a file's row.
    void fileDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void list();
    void startReading();
    void showRead(QFutureWatcher<QStringList>* reading);

    PathListModel* model_;
    // The reading under way, if any; an older one still running was cancelled
    // and its names are dropped.
    QPointer<QFutureWatcher<QStringList>> reading_;
    bool readingDue_ = false;
    QString path_;
    QString pattern_;
};

} // namespace zelvora
