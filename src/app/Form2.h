#pragma once

#include "ui/Window.h"

class QAction;
class QMenu;

namespace zelvora {

// A window that is never shown. It owns the tray icon's menu, comes into
// being the first time that menu pops up (or with the tray icon, where the
// desktop's tray shows that menu by itself), and stays until the program ends.
class Form2 : public Window {
    Q_OBJECT
public:
    Form2();
    ~Form2() override;

    // The tray menu: open, play, pause, stop, restore, minimise, a separator,
    // about and exit.
    QMenu& xMenu() { return *menu_; }

private:
    QAction* addItem(const char* name, const QString& caption);
    void restoreMainWindow();

    QMenu* menu_;
};

Form2& form2();
void DiscardMenuWindow();

} // namespace zelvora
