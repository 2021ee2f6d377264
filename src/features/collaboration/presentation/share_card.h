#pragma once

// A rounded card of one fill with a thin outline: the share dialog's link
// tiles and the shared viewer's error card.

#include <QColor>
#include <QWidget>

namespace tellwick::collaboration {

class ShareCard : public QWidget {
 public:
  ShareCard(const QColor& fill, const QColor& outline, double radius, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  QColor outline_;
  double radius_;
};

}  // namespace tellwick::collaboration
