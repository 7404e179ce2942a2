#pragma once

#include "ui/Window.h"

namespace zelvora {

class Label;

// A small green window with the product's name, version, a note from its
// author and two links: an e-mail address and a web address. Pointing at a
// link frames it, clicking it hands the address to the desktop, and a press
// of any button on the window's background closes the window.
class frmAbout : public Window {
    Q_OBJECT
public:
    frmAbout();
    ~frmAbout() override;

    // Centres the window across the screen (its top stays fixed) and puts in
    // the author's note.
    void load() override;

    Label& Label1() { return *label1_; }
    Label& Label2() { return *label2_; }
    Label& Label3() { return *label3_; }
    Label& Label4() { return *label4_; }
    Label& Label5() { return *label5_; }
    Label& Label6() { return *label6_; }
    Label& Label7() { return *label7_; }
    Label& Image1() { return *image1_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void openMail();
    void openWeb();

    Label* label1_;
    Label* label2_;
    Label* label3_;
    Label* label4_;
    Label* label5_;
    Label* label6_;
    Label* label7_;
    Label* image1_;
};

// What the links show and open. They are placeholders that belong to no one.
inline constexpr const char* kMakerMail = "zelvora@example.com";
inline constexpr const char* kMakerWeb = "https://www.example.com/zelvora/";

// The About window, brought into being (hidden) by the first use.
frmAbout& about();
frmAbout* aboutIfExists();

// Shows the About window and brings it forward; a closed one comes into
// being and runs its load step first.
void ShowAbout();

// Destroys the window without its closing step (see DiscardWindows).
void DiscardAboutWindow();

} // namespace zelvora
