/*
 * Compares, hashes and prints footnote references by id and number.
 */
#include "features/documents/domain/entities/footnote_attribution.h"

#include <QHash>

namespace tellwick::editor {

bool FootnoteAttribution::equals(const TextAttribution& other) const {
  const auto* note = dynamic_cast<const FootnoteAttribution*>(&other);
  // The number counts too, so renumbering a footnote makes its attribution unequal to the earlier
  // one with the same id.
  return note && note->footnoteId_ == footnoteId_ && note->number_ == number_;
}

std::size_t FootnoteAttribution::hash() const { return qHash(footnoteId_, 0x464eu) * 31 + qHash(number_); }

QString FootnoteAttribution::toString() const {
  return QStringLiteral("FootnoteAttribution(id: %1, number: %2)").arg(footnoteId_).arg(number_);
}

}  // namespace tellwick::editor
