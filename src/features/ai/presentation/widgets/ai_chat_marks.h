#pragma once

// Small painted marks the chat's views share: an icon glyph in a colour of
// the look on screen, optionally on a round background. Colours are read when
// painting, so a change of look shows at once.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/theme/color_scheme.h"

namespace tellwick::ai {

using ColorRole = std::function<QColor(const ColorScheme&)>;

// The tertiary colour, or the secondary one when the look has none.
QColor tertiaryOrSecondary(const ColorScheme& colors);
QColor withOpacity(QColor color, double opacity);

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
