#pragma once

// The tabletop catalogue, offered in every layout of a tabletop module: the
// read-aloud box, the skill check composed in the system's notation, the
// treasure line, the encounter heading and the map reference.

#include "features/quick_insert/domain/entities/quick_insert_context.h"
#include "features/quick_insert/domain/entities/quick_insert_item.h"

namespace tellwick::quick_insert {

const QuickInsertItems& ttrpgItems();

// The skill check: the dialog's callout, or the system's placeholder when it
// gives none (cancelled too); one paragraph either way.
QFuture<void> insertSkillCheck(const QuickInsertContext& context);

}  // namespace tellwick::quick_insert
