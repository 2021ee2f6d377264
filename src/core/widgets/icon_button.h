#pragma once

// The round icon button every screen uses: a 48 by 48 target, a hover and
// press layer (none in the e-ink looks), a focus ring after keyboard travel,
// its tooltip as its accessible name, and an optional badge.

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include "core/theme/theme_data.h"

namespace tellwick {

// The widget has focus that came from the keyboard (Tab, Backtab, a
// shortcut): only then does it draw a focus ring, not after a click.
bool showsFocusRing(const QWidget* widget);

// Gives `widget` the focus the app hands on by itself (a dialog closing, a
// page opening) as the last input would have: after a key as a keyboard
// focus, with its ring; after a press or a touch without one.
void handFocusTo(QWidget* widget);

class IconButton : public QAbstractButton {
  Q_OBJECT

 public:
  // Unless a theme is given, the look on screen (currentAppTheme).
  IconButton(const QString& iconName, const QString& tooltip, QWidget* parent = nullptr, bool outlined = true);
  IconButton(const QString& iconName, bool outlined, const QString& tooltip, const ThemeData& theme,
             QWidget* parent = nullptr);

  void setTheme(const ThemeData& theme);
  void setIconName(const QString& name, bool outlined);
  void setIconName(const QString& name) { setIconName(name, outlined_); }
  QString iconName() const { return iconName_; }
  bool isOutlined() const { return outlined_; }
  // Unset: the theme's muted on-surface colour.
  void setIconColor(const QColor& color);
  void setIconSize(int size);
  void setTooltipText(const QString& tooltip);
  // A small dot at the top right, in the error colour.
  void setBadgeDot(bool shown);
  bool hasBadgeDot() const { return badgeDot_; }
  // A count badge ("99+" above 99); 0 hides it.
  void setBadgeCount(int count);
  int badgeCount() const { return badgeCount_; }

  QSize sizeHint() const override { return {48, 48}; }
  QSize minimumSizeHint() const override { return {48, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconName_;
  bool outlined_;
  ThemeData theme_;
  QColor iconColor_;
  int iconSize_ = 24;
  bool badgeDot_ = false;
  int badgeCount_ = 0;
};

}  // namespace tellwick
