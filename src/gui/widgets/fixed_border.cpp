/*
 * Sets the Motif window-manager hints on a window's X11 window, so the window can be moved,
 * minimised, maximised and closed but not resized. KeepBorderFixed reaches the X connection
 * through Qt's native interface, interns the _MOTIF_WM_HINTS atom and replaces that property with
 * a five-word hint record. Built without XCB support, it does nothing.
 */
#include "gui/widgets/fixed_border.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(ZELVARIN_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace zelvarin {

#if defined(ZELVARIN_HAVE_XCB) && QT_CONFIG(xcb)

namespace {

// _MOTIF_WM_HINTS fields (Motif's MwmUtil.h).
constexpr uint32_t kHintsFunctions = 1u << 0;
constexpr uint32_t kHintsDecorations = 1u << 1;
constexpr uint32_t kFuncMove = 1u << 2;
constexpr uint32_t kFuncMinimize = 1u << 3;
constexpr uint32_t kFuncMaximize = 1u << 4;
constexpr uint32_t kFuncClose = 1u << 5;
constexpr uint32_t kDecorBorder = 1u << 1;
constexpr uint32_t kDecorTitle = 1u << 3;
constexpr uint32_t kDecorMenu = 1u << 4;
constexpr uint32_t kDecorMinimize = 1u << 5;
constexpr uint32_t kDecorMaximize = 1u << 6;

}  // namespace

void KeepBorderFixed(QWidget* window) {
    // Null when there is no application or it does not run on X11, and the window is then left as
    // it is.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* c = x11->connection();
    static const char name[] = "_MOTIF_WM_HINTS";
    // only_if_exists 0 makes the server create the atom if it has none; the reply is malloc'ed and
    // freed by the caller.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!reply) return;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    // No resize function and no resize handles; everything else a main window has.
    const uint32_t hints[5] = {
        kHintsFunctions | kHintsDecorations, kFuncMove | kFuncMinimize | kFuncMaximize | kFuncClose,
        kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimize | kDecorMaximize, 0, 0};
    // Five 32-bit words: flags, functions, decorations and two zero words; winId() creates the
    // native window if it does not exist yet.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom,
                        atom, 32, 5, hints);
    // Sends the request at once rather than at Qt's next flush.
    xcb_flush(c);
}

#else

// Stands in where XCB support is not built in, so callers need no platform test.
void KeepBorderFixed(QWidget*) {}

#endif

}  // namespace zelvarin
