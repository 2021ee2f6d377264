#pragma once

// Script element types of screenplay and stage-play paragraphs (stored under
// "exportBlockType"): which types each writing layout offers, how Tab and
// Shift+Tab step through them, their labels and icons in the picker, and the
// type a new paragraph takes after Enter.
//
// Kept beside the compile model (not in the document model's library) because
// the types are the compile's `ExportBlockType`.

#include <QString>
#include <optional>
#include <vector>

#include "brava_editor/core/document_node.h"
#include "brava_editor/core/edit_request.h"
#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/writing_layout_preset.h"

namespace tellwick::editor {

using exporting::ExportBlockType;
using exporting::WritingLayoutType;

// The types the picker offers for `layout`, in the picker's order.
const std::vector<ExportBlockType>& availableBlockTypes(WritingLayoutType layout);

// Tab: the entry after `current` in the layout's cycle (wrapping); its first
// entry when `current` is not in the cycle. Shift+Tab the other way, the
// last entry when `current` is not in it.
ExportBlockType tabCycleNext(WritingLayoutType layout, ExportBlockType current);
ExportBlockType tabCyclePrev(WritingLayoutType layout, ExportBlockType current);

// The picker's label ("Scene Heading") and the Material icon's ligature name.
QString blockTypeLabel(ExportBlockType type);
QString blockTypeIconName(ExportBlockType type);

// The caret paragraph's type as the picker shows it: its "exportBlockType" read
// with `ExportBlockType.fromString`, action when it has none (or no text there).
ExportBlockType pickerTypeOf(const DocumentNode& node);

// The type a paragraph made by Enter after a paragraph of `type` gets; none
// keeps what the split gave it.
std::optional<ExportBlockType> autoAdvanceSuccessor(ExportBlockType type);
// Enter on an empty paragraph of such a type turns both paragraphs into action.
bool escapesToActionWhenEmpty(ExportBlockType type);

// After a transaction that changed one paragraph and inserted another (Enter),
// gives the new paragraph the successor type of the first. Its requests join
// the transaction, so one undo takes the split and the type changes back.
// It does not look at the layout: any paragraph with a script type follows it.
class BlockTypeAutoAdvanceReaction final : public EditReaction {
 public:
  void modifyContent(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) override;
};

}  // namespace tellwick::editor
