/*
 * Turns the line segments under a text range into strokes, straight or zigzag. A style is only a
 * description: createPainter works out the pen and, for a zigzag, its geometry once, and hands
 * back a painter that owns both, so it can paint repeatedly and outlive the style. The default
 * styles are single shared objects, and custom ones are looked up by type name.
 */
#include "brava_editor/presentation/underline_styles.h"

namespace tellwick::editor {

bool StraightUnderlineStyle::equals(const UnderlineStyle& other) const {
  const auto* o = dynamic_cast<const StraightUnderlineStyle*>(&other);
  return o && o->color_ == color_ && o->thickness_ == thickness_ && o->offset_ == offset_ && o->cap_ == cap_;
}

QString StraightUnderlineStyle::toString() const {
  return QStringLiteral("StraightUnderlineStyle(0x%1, %2)").arg(color_.rgba(), 8, 16, QLatin1Char('0')).arg(thickness_);
}

bool SquiggleUnderlineStyle::equals(const UnderlineStyle& other) const {
  const auto* o = dynamic_cast<const SquiggleUnderlineStyle*>(&other);
  return o && o->color_ == color_ && o->thickness_ == thickness_ && o->offset_ == offset_ &&
         o->jaggedDeltaX_ == jaggedDeltaX_ && o->jaggedDeltaY_ == jaggedDeltaY_;
}

QString SquiggleUnderlineStyle::toString() const {
  return QStringLiteral("SquiggleUnderlineStyle(0x%1)").arg(color_.rgba(), 8, 16, QLatin1Char('0'));
}

// The static is made on the first call and later calls return the same pointer, as with the
// defaults below. Building a new style per call would break comparisons by identity even with
// equal colours.
const UnderlineStylePtr& defaultComposingRegionUnderlineStyle() {
  static const UnderlineStylePtr style =
      std::make_shared<const StraightUnderlineStyle>(QColor::fromRgba(0xFF000000), 2, 0, StrokeCap::square);
  return style;
}

const UnderlineStylePtr& defaultGrammarErrorUnderlineStyle() {
  static const UnderlineStylePtr style = std::make_shared<const SquiggleUnderlineStyle>(QColor::fromRgba(0xFF2196F3));
  return style;
}

const UnderlineStylePtr& defaultSpellingErrorUnderlineStyle() {
  static const UnderlineStylePtr style = std::make_shared<const SquiggleUnderlineStyle>(QColor::fromRgba(0xFFF44336));
  return style;
}

const UnderlineStylePtr& defaultBlockquoteSpellingErrorUnderlineStyle() {
  static const UnderlineStylePtr style = std::make_shared<const SquiggleUnderlineStyle>(QColor::fromRgba(0xFFFF0000));
  return style;
}

UnderlineStylePtr CustomUnderlineStyles::styleFor(const QString& type) const {
  // The first entry wins when a type is listed twice; an unknown type gives null, which the caller
  // must check for.
  for (const auto& [name, style] : styles) {
    if (name == type) return style;
  }
  return nullptr;
}

}  // namespace tellwick::editor

#include <QPainter>
#include <QPen>

namespace tellwick::editor {

namespace {

Qt::PenCapStyle underlineCap(StrokeCap cap) {
  switch (cap) {
    case StrokeCap::butt: return Qt::FlatCap;
    case StrokeCap::round: return Qt::RoundCap;
    case StrokeCap::square: return Qt::SquareCap;
  }
  return Qt::SquareCap;
}

class StraightUnderlinePainter final : public UnderlinePainter {
 public:
  StraightUnderlinePainter(std::vector<QLineF> segments, QPen pen, double offset)
      : segments_(std::move(segments)), pen_(std::move(pen)), offset_(offset) {}
  void paint(QPainter& painter) const override {
    if (segments_.empty()) return;
    painter.save();
    painter.setPen(pen_);
    // Qt's y grows downwards, so a positive offset lowers the line: a segment at y 18 with offset
    // 2 is drawn at 20.
    for (const QLineF& s : segments_) painter.drawLine(s.translated(0, offset_));
    painter.restore();
  }

 private:
  std::vector<QLineF> segments_;
  QPen pen_;
  double offset_;
};

class SquiggleUnderlinePainter final : public UnderlinePainter {
 public:
  SquiggleUnderlinePainter(std::vector<QLineF> lines, QPen pen) : lines_(std::move(lines)), pen_(std::move(pen)) {}
  void paint(QPainter& painter) const override {
    if (lines_.empty()) return;
    painter.save();
    painter.setPen(pen_);
    painter.drawLines(lines_.data(), static_cast<int>(lines_.size()));
    painter.restore();
  }

 private:
  std::vector<QLineF> lines_;
  QPen pen_;
};

}  // namespace

std::unique_ptr<UnderlinePainter> StraightUnderlineStyle::createPainter(std::vector<QLineF> segments) const {
  QPen pen(color_, thickness_);
  // Round and square caps reach half the thickness past each end: at thickness 2 a segment from 10
  // to 30 covers 9 to 31.
  pen.setCapStyle(underlineCap(cap_));
  return std::make_unique<StraightUnderlinePainter>(std::move(segments), pen, offset_);
}

// With both deltas 2 and no offset, a segment from x 10 to 15 at y 20 runs (11,20), (13,18),
// (15,20), (17,18): the point at 15 is not yet past the end, so one more step follows. A segment
// narrower than 1 gets no lines, as the first point is already beyond its end.
std::vector<QLineF> SquiggleUnderlineStyle::squiggleLines(const QLineF& segment) const {
  std::vector<QLineF> lines;
  // A step that does not move right would never pass the end, and the loop below would add lines
  // forever.
  if (jaggedDeltaX_ <= 0) return lines;
  const double y = segment.y1() + offset_;
  const double endX = std::max(segment.x1(), segment.x2());
  QPointF at(std::min(segment.x1(), segment.x2()) + 1, y);
  double direction = -1;  // up first
  // Stops once past the end, so the last step may reach up to one step beyond it.
  while (at.x() <= endX) {
    const QPointF to(at.x() + jaggedDeltaX_, at.y() + direction * jaggedDeltaY_);
    lines.emplace_back(at, to);
    at = to;
    direction = -direction;
  }
  return lines;
}

std::unique_ptr<UnderlinePainter> SquiggleUnderlineStyle::createPainter(std::vector<QLineF> segments) const {
  std::vector<QLineF> lines;
  // Each segment starts its own zigzag, up first, so the pattern does not carry over from one
  // segment to the next.
  for (const QLineF& s : segments) {
    auto more = squiggleLines(s);
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return std::make_unique<SquiggleUnderlinePainter>(std::move(lines), QPen(color_, thickness_));
}

}  // namespace tellwick::editor
