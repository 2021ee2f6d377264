/*
 * Checks the editor that the application's factory assembles from a document and a composer: its
 * state at the start, block replacement and undo, and the order of its request handlers and
 * reactions. DocumentEditorFixture builds such an editor and keeps the shared document in reach,
 * so a request run through the editor can be checked directly on the nodes. The host window test
 * lets the window call the factory instead and sends the same kind of request through the window's
 * editor.
 */
#include <gmock/gmock.h>

#include <typeindex>

#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/text_commands.h"
#include "brava_editor/views/document_host_window.h"
#include "features/editor/data/script_block_types.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/editor/presentation/widgets/editor_commands.h"

namespace tellwick::editor {
namespace {

// The order of the members matters. They are initialised as declared, and the factory needs the
// document and the composer, so both have to stand before the editor.
struct DocumentEditorFixture {
  explicit DocumentEditorFixture(std::vector<NodePtr> nodes)
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor(createTellwickDocumentEditor(document, composer)) {
    // Each reading moves the clock on by 1000000, so the first gives 1000000 and the second
    // 2000000, and no two are equal. The lambda captures this, so the fixture has to stay where it
    // was built.
    editor->setClock([this] { return now += 1000000; });
  }
  qint64 now = 0;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
};

TEST(DocumentEditor, HoldsTheDocumentAndComposerAndAnEmptyHistory) {
  DocumentEditorFixture f({ParagraphNode::make("p", SpannedText("x"))});
  // Addresses are compared, not contents: the editor must work on the very objects it was handed,
  // because the tests look for its edits through their own pointer.
  EXPECT_EQ(&f.editor->document(), f.document.get());
  EXPECT_EQ(&f.editor->composer(), f.composer.get());
  EXPECT_TRUE(f.editor->history().empty());
  EXPECT_TRUE(f.editor->future().empty());
}

TEST(DocumentEditor, ReplaceRequestKeepsTheIdAndOneUndoRestoresTheNode) {
  const BlockFields fields{{"name", "Wolf"}, {"hp", "11"}};
  const auto before = std::make_shared<StatBlockNode>("n", "dnd5e", fields, "c1");
  DocumentEditorFixture f({ParagraphNode::make("p", SpannedText("x")), before});
  // Fields, link and collapsed state change in one request, so a single undo has to take all three
  // back.
  f.editor->execute(std::make_shared<ReplaceStatBlockNodeRequest>(
      "n", StatBlockNode::Changes{.fields = BlockFields{{"name", "Bear"}}, .clearLinkedCharacterId = true,
                                  .isCollapsed = true}));
  const auto after = std::dynamic_pointer_cast<const StatBlockNode>(f.document->getNodeAt(1));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->id(), "n");
  // The expected node comes from copyWith with the same changes, so the command has to give what
  // copyWith gives in everything equals() compares.
  EXPECT_TRUE(after->equals(*before->copyWith(
      {.fields = BlockFields{{"name", "Bear"}}, .clearLinkedCharacterId = true, .isCollapsed = true})));
  // Shows that equals() notices these changes. If it did not, the comparison after the undo would
  // pass even without an undo.
  EXPECT_FALSE(after->equals(*before));
  f.editor->undo();
  EXPECT_TRUE(f.document->getNodeAt(1)->equals(*before));
  // Neither the replacement nor the undo may leave an extra node behind.
  EXPECT_EQ(f.document->nodeCount(), 2);
}

TEST(DocumentEditor, TheHostWindowBuildsItsEditorWithTheAppFactory) {
  const auto before = std::make_shared<StatBlockNode>("n", "dnd5e", BlockFields{{"name", "Wolf"}}, "c1");
  auto document = std::make_shared<MutableDocument>(std::vector<NodePtr>{ParagraphNode::make("p", SpannedText("x")), before});
  DocumentHostWindow window(document, defaultStylesheet(), {}, {}, nullptr, createTellwickDocumentEditor);
  ASSERT_TRUE(window.editor());
  EXPECT_EQ(&window.editor()->document(), document.get());
  // No composer is passed in: the window has its own, and the factory must receive that very
  // object.
  EXPECT_EQ(&window.editor()->composer(), &window.composer());
  // The editor finds the window's layout in its context under the key "layout", and it has to be
  // the window's own layout object, not another one.
  const auto* layout = window.editor()->context().findMaybe<DocumentLayoutEditable>(QStringLiteral("layout"));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->documentLayout(), &window.layout());
  // The app's own requests reach its handlers through the window's editor.
  window.editor()->execute(std::make_shared<ReplaceStatBlockNodeRequest>(
      "n", StatBlockNode::Changes{.fields = BlockFields{{"name", "Bear"}}}));
  EXPECT_FALSE(document->getNodeAt(1)->equals(*before));
  window.editor()->undo();
  EXPECT_TRUE(document->getNodeAt(1)->equals(*before));
  // Without a factory argument the window has no editor at all, so callers must be ready for null.
  EXPECT_EQ(DocumentHostWindow(document).editor(), nullptr);
}

