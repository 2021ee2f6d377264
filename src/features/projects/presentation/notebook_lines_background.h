#pragma once

// Ruled paper behind a view: a faint rule every 28 pixels and a margin rule
// near the left edge, in the theme's primary colour at 4 % over the page
// colour.

#include <QColor>
#include <QWidget>
#include <vector>

namespace tellwick::projects {

// Heights of the horizontal rules: every multiple of 28 below `height`.
std::vector<double> notebookRuleHeights(double height);
// The margin rule's colour: the rules' colour with its opacity times 1.5,
// at most fully opaque.
QColor notebookMarginColor(const QColor& ruleColor);

class NotebookLinesBackground : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `child`, which fills the background.
  explicit NotebookLinesBackground(QWidget* child, QWidget* parent = nullptr);

  // The page colour under the rules and the rules' colour.
  void setColors(const QColor& page, const QColor& rules);
  QColor ruleColor() const { return rules_; }
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* child_;
  QColor page_;
  QColor rules_;
};

}  // namespace tellwick::projects
