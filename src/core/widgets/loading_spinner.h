#pragma once

#include <QColor>
#include <QWidget>

namespace tellwick {

// A turning arc, `size` pixels square, announced as "Loading": what every screen shows
// while it waits for its data.
class LoadingSpinner : public QWidget {
 public:
  explicit LoadingSpinner(const QColor& color, QWidget* parent = nullptr, int size = 48);

  // A switched look.
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  double angle_ = 0;
};

}  // namespace tellwick
