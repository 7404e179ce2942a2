#pragma once

#include <functional>

#include <QObject>
#include <QStringList>

#include "playback/Player.h"
#include "ui/PathListModel.h"

namespace zelvora {

// The playlist while the program runs. It is open from its first use until
// the playlist window closes: opening reads the playlist file, and closing
// writes the entries back over it and forgets them, so the next use reads
// the file again. Reading the entries or their count is a use too, so no
// caller needs a window for them.
class Playlist : public QObject, public TrackList {
    Q_OBJECT
public:
    // `file` gives the playlist file's path, asked at every read and write.
    explicit Playlist(std::function<QString()> file, QObject* parent = nullptr);

    // The entries, as the playlist window shows them. Opens the playlist.
    PathListModel& model();

    bool isOpen() const { return open_; }
    // The first use: reads the file (see read) and reports opened().
    void open();
    // Writes the entries and forgets them; nothing when the playlist is not open.
    void close();

    // Appends the file's entries: all of them or, when the file is missing or
    // damaged, none. Opens the playlist first.
    void read();
    // Writes every entry over the file. A write that fails leaves the
    // previous file as it was.
    bool write();

    // Appends an entry (the list refuses one it cannot store, or past its
    // size); opens the playlist first.
    bool add(const QString& path);
    void remove(int row);
    QStringList entries();

    int count() override;
    QString entry(int row) override;
    // Known empty only while open: a closed list has its file still unread.
    bool mayHaveEntries() const override;

signals:
    // The playlist was opened and its file read.
    void opened();

private:
    void appendFile();

    std::function<QString()> file_;
    PathListModel model_;
    bool open_ = false;
};

} // namespace zelvora
