#pragma once

#include <QString>

#include "app/SideWindow.h"

namespace zelvora {

class FileListBox;
class Label;

// The media folder window: a small borderless window docked at the main
// window's left edge. It lists the media files of one folder, plays the
// selected one or adds it to the playlist. The folder is remembered in the
// folder file, which only the folder picker writes.
class Form3 : public SideWindow {
    Q_OBJECT
public:
    Form3();
    ~Form3() override;

    // Sets the media pattern and the buttons' idle colour. It does not place
    // the window: whoever brings it into being docks it.
    void load() override;

    FileListBox& File1() { return *file1_; }
    // The close button "+", the folder picker, "播放" and "添加".
    Label& Label1() { return *label1_; }
    Label& Label2() { return *label2_; }
    Label& Label3() { return *label3_; }
    Label& Label4() { return *label4_; }

private:
    void createControls();
    void chooseFolder();
    void playSelected();
    void addSelectedToPlaylist();
    QString selectedPath() const;

    FileListBox* file1_;
    Label* label1_;
    Label* label2_;
    Label* label3_;
    Label* label4_;
};

// The file in the program folder that keeps the last media folder: its path
// and nothing else, in the file system's own bytes.
inline constexpr const char* kFolderFileName = "FilePath.path";

// The media folder window, brought into being (hidden) by the first use.
Form3& form3();
Form3* form3IfExists();

// Destroys the media folder window without its closing step (see
// DiscardWindows).
void DiscardFolderWindow();

// Moves the media folder window flush against the main window's left edge,
// tops level.
void DockFolderWindow();

// Shows the media folder window docked at the main window's left edge, turns
// restarting off and lists the folder the folder file names, if it can.
void OpenMuiscFolder();

} // namespace zelvora
