/*
 * Measures the gap that setLabelledButtonIcon leaves between a button's icon and its label, from a
 * grabbed image. One scan finds the last red column, a second one goes on from there to the first
 * dark column.
 */
#include "core/widgets/button_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tellwick {
namespace {

bool isIconRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }
bool isText(QRgb pixel) { return qGray(pixel) < 110 && !isIconRed(pixel); }

// A red square icon and a dark label: at least 8 clear columns between them.
TEST(ButtonIconTest, TheLabelStartsEightPixelsAfterTheIcon) {
  QPixmap square(18, 18);
  square.fill(Qt::red);
  QPushButton button(QStringLiteral("Apply"));
  QPalette palette = button.palette();
  palette.setColor(QPalette::Button, Qt::white);
  palette.setColor(QPalette::ButtonText, Qt::black);
  button.setPalette(palette);
  setLabelledButtonIcon(&button, QIcon(square), 18);
  button.resize(button.sizeHint() + QSize(40, 10));
  const QImage image = button.grab().toImage();
  int iconEnd = -1;
  int textStart = -1;
  for (int x = 0; x < image.width(); ++x) {
    const bool red = [&] {
      for (int y = 0; y < image.height(); ++y) {
        if (isIconRed(image.pixel(x, y))) return true;
      }
      return false;
    }();
    if (red) iconEnd = x;
  }
  ASSERT_GE(iconEnd, 0);
  for (int x = iconEnd + 1; x < image.width() && textStart < 0; ++x) {
    // Two rows at the top and bottom are left out, where a dark border line could pass for text.
    for (int y = 2; y < image.height() - 2; ++y) {
      if (isText(image.pixel(x, y))) {
        textStart = x;
        break;
      }
    }
  }
  ASSERT_GT(textStart, iconEnd);
  // Counts the columns strictly between the two: an icon ending at 20 and text starting at 29
  // leave 29 - 20 - 1 = 8.
  EXPECT_GE(textStart - iconEnd - 1, 8);
}

}  // namespace
}  // namespace tellwick
