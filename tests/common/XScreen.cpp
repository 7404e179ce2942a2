/*
 * Starts a private Xvfb server and watches its windows over one xcb connection; it also runs the
 * trayer panel and openbox on that display as helpers that die with the test. XWatcher listens for
 * the root's substructure events, and each readPending call drains the queued events into mapped_,
 * a record of every map seen with the window's pid and title, and into pingsAnswered_. The waits,
 * and mappedBy after a drain, search that record, while the other queries ask the server directly
 * each time. Input is faked through XTest, and roundTrip makes the server take it before the call
 * returns.
 */
#include "XScreen.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QDir>

#include <xcb/xcb.h>
#include <xcb/shape.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace zelvora::x11 {

namespace {

// pressKey turns this into a keycode through this server's own key table, so the key pressed
// matches whatever keyboard map the server uses.
constexpr xcb_keysym_t kReturnKeysym = 0xff0d; // XK_Return

// xcb allocates replies with malloc, and the caller must release them with free; this holder does
// so on every return path, the early ones included.
template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// A null reply gives an empty holder, which every caller tests before reading.
template <typename T>
XcbReply<T> owned(T* reply)
{
    return XcbReply<T>(reply, &std::free);
}

} // namespace

// ---------------------------------------------------------------------------

Xvfb::Xvfb(const QString& framebufferFolder)
{
    // Should the test binary die before its destructors run (a CTest timeout),
    // the server must not outlive it.
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // -displayfd picks a free display number and writes it to our stdout once
    // the server accepts connections.
    QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"),
                          QStringLiteral("-screen"),    QStringLiteral("0"),
                          QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")};
    // With no folder, or one that cannot be made, the server runs without -fbdir, so no
    // framebuffer file exists to convert into a screenshot.
    if (!framebufferFolder.isEmpty() && QDir().mkpath(framebufferFolder))
        arguments << QStringLiteral("-fbdir") << framebufferFolder;
    server_.start(QStringLiteral("Xvfb"), arguments);
    // If the server never starts, display_ stays empty, which callers take as failure.
    if (!server_.waitForStarted(10000))
        return;
    QByteArray out;
    // Reads until a whole line has come; each wait allows up to 10 s, and the loop also ends when
    // no more output arrives, as when the server has exited.
    while (!out.contains('\n') && server_.waitForReadyRead(10000))
        out += server_.readAllStandardOutput();
    bool ok = false;
    // Output "99\n" trims to "99" and gives ":99"; anything that is not a number leaves display_
    // empty.
    const int number = out.trimmed().toInt(&ok);
    if (ok)
        display_ = QStringLiteral(":%1").arg(number);
}

