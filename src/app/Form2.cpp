/*
 * Builds the tray menu's window, which is made on the first call to form2() through a static slot
 * and forgotten by DiscardMenuWindow. Each menu item, once chosen, reaches the main window or the
 * player through form1() and player(), so a choice can bring either of them into being.
 */
#include "app/Form2.h"

#include <QMenu>

#include "about/frmAbout.h"
#include "app/Form1.h"
#include "app/Program.h"
#include "base/TimerSwitch.h"
#include "playback/Player.h"
#include "ui/PictureBox.h"

namespace zelvora {

namespace {

WindowSlot<Form2>& slot()
{
    static WindowSlot<Form2> s;
    return s;
}

} // namespace

Form2& form2() { return slot().get(); }
void DiscardMenuWindow() { slot().discard(); }

Form2::Form2() : Window(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("ZelvoraPlayer"));
    // Closing this window does not count toward Qt quitting after the last window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowState(Qt::WindowMaximized);

    menu_ = new QMenu(QStringLiteral("Menus"), this);
    menu_->setObjectName(QStringLiteral("xMenu"));
    connect(addItem("xOpen", QStringLiteral("打开")), &QAction::triggered, this,
            [] { form1().xOpen(); });
    connect(addItem("xPlay", QStringLiteral("播放")), &QAction::triggered, this,
            [] { player().play(); });
    connect(addItem("xPause", QStringLiteral("暂停")), &QAction::triggered, this,
            [] { player().pause(); });
    connect(addItem("xStop", QStringLiteral("停止")), &QAction::triggered, this,
            [] { player().stop(); });
    connect(addItem("xMax", QStringLiteral("最大化")), &QAction::triggered, this,
            &Form2::restoreMainWindow);
    connect(addItem("xMin", QStringLiteral("最小化")), &QAction::triggered, this,
            [] { form1().hideToTray(); });
    menu_->addSeparator()->setObjectName(QStringLiteral("xx"));
    connect(addItem("xAbout", QStringLiteral("关于")), &QAction::triggered, this, &ShowAbout);
    connect(addItem("xExit", QStringLiteral("退出")), &QAction::triggered, this, &EndProgram);
}

Form2::~Form2() = default;

QAction* Form2::addItem(const char* name, const QString& caption)
{
    QAction* item = menu_->addAction(caption);
    // The ASCII name becomes the item's object name, so an item can be found by that name whatever
    // its caption.
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

// Back to its normal size, not maximised, with a fresh screen on which the
// spiral runs. The squares' timer and the effect switch count are left as
// they are.
void Form2::restoreMainWindow()
{
    Form1& main = form1();
    // The minimised flag is cleared first. Then only the maximised bit is removed from the window
    // state, and any other bits stay as they were.
    main.setMinimised(false);
    main.setWindowState(main.windowState() & ~Qt::WindowMaximized);
    main.show();
    main.Picture1().Cls();
    // Turns the spiral's timer back on over the area that was just cleared.
    SetEnabled(main.Timer2(), true);
}

} // namespace zelvora
