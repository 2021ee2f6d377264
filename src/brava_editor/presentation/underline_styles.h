#pragma once

// How a text component underlines ranges for reasons other than formatting
// (composing, spelling, grammar, custom underlines). The styles are shared
// immutable objects: a view model compares its spelling and grammar styles
// by identity.

#include <QColor>
#include <QLineF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

namespace tellwick::editor {

// A range of UTF-16 offsets, end exclusive.
struct TextRange {
  int start = -1;
  int end = -1;
  bool isValid() const { return start >= 0 && end >= start; }
  bool isCollapsed() const { return start == end; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

enum class StrokeCap { butt, round, square };

// Draws an underline's segments (one per line box) in the text component's coordinates.
class UnderlinePainter {
 public:
  virtual ~UnderlinePainter() = default;
  virtual void paint(QPainter& painter) const = 0;
};

class UnderlineStyle {
 public:
  virtual ~UnderlineStyle() = default;
  virtual std::unique_ptr<UnderlinePainter> createPainter(std::vector<QLineF> segments) const = 0;
  virtual bool equals(const UnderlineStyle& other) const = 0;
  virtual QString toString() const = 0;
};

using UnderlineStylePtr = std::shared_ptr<const UnderlineStyle>;

class StraightUnderlineStyle final : public UnderlineStyle {
 public:
  StraightUnderlineStyle(QColor color = QColor::fromRgba(0xFF000000), double thickness = 2, double offset = 0,
                         StrokeCap cap = StrokeCap::square)
      : color_(color), thickness_(thickness), offset_(offset), cap_(cap) {}
  QColor color() const { return color_; }
  double thickness() const { return thickness_; }
  double offset() const { return offset_; }
  StrokeCap cap() const { return cap_; }
  std::unique_ptr<UnderlinePainter> createPainter(std::vector<QLineF> segments) const override;
  bool equals(const UnderlineStyle& other) const override;
  QString toString() const override;

 private:
  QColor color_;
  double thickness_;
  double offset_;
  StrokeCap cap_;
};

class SquiggleUnderlineStyle final : public UnderlineStyle {
 public:
  explicit SquiggleUnderlineStyle(QColor color, double thickness = 1, double offset = 0, double jaggedDeltaX = 2,
                                  double jaggedDeltaY = 2)
      : color_(color), thickness_(thickness), offset_(offset), jaggedDeltaX_(jaggedDeltaX), jaggedDeltaY_(jaggedDeltaY) {}
  QColor color() const { return color_; }
  double thickness() const { return thickness_; }
  double offset() const { return offset_; }
  double jaggedDeltaX() const { return jaggedDeltaX_; }
  double jaggedDeltaY() const { return jaggedDeltaY_; }
  std::unique_ptr<UnderlinePainter> createPainter(std::vector<QLineF> segments) const override;
  // The zigzag under one segment: steps of jaggedDeltaX, alternately rising
  // and falling by jaggedDeltaY, starting at the segment's start.
  std::vector<QLineF> squiggleLines(const QLineF& segment) const;
  bool equals(const UnderlineStyle& other) const override;
  QString toString() const override;

 private:
  QColor color_;
  double thickness_;
  double offset_;
  double jaggedDeltaX_;
  double jaggedDeltaY_;
};

// The shared defaults every text view model starts with.
const UnderlineStylePtr& defaultComposingRegionUnderlineStyle();
const UnderlineStylePtr& defaultGrammarErrorUnderlineStyle();
const UnderlineStylePtr& defaultSpellingErrorUnderlineStyle();
const UnderlineStylePtr& defaultBlockquoteSpellingErrorUnderlineStyle();

// An underline asked for by a custom-underline attribution; none arise here.
struct CustomUnderline {
  QString type;
  TextRange range;
  friend bool operator==(const CustomUnderline&, const CustomUnderline&) = default;
};

// The styles of custom underlines by type.
struct CustomUnderlineStyles {
  std::vector<std::pair<QString, UnderlineStylePtr>> styles;
  UnderlineStylePtr styleFor(const QString& type) const;
};

// One style and the ranges it underlines.
struct Underlines {
  UnderlineStylePtr style;
  std::vector<TextRange> ranges;
};

}  // namespace tellwick::editor
