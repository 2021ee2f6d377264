#pragma once

// A label for text that comes from the user (titles, descriptions, series
// names): always plain text, cut with an ellipsis when it does not fit in
// its width and its number of lines. text() keeps the whole text; the
// tooltip shows it when it had to be cut.

#include <QColor>
#include <QLabel>

namespace tellwick::projects {

// `text` broken into at most `maxLines` lines of `width`, the last one cut
// with an ellipsis when the rest does not fit.
QStringList elideToLines(const QString& text, const QFont& font, int width, int maxLines, bool* elided = nullptr);

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text = {}, int maxLines = 1, QWidget* parent = nullptr);

  void setMaxLines(int lines);
  int maxLines() const { return maxLines_; }
  void setTextColor(const QColor& color);
  QColor textColor() const { return color_; }
  void setFullText(const QString& text);
  // Whether the last paint had to cut the text.
  bool isElided() const { return elided_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return maxLines_ > 1; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int maxLines_;
  QColor color_;
  bool elided_ = false;
};

}  // namespace tellwick::projects
