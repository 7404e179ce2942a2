#pragma once

#include <gtest/gtest.h>

#include <optional>

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/DesktopServices.h"
#include "app/Form1.h"
#include "app/Program.h"
#include "app/SideWindows.h"
#include "base/Services.h"
#include "common/FakeMediaDevice.h"
#include "playback/Player.h"
#include "playlist/Playlist.h"

namespace zelvora::fakes {

// Runs each test against a fresh program: fake device, scripted dialogs and
// instance check, an end that is only recorded, and an empty program folder
// of its own.
class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DiscardWindows();
        saved_ = services();
        savedMaker_ = mediaDeviceMaker();
        mediaDeviceMaker() = [this] {
            auto d = std::make_unique<FakeMediaDevice>();
            device = d.get();
            return d;
        };
        services().chooseMediaFile = [this](QWidget*, const QString& filter, int index) {
            dialogFilter = filter;
            dialogIndex = index;
            tickingDuringDialog = player().ticking();
            return dialogAnswer;
        };
        services().chooseFolder = [this](QWidget* owner, const QString& title) {
            folderPickerOwner = owner;
            folderPickerTitle = title;
            ++folderPickerRuns;
            return folderAnswer;
        };
        services().popUpMenu = [this](QMenu& menu, const QPoint& pos) {
            ++menuPopUps;
            if (answerMenu)
                answerMenu(menu, pos);
        };
        services().systemTrayAvailable = [this] { return trayAvailable; };
        services().showWarning = [this](const QString& title, const QString& text) {
            warnings << title + QLatin1Char('|') + text;
        };
        services().anotherInstanceRunning = [this] { return anotherInstance; };
        services().openAddress = [this](const QUrl& address) { openedAddresses << address; };
        services().endProgram = [this] { ++ends; };
        // The data files go to a folder of the test's own.
        services().programFolder = [this] { return programFolder.path(); };
    }

    // The main window, brought into being if need be, shown and on screen.
    Form1& shown()
    {
        Form1& f = form1();
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        return f;
    }

    void TearDown() override
    {
        DiscardWindows();
        services() = saved_;
        mediaDeviceMaker() = savedMaker_;
        device = nullptr;
    }

    FakeMediaDevice* device = nullptr;
    QString dialogAnswer;
    QString dialogFilter;
    int dialogIndex = 0;
    // Whether the status ticks ran while the open-file dialog was up.
    std::optional<bool> tickingDuringDialog;
    // The folder picker's answer (empty: cancelled) and what it was asked.
    QString folderAnswer;
    QWidget* folderPickerOwner = nullptr;
    QString folderPickerTitle;
    int folderPickerRuns = 0;
    // Runs while the tray menu is "open"; it may trigger an item.
    std::function<void(QMenu&, const QPoint&)> answerMenu;
    int menuPopUps = 0;
    bool trayAvailable = true;
    QStringList warnings;
    bool anotherInstance = false;
    // Addresses handed to the desktop, in order.
    QList<QUrl> openedAddresses;
    int ends = 0;
    QTemporaryDir programFolder;

private:
    Services saved_;
    std::function<std::unique_ptr<MediaDevice>()> savedMaker_;
};

} // namespace zelvora::fakes
