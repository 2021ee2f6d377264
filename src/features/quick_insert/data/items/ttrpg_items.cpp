/*
 * Inserts tabletop blocks, many of them linked to a compendium entry. A linked item runs through
 * linkedInsert, which fixes the insertion point, shows the picker and hands the pick to a body;
 * the body uses the picked entry's fields or creates a new entry, then inserts the block with the
 * entry's id. Creating an entry may fail without stopping the insertion, in which case the block
 * has no link. Simple paragraphs skip the picker and go to standardInsertion, and the skill check
 * has its own dialog. Since dialogs answer later, whatever a continuation needs is copied into it.
 */
#include "features/quick_insert/data/items/ttrpg_items.h"

#include <stdexcept>

#include "brava_editor/core/editor.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/documents/domain/entities/ability_node.h"
#include "features/documents/domain/entities/affiliation_node.h"
#include "features/documents/domain/entities/dm_note_node.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/npc_dialogue_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/random_table_node.h"
#include "features/documents/domain/entities/recipe_node.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/quick_insert/data/skill_check_text.h"
#include "features/quick_insert/data/standard_insertion.h"
#include "features/quick_insert/data/stat_blocks/stat_block_characters.h"
#include "features/quick_insert/data/ttrpg_system_terminology.h"
#include "features/ttrpg/domain/compendium_field_bridge.h"
#include "features/ttrpg/domain/table_recipe_values.h"
#include "features/ttrpg/data/services/compendium_entries.h"
#include "platform/di/service_locator.h"
#include "platform/log/debug_log.h"

