#pragma once

// Text as the element views draw it: laid out once in points (one point a
// unit at zoom 1, whatever the screen's resolution), painted as often as
// needed. Every text is plain: nothing in it is read as markup.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>

class QPainter;

namespace tellwick::page_layout {

// A font of `size` points (anything not positive or finite counts as 1).
QFont layoutFont(const std::optional<QString>& family, double size, int weight = QFont::Normal, bool italic = false);

struct RenderTextOptions {
  Qt::Alignment alignment = Qt::AlignLeft;
  bool wrap = true;      // else one line, cut off with an ellipsis
  double lineHeight = 0;  // a multiple of the size; 0: the font's own
};

class RenderText {
 public:
  RenderText() = default;
  // Laid out left to right at `width` (line breaks in the text break lines).
  RenderText(const QString& text, const QFont& font, QColor color, double width, RenderTextOptions options = {});
  RenderText(RenderText&&) = default;
  RenderText& operator=(RenderText&&) = default;

  bool isEmpty() const { return !layout_; }
  double height() const { return height_; }
  // The widest line's width.
  double naturalWidth() const { return naturalWidth_; }
  int lineCount() const;
  // Paints with the top-left corner at `origin`, each line at its place.
  void paint(QPainter& painter, QPointF origin) const;

 private:
  std::unique_ptr<QTextLayout> layout_;
  QColor color_;
  double height_ = 0;
  double naturalWidth_ = 0;
};

// The line height of a font in points, as the renderers lay it out.
double fontLineHeight(const QFont& font);

}  // namespace tellwick::page_layout
