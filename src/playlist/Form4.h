#pragma once

#include <QStringList>

#include "ui/SideWindow.h"

namespace zelvora {

class Label;
class ListBox;
class Player;
class Playlist;

// The playlist window: a small borderless window docked at the main window's
// right edge. Its list shows the playlist; the playlist is read from its file
// when the window comes into being (unless it was already in use) and written
// back when the window closes.
class Form4 : public SideWindow {
    Q_OBJECT
public:
    Form4(Player& player, Playlist& playlist);
    ~Form4() override;

    // Opens the playlist: its first use reads the playlist file and turns
    // restarting on.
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

    Player& player_;
    Playlist& playlist_;
    ListBox* list1_;
    Label* label1_;
    Label* label2_;
    Label* label3_;
};

} // namespace zelvora
