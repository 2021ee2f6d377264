/*
 * Compares and hashes named styles by style id alone.
 */
#include "features/documents/domain/entities/named_style_attribution.h"

#include <QHash>

namespace tellwick::editor {

bool NamedStyleAttribution::equals(const TextAttribution& other) const {
  // The cast gives null for another kind of attribution, which makes the result false.
  const auto* style = dynamic_cast<const NamedStyleAttribution*>(&other);
  return style && style->styleId_ == styleId_;
}

std::size_t NamedStyleAttribution::hash() const { return qHash(styleId_, 0x4e53u); }

}  // namespace tellwick::editor
