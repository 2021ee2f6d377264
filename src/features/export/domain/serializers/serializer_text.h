#pragma once

// Text helpers shared by the serializer's steps.

#include <QString>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "platform/json/json_fwd.h"

namespace tellwick::projects {
class StoredNodeFields;
}

namespace tellwick::exporting::serializer {

// Entity-reference markers replaced by their labels, or ids without one.
QString stripEntityRefs(const QString& text);
// The same, moving the spans with the text they cover.
void stripEntityRefs(QString& text, std::vector<InlineSpan>& spans);

// A stored value as text: a string as it is, other values in their JSON
// form, none as empty.
QString valueAsText(const Json* value);

// The block a fenced tabletop div makes, keyed like the editor's own blocks.
ExportBlock convertFencedDiv(const projects::StoredNodeFields& node);

}  // namespace tellwick::exporting::serializer
