/*
 * Checks how script paragraphs get their block type: from Enter, from the Tab cycle and from the
 * picker's lists. The Enter tests run the real document editor, with requests going in through
 * execute() and the result read back from the shared document as the "exportBlockType" metadata
 * string. The other tests call the type functions directly, without an editor. A paragraph may
 * have no type, a name that is not known, or a value that is not a string, and each of these has
 * its own expected outcome.
 */
#include <gmock/gmock.h>

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/text_commands.h"
#include "features/editor/data/script_block_types.h"
#include "features/editor/domain/usecases/block_node_requests.h"
#include "features/editor/presentation/widgets/editor_commands.h"

namespace tellwick::editor {
namespace {

using L = WritingLayoutType;
using T = ExportBlockType;

// The document editor: Enter in a script paragraph runs the auto-advance.
struct ScriptEditor {
  // The editor is built from the document and composer, so both have to be declared before it:
  // members are initialised in declaration order, not in the order of this list.
  explicit ScriptEditor(std::vector<NodePtr> nodes)
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        editor(createTellwickDocumentEditor(document, composer)) {
    // Time moves on by a fixed step at each reading, so results do not depend on the wall clock.
    // The lambda holds this object's address, so a ScriptEditor has to stay where it was built.
    editor->setClock([this] { return now += 1000000; });
  }
  // Places the caret first, because the newline request carries no position and splits wherever
  // the caret is. The second half gets the fixed id "new", so calling this twice on one document
  // would ask for the same id again.
  void enterAt(const QString& id, int offset) {
    editor->execute(std::make_shared<ChangeSelectionRequest>(
        DocumentSelection::collapsed(DocumentPosition::text(id, offset)), SelectionChangeType::placeCaret,
        QStringLiteral("userInteraction")));
    editor->execute(std::make_shared<InsertNewlineAtCaretRequest>(QStringLiteral("new")));
  }
  // The stored type of the node at `index`, "-" when it has none.
  QString typeAt(int index) const {
    const NodePtr node = document->getNodeAt(index);
    // A missing node, a node without the key and a value that is not a string all end as "-". That
    // is why the row holding the number 7 expects "-" although its metadata is set.
    const MetadataValue* value = node ? node->metadata().find(QStringLiteral("exportBlockType")) : nullptr;
    return value && value->asString() ? *value->asString() : QStringLiteral("-");
  }
  QString textAt(int index) const {
    const auto node = std::dynamic_pointer_cast<const TextNode>(document->getNodeAt(index));
    return node ? node->text().plainText() : QStringLiteral("<none>");
  }

