#pragma once

// The inline entity references of a text, found with the shared marker
// pattern (entity_ref_pattern.h).

#include <QString>
#include <string>
#include <vector>

namespace tellwick::exporting::ymra {

struct YmraEntityRef {
  std::string entityType;  // the type word, case kept
  std::string entityId;    // the referenced module id
  friend bool operator==(const YmraEntityRef&, const YmraEntityRef&) = default;
};

// Every non-overlapping marker, left to right; display texts are not kept.
std::vector<YmraEntityRef> findAllEntityRefs(const QString& text);

}  // namespace tellwick::exporting::ymra