Xvfb::~Xvfb()
{
    if (server_.state() != QProcess::NotRunning) {
        // terminate lets the server close cleanly; kill follows only if it is still running 5 s
        // later.
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

QString Xvfb::log()
{
    // Its complaints are few lines; they wait in the pipe until asked for.
    return QString::fromLocal8Bit(server_.readAllStandardError());
}

// ---------------------------------------------------------------------------

XWatcher::XWatcher(const QString& display)
{
    int screenNumber = 0;
    // xcb_connect returns a connection object even when it fails, so the error is checked and the
    // object is still disconnected.
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps to the screen the display string named; for ":99" that is screen 0 and the loop does
    // not run.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;

    // Top-level windows are the root's children; with no window manager on a
    // bare Xvfb, their maps reach us as the root's substructure events. A
    // window manager takes each into a frame of its own, which the root's
    // events report; the window itself is then followed (followReparented).
    // Answers to pings come back to the root as structure events.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    // Interned once here, so the event tests in readPending compare plain numbers.
    netWmPid_ = atom("_NET_WM_PID");
    wmProtocols_ = atom("WM_PROTOCOLS");
    netWmPing_ = atom("_NET_WM_PING");
    netWmName_ = atom("_NET_WM_NAME");
    // When this fails, pressKey and focusAndPressReturn return false.
    keySymbols_ = xcb_key_symbols_alloc(c);
    // Sends the event mask before any player starts, so that the first maps are reported.
    xcb_flush(c);
}

XWatcher::~XWatcher()
{
    if (keySymbols_)
        xcb_key_symbols_free(keySymbols_);
    if (connection_)
        xcb_disconnect(connection_);
}

uint32_t XWatcher::atom(const char* name)
{
    // only_if_exists is 0, so the server creates a missing atom; XCB_ATOM_NONE comes back only
    // when no reply arrives.
    auto reply = owned(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

std::string XWatcher::textProperty(uint32_t window, uint32_t property)
{
    // Asks for up to 1024 32-bit units of any type. Format 8 is a byte string such as UTF8_STRING;
    // any other format, or no such property, gives an empty string.
    auto reply = owned(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr));
    if (!reply || reply->format != 8)
        return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(data, size_t(xcb_get_property_value_length(reply.get())));
}

bool XWatcher::hasState(uint32_t window, const char* state)
{
    // The length comes in bytes, so dividing by 4 gives the number of atoms held, at most 64 here.
    auto reply = owned(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* held = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(held, held + n, atom(state)) != held + n;
}

std::optional<uint32_t> XWatcher::wmState(uint32_t window)
{
    const uint32_t property = atom("WM_STATE");
    // WM_STATE is both the property's name and its type; its first value is the ICCCM state (1
    // normal, 3 iconic). nullopt when the window has none, which embeddedWindowOf uses.
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, property, 0, 2), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

std::optional<QRect> XWatcher::screenGeometry(uint32_t window)
{
    // Position from translating the origin to the root, size from the geometry; nullopt when
    // either fails, as for a window that is gone.
    const auto at = screenPosition(window);
    auto geometry = owned(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!at || !geometry)
        return std::nullopt;
    return QRect(*at, QSize(geometry->width, geometry->height));
}

void XWatcher::record(uint32_t window, std::chrono::steady_clock::time_point seenAt)
{
    // Asked at once, while the window is surely still there: a process that
    // is about to end takes its windows with it.
    MappedWindow w;
    w.id = window;
    w.seenAt = seenAt;
    // Without a 32-bit _NET_WM_PID, w.pid keeps MappedWindow's default and matches no real
    // process.
    auto pid = owned(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4)
        w.pid = *static_cast<const uint32_t*>(xcb_get_property_value(pid.get()));
    // The UTF-8 _NET_WM_NAME first; WM_NAME only when that is empty or absent.
    w.title = textProperty(window, netWmName_);
    if (w.title.empty())
        w.title = textProperty(window, XCB_ATOM_WM_NAME);
    // Every map is appended in order, repeated maps of one window included, until forgetMapped
    // clears them.
    mapped_.push_back(std::move(w));
}

// A top-level window taken into a window manager's frame: from now on its
// own maps are watched. It may have been mapped in its frame already, before
// it was watched.
void XWatcher::followReparented(uint32_t window, std::chrono::steady_clock::time_point seenAt)
{
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Sets this connection's mask on the window to structure events, so its later maps arrive with
    // event equal to the window, the case readPending records.
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    auto reply = owned(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // Checked after subscribing: a map before the subscription is caught here, a later one by its
    // event.
    if (reply && reply->map_state != XCB_MAP_STATE_UNMAPPED)
        record(window, seenAt);
}

void XWatcher::readPending()
{
    // Non-blocking: takes only events that have already arrived and returns when the queue is
    // empty.
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
        const auto seenAt = std::chrono::steady_clock::now();
        // The high bit marks events sent by SendEvent; clearing it lets those count too.
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
            // event == root is a top-level child of the root; event == window is a window followed
            // after reparenting.
            if (m->event == root_ || m->event == m->window)
                record(m->window, seenAt);
        } else if (type == XCB_REPARENT_NOTIFY) {
            auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
            // Only a root child moved into a frame is followed; a move back to the root is
            // ignored.
            if (r->event == root_ && r->parent != root_)
                followReparented(r->window, seenAt);
        } else if (type == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
            // An answer is the ping sent back to the root, with data32[1] echoing the serial put
            // there by answersPing.
            if (m->window == root_ && m->type == wmProtocols_ && m->format == 32
                && m->data.data32[0] == netWmPing_)
                pingsAnswered_.push_back(m->data.data32[1]);
        }
        std::free(e);
    }
}

bool XWatcher::answersPing(uint32_t window, std::chrono::milliseconds timeout)
{
    if (!connection_)
        return false;
    // The timestamp field carries a number of this ping's own, which the
    // answer echoes.
    const uint32_t serial = ++pingsSent_;
    xcb_client_message_event_t ping{};
    ping.response_type = XCB_CLIENT_MESSAGE;
    ping.format = 32;
    ping.window = window;
    ping.type = wmProtocols_;
    ping.data.data32[0] = netWmPing_;
    ping.data.data32[1] = serial;
    ping.data.data32[2] = window;
    // With an empty event mask the event goes to the client that created the window, that is the
    // player.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&ping));
    xcb_flush(connection_);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        readPending();
        // Earlier answers stay in pingsAnswered_; a late answer to an older ping does not count
        // for this one.
        if (std::find(pingsAnswered_.begin(), pingsAnswered_.end(), serial) != pingsAnswered_.end())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(connection_))
            return false;
        pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
        // Sleeps until data arrives or the time left runs out; the loop then reads and checks
        // again.
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

void XWatcher::drain()
{
    if (connection_)
        readPending();
}

void XWatcher::forgetMapped()
{
    // Drains first, so maps already queued are dropped with the rest instead of appearing after
    // the clear.
    drain();
    mapped_.clear();
}

std::optional<MappedWindow> XWatcher::waitForMapped(
    const std::function<bool(const MappedWindow&)>& pred, std::chrono::milliseconds timeout)
{
    if (!connection_)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        readPending();
        // Matches windows recorded before this call too; forgetMapped before an action makes the
        // wait see only new maps.
        for (const MappedWindow& w : mapped_) {
            if (pred(w))
                return w;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(connection_))
            return std::nullopt;
        pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&p, 1, int(std::min<qint64>(left.count(), 100)));
    }
}

std::vector<MappedWindow> XWatcher::mappedBy(qint64 pid, const std::string& title) const
{
    std::vector<MappedWindow> out;
    // Reads only what readPending has recorded; call drain first to include the latest maps.
    for (const MappedWindow& w : mapped_) {
        if (w.pid == pid && w.title == title)
            out.push_back(w);
    }
    return out;
}

bool XWatcher::isViewable(uint32_t window)
{
    if (!connection_)
        return false;
    auto reply = owned(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    // Viewable needs the window and all its ancestors mapped, unlike the mere map events recorded.
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XWatcher::focusAndPressReturn(uint32_t window)
{
    if (!connection_)
        return false;
    // Focus is set directly, with no window manager involved; the Return key then goes to that
    // window.
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    return pressKey(kReturnKeysym);
}

std::optional<std::vector<QRect>> XWatcher::boundingShape(uint32_t window)
{
    if (!connection_)
        return std::nullopt;
    // The shape extension's bounding rectangles, in the window's own coordinates.
    auto reply = owned(xcb_shape_get_rectangles_reply(
        connection_, xcb_shape_get_rectangles(connection_, window, XCB_SHAPE_SK_BOUNDING),
        nullptr));
    if (!reply)
        return std::nullopt;
    std::vector<QRect> out;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
    const int n = xcb_shape_get_rectangles_rectangles_length(reply.get());
    for (int i = 0; i < n; ++i)
        out.emplace_back(r[i].x, r[i].y, r[i].width, r[i].height);
    return out;
}

std::optional<QPoint> XWatcher::screenPosition(uint32_t window)
{
    if (!connection_)
        return std::nullopt;
    // The window's origin in root coordinates; e.g. a window at (40, 30) inside a frame at (100,
    // 50) gives (140, 80).
    auto at = owned(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!at)
        return std::nullopt;
    return QPoint(at->dst_x, at->dst_y);
}

bool XWatcher::roundTrip()
{
    // Any request with a reply makes the server handle every earlier request first, faked input
    // included; false when no reply comes.
    auto pointer = owned(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_),
                                                 nullptr));
    return pointer != nullptr;
}

bool XWatcher::clickAt(uint32_t window, QPoint local, int button)
{
    // A click is a drag by (0, 0): press and release at one spot, with no moves between.
    return dragFrom(window, local, QPoint(0, 0), button);
}

bool XWatcher::doubleClickAt(uint32_t window, QPoint local)
{
    // The second click follows the first as fast as round trips allow, within any usual
    // double-click interval.
    return clickAt(window, local) && clickAt(window, local);
}

std::optional<std::vector<uint32_t>> XWatcher::pixels(uint32_t window, QRect area)
{
    if (!connection_)
        return std::nullopt;
    // The plane mask ~0u takes every plane of each pixel.
    auto image = owned(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()),
                      ~0u),
        nullptr));
    // A 10 x 4 area has 40 pixels and needs 160 bytes of image data; less gives nullopt.
    const size_t count = size_t(area.width()) * size_t(area.height());
    if (!image || image->depth != 24
        || size_t(xcb_get_image_data_length(image.get())) < count * 4)
        return std::nullopt;
    // A 24-bit screen keeps each pixel in 32 bits, blue in the lowest byte.
    std::vector<uint32_t> out(count);
    std::memcpy(out.data(), xcb_get_image_data(image.get()), count * 4);
    // Clears the top byte, so pure red reads 0xFF0000 whatever the server put there.
    for (uint32_t& p : out)
        p &= 0xFFFFFFu;
    return out;
}

