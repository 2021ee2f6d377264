/*
 * Paints an icon by name from the filled or the outlined icon font, or a dot when neither has it.
 * Whether a font has a glyph is found by drawing the name into a small image and looking for ink,
 * and the answer is cached per name, so later paints skip the trial.
 */
#include "features/quick_insert/presentation/quick_insert_icons.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <utility>

namespace tellwick::quick_insert {

namespace {

enum class IconFace { filled, outlined, none };

// A name the font knows is one square glyph; an unknown one is a row of
// letters or missing-glyph boxes, or nothing.
bool drawsSomething(const QString& name, bool outlined) {
  if (QFontMetricsF(fonts::iconFont(outlined, 32)).horizontalAdvance(name) > 48) return false;
  QImage probe(32, 32, QImage::Format_ARGB32_Premultiplied);
  probe.fill(Qt::transparent);
  {
    // The painter must be gone before the pixels are read, hence the inner block.
    QPainter painter(&probe);
    painter.setPen(Qt::black);
    fonts::paintIcon(painter, QRectF(0, 0, 32, 32), name, outlined);
  }
  for (int y = 0; y < probe.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
    for (int x = 0; x < probe.width(); ++x) {
      if (qAlpha(line[x]) != 0) return true;
    }
  }
  return false;
}

constexpr QLatin1StringView kOutlinedSuffix("_outlined");

// "sticky_note_2_outlined" is "sticky_note_2" of the outlined font.
std::pair<QString, bool> glyphName(const QString& name) {
  if (name.endsWith(kOutlinedSuffix)) return {name.chopped(kOutlinedSuffix.size()), true};
  return {name, false};
}

IconFace faceFor(const QString& name) {
  // Unknown names are cached too, for the life of the process, so the fonts must be loaded before
  // the first call. The hash has no lock: use it from one thread.
  static QHash<QString, IconFace> known;
  if (const auto found = known.constFind(name); found != known.constEnd()) return *found;
  const auto [glyph, outlined] = glyphName(name);
  IconFace face = IconFace::none;
  // A plain name tries filled, then outlined; a name with the suffix tries them the other way
  // round.
  if (!outlined && drawsSomething(glyph, false)) {
    face = IconFace::filled;
  } else if (drawsSomething(glyph, true)) {
    face = IconFace::outlined;
  } else if (outlined && drawsSomething(glyph, false)) {
    face = IconFace::filled;
  }
  known.insert(name, face);
  return face;
}

}  // namespace

bool quickInsertIconKnown(const QString& name) { return faceFor(name) != IconFace::none; }

void paintQuickInsertIcon(QPainter& painter, const QRectF& rect, const QString& name) {
  const IconFace face = faceFor(name);
  if (face != IconFace::none) {
    fonts::paintIcon(painter, rect, glyphName(name).first, face == IconFace::outlined);
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The dot takes the pen's colour, so this has to come before the pen is dropped.
  painter.setBrush(painter.pen().color());
  painter.setPen(Qt::NoPen);
  // Used as a radius: in a 20 by 20 box the dot is about 13 across.
  const double side = std::min(rect.width(), rect.height()) / 3;
  painter.drawEllipse(rect.center(), side, side);
  painter.restore();
}

}  // namespace tellwick::quick_insert
