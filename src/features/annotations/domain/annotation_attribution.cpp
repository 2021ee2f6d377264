/*
 * Gives annotation marks their identity and resolves their colour keys. Two marks are equal, and
 * may merge, only when both colour key and group id match; a mark keeps its key unchanged, and the
 * lookups apply a fallback when the palette lacks it.
 */
#include "features/annotations/domain/annotation_attribution.h"

#include <QHash>

namespace tellwick::annotations {

AttributionPtr AnnotationAttribution::make(const QString& colorKey, const QString& groupId) {
  return std::make_shared<AnnotationAttribution>(colorKey, groupId);
}

AttributionPtr AnnotationAttribution::fromStored(const std::optional<QString>& colorKey,
                                                 const std::optional<QString>& groupId) {
  return make(colorKey.value_or(QString::fromLatin1(kDefaultAnnotationColorKey)), groupId.value_or(QString()));
}

QString AnnotationAttribution::id() const { return QString::fromLatin1(kAnnotationAttributionId); }

bool AnnotationAttribution::equals(const TextAttribution& other) const {
  const auto* annotation = asAnnotation(other);
  return annotation && annotation->colorKey_ == colorKey_ && annotation->groupId_ == groupId_;
}

std::size_t AnnotationAttribution::hash() const {
  // Mixes the same two fields that equals compares, so equal marks hash alike; a field added to
  // one belongs in the other.
  return qHashMulti(0x414eu, colorKey_, groupId_);
}

QString AnnotationAttribution::toString() const {
  return QStringLiteral("AnnotationAttribution(colorKey: ") + colorKey_ + QStringLiteral(", groupId: ") + groupId_ +
         QStringLiteral(")");
}

const AnnotationAttribution* asAnnotation(const TextAttribution& attribution) {
  // The pointer form of the cast gives null for another kind instead of throwing. The result
  // points into the argument and must not outlive it.
  return dynamic_cast<const AnnotationAttribution*>(&attribution);
}

const std::vector<AnnotationColor>& annotationColors() {
  // Built on first use and never changed, so pointers from findAnnotationColor stay valid. The
  // colours are written as alpha, red, green, blue.
  static const std::vector<AnnotationColor> palette{
      {QStringLiteral("yellow"), 0xFFFFC107u, QStringLiteral("General")},
      {QStringLiteral("red"), 0xFFE53935u, QStringLiteral("Flag")},
      {QStringLiteral("green"), 0xFF43A047u, QStringLiteral("Keep")},
      {QStringLiteral("blue"), 0xFF1E88E5u, QStringLiteral("Research")},
      {QStringLiteral("purple"), 0xFF8E24AAu, QStringLiteral("Style")},
  };
  return palette;
}

const AnnotationColor* findAnnotationColor(const QString& key) {
  for (const AnnotationColor& color : annotationColors()) {
    if (color.key == key) return &color;
  }
  return nullptr;
}

std::uint32_t annotationColorArgb(const QString& key) {
  const AnnotationColor* color = findAnnotationColor(key);
  // The fallback is whichever entry stands first, so reordering the palette would change the
  // colour of unknown keys.
  return color ? color->argb : annotationColors().front().argb;
}

QString annotationColorDisplayName(const QString& key) {
  const AnnotationColor* color = findAnnotationColor(key);
  return color ? color->displayName : key;
}

}  // namespace tellwick::annotations
