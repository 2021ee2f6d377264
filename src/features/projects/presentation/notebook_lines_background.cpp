/*
 * Paints ruled paper behind a child widget: a page fill, horizontal rules and one vertical margin
 * line. The child fills the whole area, so the lines show only where it leaves its own background
 * unpainted.
 */
#include "features/projects/presentation/notebook_lines_background.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tellwick::projects {

std::vector<double> notebookRuleHeights(double height) {
  std::vector<double> ys;
  // The limit is exclusive: a height of 84 gives rules at 28 and 56.
  for (double y = 28; y < height; y += 28) ys.push_back(y);
  return ys;
}

QColor notebookMarginColor(const QColor& ruleColor) {
  QColor margin = ruleColor;
  // An opacity of 0.4 becomes 0.6; the cap keeps strong colours within the valid range.
  margin.setAlphaF(std::min(1.0f, ruleColor.alphaF() * 1.5f));
  return margin;
}

NotebookLinesBackground::NotebookLinesBackground(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
}

void NotebookLinesBackground::setColors(const QColor& page, const QColor& rules) {
  page_ = page;
  rules_ = rules;
  update();
}

void NotebookLinesBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (page_.isValid()) painter.fillRect(rect(), page_);
  // Without a valid rule colour, the margin line is left out too, since its colour derives from
  // it.
  if (!rules_.isValid()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(rules_, 0.5));
  for (double y : notebookRuleHeights(height())) painter.drawLine(QPointF(0, y), QPointF(width(), y));
  painter.setPen(QPen(notebookMarginColor(rules_), 0.8));
  const double x = 0.08 * width();
  painter.drawLine(QPointF(x, 0), QPointF(x, height()));
}

}  // namespace tellwick::projects
