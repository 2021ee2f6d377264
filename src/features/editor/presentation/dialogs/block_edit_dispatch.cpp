/*
 * Turns a block node into what its edit dialog needs, and the dialog's answer back into an edit
 * request. blockEditPlan picks a branch by the node's dynamic class, writes the node's values into
 * the plan's JSON and stores a closure for the answer. That closure reads the answer with the
 * helpers here, and blockEditRequest packs the result into a ReplaceBlockNodeRequest. The closures
 * keep the node's id and not the node, so they do not depend on the node still being there when
 * the dialog answers.
 */
#include "features/editor/presentation/dialogs/block_edit_dispatch.h"

#include "features/editor/domain/usecases/block_node_requests.h"

namespace tellwick::editor {

namespace {

// A value of the answer as text; anything else (absent, null, a number) is none.
std::optional<QString> blockEditText(const Json& answer, const char* key) {
  const Json* value = jsonFind(answer, key);
  if (!value || !value->is_string()) return std::nullopt;
  // An empty string is a value too: a field the writer emptied is set to empty text, while a
  // missing key leaves it unset and the node's text stands.
  return QString::fromStdString(value->get<std::string>());
}

// An item that is not a string becomes an empty row instead of being dropped, so the rows after it
// keep their positions: ["a", null, "c"] gives "a", "", "c". An empty array gives an empty list,
// not none; none leaves the node's rows alone.
std::optional<QStringList> blockEditRows(const Json& answer) {
  const Json* value = jsonFind(answer, "rows");
  if (!value || !value->is_array()) return std::nullopt;
  QStringList rows;
  for (const Json& row : *value) rows << (row.is_string() ? QString::fromStdString(row.get<std::string>()) : QString());
  return rows;
}

Json blockEditFieldsJson(const BlockFields& fields) {
  Json out = Json::object();
  for (auto it = fields.begin(); it != fields.end(); ++it) out[it.key().toStdString()] = it.value().toStdString();
  return out;
}

// The request with the changes `fill` sets; what it leaves unset stays as the node has it.
template <class Node, class Fill>
EditRequestPtr blockEditRequest(const QString& id, Fill fill) {
  typename Node::Changes changes;
  fill(changes);
  return std::make_shared<ReplaceBlockNodeRequest<Node>>(id, std::move(changes));
}

// The five blocks kept as field maps share their dialog's arguments and answer.
template <class Node>
BlockEditPlan blockEditFieldMapPlan(const Node& node, const QString& projectId, const char* kind, const char* done) {
  BlockEditPlan plan;
  plan.kind = QString::fromLatin1(kind);
  // The link is written as null when the node has none, so the dialog finds all three keys in
  // either case.
  plan.given = Json{{"fields", blockEditFieldsJson(node.fields())},
                    {"linkedCompendiumId", node.linkedCompendiumId() ? Json(node.linkedCompendiumId()->toStdString()) : Json()},
                    {"projectId", projectId.toStdString()}};
  plan.successText = QString::fromLatin1(done);
  plan.copiesFields = true;
  plan.linkedCompendiumId = node.linkedCompendiumId();
  // Without a "fields" object in the answer, c.fields stays unset and the node keeps its map;
  // {"fields": {}} sets an empty map instead.
  plan.request = [id = node.id()](const Json& answer) {
    return blockEditRequest<Node>(id, [&](auto& c) { c.fields = blockEditAnswerFields(answer); });
  };
  return plan;
}

}  // namespace

// Rows hold their place by position, but fields are found by key, so a value that is not a string
// is left out: {"fields": {"a": "x", "b": 3}} gives the single entry "a".
std::optional<BlockFields> blockEditAnswerFields(const Json& answer) {
  const Json* fields = jsonFind(answer, "fields");
  if (!fields || !fields->is_object()) return std::nullopt;
  BlockFields out;
  for (auto it = fields->begin(); it != fields->end(); ++it) {
    if (it->is_string()) out.insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
  }
  return out;
}

// The first matching cast wins, so a class derived from another one tested here has to come before
// its base. A node that matches no branch leaves the plan empty.
std::optional<BlockEditPlan> blockEditPlan(const DocumentNode& node, const QString& projectId) {
  const QString id = node.id();
  const auto text = [](const QString& value) { return value.toStdString(); };
  std::optional<BlockEditPlan> plan;
  if (const auto* room = dynamic_cast<const RoomEntryNode*>(&node)) {
    // The keys in given are the ones the request closure reads from the answer, so a renamed key
    // has to change in both places and in the dialog.
    plan = BlockEditPlan{.kind = "RoomEntry",
                         .given = {{"roomName", text(room->roomName())}, {"readAloud", text(room->readAloud())},
                                   {"description", text(room->description())}, {"monsters", text(room->monsters())},
                                   {"treasure", text(room->treasure())}},
                         .successText = "Room entry updated"};
    plan->request = [id](const Json& a) {
      return blockEditRequest<RoomEntryNode>(id, [&](auto& c) {
        c.roomName = blockEditText(a, "roomName");
        c.readAloud = blockEditText(a, "readAloud");
        c.description = blockEditText(a, "description");
        c.monsters = blockEditText(a, "monsters");
        c.treasure = blockEditText(a, "treasure");
      });
    };
  } else if (const auto* table = dynamic_cast<const RandomTableNode*>(&node)) {
    // Starts as an array because a default Json is null; a table without rows is then given as [].
    Json rows = Json::array();
    for (const QString& row : table->rows()) rows.push_back(text(row));
    plan = BlockEditPlan{.kind = "RandomTable",
                         .given = {{"dieType", text(table->dieType())},
                                   {"rows", rows},
                                   {"title", table->title() ? Json(text(*table->title())) : Json()}},
                         .successText = "Random table updated"};
    plan->request = [id](const Json& a) {
      return blockEditRequest<RandomTableNode>(id, [&](auto& c) {
        c.dieType = blockEditText(a, "dieType");
        // A missing or null title leaves c.title unset, which alone would mean no change, so
        // clearTitle is derived from it. An answer of {"rows": ["x"]} keeps the die type but
        // removes the title; the dialog has to send the title back to keep it.
        c.title = blockEditText(a, "title");
        c.clearTitle = !c.title;  // only the title can be taken away
        c.rows = blockEditRows(a);
      });
    };
  } else if (const auto* npc = dynamic_cast<const NpcDialogueNode*>(&node)) {
    plan = BlockEditPlan{.kind = "NpcDialogue",
                         .given = {{"dialogueText", text(npc->dialogueText())}, {"npcName", text(npc->npcName())}},
                         .successText = "NPC dialogue updated"};
    plan->request = [id](const Json& a) {
      return blockEditRequest<NpcDialogueNode>(id, [&](auto& c) {
        c.npcName = blockEditText(a, "npcName");
        c.dialogueText = blockEditText(a, "dialogueText");
      });
    };
  } else if (const auto* footnote = dynamic_cast<const FootnoteDefinitionNode*>(&node)) {
    plan = BlockEditPlan{.kind = "FootnoteDefinition",
                         .given = {{"footnoteNumber", footnote->footnoteNumber()}, {"bodyText", text(footnote->bodyText())}},
                         .successText = "Footnote updated"};
    // The footnote's number is given to the dialog, but a number in the answer is not read; only
    // the body can change.
    plan->request = [id](const Json& a) {
      return blockEditRequest<FootnoteDefinitionNode>(id, [&](auto& c) { c.bodyText = blockEditText(a, "bodyText"); });
    };
  } else if (const auto* dual = dynamic_cast<const DualDialogueNode*>(&node)) {
    plan = BlockEditPlan{.kind = "DualDialogue",
                         .given = {{"character1", text(dual->character1())}, {"character2", text(dual->character2())},
                                   {"dialogue1", text(dual->dialogue1())}, {"dialogue2", text(dual->dialogue2())}},
                         .successText = "Dual dialogue updated"};
    // The four texts are independent: {"dialogue1": "Hi"} sets one and leaves the other three
    // unset.
    plan->request = [id](const Json& a) {
      return blockEditRequest<DualDialogueNode>(id, [&](auto& c) {
        c.character1 = blockEditText(a, "character1");
        c.dialogue1 = blockEditText(a, "dialogue1");
        c.character2 = blockEditText(a, "character2");
        c.dialogue2 = blockEditText(a, "dialogue2");
      });
    };
  } else if (const auto* note = dynamic_cast<const DmNoteNode*>(&node)) {
    plan = BlockEditPlan{.kind = "DmNote",
                         .given = {{"gmTitle", text(note->gmTitle())}, {"noteText", text(note->noteText())}},
                         .successText = "Note updated"};
    plan->request = [id](const Json& a) {
      return blockEditRequest<DmNoteNode>(id, [&](auto& c) {
        c.noteText = blockEditText(a, "noteText");
        c.gmTitle = blockEditText(a, "gmTitle");
      });
    };
  } else if (const auto* callout = dynamic_cast<const CalloutBoxNode*>(&node)) {
    plan = BlockEditPlan{.kind = "CalloutBox",
                         .given = {{"calloutType", text(callout->calloutType())}, {"text", text(callout->text())}},
                         .successText = "Callout updated"};
    plan->request = [id](const Json& a) {
      return blockEditRequest<CalloutBoxNode>(id, [&](auto& c) {
        c.calloutType = blockEditText(a, "calloutType");
        c.text = blockEditText(a, "text");
      });
    };
  } else if (const auto* recipe = dynamic_cast<const RecipeNode*>(&node)) {
    plan = blockEditFieldMapPlan(*recipe, projectId, "Recipe", "Recipe updated");
  } else if (const auto* quest = dynamic_cast<const QuestNode*>(&node)) {
    plan = blockEditFieldMapPlan(*quest, projectId, "Quest", "Quest updated");
  } else if (const auto* item = dynamic_cast<const ItemNode*>(&node)) {
    plan = blockEditFieldMapPlan(*item, projectId, "Item", "Item updated");
  } else if (const auto* affiliation = dynamic_cast<const AffiliationNode*>(&node)) {
    plan = blockEditFieldMapPlan(*affiliation, projectId, "Affiliation", "Affiliation updated");
  } else if (const auto* ability = dynamic_cast<const AbilityNode*>(&node)) {
    plan = blockEditFieldMapPlan(*ability, projectId, "Ability", "Ability updated");
  }
  // Wrapping here lets the closures of all branches count on an object. The old closure is moved
  // into the capture before the new one is assigned over it. Callers must expect a null request;
  // {} is an object, though, and still yields one.
  if (plan) {
    // Any answer but an object is taken as no answer.
    plan->request = [build = std::move(plan->request)](const Json& answer) -> EditRequestPtr {
      return answer.is_object() ? build(answer) : nullptr;
    };
  }
  return plan;
}

}  // namespace tellwick::editor
