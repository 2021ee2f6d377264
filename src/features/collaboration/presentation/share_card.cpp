/*
 * Draws the rounded card and makes the labels and icons of the sharing views, which belong to the
 * parent passed in and are deleted with it.
 */
#include "features/collaboration/presentation/share_card.h"

#include <QLabel>
#include <QPainter>

#include "core/widgets/dialog_parts.h"
#include "features/projects/presentation/project_destination.h"
#include "core/widgets/shell_style.h"

namespace tellwick::collaboration {

ShareCard::ShareCard(const QColor& fill, const QColor& outline, double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), outline_(outline), radius_(radius) {}

void ShareCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(outline_, 1));
  painter.setBrush(fill_);
  // A pen 1 wide is centred on its path, so the path is moved in by half. On a card 100 wide it
  // runs from 0.5 to 99.5 and the stroke fills 0 to 100; without this its outer half would be cut
  // off.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

QLabel* shareLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent, int weight) {
  auto* label = new QLabel(text, parent);
  projects::styleLabel(label, style, color, weight);
  return label;
}

QLabel* shareIcon(const char* name, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(projects::iconPixmap(projects::NavIcon{name}, size, color, 2.0));
  label->setFixedSize(size, size);
  return label;
}

}  // namespace tellwick::collaboration