  qint64 now = 0;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::unique_ptr<Editor> editor;
};

// An empty value leaves the key out altogether instead of storing it, which is the "no type" case.
// The id is always "p", so one document can hold just one of these paragraphs.
NodePtr scriptParagraph(const QString& text, MetadataValue type) {
  MetadataMap metadata;
  if (!type.isNone()) metadata.set(QStringLiteral("exportBlockType"), type);
  return ParagraphNode::make(QStringLiteral("p"), SpannedText(text), 0, metadata);
}

TEST(ScriptBlockTypes, EnterGivesTheNextParagraphItsType) {
  struct Case {
    // One Enter press: the paragraph's stored type and text, the caret offset, and the types
    // expected for the first and second half afterwards. "-" stands for no readable type.
    const char* name;
    MetadataValue type;
    QString text;
    int offset;
    QString sourceAfter;
    QString newAfter;
  };
  // With the caret at the end, the new paragraph starts without a type and gets the successor, if
  // there is one: action has none, so "He runs." at 8 leaves "-". A split in the middle copies the
  // type first, so at offset 3 the new half keeps action. When the source ends up empty, as with
  // "BOB" at 0, dialogue, shot and cue turn both halves into action; a scene heading keeps its
  // type.
  const std::vector<Case> cases = {
      {"scene heading", "sceneHeading", "INT. HOUSE - DAY", 16, "sceneHeading", "action"},
      {"character cue", "characterName", "BOB", 3, "characterName", "dialogue"},
      {"dialogue", "dialogue", "Hi.", 3, "dialogue", "action"},
      {"parenthetical", "parenthetical", "(quietly)", 9, "parenthetical", "dialogue"},
      {"transition", "transition", "CUT TO:", 7, "transition", "sceneHeading"},
      {"stage direction", "stageDirection", "She sits.", 9, "stageDirection", "characterName"},
      {"at rise", "atRise", "Lights up.", 10, "atRise", "stageDirection"},
      {"end of act", "endOfAct", "END OF ACT ONE", 14, "endOfAct", "actBreak"},
      {"show header", "showHeader", "PILOT", 5, "showHeader", "coldOpen"},
      // The middle of a paragraph: the new half inherits the type, then advances.
      {"split inside a cue", "characterName", "BOBBY", 3, "characterName", "dialogue"},
      {"empty dialogue escapes", "dialogue", "", 0, "action", "action"},
      {"empty shot escapes", "shot", "", 0, "action", "action"},
      {"split leaving the cue empty", "characterName", "BOB", 0, "action", "action"},
      {"empty scene heading does not escape", "sceneHeading", "", 0, "sceneHeading", "action"},
      {"action has no successor", "action", "He runs.", 8, "action", "-"},
      {"action split keeps what the split gave", "action", "He runs.", 3, "action", "action"},
      {"unknown name reads as paragraph", "bogus", "x", 1, "bogus", "-"},
      {"value of another kind", qint64(7), "x", 1, "-", "-"},
      {"no type", MetadataValue(), "x", 1, "-", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptEditor e({scriptParagraph(c.text, c.type)});
    e.enterAt("p", c.offset);
    // Stops the case here if the split failed, since the checks below read both halves.
    ASSERT_EQ(e.document->nodeCount(), 2);
    // The source half is checked just for rows that stored a string; for the number and the empty
    // value there is no name to compare.
    if (c.type.asString()) {
      EXPECT_EQ(e.typeAt(0), c.sourceAfter);
    }
    EXPECT_EQ(e.typeAt(1), c.newAfter);
    // The halves joined again must give the original text, so the type change neither drops nor
    // adds characters wherever the caret was.
    EXPECT_EQ(e.textAt(0) + e.textAt(1), c.text);
  }
}

TEST(ScriptBlockTypes, OneUndoTakesTheSplitAndBothTypeChanges) {
  // Empty dialogue is the case in which Enter changes the most: it adds a node and turns both
  // paragraphs into action. The asserts before undo() make sure there is something to take back.
  ScriptEditor e({scriptParagraph("", "dialogue")});
  e.enterAt("p", 0);
  ASSERT_EQ(e.typeAt(0), "action");
  ASSERT_EQ(e.typeAt(1), "action");
  e.editor->undo();
  // A single undo has to remove the new node as well as restore the old type. If the type changes
  // were a separate undo step, two nodes would still be here.
  ASSERT_EQ(e.document->nodeCount(), 1);
  EXPECT_EQ(e.typeAt(0), "dialogue");
  e.editor->redo();
  ASSERT_EQ(e.document->nodeCount(), 2);
  EXPECT_EQ(e.typeAt(0), "action");
  EXPECT_EQ(e.typeAt(1), "action");
}

TEST(ScriptBlockTypes, ChangesWithoutAnInsertionAreLeftAlone) {
  // The second paragraph is made directly because scriptParagraph() would give it the id "p"
  // again.
  ScriptEditor e({scriptParagraph("BOB", "characterName"), ParagraphNode::make("q", SpannedText("x"))});
  // Typing and setting a type add no node, so the auto-advance must not react: "BOB" growing to
  // "BOBBY" stays a cue, and the type set on "q" is kept as given.
  e.editor->execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("p", 3), "BY"));
  e.editor->execute(std::make_shared<SetParagraphMetadataRequest>("q", "exportBlockType", "sceneHeading"));
  EXPECT_EQ(e.typeAt(0), "characterName");
  EXPECT_EQ(e.typeAt(1), "sceneHeading");
}

TEST(ScriptBlockTypes, TabCycle) {
  struct Case {
    L layout;
    T current;
    T next;
    T prev;
  };
  // The cycles wrap: in a screenplay transition is followed by sceneHeading, and sceneHeading is
  // preceded by transition. A type outside the cycle enters at its ends, so note goes forward to
  // sceneHeading and back to transition, the same answers prose gets for paragraph.
  const std::vector<Case> cases = {
      {L::screenplay, T::dialogue, T::transition, T::parenthetical},
      {L::screenplay, T::transition, T::sceneHeading, T::dialogue},
      {L::screenplay, T::sceneHeading, T::action, T::transition},
      {L::screenplay, T::note, T::sceneHeading, T::transition},  // not in the cycle
      {L::prose, T::paragraph, T::sceneHeading, T::transition},
      {L::stagePlay, T::sceneHeading, T::stageDirection, T::atRise},
      {L::stagePlay, T::atRise, T::sceneHeading, T::dialogue},
      {L::stagePlay, T::action, T::sceneHeading, T::atRise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(exporting::exportBlockTypeName(c.current).toStdString());
    EXPECT_EQ(tabCycleNext(c.layout, c.current), c.next);
    EXPECT_EQ(tabCyclePrev(c.layout, c.current), c.prev);
  }
}

TEST(ScriptBlockTypes, OfferedTypesLabelsAndIcons) {
  // Vector comparison includes the order, so these lists fix the sequence in which types are
  // offered as well as their membership.
  EXPECT_EQ(availableBlockTypes(L::prose), (std::vector<T>{T::paragraph, T::heading1, T::heading2, T::heading3}));
  EXPECT_EQ(availableBlockTypes(L::screenplay),
            (std::vector<T>{T::sceneHeading, T::action, T::characterName, T::dialogue, T::parenthetical, T::transition,
                            T::shot, T::centered, T::note}));
  EXPECT_EQ(availableBlockTypes(L::stagePlay),
            (std::vector<T>{T::actBreak, T::sceneHeading, T::characterName, T::dialogue, T::parenthetical,
                            T::stageDirection, T::atRise, T::setting, T::endOfAct}));
  struct Case {
    T type;
    const char* label;
    const char* icon;
  };
  // Labels and icons also exist for types that no layout offers above, such as blankLine and
  // tocMarker; those fall back to the "text_fields" icon.
  const std::vector<Case> cases = {
      {T::paragraph, "Paragraph", "notes"},        {T::heading2, "Heading 2", "title"},
      {T::characterName, "Character", "person_outline"}, {T::actBreak, "Act Break", "curtains"},
      {T::endOfAct, "End of Act", "curtains_closed"}, {T::setting, "Setting", "room_preferences"},
      {T::blankLine, "Blank Line", "text_fields"}, {T::letterBlock, "Letter / Document", "text_fields"},
      {T::todoMarker, "TODO", "text_fields"},      {T::affiliationBlock, "Affiliation Change", "text_fields"},
      {T::tocMarker, "Table of Contents", "text_fields"}, {T::indentedLine, "Indented Line", "text_fields"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blockTypeLabel(c.type), c.label);
    EXPECT_EQ(blockTypeIconName(c.type), c.icon);
  }
  // The caret paragraph's type for the picker: action when it has none.
  EXPECT_EQ(pickerTypeOf(*scriptParagraph("x", "dialogue")), T::dialogue);
  EXPECT_EQ(pickerTypeOf(*scriptParagraph("x", MetadataValue())), T::action);
  EXPECT_EQ(pickerTypeOf(*scriptParagraph("x", qint64(3))), T::action);
  // A string that names no known type reads as paragraph, unlike a missing or non-string value,
  // which reads as action.
  EXPECT_EQ(pickerTypeOf(*scriptParagraph("x", "bogus")), T::paragraph);
  // Every type has its own label.
  QSet<QString> labels;
  // Casting the running number relies on the types being numbered from 0 without gaps. The set
  // drops repeats, so two types sharing a label would leave it smaller than the count.
  for (int i = 0; i < exporting::kExportBlockTypeCount; ++i) labels.insert(blockTypeLabel(static_cast<T>(i)));
  EXPECT_EQ(labels.size(), exporting::kExportBlockTypeCount);
}

}  // namespace
}  // namespace tellwick::editor
