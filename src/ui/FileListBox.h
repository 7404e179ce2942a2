#pragma once

#include <QListView>
#include <QStringList>

namespace zelvora {

class PathListModel;

// The files of one folder whose names match a pattern, by name alone, with one
// selected file at most. Folders and hidden files are never listed. The list
// is read at once whenever the folder or the pattern is set, and the selection
// goes each time. Names and folders are kept byte for byte (see PathFromBytes)
// and shown with what cannot be decoded replaced.
class FileListBox : public QListView {
    Q_OBJECT
public:
    // `geometry` is in pixels from the parent's top-left corner. The list
    // starts on the process's current folder, and is first read when its
    // owner sets the pattern.
    FileListBox(QWidget* parent, const QString& name, const QRect& geometry);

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

signals:
    // A left double-click on a file's row.
    void fileDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void list();

    PathListModel* model_;
    QString path_;
    QString pattern_;
};

} // namespace zelvora