bool XWatcher::dragFrom(uint32_t window, QPoint local, QPoint by, int button)
{
    if (!connection_)
        return false;
    auto at = owned(xcb_translate_coordinates_reply(
        connection_,
        xcb_translate_coordinates(connection_, window, root_, int16_t(local.x()),
                                  int16_t(local.y())),
        nullptr));
    if (!at)
        return false;
    const auto moveTo = [&](QPoint p) {
        // Motion with the root as reference places the pointer at absolute root coordinates.
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            int16_t(p.x()), int16_t(p.y()), 0);
    };
    const QPoint start(at->dst_x, at->dst_y);
    const auto b = static_cast<uint8_t>(button);
    moveTo(start);
    // Button events take the pointer's current position, which moveTo has just set.
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, b, XCB_CURRENT_TIME, root_, 0, 0, 0);
    if (!by.isNull()) {
        // Let the press be taken before the pointer moves, as a hand would.
        roundTrip();
        usleep(100 * 1000);
        constexpr int kSteps = 5;
        for (int i = 1; i <= kSteps; ++i) {
            // For by = (100, 0) the pointer goes to +20, +40, +60, +80 and +100, with a round trip
            // and 30 ms between steps.
            moveTo(start + by * i / kSteps);
            roundTrip();
            usleep(30 * 1000);
        }
    }
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, b, XCB_CURRENT_TIME, root_, 0, 0, 0);
    return roundTrip();
}

