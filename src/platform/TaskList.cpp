#include "platform/TaskList.h"

#include <cstdlib>
#include <vector>

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

namespace zelvora::platform {

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

xcb_connection_t* x11Connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A mapped window's states belong to the window manager; it is asked to add
// or drop one or two, as the window-manager hints convention lays down.
void askWindowManager(QWidget* window, bool add, const char* state, const char* other)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = internAtom(c, "_NET_WM_STATE");
    message.data.data32[0] = add ? 1 : 0;
    message.data.data32[1] = internAtom(c, state);
    message.data.data32[2] = other ? internAtom(c, other) : 0;
    message.data.data32[3] = 1; // asked for by an ordinary program
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

} // namespace

void SetStatesBeforeMap(QWidget* window, bool above)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    const xcb_window_t id = static_cast<xcb_window_t>(window->winId());

    // Before a map the window's states are the program's to write; the
    // window manager clears them when the window is withdrawn, but without
    // one whatever an earlier showing left would stay. So they are written
    // afresh, and Qt adds its own (full screen) when it maps the window.
    std::vector<xcb_atom_t> states = {internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                      internAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
    if (above)
        states.push_back(internAtom(c, "_NET_WM_STATE_ABOVE"));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, internAtom(c, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()), states.data());
    xcb_flush(c);
}

void ShowInTaskList(QWidget* window)
{
    if (window->isVisible())
        askWindowManager(window, false, "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER");
}

void SetKeptAbove(QWidget* window, bool above)
{
    askWindowManager(window, above, "_NET_WM_STATE_ABOVE", nullptr);
}

} // namespace zelvora::platform
