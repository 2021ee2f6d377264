#pragma once

// Small helpers every view of the project shell draws with: the theme the
// application shows, icons from the icon fonts, an icon button with a 48 by
// 48 target, and the accessibility role of section headers.

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QString>

#include <functional>

#include "core/theme/current_theme.h"
#include "core/theme/theme_data.h"
#include "features/projects/presentation/shell/project_destination.h"

class QPainter;
class QDialog;

namespace tellwick::projects {

// The look on screen (core/theme/current_theme.h).
inline ThemeData currentShellTheme(const std::function<ThemeData()>& provider = {}) {
  return currentAppTheme(provider);
}

// The colour scheme with every role filled.
ColorScheme schemeOf(const ThemeData& theme);

// A text style's font; `weight` overrides the style's weight when given.
QFont styleFont(const TextStyle& style, int weight = 0);

// The icon drawn in `color` at `size` logical pixels, for `dpr`.
QPixmap iconPixmap(NavIcon icon, int size, const QColor& color, qreal dpr = 1.0);
void paintNavIcon(QPainter& painter, const QRectF& rect, NavIcon icon, const QColor& color);

// The widget has focus that came from the keyboard (Tab, Backtab, a
// shortcut): only then does it draw a focus ring, not after a click.
bool showsFocusRing(const QWidget* widget);

// Reports itself to screen readers as a heading (section labels in the
// sidebar and the drawer).
inline constexpr char kAccessibleHeadingProperty[] = "tellwickAccessibleHeading";
void markAsAccessibleHeading(QWidget* widget);

// A round icon button: 48 by 48 target, a 40-pixel hover and press layer, a
// focus ring, a tooltip and the same text as its accessible name.
class ShellIconButton : public QAbstractButton {
  Q_OBJECT

 public:
  ShellIconButton(NavIcon icon, const QString& tooltip, const ThemeData& theme, QWidget* parent = nullptr);

  void setIcon(NavIcon icon);
  NavIcon navIcon() const { return icon_; }
  // Defaults to the muted text colour.
  void setIconColor(const QColor& color);
  // A small dot at the top right, in the error colour.
  void setBadgeDot(bool shown);
  bool hasBadgeDot() const { return badgeDot_; }
  // A count badge ("99+" above 99); 0 hides it.
  void setBadgeCount(int count);
  int badgeCount() const { return badgeCount_; }
  void setTooltipText(const QString& tooltip);

  QSize sizeHint() const override { return {48, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  NavIcon icon_;
  const ThemeData& theme_;
  QColor iconColor_;
  bool badgeDot_ = false;
  int badgeCount_ = 0;
};

// Closes a dialog with "no" when the user presses outside its frame, the way
// a dialog with a dismissible barrier behaves. Lives as long as the dialog.
void dismissOnOutsidePress(QDialog* dialog);

// Draws a 1-pixel-wide line as thin as `width` logical pixels by blending
// its colour (Qt draws a 0.5-pixel line as a full pixel).
void paintHairline(QPainter& painter, const QLineF& line, const QColor& color, double width = 0.5);

}  // namespace tellwick::projects
