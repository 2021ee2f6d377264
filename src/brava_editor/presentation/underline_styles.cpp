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
  for (const auto& [name, style] : styles) {
    if (name == type) return style;
  }
  return nullptr;
}

}  // namespace tellwick::editor
