#pragma once

// The fifteen items of a screenplay in the screenplay layout: scene headings
// that can take a project location, character extensions that can take a
// project character, dual dialogue, montage, intercut, flashback, four
// transitions and a title card.

#include "features/quick_insert/domain/entities/quick_insert_item.h"

namespace tellwick::quick_insert {

const QuickInsertItems& screenplayItems();

}  // namespace tellwick::quick_insert