// The app's handlers come first, in this order, each answering only its own
// request class; everything else falls through to the framework's.
TEST(DocumentEditor, AppHandlersAnswerOnlyTheirOwnRequestsAheadOfTheDefaults) {
  // Row h names the command that handlers[h] must produce, so the rows follow the order of
  // registration. These commands are created but not executed, so it does not matter that the
  // fixture has no node "n".
  const std::vector<std::pair<EditRequestPtr, QString>> own = {
      {std::make_shared<SetParagraphMetadataRequest>("n", "k"), "SetParagraphMetadataCommand"},
      {std::make_shared<ReplaceStatBlockNodeRequest>("n"), "ReplaceStatBlockNodeCommand"},
      {std::make_shared<ReplaceRandomTableNodeRequest>("n"), "ReplaceRandomTableNodeCommand"},
      {std::make_shared<ReplaceRoomEntryNodeRequest>("n"), "ReplaceRoomEntryNodeCommand"},
      {std::make_shared<ReplaceDualDialogueNodeRequest>("n"), "ReplaceDualDialogueNodeCommand"},
      {std::make_shared<ReplaceCalloutBoxNodeRequest>("n"), "ReplaceCalloutBoxNodeCommand"},
      {std::make_shared<ReplaceNpcDialogueNodeRequest>("n"), "ReplaceNpcDialogueNodeCommand"},
      {std::make_shared<ReplaceDmNoteNodeRequest>("n"), "ReplaceDmNoteNodeCommand"},
      {std::make_shared<ReplaceItemNodeRequest>("n"), "ReplaceItemNodeCommand"},
      {std::make_shared<ReplaceQuestNodeRequest>("n"), "ReplaceQuestNodeCommand"},
      {std::make_shared<ReplaceAbilityNodeRequest>("n"), "ReplaceAbilityNodeCommand"},
      {std::make_shared<ReplaceRecipeNodeRequest>("n"), "ReplaceRecipeNodeCommand"},
      {std::make_shared<ReplaceAffiliationNodeRequest>("n"), "ReplaceAffiliationNodeCommand"},
      {std::make_shared<ReplaceFootnoteDefinitionNodeRequest>("n"), "ReplaceFootnoteDefinitionNodeCommand"},
  };
  const auto handlers = tellwickDocumentRequestHandlers();
  // Checked before the loop because the loop indexes handlers by row. It also shows that the app
  // adds exactly these 14 handlers to the defaults.
  ASSERT_EQ(handlers.size(), own.size() + defaultRequestHandlers().size());
  DocumentEditorFixture f({ParagraphNode::make("p", SpannedText("x"))});
  const InsertTextRequest typing(DocumentPosition::text("p", 1), "y");
  for (std::size_t h = 0; h < own.size(); ++h) {
    SCOPED_TRACE(own[h].second.toStdString());
    // Null is how a handler declines a request. Typing belongs to the framework, so each app
    // handler has to decline it.
    EXPECT_EQ(handlers[h](*f.editor, typing), nullptr);
    // Each handler meets each request, 14 by 14 pairs, and a command is expected only where row
    // and handler match.
    for (std::size_t r = 0; r < own.size(); ++r) {
      const EditCommandPtr command = handlers[h](*f.editor, *own[r].first);
      if (r == h) {
        ASSERT_TRUE(command);
        EXPECT_EQ(command->typeName(), own[h].second);
      } else {
        EXPECT_EQ(command, nullptr) << own[r].second.toStdString();
      }
    }
  }
  // The same typing now goes through the whole chain. Offset 1 is the end of "x", so "xy" shows
  // that a later handler took the request.
  f.editor->execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p", 1), "y"));
  EXPECT_EQ(std::dynamic_pointer_cast<const TextNode>(f.document->getNodeAt(0))->text().plainText(), "xy");
}

TEST(DocumentEditor, ReactionsAreTheDefaultsThenTheAutoAdvance) {
  std::vector<std::type_index> expected;
  for (const auto& r : defaultEditorReactions()) {
    // typeid yields the class of the object itself when given a reference to it; given the smart
    // pointer, it would name the pointer type for each entry.
    const auto& reaction = *r;
    expected.emplace_back(typeid(reaction));
  }
  expected.emplace_back(typeid(BlockTypeAutoAdvanceReaction));
  std::vector<std::type_index> actual;
  for (const auto& r : tellwickDocumentReactions()) {
    const auto& reaction = *r;
    actual.emplace_back(typeid(reaction));
  }
  EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace tellwick::editor
