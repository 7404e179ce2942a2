#include "app/SideWindows.h"

#include "app/Form1.h"
#include "app/Program.h"
#include "folder/Form3.h"
#include "playlist/Form4.h"
#include "playlist/Playlist.h"
#include "ui/Docking.h"
#include "ui/Twips.h"

namespace zelvora {

namespace {

QRect mainWindowFrame()
{
    const Form1& main = form1();
    return {main.pos(), main.size()};
}

WindowSlot<Form3>& folderSlot()
{
    static WindowSlot<Form3> s([] {
        auto* w = new Form3(player());
        QObject::connect(w, &Form3::addToPlaylist, &playlist(),
                         [](const QString& path) { playlist().add(path); });
        return w;
    });
    return s;
}

// The playlist window stands first where the main window says, so the main
// window comes into being before it; its load step closes side windows, so it
// must not come after one of them.
WindowSlot<Form4>& playlistSlot()
{
    static WindowSlot<Form4> s([] {
        const QRect main = mainWindowFrame();
        auto* w = new Form4(player(), playlist());
        // Where the window first stands, until it is docked.
        w->move(main.x() - w->width() + Px(300), main.y() + Px(900));
        return w;
    });
    return s;
}

} // namespace

Form3& form3() { return folderSlot().get(); }
Form3* form3IfExists() { return folderSlot().ifExists(); }
Form4& form4() { return playlistSlot().get(); }
Form4* form4IfExists() { return playlistSlot().ifExists(); }

void DockFolderWindow()
{
    const QRect main = mainWindowFrame();
    if (Form3* w = form3IfExists())
        w->move(DockedLeftOf(main, w->size()));
}

void DockPlaylist()
{
    const QRect main = mainWindowFrame();
    if (Form4* w = form4IfExists())
        w->move(DockedRightOf(main));
}

void DockSideWindows()
{
    playlist().open();
    DockFolderWindow();
    DockPlaylist();
}

void ShowPlaylist()
{
    Form4& w = form4();
    DockPlaylist();
    w.show();
    w.raise();
}

void DropOnMainWindow(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    ShowPlaylist();
    form4().addAndPlay(paths);
}

void OpenMuiscFolder()
{
    player().setRestartAtEnd(false);
    form1(); // first, for the reason the playlist's slot gives
    Form3& w = form3();
    // Docked before it is shown, so that a window that was hidden never
    // flashes up where it was and then jumps to the main window's side.
    DockFolderWindow();
    w.show();
    w.raise();
    w.listSavedFolder();
}

void CloseFolderWindow() { folderSlot().closeIfExists(); }

void ClosePlaylist()
{
    playlistSlot().closeIfExists();
    playlist().close();
}

void DiscardFolderWindow() { folderSlot().discard(); }
void DiscardPlaylistWindow() { playlistSlot().discard(); }

} // namespace zelvora
