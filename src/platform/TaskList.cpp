#include "platform/TaskList.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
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

} // namespace

void KeepOutOfTaskList(QWidget* window)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    const xcb_window_t id = static_cast<xcb_window_t>(window->winId());

    // Qt merges its own states into whatever _NET_WM_STATE holds when it maps
    // the window, so adding ours to the unmapped window is enough.
    const xcb_atom_t property = internAtom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, id, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* held = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        states.assign(held, held + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t a = internAtom(c, name);
        if (std::find(states.begin(), states.end(), a) == states.end())
            states.push_back(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    xcb_flush(c);
}

void ShowInTaskList(QWidget* window)
{
    xcb_connection_t* c = x11Connection();
    if (!c || !window->isVisible())
        return;
    // A mapped window's states belong to the window manager; it is asked to
    // drop the two, as the window-manager hints convention lays down.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window->winId());
    message.type = internAtom(c, "_NET_WM_STATE");
    message.data.data32[0] = 0; // remove
    message.data.data32[1] = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    message.data.data32[2] = internAtom(c, "_NET_WM_STATE_SKIP_PAGER");
    message.data.data32[3] = 1; // asked for by an ordinary program
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

void SetKeptAbove(QWidget* window, bool above)
{
    // Changing the widget's own flags would make a new native window, without
    // the shape the old one was cut to; the native window's flags are changed
    // in place instead, and Qt tells the window manager.
    if (QWindow* native = window->windowHandle())
        native->setFlag(Qt::WindowStaysOnTopHint, above);
    else
        window->setWindowFlag(Qt::WindowStaysOnTopHint, above);
}

} // namespace zelvora::platform
