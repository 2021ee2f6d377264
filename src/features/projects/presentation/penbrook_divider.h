#pragma once

// A rule across the width with a slanted pen in its middle, in the theme's
// outline-variant colour. Screen readers skip it.

#include <QColor>
#include <QWidget>

namespace tellwick::projects {

class IconView;

class PenbrookDivider : public QWidget {
  Q_OBJECT

 public:
  explicit PenbrookDivider(QWidget* parent = nullptr);

  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IconView* pen_;
  QColor color_;
};

}  // namespace tellwick::projects