bool XWatcher::pressKey(uint32_t keysym)
{
    if (!connection_ || !keySymbols_)
        return false;
    // The library returns a list of keycodes ending in XCB_NO_SYMBOL; the first is pressed.
    auto codes = owned(xcb_key_symbols_get_keycode(keySymbols_, keysym));
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
        return false;
    const xcb_keycode_t key = codes.get()[0];
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, root_, 0, 0, 0);
    // Press and release follow at once, with no pause between.
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, root_, 0, 0, 0);
    return roundTrip();
}

std::optional<uint32_t> XWatcher::embeddedWindowOf(qint64 pid)
{
    if (!connection_)
        return std::nullopt;
    // Breadth-first below the top-level windows: an embedded window is a
    // grandchild of the root or deeper.
    std::vector<uint32_t> level;
    // When the root cannot be queried, level stays empty and nullopt follows.
    if (auto top = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr))) {
        const xcb_window_t* kids = xcb_query_tree_children(top.get());
        level.assign(kids, kids + xcb_query_tree_children_length(top.get()));
    }
    while (!level.empty()) {
        std::vector<uint32_t> next;
        // The root's own children are never tested, only their descendants, level by level.
        for (const uint32_t parent : level) {
            auto tree = owned(
                xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
            if (!tree)
                continue;
            const xcb_window_t* kids = xcb_query_tree_children(tree.get());
            const int n = xcb_query_tree_children_length(tree.get());
            for (int i = 0; i < n; ++i) {
                auto owner = owned(xcb_get_property_reply(
                    connection_, xcb_get_property(connection_, 0, kids[i], netWmPid_, XCB_ATOM_CARDINAL, 0, 1),
                    nullptr));
                // A window manager frames top-level windows, and marks them
                // with WM_STATE; an embedded window has none.
                if (owner && owner->format == 32 && xcb_get_property_value_length(owner.get()) == 4
                    && *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) == pid
                    && isViewable(kids[i]) && !wmState(kids[i])) {
                    return kids[i];
                }
                // Every child goes to the next level, so the search reaches any depth below a
                // top-level window.
                next.push_back(kids[i]);
            }
        }
        level = std::move(next);
    }
    return std::nullopt;
}

