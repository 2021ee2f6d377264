/*
 * Implements comparison and printing for font size, text colour and background colour. The casts
 * keep the classes apart, so a text colour and a background with the same number are unequal.
 */
#include "brava_editor/core/style_attributions.h"

#include <QHash>

namespace tellwick::editor {

bool FontSizeAttribution::equals(const TextAttribution& other) const {
  const auto* o = dynamic_cast<const FontSizeAttribution*>(&other);
  // An exact comparison of doubles with no tolerance, so sizes from different calculations may
  // differ.
  return o && o->fontSize_ == fontSize_;
}
std::size_t FontSizeAttribution::hash() const { return qHash(fontSize_) * 41u + 3u; }
QString FontSizeAttribution::toString() const { return QStringLiteral("[FontSizeAttribution]: %1").arg(fontSize_); }

bool ColorAttribution::equals(const TextAttribution& other) const {
  const auto* o = dynamic_cast<const ColorAttribution*>(&other);
  return o && o->argb_ == argb_;
}
// Padded to eight hex digits to keep leading zeros: 0x00FF0000 prints as #00ff0000.
QString ColorAttribution::toString() const { return QStringLiteral("[ColorAttribution]: #%1").arg(argb_, 8, 16, QLatin1Char('0')); }

bool BackgroundColorAttribution::equals(const TextAttribution& other) const {
  const auto* o = dynamic_cast<const BackgroundColorAttribution*>(&other);
  return o && o->argb_ == argb_;
}
QString BackgroundColorAttribution::toString() const {
  return QStringLiteral("[BackgroundColorAttribution]: #%1").arg(argb_, 8, 16, QLatin1Char('0'));
}

}  // namespace tellwick::editor
