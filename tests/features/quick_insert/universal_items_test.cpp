// Each universal item chosen on a document written as markup: "|" is the
// caret, "[hr]" a selected rule, " / " separates the nodes. Every run also
// checks that one undo restores the start exactly.

#include <gmock/gmock.h>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/default_editor/deletion_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/quick_insert/data/items/universal_items.h"
#include "features/quick_insert/data/standard_insertion.h"
#include "features/quick_insert/markup_document.h"

namespace tellwick::quick_insert {
namespace {

using namespace editor;
using testing::MarkupDocument;
using testing::blockTypeOf;

// Throws on an unknown id, so a typing error in a table row shows up as a failure of the test.
const QuickInsertItem& itemById(const QString& id) {
  for (const auto& item : universalItems()) {
    if (item->id == id) return *item;
  }
  throw std::runtime_error("no such item");
}

// The undo flag starts as false, so it reads true just when choose() has compared the documents
// and found them equal.
struct Outcome {
  QString markup;
  bool undoRestored = false;
};

// Runs one item on a new document and reports the markup it left. The checks on history, selection
// reason and change type are made in here, so they apply to each case that edits the document.
Outcome choose(const QString& id, const QString& start) {
  MarkupDocument doc(start);
  const std::string before = DocumentSerializer::toJson(*doc.document);
  const auto selectionBefore = doc.composer->selection();
  // The growth of the history tells an item that did nothing from one that made an edit.
  const std::size_t history = doc.editor->history().size();
  QFuture<void> done = itemById(id).onInsert(doc.context());
  // These items open no dialog, so the future must be finished on return. The wait after it is
  // still needed to rethrow a stored exception.
  EXPECT_TRUE(done.isFinished());
  done.waitForFinished();
  Outcome outcome{doc.markup()};
  // No edit was recorded, so undo isn't called. The flag then says that the document was never
  // changed.
  if (doc.editor->history().size() == history) {
    outcome.undoRestored = DocumentSerializer::toJson(*doc.document) == before;
    return outcome;
  }
  EXPECT_EQ(doc.editor->history().size(), history + 1) << "one step of undo";
  const auto& change = doc.composer->latestSelectionChange();
  EXPECT_TRUE(change && change->reason == "userInteraction");
  bool insertContent = false;
  // Each selection change overwrites the flag, so the last one in the step decides. An
  // insertContent followed by a change of another type would fail.
  for (const EditEventPtr& event : doc.editor->history().back()->changes) {
    if (const auto* s = dynamic_cast<const SelectionChangeEvent*>(event.get())) {
      insertContent = s->changeType() == SelectionChangeType::insertContent;
    }
  }
  EXPECT_TRUE(insertContent);
  doc.editor->undo();
  // The selection is compared as well, since the caret must also return to where it was.
  outcome.undoRestored = DocumentSerializer::toJson(*doc.document) == before && doc.composer->selection() == selectionBefore;
  return outcome;
}

// The three starts show the placement rule: an empty paragraph is replaced, while text or a
// selected rule stays and the new node follows it. The dash and the ellipsis differ on text, where
// they join the paragraph ("abc" becomes "abc—"). The rule and the page break also add an empty
// paragraph to hold the caret.
TEST(UniversalItemsTest, EachItemOnAnEmptyParagraphAWrittenOneAndASelectedRule) {
  struct Case {
    const char* id;
    const char* onEmpty;    // on "one / | / two"
    const char* onText;     // on "abc|"
    const char* onRule;     // on "[hr]"
  };
  const Case cases[] = {
      {"heading1", "one / header1:| / two", "abc / header1:|", "hr / header1:|"},
      {"heading2", "one / header2:| / two", "abc / header2:|", "hr / header2:|"},
      {"heading3", "one / header3:| / two", "abc / header3:|", "hr / header3:|"},
      {"bulleted_list", "one / ul:| / two", "abc / ul:|", "hr / ul:|"},
      {"numbered_list", "one / ol:| / two", "abc / ol:|", "hr / ol:|"},
      {"blockquote", "one / blockquote:| / two", "abc / blockquote:|", "hr / blockquote:|"},
      {"horizontal_rule", "one / hr / | / two", "abc / hr / |", "hr / hr / |"},
      {"page_break", "one / pageBreak:--- PAGE BREAK --- / | / two", "abc / pageBreak:--- PAGE BREAK --- / |",
       "hr / pageBreak:--- PAGE BREAK --- / |"},
      {"inline_note", "one / inlineNote:Note: | / two", "abc / inlineNote:Note: |", "hr / inlineNote:Note: |"},
      {"todo_marker", "one / todoMarker:[TODO: |] / two", "abc / todoMarker:[TODO: |]", "hr / todoMarker:[TODO: |]"},
      {"em_dash", "one / \u2014| / two", "abc\u2014|", "hr / \u2014|"},
      {"ellipsis", "one / \u2026| / two", "abc\u2026|", "hr / \u2026|"},
  };
  // An item added to the catalogue without a row here fails at once.
  ASSERT_EQ(std::size(cases), universalItems().size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    for (const auto& [start, expected] : {std::pair{"one / | / two", c.onEmpty}, std::pair{"abc|", c.onText},
                                          std::pair{"[hr]", c.onRule}}) {
      // choose() builds a new document for each start, so the runs can't affect one another.
      const Outcome outcome = choose(c.id, start);
      EXPECT_EQ(outcome.markup, QString::fromUtf8(expected)) << start;
      EXPECT_TRUE(outcome.undoRestored) << start;
    }
    // No selection: nothing at all.
    const Outcome untouched = choose(c.id, "one / two");
    EXPECT_EQ(untouched.markup, "one / two");
    EXPECT_TRUE(untouched.undoRestored);
  }
}

// Saves to JSON and reads it back, then compares kinds and texts separately. The empty paragraph
// at the end comes from the page break and must survive too.
TEST(UniversalItemsTest, MarkerKindsSurviveSaveAndLoad) {
  MarkupDocument doc("|");
  // Each lands after the marker before it, which holds text.
  for (const char* id : {"todo_marker", "inline_note", "page_break"}) itemById(id).onInsert(doc.context()).waitForFinished();
  EXPECT_EQ(doc.markup(), "todoMarker:[TODO: ] / inlineNote:Note:  / pageBreak:--- PAGE BREAK --- / |");
  auto read = DocumentSerializer::fromJsonFlexible(DocumentSerializer::toJson(*doc.document));
  // Must hold before the double dereference in the loop below.
  ASSERT_TRUE(read);
  QStringList kinds;
  QStringList texts;
  for (const NodePtr& node : **read) {
    kinds << blockTypeOf(*node);
    // The cast to a reference throws if a node came back without text, which fails the test.
    texts << dynamic_cast<const TextNode&>(*node).text().textWithPlaceholders();
  }
  EXPECT_EQ(kinds, QStringList({"todoMarker", "inlineNote", "pageBreak", "paragraph"}));
  EXPECT_EQ(texts, QStringList({"[TODO: ]", "Note: ", "--- PAGE BREAK ---", ""}));
}

TEST(UniversalItemsTest, TypingInTheTodoMarkerLandsBeforeTheBracket) {
  MarkupDocument doc("|");
  itemById("todo_marker").onInsert(doc.context()).waitForFinished();
  const DocumentPosition caret = doc.composer->selection()->extent();
  doc.editor->execute(std::make_shared<InsertTextRequest>(caret, QStringLiteral("fix")));
  EXPECT_EQ(doc.markup(), "todoMarker:[TODO: fix|]");
}

TEST(StandardInsertionTest, ANodeGoneBeforeTheInsertGetsNothingAndARefusedEditFails) {
  MarkupDocument doc("one / |");
  // Read while the node still exists, so the point is out of date after the delete below.
  // insertNodesAt() must then return false and leave "one" alone.
  const InsertionPoint point = *doc.context().getInsertionPoint();
  EXPECT_EQ(point, (InsertionPoint{1, "n1"}));
  doc.editor->execute(std::make_shared<DeleteNodeRequest>(QStringLiteral("n1")));
  EXPECT_FALSE(insertNodesAt(doc.context(), point, {ParagraphNode::make("new", SpannedText())}, InsertSelection::caret(0, 0)));
  EXPECT_EQ(doc.markup(), "one");

  // Stands outside EXPECT_THROW on purpose: the exception has to be stored in the future and come
  // out at the wait, not at this call.
  QFuture<void> failed = runInsertAction([] { throw std::runtime_error("boom"); });
  EXPECT_THROW(failed.waitForFinished(), std::runtime_error);
}

}  // namespace
}  // namespace tellwick::quick_insert
