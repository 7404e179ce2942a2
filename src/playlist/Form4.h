#pragma once

#include <QStringList>

#include "app/SideWindow.h"

namespace zelvora {

class Label;
class ListBox;

// The playlist window: a small borderless window docked at the main window's
// right edge. Its list is the playlist while the program runs; the list is
// read from the playlist file when the window comes into being and written
// back when it closes.
class Form4 : public SideWindow {
    Q_OBJECT
public:
    Form4();
    ~Form4() override;

    // Places the window beside the main window, reads the playlist file and
    // turns restarting on.
    void load() override;

    ListBox& List1() { return *list1_; }
    // The close button "+", the play-mode switch and the "清除" button.
    Label& Label1() { return *label1_; }
    Label& Label2() { return *label2_; }
    Label& Label3() { return *label3_; }

    // Appends the playlist file's entries to the list: all of them or, when
    // the file is missing or damaged, none.
    void DuQu();
    // Writes the whole list over the playlist file. A write that fails leaves
    // the previous file as it was.
    bool WriteList();

    // Files dropped on the list or the main window: appended in order, and the
    // first of them played.
    void addAndPlay(const QStringList& paths);

protected:
    void closing() override;

private:
    void createControls();
    void switchPlayMode();
    void removeLast();
    void removeSelectedOnRightRelease(Qt::MouseButton button);
    void playSelected();

    ListBox* list1_;
    Label* label1_;
    Label* label2_;
    Label* label3_;
};

// The playlist window, brought into being (hidden) by the first use.
Form4& form4();
Form4* form4IfExists();

// Destroys the playlist window without its closing step (see DiscardWindows).
void DiscardPlaylistWindow();

// Shows the playlist window and docks it at the main window's right edge.
void ShowPlaylist();

// Moves the playlist window flush against the main window's right edge, tops
// level.
void DockPlaylist();

// Files dropped on the main window or its screen: the playlist window is shown
// and docked, the files are appended and the first is played. A drop without
// files does nothing at all.
void DropOnMainWindow(const QStringList& paths);

} // namespace zelvora
