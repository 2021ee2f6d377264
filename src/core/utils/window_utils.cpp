/*
 * Recolours a window to match a theme and switches full screen on and off. What is needed to leave
 * full screen is stored on the window itself as dynamic properties, written on entry and read on
 * exit, so each window keeps its own state.
 */
#include "core/utils/window_utils.h"

#include "core/theme/app_theme.h"

#include <QPalette>
#include <QRect>
#include <QVariant>
#include <QWidget>

#ifdef Q_OS_WIN
#include <dwmapi.h>
#include <windows.h>
#pragma comment(lib, "dwmapi.lib")
#endif

namespace tellwick {

namespace {

constexpr char kNormalGeometryProperty[] = "tellwickNormalGeometry";
constexpr char kWasMaximizedProperty[] = "tellwickWasMaximized";

#ifdef Q_OS_WIN
// Attributes of Windows 10 20H1 and Windows 11; older systems ignore them.
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr DWORD kCaptionColor = 35;

void recolourNativeCaption(QWidget* window, const QColor& colour, bool dark) {
  // winId() creates the native window if the widget has none yet.
  const auto hwnd = reinterpret_cast<HWND>(window->winId());
  const BOOL darkFrame = dark ? TRUE : FALSE;
  DwmSetWindowAttribute(hwnd, kUseImmersiveDarkMode, &darkFrame, sizeof(darkFrame));
  const COLORREF caption = RGB(colour.red(), colour.green(), colour.blue());
  DwmSetWindowAttribute(hwnd, kCaptionColor, &caption, sizeof(caption));
}
#endif

}  // namespace

void updateTitleBarColor(QWidget* window, AppThemeMode mode) {
  if (window == nullptr) return;
  const ThemeData theme = AppTheme::getTheme(mode);
  const QColor colour = theme.titleBarColor();
  QPalette palette = window->palette();
  // Only this role changes in the copied palette; the window's other colours stay as they were.
  palette.setColor(QPalette::Window, colour);
  window->setPalette(palette);
#ifdef Q_OS_WIN
  recolourNativeCaption(window, colour, theme.brightness() == Brightness::dark);
#endif
}

void toggleFullScreen(QWidget* window) {
  if (window == nullptr) return;
  if (!window->isFullScreen()) {
    // Must be read before showFullScreen() changes the geometry. For a maximised window geometry()
    // is the maximised rectangle, so normalGeometry() supplies the size to return to.
    window->setProperty(kNormalGeometryProperty, window->isMaximized() ? window->normalGeometry() : window->geometry());
    window->setProperty(kWasMaximizedProperty, window->isMaximized());
    window->showFullScreen();
    return;
  }
  // With nothing stored, toRect() gives a null rectangle, which isValid() rejects below, and the
  // window keeps the geometry showNormal() gave it.
  const QRect normal = window->property(kNormalGeometryProperty).toRect();
  window->showNormal();
  if (normal.isValid()) window->setGeometry(normal);
  // Restored under the normal geometry, so leaving the maximised state later
  // returns to it.
  if (window->property(kWasMaximizedProperty).toBool()) window->showMaximized();
}

}  // namespace tellwick
