/*
 * Holds the rules for typed script paragraphs as fixed tables and plain lookups, and applies two
 * of them when a paragraph is split. Lists and Tab cycles are chosen by writing layout, while
 * labels and icons are indexed by block type. The reaction finds the split paragraph and its new
 * neighbour among the events of an edit, reads the first one's stored type, and asks the
 * empty-paragraph rule before the successor rule. It writes the outcome as metadata requests
 * through the dispatcher and does not touch the nodes itself.
 */
#include "features/editor/data/script_block_types.h"

#include <algorithm>
#include <array>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/editor/domain/usecases/block_node_requests.h"

namespace tellwick::editor {

namespace {

using T = ExportBlockType;

// One row per block type, found by the type's numeric value, so a type put in the middle of the
// enum needs its row at the same place. A table that is too short still compiles, its last rows
// holding null pointers.
struct ScriptTypeLook {
  const char* label;
  const char* icon;
};

// In the order of ExportBlockType; "text_fields" for the types without an icon of their own.
constexpr std::array<ScriptTypeLook, exporting::kExportBlockTypeCount> kScriptTypeLooks{{
    {"Paragraph", "notes"},
    {"Heading 1", "title"},
    {"Heading 2", "title"},
    {"Heading 3", "title"},
    {"Blank Line", "text_fields"},
    {"Page Break", "text_fields"},
    {"Scene Heading", "location_on"},
    {"Action", "description"},
    {"Character", "person_outline"},
    {"Dialogue", "chat_bubble_outline"},
    {"Parenthetical", "short_text"},
    {"Transition", "swap_horiz"},
    {"Shot", "videocam"},
    {"Dual Dialogue Start", "text_fields"},
    {"Dual Dialogue End", "text_fields"},
    {"Title Page", "text_fields"},
    {"Note", "note"},
    {"Centered", "format_align_center"},
    {"Lyric", "text_fields"},
    {"Stage Direction", "directions_walk"},
    {"Act Break", "curtains"},
    {"End of Act", "curtains_closed"},
    {"Cold Open", "ac_unit"},
    {"Tag", "label"},
    {"Show Header", "tv"},
    {"At Rise", "theater_comedy"},
    {"Setting", "room_preferences"},
    {"Scene Break", "text_fields"},
    {"Epigraph", "text_fields"},
    {"Time Jump", "text_fields"},
    {"POV Marker", "text_fields"},
    {"Letter / Document", "text_fields"},
    {"Flashback", "text_fields"},
    {"Inline Note", "text_fields"},
    {"TODO", "text_fields"},
    {"Read-Aloud Box", "text_fields"},
    {"Stat Block", "text_fields"},
    {"Random Table", "text_fields"},
    {"Room Entry", "text_fields"},
    {"DM Note", "text_fields"},
    {"Skill Check", "text_fields"},
    {"Encounter", "text_fields"},
    {"Item", "text_fields"},
    {"Ability", "text_fields"},
    {"Quest", "text_fields"},
    {"Recipe", "text_fields"},
    {"Affiliation Change", "text_fields"},
    {"NPC Dialogue", "text_fields"},
    {"Spell", "text_fields"},
    {"Hazard", "text_fields"},
    {"Feat", "text_fields"},
    {"Footnote", "text_fields"},
    {"Citation", "text_fields"},
    {"Figure", "text_fields"},
    {"Equation", "text_fields"},
    {"Abstract", "text_fields"},
    {"Appendix", "text_fields"},
    {"Callout Box", "text_fields"},
    {"Pull Quote", "text_fields"},
    {"Code Block", "text_fields"},
    {"Embed", "text_fields"},
    {"Table of Contents", "text_fields"},
    {"Stanza Break", "text_fields"},
    {"Centered Line", "text_fields"},
    {"Right-Aligned Line", "text_fields"},
    {"Indented Line", "text_fields"},
    {"Compendium Entry", "text_fields"},
}};

// The Tab order is kept apart from the picker's list: shot, centered and note are offered for a
// screenplay but are not in its cycle. Stage play alone has its own cycle, so prose gets the
// screenplay one.
const std::vector<T>& scriptTabCycle(WritingLayoutType layout) {
  static const std::vector<T> stage{T::sceneHeading, T::stageDirection, T::characterName,
                                    T::parenthetical, T::dialogue,       T::atRise};
  static const std::vector<T> screen{T::sceneHeading, T::action,   T::characterName,
                                     T::parenthetical, T::dialogue, T::transition};
  return layout == WritingLayoutType::stagePlay ? stage : screen;
}

}  // namespace

// The lists are static and returned by reference, so they are built once and the reference stays
// valid for the caller.
const std::vector<ExportBlockType>& availableBlockTypes(WritingLayoutType layout) {
  static const std::vector<T> prose{T::paragraph, T::heading1, T::heading2, T::heading3};
  static const std::vector<T> screenplay{T::sceneHeading, T::action, T::characterName, T::dialogue, T::parenthetical,
                                         T::transition,   T::shot,   T::centered,      T::note};
  static const std::vector<T> stagePlay{T::actBreak,       T::sceneHeading, T::characterName,
                                        T::dialogue,       T::parenthetical, T::stageDirection,
                                        T::atRise,         T::setting,       T::endOfAct};
  switch (layout) {
    case WritingLayoutType::prose: return prose;
    case WritingLayoutType::screenplay: return screenplay;
    case WritingLayoutType::stagePlay: return stagePlay;
  }
  // Reached when the value matches no case above; the caller still gets a usable list.
  return prose;
}

// In a screenplay action gives characterName, transition wraps round to sceneHeading, and shot,
// which the cycle lacks, gives sceneHeading as well.
ExportBlockType tabCycleNext(WritingLayoutType layout, ExportBlockType current) {
  const auto& cycle = scriptTabCycle(layout);
  const auto at = std::find(cycle.begin(), cycle.end(), current);
  // The test against end() has to come first, because at + 1 must not be formed from end().
  if (at == cycle.end() || at + 1 == cycle.end()) return cycle.front();
  return *(at + 1);
}

ExportBlockType tabCyclePrev(WritingLayoutType layout, ExportBlockType current) {
  const auto& cycle = scriptTabCycle(layout);
  const auto at = std::find(cycle.begin(), cycle.end(), current);
  // In a stage play sceneHeading, the first entry, and setting, which is not in the cycle, both
  // give atRise.
  if (at == cycle.end() || at == cycle.begin()) return cycle.back();
  return *(at - 1);
}

// The index is not checked, so the type must be a real enumerator below kExportBlockTypeCount.
QString blockTypeLabel(ExportBlockType type) {
  return QString::fromLatin1(kScriptTypeLooks[static_cast<std::size_t>(type)].label);
}

QString blockTypeIconName(ExportBlockType type) {
  return QString::fromLatin1(kScriptTypeLooks[static_cast<std::size_t>(type)].icon);
}

ExportBlockType pickerTypeOf(const DocumentNode& node) {
  const MetadataValue* stored = node.metadata().find(QStringLiteral("exportBlockType"));
  const QString* name = stored ? stored->asString() : nullptr;
  // Action stands in for a missing or non-text entry only. A text that names no type takes the
  // fallback of exportBlockTypeFromString, which is paragraph.
  return name ? exporting::exportBlockTypeFromString(*name) : T::action;
}

// From showHeader the table leads to coldOpen, then sceneHeading, then action, and stops there
// because action has no successor and simply continues as the split left it.
std::optional<ExportBlockType> autoAdvanceSuccessor(ExportBlockType type) {
  switch (type) {
    case T::sceneHeading: return T::action;
    case T::characterName: return T::dialogue;
    case T::dialogue: return T::action;
    case T::parenthetical: return T::dialogue;
    case T::transition: return T::sceneHeading;
    case T::shot: return T::action;
    case T::stageDirection: return T::characterName;
    case T::actBreak: return T::sceneHeading;
    case T::endOfAct: return T::actBreak;
    case T::coldOpen: return T::sceneHeading;
    case T::tag: return T::sceneHeading;
    case T::showHeader: return T::coldOpen;
    case T::atRise: return T::stageDirection;
    case T::setting: return T::stageDirection;
    default: return std::nullopt;
  }
}

// Lets an empty cue or speech end a run of dialogue. Types not listed, such as sceneHeading, keep
// to their successor even when empty; centered is listed although it has no successor.
bool escapesToActionWhenEmpty(ExportBlockType type) {
  switch (type) {
    case T::characterName:
    case T::dialogue:
    case T::parenthetical:
    case T::transition:
    case T::shot:
    case T::centered: return true;
    default: return false;
  }
}

void BlockTypeAutoAdvanceReaction::modifyContent(EditContext& context, RequestDispatcher& dispatcher,
                                                 const EditEvents& changes) {
  std::optional<QString> sourceId;
  std::optional<QString> newId;
  for (const EditEventPtr& event : changes) {
    const auto* edit = dynamic_cast<const DocumentEdit*>(event.get());
    if (!edit) continue;
    // The first changed node and the last inserted one are kept, so a transaction with several of
    // either still yields a single pair.
    if (const auto* changed = edit->changeAs<NodeChangeEvent>(); changed && !sourceId) sourceId = changed->nodeId();
    if (const auto* inserted = edit->changeAs<NodeInsertedEvent>()) newId = inserted->nodeId();
  }
  // Typing changes a node without inserting one and ends here.
  if (!sourceId || !newId) return;
  const MutableDocument* document = context.maybeDocument();
  if (!document) return;
  const auto source = std::dynamic_pointer_cast<const ParagraphNode>(document->getNodeById(*sourceId));
  const auto created = std::dynamic_pointer_cast<const ParagraphNode>(document->getNodeById(*newId));
  // A node that is gone or is not a paragraph casts to null, and then neither side is retyped.
  if (!source || !created) return;
  const MetadataValue* stored = source->metadata().find(QStringLiteral("exportBlockType"));
  // A source without a type, as a plain prose paragraph may be, leaves the new paragraph as the
  // split made it.
  if (!stored || stored->isNone()) return;
  // A name of another kind or one that matches no type reads as paragraph, which has no successor.
  const QString* name = stored->asString();
  const ExportBlockType type = exporting::exportBlockTypeFromString(name ? QStringView(*name) : QStringView());
  const QString key = QStringLiteral("exportBlockType");
  // Asked before the successor because both can apply: an empty characterName would otherwise make
  // the new paragraph dialogue, while here both become action.
  if (source->text().isEmpty() && escapesToActionWhenEmpty(type)) {
    const QString action = exporting::exportBlockTypeName(T::action);
    // The source is rewritten too, so that no empty cue or speech stays behind above the new
    // action paragraph.
    dispatcher.execute({std::make_shared<SetParagraphMetadataRequest>(source->id(), key, action),
                        std::make_shared<SetParagraphMetadataRequest>(created->id(), key, action)});
    return;
  }
  // Only the new paragraph is written: after a filled characterName it becomes dialogue, and the
  // cue keeps its type.
  if (const auto next = autoAdvanceSuccessor(type)) {
    dispatcher.execute(
        {std::make_shared<SetParagraphMetadataRequest>(created->id(), key, exporting::exportBlockTypeName(*next))});
  }
}

}  // namespace tellwick::editor
