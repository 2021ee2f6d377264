#include "features/quick_insert/data/items/ttrpg_items.h"

#include "brava_editor/core/paragraph_node.h"
#include "features/quick_insert/data/skill_check_text.h"
#include "features/quick_insert/data/standard_insertion.h"
#include "features/quick_insert/data/ttrpg_system_terminology.h"

namespace tellwick::quick_insert {

namespace {

using editor::NodePtr;

// A project without a system is written for as Quests of Brightmoor.
StatBlockSystem systemOf(const QuickInsertContext& context) {
  return context.statBlockSystem.value_or(StatBlockSystem::qob);
}

// A paragraph of the tabletop kind `role` ("readAloudBox"); its "blockType"
// defaults to "paragraph" when none is given.
NodePtr tabletopParagraph(const QString& text, const QString& blockType, const QString& role) {
  NodePtr node = newParagraph(text, {blockType, {}, {}});
  auto paragraph = std::static_pointer_cast<const editor::ParagraphNode>(node);
  editor::MetadataMap metadata = paragraph->copyMetadata();
  if (!role.isEmpty()) metadata.set(QStringLiteral("ttrpgBlockType"), editor::MetadataValue(role));
  return editor::ParagraphNode::make(paragraph->id(), paragraph->text(), 0, metadata);
}

QuickInsertItemPtr ttrpgItem(QString id, QString label, QString description, QString command, QStringList aliases,
                             QString icon, QuickInsertItem::Action action) {
  return std::make_shared<const QuickInsertItem>(QuickInsertItem{
      std::move(id), std::move(label), std::move(description), std::move(command), std::move(aliases), std::move(icon),
      QuickInsertCategory::ttrpg, {projects::ProjectType::ttrpgModule}, {}, std::move(action)});
}

void insertCallout(const QuickInsertContext& context, const InsertionPoint& point, const std::optional<QString>& text) {
  const SkillCheckPlaceholder placeholder = skillCheckPlaceholder(systemOf(context));
  const QString written = text.value_or(placeholder.text);
  const int caret = text ? static_cast<int>(text->size()) : placeholder.caret;
  insertNodesAt(context, point, {tabletopParagraph(written, {}, QStringLiteral("skillCheck"))},
                InsertSelection::caret(0, caret));
}

}  // namespace

QFuture<void> insertSkillCheck(const QuickInsertContext& context) {
  const std::optional<InsertionPoint> point = context.getInsertionPoint();
  if (!point) return runInsertAction([] {});
  if (!context.prompts) return runInsertAction([&] { insertCallout(context, *point, std::nullopt); });
  // The node is looked up again after the dialog.
  const QuickInsertContext kept = context;
  return context.prompts->skillCheck(systemOf(context)).then([kept, point = *point](const std::optional<QString>& text) {
    insertCallout(kept, point, text);
  });
}

const QuickInsertItems& ttrpgItems() {
  static const QuickInsertItems items = {
      ttrpgItem("read_aloud", "Read-Aloud Box", "Styled boxed-text for players", "/readaloud", {"/boxtext", "/ra"},
                "record_voice_over_outlined",
                [](const QuickInsertContext& c) {
                  return standardInsertion(
                      c, [] { return std::vector{tabletopParagraph({}, "blockquote", "readAloudBox")}; },
                      InsertSelection::caret(0, 0));
                }),
      ttrpgItem("skill_check", "Skill Check", "Skill check / test callout", "/dc",
                {"/check", "/skillcheck", "/roll", "/test", "/rs"}, "fitness_center_outlined",
                [](const QuickInsertContext& c) { return insertSkillCheck(c); }),
      ttrpgItem("treasure", "Treasure", "Treasure description paragraph", "/treasure", {"/loot", "/reward"},
                "diamond_outlined",
                [](const QuickInsertContext& c) {
                  return standardInsertion(
                      c, [] { return std::vector{tabletopParagraph("Treasure: ", "treasure", "treasure")}; },
                      InsertSelection::caret(0, 10));
                }),
      ttrpgItem("encounter", "Encounter", "Combat encounter header", "/encounter", {"/combat", "/fight", "/scene"},
                "sports_kabaddi_outlined",
                [](const QuickInsertContext& c) {
                  const StatBlockSystem system = systemOf(c);
                  const auto [start, end] = encounterSelectionRange(system);
                  return standardInsertion(
                      c,
                      [system] {
                        return std::vector{tabletopParagraph(encounterHeading(system), "header2", "encounter"),
                                           newParagraph({})};
                      },
                      InsertSelection::range(0, start, end));
                }),
      ttrpgItem("map_reference", "Map Reference", "Inline area cross-reference", "/map", {"/area_ref", "/seearea"},
                "map_outlined",
                [](const QuickInsertContext& c) {
                  return standardInsertion(c, [] { return std::vector{tabletopParagraph("(see Area __)", {}, {})}; },
                                           InsertSelection::range(0, 10, 12));
                }),
  };
  return items;
}

}  // namespace tellwick::quick_insert
