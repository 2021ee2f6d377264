/*
 * Asks the X server whether the compositing selection of the default screen has an owner; on a
 * platform plugin other than xcb it answers true without asking. When XCB support is not built in,
 * or the connection or the atom reply is missing, the answer is false.
 */
#include "core/widgets/window_compositing.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>

#ifdef TELLWICK_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace tellwick {

bool windowCompositing() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
#ifdef TELLWICK_HAS_XCB
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return false;
  // A compositing manager owns the selection "_NET_WM_CM_S<screen>".
  int screen = 0;
  if (const char* display = std::getenv("DISPLAY")) {
    const std::string text(display);
    // Only a dot after the last colon starts a screen number: ":0.1" gives 1, while ":0" and
    // "a.b:0" keep 0.
    if (const auto dot = text.rfind('.'); dot != std::string::npos && dot > text.rfind(':')) {
      screen = std::atoi(text.c_str() + dot + 1);
    }
  }
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr);
  if (!atom) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
  const bool running = owner && owner->owner != XCB_NONE;
  std::free(owner);
  std::free(atom);
  return running;
#else
  return false;
#endif
}

}  // namespace tellwick
