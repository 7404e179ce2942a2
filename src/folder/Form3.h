#pragma once

#include <QString>

#include "ui/SideWindow.h"

namespace zelvora {

class FileListBox;
class Label;
class Player;

// The media folder window: a small borderless window docked at the main
// window's left edge. It lists the media files of one folder, plays the
// selected one or adds it to the playlist. The folder is remembered in the
// folder file, which only the folder picker writes.
class Form3 : public SideWindow {
    Q_OBJECT
public:
    explicit Form3(Player& player);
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

    // Lists the folder the folder file names, if it can; any failure leaves
    // the list on the folder it shows. A missing folder file is created empty.
    void listSavedFolder();

signals:
    // "添加": the selected file is to join the playlist.
    void addToPlaylist(const QString& path);

private:
    void createControls();
    void chooseFolder();
    void playSelected();
    void addSelectedToPlaylist();
    QString selectedPath() const;

    Player& player_;
    FileListBox* file1_;
    Label* label1_;
    Label* label2_;
    Label* label3_;
    Label* label4_;
};

// The file in the program folder that keeps the last media folder: its path
// and nothing else, in the file system's own bytes.
inline constexpr const char* kFolderFileName = "FilePath.path";

} // namespace zelvora
