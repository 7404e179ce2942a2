#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>

struct xcb_connection_t;
struct _XCBKeySymbols;

namespace zelvora::x11 {

// A private Xvfb on a free display number. The server dies with this object,
// and with the test process too if that is killed before it can clean up.
class Xvfb {
public:
    // With `framebufferFolder`, the server also keeps its screen in a file
    // there (Xvfb_screen0, in XWD format), which is what it really shows:
    // screenshots read it, since GetImage on a window covered by another can
    // answer with black.
    explicit Xvfb(const QString& framebufferFolder = {});
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or empty when the server did not come up.
    const QString& display() const { return display_; }
    QString log();

private:
    QProcess server_;
    QString display_;
};

// A desktop tray (a small panel of Debian's) on a display, for as long as this
// object lives.
class TrayHost {
public:
    enum class Panel {
        // A small tray in the bottom-right corner, an ordinary window.
        Corner,
        // A dock along the top edge that reserves its strip of the screen
        // (a strut), as desktop panels do: a window manager keeps other
        // windows off that strip, except full-screen ones.
        TopStrut,
    };
    // Either panel is this many pixels high.
    static constexpr int kHeight = 24;

    explicit TrayHost(const QString& display, Panel panel = Panel::Corner);
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool started() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

// A window manager (openbox) on a display, for as long as this object lives.
class WindowManager {
public:
    explicit WindowManager(const QString& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool started() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

// One top-level window that was mapped while we watched, with what it said
// about itself at that moment.
struct MappedWindow {
    uint32_t id = 0;
    qint64 pid = 0; // _NET_WM_PID, 0 when absent
    std::string title; // _NET_WM_NAME (UTF-8), else WM_NAME
    // When the map reached us, read before the questions above were asked.
    std::chrono::steady_clock::time_point seenAt;
};

// Watches a display's root for top-level windows being mapped, and types on
// its keyboard through XTEST. Every map is recorded with the owner's pid and
// the title, so a test can ask afterwards which windows a process ever showed,
// not only which ones are up now.
class XWatcher {
public:
    explicit XWatcher(const QString& display);
    ~XWatcher();
    XWatcher(const XWatcher&) = delete;
    XWatcher& operator=(const XWatcher&) = delete;

    bool connected() const { return connection_ != nullptr; }

    // Waits at most `timeout` for a window matching `pred` to have been mapped
    // (counting maps seen earlier too).
    std::optional<MappedWindow> waitForMapped(const std::function<bool(const MappedWindow&)>& pred,
                                              std::chrono::milliseconds timeout);

    // Reads whatever events have arrived, without waiting.
    void drain();

    // Reads what has arrived and forgets every map recorded so far.
    void forgetMapped();

    // Every top-level map recorded so far.
    const std::vector<MappedWindow>& mapped() const { return mapped_; }
    std::vector<MappedWindow> mappedBy(qint64 pid, const std::string& title) const;

    bool isViewable(uint32_t window);

    // Whether `window`'s _NET_WM_STATE holds the atom named `state`.
    bool hasState(uint32_t window, const char* state);

    // The state a window manager gave `window` in its WM_STATE: 1 normal,
    // 3 iconic; nothing while no window manager manages it.
    std::optional<uint32_t> wmState(uint32_t window);
    static constexpr uint32_t kNormalState = 1;

    // `window`'s rectangle on the screen, its border left out.
    std::optional<QRect> screenGeometry(uint32_t window);

    // The colours the screen shows in `area`, whichever windows they are
    // of, 0xRRGGBB, row by row.
    std::optional<std::vector<uint32_t>> screenPixels(QRect area) { return pixels(root_, area); }

    // Gives `window` the keyboard focus, as a click on it would, and presses
    // and releases the Return key on the server's keyboard.
    bool focusAndPressReturn(uint32_t window);

    // The shape the server clips `window` to, as its rectangles in the
    // window's own pixels; nothing when the server cannot say. A window
    // without a shape of its own reports its full rectangle.
    std::optional<std::vector<QRect>> boundingShape(uint32_t window);

    // Where `window`'s top-left corner lies on the screen.
    std::optional<QPoint> screenPosition(uint32_t window);

    // Moves the server's pointer to `local` in `window`'s pixels and clicks
    // a button there (1 left, 3 right), as a user would.
    bool clickAt(uint32_t window, QPoint local, int button = 1);

    // Two left clicks at `local` in `window`'s pixels, quickly enough to be
    // one double-click.
    bool doubleClickAt(uint32_t window, QPoint local);
    // The colours of `area` of `window` as the server shows them, 0xRRGGBB,
    // row by row; nothing when the server cannot say. Needs a 24-bit screen.
    std::optional<std::vector<uint32_t>> pixels(uint32_t window, QRect area);
    // Presses a button at `local` in `window`'s pixels, moves the pointer by
    // `by` in a few steps and lets go.
    bool dragFrom(uint32_t window, QPoint local, QPoint by, int button = 1);

    // Presses and releases the key `keysym` on the server's keyboard, which
    // goes to whatever holds the keyboard.
    bool pressKey(uint32_t keysym);

    // A window of `pid` that some other program has taken into a window of its
    // own (a tray icon in its tray) and that shows, if there is one now.
    std::optional<uint32_t> embeddedWindowOf(qint64 pid);

    // Whether a tray has claimed the screen's system tray.
    bool trayRunning();

    // Whether a window manager has announced itself on the screen.
    bool windowManagerRunning();

    // Pings `window` as a window manager does (_NET_WM_PING) and whether its
    // client answered within `timeout`. A client answers from its event loop,
    // so one whose event loop is held up does not.
    bool answersPing(uint32_t window, std::chrono::milliseconds timeout);

private:
    bool roundTrip();
    void readPending();
    void record(uint32_t window, std::chrono::steady_clock::time_point seenAt);
    void followReparented(uint32_t window, std::chrono::steady_clock::time_point seenAt);
    uint32_t atom(const char* name);
    std::string textProperty(uint32_t window, uint32_t property);

    xcb_connection_t* connection_ = nullptr;
    _XCBKeySymbols* keySymbols_ = nullptr;
    uint32_t root_ = 0;
    uint32_t netWmPid_ = 0;
    uint32_t netWmName_ = 0;
    std::vector<MappedWindow> mapped_;
    uint32_t wmProtocols_ = 0;
    uint32_t netWmPing_ = 0;
    uint32_t pingsSent_ = 0;
    std::vector<uint32_t> pingsAnswered_;
};

} // namespace zelvora::x11
