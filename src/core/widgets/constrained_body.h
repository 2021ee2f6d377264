#pragma once

// Centres one child horizontally and keeps it at most `maxWidth` logical
// pixels wide; the child takes the full height. Content screens pass 900,
// form-like screens 680.

#include <QPointer>
#include <QWidget>

namespace tellwick {

class ConstrainedBody : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `child`.
  ConstrainedBody(QWidget* child, int maxWidth, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  int maxWidth() const { return maxWidth_; }
  void setMaxWidth(int maxWidth);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void placeChild();

  QPointer<QWidget> child_;
  int maxWidth_;
};

}  // namespace tellwick
