/*
 * Runs the requests that replace a block node or set one paragraph metadata value through a real
 * editor, then looks at the document, the change events and the undo history. A request names a
 * node by id and carries the wanted changes; its handler puts a changed copy in the node's place,
 * or does nothing when the id or class does not fit. Each case builds its own small editor, so
 * counts and history start empty, and the later tests cover unchanged dialogs, request equality
 * and grouped undo.
 */
#include <gmock/gmock.h>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/list_item_node.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/editor/presentation/dialogs/block_edit_dispatch.h"

#include <QFile>

namespace tellwick::editor {
namespace {

// An editor that knows only the block-change requests, listening for the
// change events of each transaction.
struct BlockChangeEditor {
  explicit BlockChangeEditor(std::vector<NodePtr> nodes)
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor({{QStringLiteral("document"), document}, {QStringLiteral("composer"), composer}},
               blockNodeRequestHandlers()) {
    // The listener captures this, so the struct must stay where it was built; a copy or a move
    // would leave the listener writing to the old object.
    document->addListener([this](const DocumentChangeLog& log) { changes.push_back(log.changes.size()); });
  }
  NodePtr node(const QString& id) const { return document->getNodeById(id); }

  // The document and composer are declared before the editor because members are initialised in
  // declaration order and the editor's constructor reads both.
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  Editor editor;
  std::vector<std::size_t> changes;  // edits told to the listeners, per transaction
};

// Given to the starting nodes but not to the expected ones. The two still match because equals()
// leaves metadata out, so metadata needs its own check.
const MetadataMap kMeta{{"expandedSections", "1,2"}, {"createdAt", "2024-01-01"}};
// Five keys, so that a replacement with one key shows whether the old map was dropped or merged.
const BlockFields kFive{{"name", "Wolf"}, {"hp", "11"}, {"ac", "13"}, {"cr", "1/4"}, {"speed", "40"}};

// Members left unset in a Changes value keep what the node has, so setting only the system to
// "osr" keeps the fields and the link to c1. A field map that is set replaces the old one whole,
// even when it is empty, as the ability case shows. Optional values need a separate clear flag,
// since unset already means keep, and the flag wins when both are given: the random table ends
// with no title although "New" was passed.
TEST(BlockNodeRequests, EachRequestPutsInTheNodesCopyAndUndoRedoRoundTrips) {
  struct Case {
    const char* name;
    NodePtr before;
    EditRequestPtr request;
    NodePtr expected;
  };
  const std::vector<Case> cases = {
      {"stat block collapse toggle", std::make_shared<StatBlockNode>("n", "dnd5e", kFive, "c1", "cmp", false, kMeta),
       std::make_shared<ReplaceStatBlockNodeRequest>("n", StatBlockNode::Changes{.isCollapsed = true}),
       std::make_shared<StatBlockNode>("n", "dnd5e", kFive, "c1", "cmp", true)},
      {"stat block one-key fields replace five keys",
       std::make_shared<StatBlockNode>("n", "dnd5e", kFive, "c1", "cmp", false, kMeta),
       std::make_shared<ReplaceStatBlockNodeRequest>(
           "n", StatBlockNode::Changes{.system = "pf2e", .fields = BlockFields{{"name", "Bat"}}}),
       std::make_shared<StatBlockNode>("n", "pf2e", BlockFields{{"name", "Bat"}}, "c1", "cmp")},
      {"stat block clears its character",
       std::make_shared<StatBlockNode>("n", "dnd5e", kFive, "c1", "cmp", false, kMeta),
       std::make_shared<ReplaceStatBlockNodeRequest>("n", StatBlockNode::Changes{.clearLinkedCharacterId = true}),
       std::make_shared<StatBlockNode>("n", "dnd5e", kFive, std::nullopt, "cmp")},
      {"stat block without the flag keeps its character",
       std::make_shared<StatBlockNode>("n", "dnd5e", kFive, "c1", "cmp", false, kMeta),
       std::make_shared<ReplaceStatBlockNodeRequest>("n", StatBlockNode::Changes{.system = "osr"}),
       std::make_shared<StatBlockNode>("n", "osr", kFive, "c1", "cmp")},
      {"random table title given and cleared",
       std::make_shared<RandomTableNode>("n", "d6", "Loot", QStringList{"a", "b"}, "cmp", false, kMeta),
       std::make_shared<ReplaceRandomTableNodeRequest>(
           "n", RandomTableNode::Changes{.dieType = "d8", .title = "New", .clearTitle = true, .rows = QStringList{"z"}}),
       std::make_shared<RandomTableNode>("n", "d8", std::nullopt, QStringList{"z"}, "cmp")},
      {"room entry", std::make_shared<RoomEntryNode>("n", "Hall", "a", "b", "c", "d", "cmp", false, kMeta),
       std::make_shared<ReplaceRoomEntryNodeRequest>("n",
                                                     RoomEntryNode::Changes{.roomName = "Crypt", .treasure = "gold"}),
       std::make_shared<RoomEntryNode>("n", "Crypt", "a", "b", "c", "gold", "cmp")},
      {"npc dialogue keeps its links", std::make_shared<NpcDialogueNode>("n", "Mara", "Hi", "c1", "cmp", false, kMeta),
       std::make_shared<ReplaceNpcDialogueNodeRequest>("n", NpcDialogueNode::Changes{.npcName = "Bo",
                                                                                    .dialogueText = "Bye"}),
       std::make_shared<NpcDialogueNode>("n", "Bo", "Bye", "c1", "cmp")},
      {"dm note", std::make_shared<DmNoteNode>("n", "text", "Secret", "cmp", false, kMeta),
       std::make_shared<ReplaceDmNoteNodeRequest>("n", DmNoteNode::Changes{.noteText = "new", .isCollapsed = true}),
       std::make_shared<DmNoteNode>("n", "new", "Secret", "cmp", true)},
      {"item", std::make_shared<ItemNode>("n", kFive, "cmp", false, kMeta),
       std::make_shared<ReplaceItemNodeRequest>("n", ItemNode::Changes{.fields = BlockFields{{"name", "Axe"}}}),
       std::make_shared<ItemNode>("n", BlockFields{{"name", "Axe"}}, "cmp")},
      {"quest", std::make_shared<QuestNode>("n", kFive, "cmp", false, kMeta),
       std::make_shared<ReplaceQuestNodeRequest>("n", QuestNode::Changes{.isCollapsed = true}),
       std::make_shared<QuestNode>("n", kFive, "cmp", true)},
      {"ability", std::make_shared<AbilityNode>("n", kFive, "cmp", false, kMeta),
       std::make_shared<ReplaceAbilityNodeRequest>("n", AbilityNode::Changes{.fields = BlockFields{}}),
       std::make_shared<AbilityNode>("n", BlockFields{}, "cmp")},
      {"recipe", std::make_shared<RecipeNode>("n", kFive, "cmp", false, kMeta),
       std::make_shared<ReplaceRecipeNodeRequest>("n", RecipeNode::Changes{.fields = BlockFields{{"k", "v"}}}),
       std::make_shared<RecipeNode>("n", BlockFields{{"k", "v"}}, "cmp")},
      {"affiliation", std::make_shared<AffiliationNode>("n", kFive, "cmp", false, kMeta),
       std::make_shared<ReplaceAffiliationNodeRequest>("n", AffiliationNode::Changes{.isCollapsed = true}),
       std::make_shared<AffiliationNode>("n", kFive, "cmp", true)},
      {"dual dialogue", std::make_shared<DualDialogueNode>("n", "A", "x", "B", "y", false, kMeta),
       std::make_shared<ReplaceDualDialogueNodeRequest>("n", DualDialogueNode::Changes{.character2 = "C",
                                                                                      .dialogue2 = "z"}),
       std::make_shared<DualDialogueNode>("n", "A", "x", "C", "z")},
      {"callout box", std::make_shared<CalloutBoxNode>("n", "tip", "t", false, kMeta),
       std::make_shared<ReplaceCalloutBoxNodeRequest>("n", CalloutBoxNode::Changes{.calloutType = "danger"}),
       std::make_shared<CalloutBoxNode>("n", "danger", "t")},
      {"footnote keeps its number", std::make_shared<FootnoteDefinitionNode>("n", 4, "old", kMeta),
       std::make_shared<ReplaceFootnoteDefinitionNodeRequest>("n", FootnoteDefinitionNode::Changes{.bodyText = "new"}),
       std::make_shared<FootnoteDefinitionNode>("n", 4, "new")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The paragraph in front puts the block at index 1, so a replacement that lands at the start
    // or the end of the document would be noticed.
    BlockChangeEditor e({ParagraphNode::make("p", SpannedText("before")), c.before});
    e.editor.execute(c.request);
    const NodePtr after = e.node("n");
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->equals(*c.expected)) << after->toString().toStdString();
    EXPECT_EQ(after->metadata(), kMeta);  // never changed by a replace
    EXPECT_EQ(e.document->getNodeIndexById("n"), 1);
    // One transaction carrying one edit; an extra event or a second transaction would change the
    // vector. It is read before undo, which may add entries of its own.
    EXPECT_EQ(e.changes, std::vector<std::size_t>{1});
    e.editor.undo();
    // Undo must bring back the earlier content under the same id, and redo must reach the expected
    // node again without a new request.
    EXPECT_TRUE(e.node("n")->equals(*c.before));
    e.editor.redo();
    EXPECT_TRUE(e.node("n")->equals(*c.expected));
  }
}

TEST(BlockNodeRequests, ADialogSavedUntouchedChangesNothingStored) {
  // The ":/" prefix reads from the Qt resources built into the test program, so the working
  // directory does not matter.
  QFile file(QStringLiteral(":/fixtures/every_node_type.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  auto read = DocumentSerializer::fromJsonFlexible(file.readAll().toStdString());
  ASSERT_TRUE(read);
  const std::vector<NodePtr> nodes = read.value()->nodes();
  QStringList kinds;
  for (const NodePtr& node : nodes) {
    const std::optional<BlockEditPlan> plan = blockEditPlan(*node, QStringLiteral("p"));
    // Nodes that have no edit plan are skipped.
    if (!plan) continue;
    kinds << plan->kind;
    // Every node gets a fresh editor over the same shared node pointers, so an edit made for one
    // plan cannot hide in the history or event count of the next.
    BlockChangeEditor f(nodes);
    // An untouched dialog answers what it was given (its own tests hold that).
    f.editor.execute(plan->request(plan->given));
    // Compares pointers, not contents: the very same node must still be in the document, so even
    // an equal copy would fail.
    EXPECT_EQ(f.node(node->id()), node) << plan->kind.toStdString();
    EXPECT_TRUE(f.changes.empty()) << plan->kind.toStdString();
    EXPECT_TRUE(f.editor.history().empty()) << plan->kind.toStdString();
  }
  // Guards against an empty pass, since the loop would check nothing if no node had a plan. The
  // list gains one entry per planned node, so a kind can count more than once.
  EXPECT_GE(kinds.size(), 10) << kinds.join(", ").toStdString();
}

// A request whose target has another class, or is not there at all, is accepted and dropped. The
// metadata request works on paragraphs alone, so list items and block nodes are left as they are.
TEST(BlockNodeRequests, WrongClassOrMissingNodeChangesNothing) {
  const auto item = std::make_shared<ItemNode>("i", kFive);
  const auto list = ListItemNode::unordered("l", SpannedText("Milk"));
  const auto paragraph = ParagraphNode::make("p", SpannedText("x"), 0, {{"textAlign", "center"}});
  const std::vector<std::pair<const char*, EditRequestPtr>> cases = {
      {"quest request on an item", std::make_shared<ReplaceQuestNodeRequest>("i", QuestNode::Changes{.isCollapsed = true})},
      {"missing id", std::make_shared<ReplaceItemNodeRequest>("gone", ItemNode::Changes{.isCollapsed = true})},
      {"metadata on a list item", std::make_shared<SetParagraphMetadataRequest>("l", "textAlign", "right")},
      {"metadata on a block node", std::make_shared<SetParagraphMetadataRequest>("i", "textAlign", "right")},
      {"metadata of a missing id", std::make_shared<SetParagraphMetadataRequest>("gone", "textAlign", "right")},
  };
  for (const auto& [name, request] : cases) {
    SCOPED_TRACE(name);
    // The same three node objects serve every case, which lets the checks below compare pointers
    // to prove that nothing was replaced.
    BlockChangeEditor e({item, list, paragraph});
    EXPECT_NO_THROW(e.editor.execute(request));  // answered, so never "no handler"
    EXPECT_EQ(e.node("i"), item);
    EXPECT_EQ(e.node("l"), list);
    EXPECT_EQ(e.node("p"), paragraph);
    EXPECT_TRUE(e.changes.empty());
  }
}

// Setting a value touches one key and keeps the other keys, the text and the indent. An empty
// value removes the key instead of storing an empty entry.
TEST(BlockNodeRequests, SetParagraphMetadataSetsReplacesAndRemoves) {
  // Starts with two keys and a non-zero indent, so losing either while the paragraph is copied
  // would show.
  const auto start = ParagraphNode::make("p", SpannedText("Hello"), 2, {{"textAlign", "center"}, {"blockType", "x"}});
  struct Case {
    const char* name;
    QString key;
    MetadataValue value;
    MetadataMap expected;
  };
  const std::vector<Case> cases = {
      {"new key", "exportBlockType", "dialogue",
       {{"textAlign", "center"}, {"blockType", "x"}, {"exportBlockType", "dialogue"}}},
      {"replaced value", "textAlign", "right", {{"textAlign", "right"}, {"blockType", "x"}}},
      {"none removes", "textAlign", {}, {{"blockType", "x"}}},
      {"none for an absent key still logs", "namedStyleId", {}, {{"textAlign", "center"}, {"blockType", "x"}}},
      {"value of any kind kept as given", "revisionIndex", qint64(3),
       {{"textAlign", "center"}, {"blockType", "x"}, {"revisionIndex", qint64(3)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockChangeEditor e({start});
    e.editor.execute(std::make_shared<SetParagraphMetadataRequest>("p", c.key, c.value));
    const auto after = std::dynamic_pointer_cast<const ParagraphNode>(e.node("p"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->metadata(), c.expected);
    EXPECT_EQ(after->text(), start->text());
    EXPECT_EQ(after->indent(), 2);
    // Holds even for removing a key that is absent: unlike an untouched dialog, that request is
    // still logged as one edit and can be undone.
    EXPECT_EQ(e.changes, std::vector<std::size_t>{1});
    e.editor.undo();
    EXPECT_EQ(e.node("p")->metadata(), start->metadata());
    e.editor.redo();
    EXPECT_EQ(e.node("p")->metadata(), c.expected);
  }
}

TEST(BlockNodeRequests, EqualityAndHash) {
  const ReplaceItemNodeRequest a("i", {.isCollapsed = true});
  // Differs from a in what it would change, yet counts as equal. Equality of replace requests
  // therefore cannot tell whether two of them have the same effect.
  const ReplaceItemNodeRequest b("i", {.fields = kFive});
  EXPECT_TRUE(a == b);  // only the class and the node id count
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_FALSE(a == ReplaceItemNodeRequest("j"));
  // The id is the same here, so the type name is what sets the two requests apart.
  EXPECT_NE(a.typeName(), ReplaceQuestNodeRequest("i").typeName());
  EXPECT_EQ(ReplaceStatBlockNodeRequest("s").typeName(), "ReplaceStatBlockNodeRequest");
  EXPECT_EQ(ReplaceStatBlockNodeCommand("s", {}).typeName(), "ReplaceStatBlockNodeCommand");

  // For this request the id, key and value all count, as the comparisons below show by varying one
  // at a time.
  const SetParagraphMetadataRequest set("p", "textAlign", "center");
  EXPECT_TRUE(set == SetParagraphMetadataRequest("p", "textAlign", "center"));
  EXPECT_EQ(set.hash(), SetParagraphMetadataRequest("p", "textAlign", "center").hash());
  EXPECT_FALSE(set == SetParagraphMetadataRequest("p", "textAlign", "right"));
  // Leaving the value out makes a removal request, which must differ from one that sets "center".
  EXPECT_FALSE(set == SetParagraphMetadataRequest("p", "textAlign"));
  EXPECT_FALSE(set == SetParagraphMetadataRequest("p", "namedStyleId", "center"));
  EXPECT_FALSE(set == SetParagraphMetadataRequest("q", "textAlign", "center"));
  // The stored type is part of the value, so the integer 2 and the double 2.0 are not equal.
  EXPECT_FALSE(SetParagraphMetadataRequest("p", "k", qint64(2)) == SetParagraphMetadataRequest("p", "k", 2.0));
}

TEST(BlockNodeRequests, SeveralRequestsInOneCallUndoTogether) {
  BlockChangeEditor e({std::make_shared<ItemNode>("i", kFive), ParagraphNode::make("p", SpannedText("x"))});
  // Passing the requests as one list makes them a single transaction, so the single undo below has
  // to revert both nodes.
  e.editor.execute(EditRequests{std::make_shared<ReplaceItemNodeRequest>("i", ItemNode::Changes{.isCollapsed = true}),
                                std::make_shared<SetParagraphMetadataRequest>("p", "exportBlockType", "action")});
  // The cast is unchecked and relies on a replacement keeping the node's class.
  EXPECT_TRUE(std::static_pointer_cast<const ItemNode>(e.node("i"))->isCollapsed());
  EXPECT_TRUE(e.node("p")->metadata().contains("exportBlockType"));
  e.editor.undo();
  EXPECT_FALSE(std::static_pointer_cast<const ItemNode>(e.node("i"))->isCollapsed());
  EXPECT_FALSE(e.node("p")->metadata().contains("exportBlockType"));
}

}  // namespace
}  // namespace tellwick::editor
