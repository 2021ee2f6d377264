#pragma once

// The sharing views' small parts: a rounded card of one fill with a thin
// outline (the share dialog's link tiles, the shared viewer's error card),
// labels and icons.

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace tellwick {
struct TextStyle;
}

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

// A plain-text label in a text style and colour.
QLabel* shareLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent, int weight = 0);
// An icon of the icon fonts as a fixed-size label.
QLabel* shareIcon(const char* name, int size, const QColor& color, QWidget* parent);

}  // namespace tellwick::collaboration
