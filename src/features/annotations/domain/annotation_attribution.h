#pragma once

// Colour annotations: the writer's own inline marks. A range gets one of the
// palette's colours, and every range marked in one action shares a group id,
// so touching ranges of one action join while two actions stay apart.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/text/text_attribution.h"

namespace tellwick::annotations {

// The attribution id, which is also the "type" of its stored span entry.
inline constexpr const char* kAnnotationAttributionId = "annotation";
// Keys of the stored span entry.
inline constexpr const char* kAnnotationColorKeyField = "colorKey";
inline constexpr const char* kAnnotationGroupIdField = "annotationGroupId";
// The editor's colour when nothing else was chosen, and a stored entry's
// colour when it has none.
inline constexpr const char* kDefaultAnnotationColorKey = "yellow";

class AnnotationAttribution final : public TextAttribution {
 public:
  AnnotationAttribution(QString colorKey, QString groupId)
      : colorKey_(std::move(colorKey)), groupId_(std::move(groupId)) {}
  static AttributionPtr make(const QString& colorKey, const QString& groupId);
  // The reading of a stored entry: a missing colour is yellow, a missing group empty.
  static AttributionPtr fromStored(const std::optional<QString>& colorKey, const std::optional<QString>& groupId);

  // Keys outside the palette stay as stored; the palette reads give their fallbacks.
  const QString& colorKey() const { return colorKey_; }
  const QString& groupId() const { return groupId_; }

  QString id() const override;
  // Only the same colour and group: ranges of different groups stay separate
  // even in one colour.
  bool canMergeWith(const TextAttribution& other) const override { return equals(other); }
  bool equals(const TextAttribution& other) const override;
  std::size_t hash() const override;
  QString toString() const override;

 private:
  QString colorKey_;
  QString groupId_;
};

// The attribution as an annotation, or null for any other kind.
const AnnotationAttribution* asAnnotation(const TextAttribution& attribution);

struct AnnotationColor {
  QString key;
  std::uint32_t argb = 0;
  QString displayName;
};

// The palette in the order of every colour list and menu.
const std::vector<AnnotationColor>& annotationColors();
const AnnotationColor* findAnnotationColor(const QString& key);
// A key outside the palette is drawn in yellow's colour...
std::uint32_t annotationColorArgb(const QString& key);
// ...and is shown by its own name.
QString annotationColorDisplayName(const QString& key);

}  // namespace tellwick::annotations