bool XWatcher::trayRunning()
{
    if (!connection_)
        return false;
    auto reply = owned(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom("_NET_SYSTEM_TRAY_S0")), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

bool XWatcher::windowManagerRunning()
{
    if (!connection_)
        return false;
    const uint32_t check = atom("_NET_SUPPORTING_WM_CHECK");
    auto reply = owned(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A window manager sets this root property to a window of its own; only its presence is
    // checked here.
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4;
}

// ---------------------------------------------------------------------------

namespace {

// Starts a helper program on `display` that dies with the test process.
void startOnDisplay(QProcess& process, const QString& display, const QString& program,
                    const QStringList& arguments)
{
    // The kernel sends SIGKILL to the helper when its parent dies, so it cannot outlive a killed
    // test binary.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The helper's merged output is thrown away.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // A failed start is not reported; the process stays NotRunning, which stop allows for.
    process.waitForStarted(10000);
}

void stop(QProcess& process)
{
    if (process.state() != QProcess::NotRunning) {
        // Killed outright, with no terminate first: these helpers have nothing to save.
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

TrayHost::TrayHost(const QString& display, Panel panel)
{
    // A panel 100 pixels wide and kHeight high, aligned right.
    QStringList arguments{QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                          QStringLiteral("--width"), QStringLiteral("100"),
                          QStringLiteral("--heighttype"), QStringLiteral("pixel"),
                          QStringLiteral("--height"), QString::number(kHeight),
                          QStringLiteral("--align"), QStringLiteral("right")};
    // Corner puts a plain panel at the bottom; otherwise it sits at the top as a dock with a
    // strut, which a window manager keeps windows clear of.
    if (panel == Panel::Corner)
        arguments << QStringLiteral("--edge") << QStringLiteral("bottom");
    else
        arguments << QStringLiteral("--edge") << QStringLiteral("top")
                  << QStringLiteral("--SetDockType") << QStringLiteral("true")
                  << QStringLiteral("--SetPartialStrut") << QStringLiteral("true");
    startOnDisplay(process_, display, QStringLiteral("trayer"), arguments);
}

TrayHost::~TrayHost() { stop(process_); }

// openbox with its stock settings, and no session manager to talk to.
WindowManager::WindowManager(const QString& display)
{
    // --sm-disable keeps openbox from looking for a session manager.
    startOnDisplay(process_, display, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
}

WindowManager::~WindowManager() { stop(process_); }

} // namespace zelvora::x11
