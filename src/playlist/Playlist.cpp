/*
 * Keeps the playlist's entries in a filtered model and opens it lazily: the first call to model(),
 * or to any accessor built on it, reads the file and emits opened. close() writes the entries back
 * and empties the model, so a later use reads the file again.
 */
#include "playlist/Playlist.h"

#include "playlist/PlaylistFile.h"

namespace zelvora {

Playlist::Playlist(std::function<QString()> file, QObject* parent)
    : QObject(parent), file_(std::move(file))
{
    model_.setRowFilter(&StorableEntry);
}

PathListModel& Playlist::model()
{
    open();
    return model_;
}

void Playlist::open()
{
    if (open_)
        return;
    open_ = true;
    appendFile();
    emit opened();
}

void Playlist::close()
{
    if (!open_)
        return;
    write();
    open_ = false;
    model_.setStringList({});
}

// Opening reads the file already.
void Playlist::read()
{
    if (open_)
        appendFile();
    else
        open();
}

void Playlist::appendFile()
{
    if (const auto entries = ReadPlaylistFile(file_()))
        model_.appendAll(*entries);
}

bool Playlist::write() { return WritePlaylistFile(file_(), model_.stringList()); }

bool Playlist::add(const QString& path) { return model().append(path); }

void Playlist::remove(int row) { model().removeAt(row); }

QStringList Playlist::entries() { return model().stringList(); }

int Playlist::count() { return model().rowCount(); }

QString Playlist::entry(int row) { return model().path(row); }

// Before its first use the list is not known to be empty, so this answers true without reading the
// file.
bool Playlist::mayHaveEntries() const { return !open_ || model_.rowCount() > 0; }

} // namespace zelvora
