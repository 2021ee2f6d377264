#pragma once

// One slim line at the top of the projects home that leads to the
// get-the-app page: an icon, a short text and an arrow; a press anywhere on
// it (or Enter and Space with the focus on it) runs the callback.

#include <QWidget>
#include <functional>

#include "core/theme/theme_data.h"

namespace tellwick::get_the_app {

class GetTheAppBanner : public QWidget {
  Q_OBJECT

 public:
  GetTheAppBanner(const ThemeData& theme, std::function<void()> onOpen, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ThemeData theme_;
  std::function<void()> onOpen_;
  bool hovered_ = false;
};

}  // namespace tellwick::get_the_app
