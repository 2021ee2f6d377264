#pragma once

// Small painted marks the chat's views share: an icon glyph in a colour of
// the look on screen, optionally on a round background. Colours are read when
// painting, so a change of look shows at once.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/theme/color_scheme.h"

class QLabel;

namespace tellwick {
struct TextStyle;
}

namespace tellwick::ai {

using ColorRole = std::function<QColor(const ColorScheme&)>;

// The tertiary colour, or the secondary one when the look has none.
QColor tertiaryOrSecondary(const ColorScheme& colors);
QColor withOpacity(QColor color, double opacity);
QColor onSurface(const ColorScheme& colors);
QColor onSurfaceVariant(const ColorScheme& colors);

// Runs `apply` now and again whenever the look changes under `widget` (its
// palette changes), for colours a widget holds rather than reads when painting.
void followLook(QWidget* widget, std::function<void()> apply);

// A plain-text label in the type of `style`, coloured `role` at `opacity` in
// whichever look is on screen.
QLabel* lookLabel(const QString& text, const TextStyle& style, QWidget* parent, ColorRole role = onSurface,
                  double opacity = 1, bool bold = false);

class IconMark : public QWidget {
 public:
  // `background` unset: the glyph alone.
  IconMark(const QString& iconName, int size, ColorRole color, QWidget* parent = nullptr, ColorRole background = {},
           bool outlined = false);

  QString iconName() const { return iconName_; }
  QColor color() const;
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconName_;
  int size_;
  ColorRole color_;
  ColorRole background_;
  bool outlined_;
};

}  // namespace tellwick::ai