namespace tellwick::quick_insert {

namespace {

using editor::NodePtr;

// A project without a system is written for as Quests of Brightmoor.
StatBlockSystem systemOf(const QuickInsertContext& context) {
  // Used for wording such as the note title, skill check and encounter heading. The stat block
  // reads the optional itself, so there a missing system stays missing.
  return context.statBlockSystem.value_or(StatBlockSystem::qob);
}

// A paragraph of the tabletop kind `role` ("readAloudBox"); its "blockType"
// defaults to "paragraph" when none is given.
NodePtr tabletopParagraph(const QString& text, const QString& blockType, const QString& role) {
  // Nodes are shared as const, so the role cannot be set on the finished paragraph. Its metadata
  // is copied, extended and put into a second paragraph that keeps the first one's id and text.
  // The cast relies on newParagraph returning a ParagraphNode.
  NodePtr node = newParagraph(text, {blockType, {}, {}});
  auto paragraph = std::static_pointer_cast<const editor::ParagraphNode>(node);
  editor::MetadataMap metadata = paragraph->copyMetadata();
  // An empty role leaves the key out altogether, as the map reference needs; it is not stored as
  // an empty string.
  if (!role.isEmpty()) metadata.set(QStringLiteral("ttrpgBlockType"), editor::MetadataValue(role));
  return editor::ParagraphNode::make(paragraph->id(), paragraph->text(), 0, metadata);
}

// Fills in what the tabletop items have in common, the category and the project type, so the list
// below gives only what differs.
QuickInsertItemPtr ttrpgItem(QString id, QString label, QString description, QString command, QStringList aliases,
                             QString icon, QuickInsertItem::Action action) {
  return std::make_shared<const QuickInsertItem>(QuickInsertItem{
      std::move(id), std::move(label), std::move(description), std::move(command), std::move(aliases), std::move(icon),
      QuickInsertCategory::ttrpg, {projects::ProjectType::ttrpgModule}, {}, std::move(action)});
}

void insertCallout(const QuickInsertContext& context, const InsertionPoint& point, const std::optional<QString>& text) {
  // The placeholder brings its own caret position, because its wording depends on the system. Text
  // from the dialog gets the caret at its end. An empty string from the dialog still counts as
  // text and is inserted as it is.
  const SkillCheckPlaceholder placeholder = skillCheckPlaceholder(systemOf(context));
  const QString written = text.value_or(placeholder.text);
  const int caret = text ? static_cast<int>(text->size()) : placeholder.caret;
  insertNodesAt(context, point, {tabletopParagraph(written, {}, QStringLiteral("skillCheck"))},
                InsertSelection::caret(0, caret));
}


using editor::BlockFields;
using ttrpg::CompendiumDocumentType;
using ttrpg::CompendiumPickerResult;
using Pick = std::optional<CompendiumPickerResult>;

QString errorText(const database::DatabaseError& error) { return QString::fromStdString(error.message()); }

std::shared_ptr<ttrpg::CompendiumEntries> linkService() {
  // Throws when the service is not registered. Both callers do this inside their try block, so a
  // missing service is handled like a failed read or write.
  if (!getIt.isRegistered<ttrpg::CompendiumEntries>()) throw std::runtime_error("no compendium link service");
  return getIt.get<ttrpg::CompendiumEntries>();
}

// The entries of the kind to pick from, or create new when there are none or
// they cannot be read; none when the writer cancelled.
QFuture<Pick> showCompendiumPicker(const QuickInsertContext& context, CompendiumDocumentType type) {
  // There are three outcomes: a pick, "create new", or nothing. A failed read and an empty list
  // both give "create new", so the writer can still insert a block when the compendium is
  // unavailable.
  std::vector<ttrpg::CompendiumEntryInfo> entries;
  try {
    auto found = linkService()->getCompendiumEntriesOfType(type, context.projectId.toStdString());
    // The error result is turned into an exception so that it shares the fallback below with a
    // missing service.
    if (!found) throw std::runtime_error(errorText(found.error()).toStdString());
    entries = std::move(found).value();
  } catch (const std::exception& error) {
    logDebug(QStringLiteral("Compendium picker failed, falling back to create new: ") + QString::fromUtf8(error.what()));
    return QtFuture::makeReadyFuture(Pick(CompendiumPickerResult::createNewResult()));
  }
  // Comes before the check for prompts, so with no entries to offer a new one can be made without
  // any dialog.
  if (entries.empty()) return QtFuture::makeReadyFuture(Pick(CompendiumPickerResult::createNewResult()));
  // Entries exist but there is no way to ask, so this counts as cancelled and nothing is inserted.
  if (!context.prompts) return QtFuture::makeReadyFuture(Pick());
  // The label is passed with its length instead of relying on a terminating zero.
  const QString label = QString::fromUtf8(ttrpg::compendiumTypeLabel(type).data(),
                                          static_cast<qsizetype>(ttrpg::compendiumTypeLabel(type).size()));
  return context.prompts->compendiumPicker(label, entries);
}

// The new entry's id; none when it could not be made (the block goes in unlinked).
std::optional<QString> createCompendiumEntry(const QString& projectId, CompendiumDocumentType type, const QString& name,
                                             const std::optional<BlockFields>& inlineFields,
                                             const std::optional<Json>& customFields) {
  // Nothing thrown in here gets out: the failure is logged and the caller goes on without a link.
  // Callers pass either the inline fields or the custom fields and leave the other empty.
  try {
    auto made = linkService()->createFromInlineBlock(type, name, projectId.toStdString(), inlineFields, customFields);
    if (!made) throw std::runtime_error(errorText(made.error()).toStdString());
    return QString::fromStdString(made.value());
  } catch (const std::exception& error) {
    logDebug(QStringLiteral("Failed to create compendium entry: ") + QString::fromUtf8(error.what()));
    return std::nullopt;
  }
}

// The text's JSON list; none for anything else, invalid JSON included.
std::optional<Json> tryDecodeJsonList(const QString& text) {
  auto parsed = parseJson(text);
  // Valid JSON of another shape, such as {"a": 1}, is turned down too, so callers can iterate over
  // the result as a list.
  if (!parsed || !parsed.value().is_array()) return std::nullopt;
  return std::move(parsed).value();
}

// A pick without fields counts as new even if it names an entry. Code that runs after this
// returned false may therefore dereference `pick.fields` without a further check.
bool createsNew(const CompendiumPickerResult& pick) { return pick.createNew || !pick.fields; }

// Entry ids are std::string in the compendium and QString in the nodes; a missing id stays missing
// and does not become an empty string.
std::optional<QString> pickedId(const CompendiumPickerResult& pick) {
  if (!pick.entryId) return std::nullopt;
  return QString::fromStdString(*pick.entryId);
}

// The block, then an empty paragraph holding the caret.
void insertBlock(const QuickInsertContext& context, const InsertionPoint& point, editor::NodePtr block) {
  insertNodesAt(context, point, {std::move(block), newParagraph({})}, InsertSelection::caret(1, 0));
}

QString newNodeId() { return editor::Editor::createNodeId(); }

// Takes the point, asks the picker for the kind, and hands the pick to
// `body`; a cancelled picker inserts nothing.
using LinkedBody = std::function<QFuture<void>(const QuickInsertContext&, const InsertionPoint&, const CompendiumPickerResult&)>;

// Shared entry to every block that can be linked. The body gets references that last only for its
// own call, so a body that opens a second dialog has to copy what it needs later.
QFuture<void> linkedInsert(const QuickInsertContext& context, CompendiumDocumentType type, LinkedBody body) {
  // Taken before the picker opens, so the block goes where the writer asked for it. Without a
  // point the picker is not shown at all.
  const std::optional<InsertionPoint> point = context.getInsertionPoint();
  if (!point) return runInsertAction([] {});
  // The caller's context may be gone by the time the picker answers, so the continuation holds a
  // copy.
  const QuickInsertContext kept = context;
  // The body returns a future of its own, so then() yields a future inside a future. unwrap()
  // flattens it, and the result finishes only when the body's work has.
  return showCompendiumPicker(context, type)
      .then([kept, at = *point, body = std::move(body)](const Pick& pick) -> QFuture<void> {
        if (!pick) return QtFuture::makeReadyFuture();
        return body(kept, at, *pick);
      })
      .unwrap();
}

// The steps given to this capture by reference, so they have to run before the call returns.
QFuture<void> done(const std::function<void()>& step) { return runInsertAction(step); }

// Item, ability, quest, recipe and affiliation: the entry's fields, or the
// starting fields handed to a new entry.
template <class Node>
QFuture<void> insertFieldMapBlock(const QuickInsertContext& context, CompendiumDocumentType type, BlockFields start) {
  // The template argument and `type` must name the same kind of block, as nothing checks one
  // against the other. The starting fields are copied into the lambda because the picker answers
  // later.
  return linkedInsert(context, type,
                      [type, start = std::move(start)](const QuickInsertContext& c, const InsertionPoint& at,
                                                       const CompendiumPickerResult& pick) {
                        return done([&] {
                          // Starting fields are used only for a new entry. A picked entry replaces
                          // them entirely and nothing is merged: a picked recipe without
                          // "output_quantity" does not receive the "1" a new recipe starts with.
                          BlockFields fields = start;
                          std::optional<QString> link;
                          if (createsNew(pick)) {
                            // The new entry and the block get the same fields. If the entry cannot
                            // be made the link is empty and the block still goes in.
                            link = createCompendiumEntry(c.projectId, type, {}, fields, std::nullopt);
                          } else {
                            fields = *pick.fields;
                            link = pickedId(pick);
                          }
                          insertBlock(c, at, std::make_shared<const Node>(newNodeId(), fields, link));
                        });
                      });
}

QFuture<void> insertDmNote(const QuickInsertContext& context) {
  // The prefix is meant to stand before text, so its ": " is taken off to make a title: "Note: "
  // would become "Note".
  const QString title = gmNotePrefix(systemOf(context)).remove(QStringLiteral(": "));
  return linkedInsert(context, CompendiumDocumentType::dmNote,
                      [title](const QuickInsertContext& c, const InsertionPoint& at, const CompendiumPickerResult& pick) {
                        return done([&] {
                          if (createsNew(pick)) {
                            // The entry is stored with the same title and empty text as the block
                            // below, so the two agree from the start.
                            const Json custom{{"gmTitle", title.toStdString()}, {"noteText", ""}};
                            const auto link = createCompendiumEntry(c.projectId, CompendiumDocumentType::dmNote, title,
                                                                    std::nullopt, custom);
                            insertBlock(c, at, std::make_shared<const editor::DmNoteNode>(newNodeId(), QString(), title, link));
                            return;
                          }
                          // The title is tested with contains(), so a title stored as empty is
                          // kept; the system's title steps in only when the entry has no "gmTitle"
                          // at all.
                          insertBlock(c, at,
                                      std::make_shared<const editor::DmNoteNode>(
                                          newNodeId(), pick.fields->value(QStringLiteral("noteText")),
                                          pick.fields->contains(QStringLiteral("gmTitle"))
                                              ? pick.fields->value(QStringLiteral("gmTitle"))
                                              : title,
                                          pickedId(pick)));
                        });
                      });
}

QFuture<void> insertNpcDialogue(const QuickInsertContext& context) {
  return linkedInsert(
      context, CompendiumDocumentType::npcDialogue,
      [](const QuickInsertContext& c, const InsertionPoint& at, const CompendiumPickerResult& pick) -> QFuture<void> {
        // Used where a picked entry has no "npcName" and where no name was chosen for a new one.
        const QString fallback = QStringLiteral("NPC NAME");
        if (!createsNew(pick)) {
          return done([&] {
            insertBlock(c, at,
                        std::make_shared<const editor::NpcDialogueNode>(
                            newNodeId(), pick.fields->value(QStringLiteral("npcName"), fallback),
                            pick.fields->value(QStringLiteral("dialogueText")), std::nullopt, pickedId(pick)));
          });
        }
        // Captures by value because it may run after the name dialog, when this body has long
        // returned.
        const auto create = [c, at, fallback](const std::optional<QString>& chosen) {
          const QString name = chosen.value_or(fallback);
          // The entry is made first, since the block needs its id. Both take the same name, and
          // the speech starts empty.
          const auto link = createCompendiumEntry(c.projectId, CompendiumDocumentType::npcDialogue, name, std::nullopt,
                                                  ttrpg::npcDialogueToCustomFields(name));
          insertBlock(c, at, std::make_shared<const editor::NpcDialogueNode>(newNodeId(), name, QString(), std::nullopt, link));
        };
        QStringList names;
        if (c.projectCharacters) {
          for (const characters::CharacterEntity& character : *c.projectCharacters) {
            names << QString::fromStdString(character.name);
          }
        }
        // With no characters, or no way to ask, the block is made at once under the fallback name.
        // The dialog leads to the same function, so an answer without a name also inserts "NPC
        // NAME" and does not cancel.
        if (names.isEmpty() || !c.prompts) return done([&] { create(std::nullopt); });
        return c.prompts->chooseName(QStringLiteral("Select NPC"), names).then(create);
      });
}

QFuture<void> insertRoomEntry(const QuickInsertContext& context) {
  return linkedInsert(
      context, CompendiumDocumentType::roomEntry,
      [](const QuickInsertContext& c, const InsertionPoint& at, const CompendiumPickerResult& pick) -> QFuture<void> {
        // Serves both paths. With `create` true it trims the typed text and makes an entry; with
        // false it leaves the picked text as stored and keeps the link passed in.
        const auto build = [c, at](const BlockFields& values, std::optional<QString> link, bool create) {
          // The default applies when the key is missing, not when the name is empty. Unlike the
          // four texts, the name is not trimmed.
          const QString roomName = values.value(QStringLiteral("roomName"), QStringLiteral("Unnamed Room"));
          const auto text = [&](const char* key) {
            const QString value = values.value(QString::fromLatin1(key));
            return create ? value.trimmed() : value;
          };
          // Entry and block read their text through the same lambda, so "  Two rats " is stored as
          // "Two rats" in both.
          if (create) {
            link = createCompendiumEntry(c.projectId, CompendiumDocumentType::roomEntry, roomName, std::nullopt,
                                         ttrpg::roomEntryToCustomFields(roomName, text("readAloud"), text("description"),
                                                                        text("monsters"), text("treasure")));
          }
          insertBlock(c, at,
                      std::make_shared<const editor::RoomEntryNode>(newNodeId(), roomName, text("readAloud"),
                                                                    text("description"), text("monsters"),
                                                                    text("treasure"), link));
        };
        if (!createsNew(pick)) {
          return done([&] {
            // The picked fields pass through the custom-field form, together with the entry's
            // name, so that they arrive under the keys `build` reads.
            build(ttrpg::roomEntryBlockFields(ttrpg::fieldsToCustomFields(*pick.fields), pick.name.value_or(QString())),
                  pickedId(pick), false);
          });
        }
        // A new room needs the form, so without prompts nothing is inserted; a cancelled form ends
        // the same way.
        if (!c.prompts) return QtFuture::makeReadyFuture();
        return c.prompts->roomEntry().then([build](const std::optional<RoomEntryValues>& values) {
          if (values) build(*values, std::nullopt, true);
        });
      });
}

// A list element as a row's text: a map's "result", anything else as text.
QString rowText(const Json& element) {
  // Points at the element or at its "result", which saves a copy. A map without "result" and a
  // null both give an empty row, so the row count stays right: [{"result": "Rats"}, "Bats", 3,
  // null] becomes "Rats", "Bats", "3" and an empty row.
  const Json* value = &element;
  if (element.is_object()) {
    const auto found = element.find("result");
    if (found == element.end()) return {};
    value = &*found;
  }
  if (value->is_null()) return {};
  if (value->is_string()) return QString::fromStdString(value->get<std::string>());
  return dumpJsonString(*value);
}

// The rows as the entry's own page reads them: its list, else the older
// "entries_text" lines ("1-2: Dripping water"), else a row for each face of
// its die, empty.
QStringList pickedRows(const BlockFields& fields) {
  const QString entries = fields.value(QStringLiteral("entries"));
  QStringList rows;
  // A valid list settles the matter even when it is empty: "[]" gives no rows and does not fall
  // through to the older forms. Text that is not a JSON list does fall through.
  if (const std::optional<Json> list = entries.isEmpty() ? std::nullopt : tryDecodeJsonList(entries)) {
    for (const Json& element : *list) rows << rowText(element);
    return rows;
  }
  Json stored = Json::object();
  // Only keys the entry really has are copied, so an absent value does not turn up as an empty
  // string.
  for (const char* key : {"entries_text", "dice_expression"}) {
    if (fields.contains(QString::fromLatin1(key))) stored[key] = fields.value(QString::fromLatin1(key)).toStdString();
  }
  for (const ttrpg::TableRow& row : ttrpg::tableRowsFromFields(&stored)) rows << row.result;
  return rows;
}

QFuture<void> insertRandomTable(const QuickInsertContext& context) {
  return linkedInsert(
      context, CompendiumDocumentType::table,
      [](const QuickInsertContext& c, const InsertionPoint& at, const CompendiumPickerResult& pick) -> QFuture<void> {
        if (!createsNew(pick)) {
          return done([&] {
            // createsNew() returned false above, so the fields are present.
            const BlockFields& fields = *pick.fields;
            // Titled by the entry's name; its description only where it has none.
            std::optional<QString> title = pick.name && !pick.name->isEmpty() ? pick.name : std::nullopt;
            // If the description is missing as well, the title stays unset. An entry without
            // "dice_expression" is shown as a "d6" table.
            if (!title && fields.contains(QStringLiteral("description"))) title = fields.value(QStringLiteral("description"));
            insertBlock(c, at,
                        std::make_shared<const editor::RandomTableNode>(
                            newNodeId(), fields.value(QStringLiteral("dice_expression"), QStringLiteral("d6")), title,
                            pickedRows(fields), pickedId(pick)));
          });
        }
        if (!c.prompts) return QtFuture::makeReadyFuture();
        return c.prompts->randomTable().then([c, at](const std::optional<RandomTableConfig>& config) {
          if (!config) return;
          // A d100 table starts with twenty rows, not a hundred.
          const QStringList rows(std::min(config->rowCount, 20), QString());
          // The entry needs a name even if the table was given no title, so a d8 table becomes "d8
          // Table". The block keeps the title as it was given, which may be none.
          const QString name = config->title.value_or(config->dieType + QStringLiteral(" Table"));
          // An empty title is not passed on as a description.
          const std::optional<QString> description =
              config->title && !config->title->isEmpty() ? config->title : std::nullopt;
          const auto link = createCompendiumEntry(c.projectId, CompendiumDocumentType::table, name, std::nullopt,
                                                  ttrpg::randomTableToCustomFields(config->dieType, rows, description));
          insertBlock(c, at,
                      std::make_shared<const editor::RandomTableNode>(newNodeId(), config->dieType, config->title, rows,
                                                                      link));
        });
      });
}

// Throws when there is no repository. The stat block calls it inside a continuation, so the
// exception ends up in the returned future and the block is not inserted.
std::shared_ptr<characters::CharacterRepository> characterRepository() {
  if (!getIt.isRegistered<characters::CharacterRepository>()) throw std::runtime_error("no character repository");
  return getIt.get<characters::CharacterRepository>();
}

QFuture<void> insertStatBlock(const QuickInsertContext& context) {
  return linkedInsert(
      context, CompendiumDocumentType::statBlock,
      [](const QuickInsertContext& c, const InsertionPoint& at, const CompendiumPickerResult& pick) -> QFuture<void> {
        // Remembered for the continuation, which decides there whether an entry has to be made.
        // The dialog opens for a picked entry too, filled with that entry's data.
        const bool createEntry = createsNew(pick);
        StatBlockDialogRequest request;
        if (c.projectCharacters) request.characters = *c.projectCharacters;
        // Stays empty when the project has no system; the default of systemOf() is not applied
        // here.
        const std::optional<QString> contextSystem =
            c.statBlockSystem ? std::optional(statBlockSystemName(*c.statBlockSystem)) : std::nullopt;
        request.system = contextSystem;
        if (!createEntry) {
          request.data = *pick.fields;
          // A picked entry's own system overrides the project's. "_system" is tried first and the
          // loop stops at the first key found, so "system" counts only when "_system" is absent.
          for (const char* key : {"_system", "system"}) {
            if (pick.fields->contains(QString::fromLatin1(key))) {
              request.system = pick.fields->value(QString::fromLatin1(key));
              break;
            }
          }
        }
        if (!c.prompts) return QtFuture::makeReadyFuture();
        // The pick is captured by value because its id is still needed after the dialog closes.
        return c.prompts->statBlock(request).then([c, at, createEntry, pick](const std::optional<StatBlockDialogResult>& result) {
          if (!result) return;
          const BlockFields& data = result->statBlockData;
          // The system is read from the data the dialog returned, not from the request, and data
          // without "_system" counts as "dnd5e".
          const QString system = data.value(QStringLiteral("_system"), QStringLiteral("dnd5e"));
          std::optional<QString> character;
          // The character comes before the entry and the block because its failure stops
          // everything: the exception leaves no new entry and no block. A request for a new
          // character wins over a linked one.
          if (result->createNewCharacter) {
            auto created = createStatBlockCharacter(*characterRepository(), c.projectId, data);
            if (!created) throw std::runtime_error(errorText(created.error()).toStdString());
            character = QString::fromStdString(created.value().id);
          } else if (result->linkedCharacterId) {
            // Only `failed` stops the insertion; with any other result the block is linked to the
            // character.
            if (copyStatBlockToCharacter(*characterRepository(), *result->linkedCharacterId, c.projectId, data) ==
                StatBlockCopy::failed) {
              throw std::runtime_error("the linked character could not be updated");
            }
            character = result->linkedCharacterId;
          }
          // For a picked entry the existing link is kept and the entry is not rewritten here, so
          // changes made in the dialog go into the block and the character. A new entry that
          // cannot be made leaves the block unlinked.
          std::optional<QString> link = pickedId(pick);
          if (createEntry) {
            link = createCompendiumEntry(c.projectId, CompendiumDocumentType::statBlock,
                                         data.value(QStringLiteral("name")), std::nullopt,
                                         ttrpg::statBlockToCustomFields(data, system));
          }
          insertBlock(c, at, std::make_shared<const editor::StatBlockNode>(newNodeId(), system, data, character, link));
        });
      });
}

}  // namespace

// Unlike the linked blocks, this has no picker and makes no entry. If the dialog returns no text,
// the callout is still inserted with the system's placeholder.
QFuture<void> insertSkillCheck(const QuickInsertContext& context) {
  const std::optional<InsertionPoint> point = context.getInsertionPoint();
  if (!point) return runInsertAction([] {});
  // Without prompts the placeholder goes in at once, in the same form as after a dialog without an
  // answer.
  if (!context.prompts) return runInsertAction([&] { insertCallout(context, *point, std::nullopt); });
  // The node is looked up again after the dialog.
  const QuickInsertContext kept = context;
  return context.prompts->skillCheck(systemOf(context)).then([kept, point = *point](const std::optional<QString>& text) {
    insertCallout(kept, point, text);
  });
}

// One list for the life of the program, built on the first call. Its lambdas capture nothing and
// take the system, characters and prompts from the context of each use.
const QuickInsertItems& ttrpgItems() {
  static const QuickInsertItems items = {
      ttrpgItem("read_aloud", "Read-Aloud Box", "Styled boxed-text for players", "/readaloud", {"/boxtext", "/ra"},
                "record_voice_over_outlined",
                [](const QuickInsertContext& c) {
                  // A single empty paragraph with nothing after it, so the caret stays inside the
                  // box.
                  return standardInsertion(
                      c, [] { return std::vector{tabletopParagraph({}, "blockquote", "readAloudBox")}; },
                      InsertSelection::caret(0, 0));
                }),
      ttrpgItem("stat_block", "Stat Block", "Monster or NPC stat block (D&D, CoC, PF2e, V5, QoB)", "/stat",
                {"/statblock", "/monster"}, "shield_outlined", [](const QuickInsertContext& c) { return insertStatBlock(c); }),
      ttrpgItem("random_table", "Random Table", "Configurable random table (d4–d100)", "/table", {"/random", "/d6"},
                "casino_outlined", [](const QuickInsertContext& c) { return insertRandomTable(c); }),
      ttrpgItem("room_entry", "Room Entry", "Structured room / area description", "/room", {"/area", "/location"},
                "door_front_outlined", [](const QuickInsertContext& c) { return insertRoomEntry(c); }),
      ttrpgItem("dm_note", "DM Note", "Designer note for the game master", "/dm",
                {"/dmnote", "/gmnote", "/keeper", "/storyteller", "/guide"}, "sticky_note_2_outlined",
                [](const QuickInsertContext& c) { return insertDmNote(c); }),
      ttrpgItem("skill_check", "Skill Check", "Skill check / test callout", "/dc",
                {"/check", "/skillcheck", "/roll", "/test", "/rs"}, "fitness_center_outlined",
                [](const QuickInsertContext& c) { return insertSkillCheck(c); }),
      ttrpgItem("treasure", "Treasure", "Treasure description paragraph", "/treasure", {"/loot", "/reward"},
                "diamond_outlined",
                [](const QuickInsertContext& c) {
                  // "Treasure: " has 10 characters, so the caret stands after the space. A new
                  // wording needs a new offset.
                  return standardInsertion(
                      c, [] { return std::vector{tabletopParagraph("Treasure: ", "treasure", "treasure")}; },
                      InsertSelection::caret(0, 10));
                }),
      ttrpgItem("npc_dialogue", "NPC Dialogue", "Named NPC speech block", "/npc", {"/dialogue", "/speech"},
                "chat_bubble_outline", [](const QuickInsertContext& c) { return insertNpcDialogue(c); }),
      ttrpgItem("encounter", "Encounter", "Combat encounter header", "/encounter", {"/combat", "/fight", "/scene"},
                "sports_kabaddi_outlined",
                [](const QuickInsertContext& c) {
                  // Heading and selection range are both derived from this one value; taken from
                  // different systems, the range would select the wrong part of the heading.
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
      ttrpgItem("item", "Item", "Weapon, armor, treasure, or equipment", "/item", {"/artifact", "/equipment", "/gear"},
                "inventory_2_outlined",
                [](const QuickInsertContext& c) {
                  // A new item starts with an empty name, and the key is present in both the entry
                  // and the block.
                  return insertFieldMapBlock<editor::ItemNode>(c, ttrpg::CompendiumDocumentType::item,
                                                              BlockFields{{"name", {}}});
                }),
      ttrpgItem("ability", "Ability", "Power, spell, talent, or ability", "/ability", {"/power", "/spell", "/talent"},
                "auto_fix_high_outlined",
                [](const QuickInsertContext& c) {
                  // Field values are text, so the starting level is the string "1" and not a
                  // number.
                  return insertFieldMapBlock<editor::AbilityNode>(c, ttrpg::CompendiumDocumentType::ability,
                                                              BlockFields{{"name", {}}, {"effect", {}}, {"levels", "1"}});
                }),
      ttrpgItem("quest", "Quest", "Main, side, faction, or personal quest", "/quest", {"/mission", "/objective"},
                "assignment_outlined",
                [](const QuickInsertContext& c) {
                  return insertFieldMapBlock<editor::QuestNode>(c, ttrpg::CompendiumDocumentType::quest,
                                                              BlockFields{{"name", {}}, {"quest_type", "side"}});
                }),
      ttrpgItem("recipe", "Recipe", "Crafting recipe with ingredients and output", "/recipe", {"/craft", "/crafting"},
                "science_outlined",
                [](const QuickInsertContext& c) {
                  return insertFieldMapBlock<editor::RecipeNode>(c, ttrpg::CompendiumDocumentType::recipe,
                                                              BlockFields{{"name", {}}, {"output_item", {}}, {"output_quantity", "1"}});
                }),
      ttrpgItem("affiliation", "Affiliation Change", "Reputation or faction standing change", "/affiliation",
                {"/reputation", "/faction"}, "groups_outlined",
                [](const QuickInsertContext& c) {
                  return insertFieldMapBlock<editor::AffiliationNode>(c, ttrpg::CompendiumDocumentType::affiliation,
                                                              BlockFields{{"affiliation_name", {}}, {"affiliation_type", "Renown"}, {"change", "1"}});
                }),
      ttrpgItem("map_reference", "Map Reference", "Inline area cross-reference", "/map", {"/area_ref", "/seearea"},
                "map_outlined",
                [](const QuickInsertContext& c) {
                  // The range 10 to 12 covers the two underscores in "(see Area __)", so typing an
                  // area number replaces them and leaves the closing parenthesis. With neither
                  // block type nor role this is an ordinary paragraph.
                  return standardInsertion(c, [] { return std::vector{tabletopParagraph("(see Area __)", {}, {})}; },
                                           InsertSelection::range(0, 10, 12));
                }),
  };
  return items;
}

}  // namespace tellwick::quick_insert
