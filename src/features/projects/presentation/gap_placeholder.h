#pragma once

// The "Drop here" slot the home grid shows where a dragged tile would land.

#include <QWidget>

#include "core/theme/theme_data.h"

class QLabel;

namespace tellwick::projects {

class IconView;

class GapPlaceholder : public QWidget {
  Q_OBJECT

 public:
  explicit GapPlaceholder(const ThemeData& theme, QWidget* parent = nullptr);

  void setTheme(const ThemeData& theme);
  QLabel* label() const { return label_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ColorScheme scheme_;
  IconView* icon_;
  QLabel* label_;
};

}  // namespace tellwick::projects
