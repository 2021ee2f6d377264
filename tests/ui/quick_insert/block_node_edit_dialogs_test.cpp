// The edit dialogs of the value blocks: the frame they share, what each
// answers, and what a writer's odd input does to them.

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

#include "block_edit_dialog_test_support.h"
#include "core/widgets/form_controls.h"
#include "features/quick_insert/presentation/block_node_edit_dialogs.h"

namespace tellwick::quick_insert {
namespace {


// The window a dialog opens over, already shown so that focus and clicks work as on screen. It has
// to outlive the dialog opened on its widget, so tests declare it before the future. The size
// matters to some tests: the two speakers of a dual dialogue stand side by side from a width of
// 600, and a growing field needs height to grow into.
struct DialogWindow {
  explicit DialogWindow(int width = 1280, int height = 800) {
    widget.resize(width, height);
    widget.show();
  }
  QWidget widget;
};

// One dialog with fixed starting values. Calling open again starts a new dialog from the same
// values, so unchanged has to match what the lambda in open passes. The frame test types into the
// first entry of fields, which must therefore not be empty.
struct DialogCase {
  const char* name;
  std::function<QFuture<BlockEditResult>(QWidget*)> open;
  QString title;
  // The width the body asks for, 400 or 500 here. The frame around it is checked against a range
  // of its own, 400 to 560.
  int width;
  Json unchanged;                   // Save without a change
  std::vector<const char*> fields;  // every text field, by key
};

// The lambdas hold their own copy of the theme, since they run after this function has returned.
// The texts within a case differ from one another, so two fields answered under each other's key
// would fail the comparison. None has blanks at its ends, which keeps trimming out of the
// unchanged answers.
std::vector<DialogCase> valueDialogs() {
  const ThemeData theme = dialogTheme();
  return {
      {"callout", [theme](QWidget* w) { return showCalloutBoxEditDialog(w, "tip", "Look up.", theme); },
       "Edit Callout Box", 500, Json{{"calloutType", "tip"}, {"text", "Look up."}}, {"text"}},
      {"footnote", [theme](QWidget* w) { return showFootnoteEditDialog(w, 3, "Ibid.", theme); }, "Edit Footnote 3",
       400, Json{{"bodyText", "Ibid."}}, {"bodyText"}},
      {"gm note", [theme](QWidget* w) { return showDmNoteEditDialog(w, "Pacing", "Slow down.", theme); },
       "Edit GM Note", 400, Json{{"gmTitle", "Pacing"}, {"noteText", "Slow down."}}, {"gmTitle", "noteText"}},
      {"npc dialogue", [theme](QWidget* w) { return showNpcDialogueEditDialog(w, "Brynn", "Halt!", theme); },
       "Edit NPC Dialogue", 400, Json{{"npcName", "Brynn"}, {"dialogueText", "Halt!"}}, {"npcName", "dialogueText"}},
      {"dual dialogue",
       [theme](QWidget* w) { return showDualDialogueEditDialog(w, "ANNA", "Go.", "BEN", "No.", theme); },
       "Edit Dual Dialogue", 500,
       Json{{"character1", "ANNA"}, {"dialogue1", "Go."}, {"character2", "BEN"}, {"dialogue2", "No."}},
       {"character1", "dialogue1", "character2", "dialogue2"}},
      {"room entry",
       [theme](QWidget* w) { return showRoomEntryEditDialog(w, "Vault", "Cold.", "Trap.", "Rats", "Gold", theme); },
       "Edit Room Entry", 500,
       Json{{"roomName", "Vault"}, {"readAloud", "Cold."}, {"description", "Trap."}, {"monsters", "Rats"},
            {"treasure", "Gold"}},
       {"roomName", "readAloud", "description", "monsters", "treasure"}},
      {"random table",
       [theme](QWidget* w) { return showRandomTableEditDialog(w, "d8", QString("Loot"), {"gold", "silver"}, theme); },
       "Edit Random Table", 500, Json{{"dieType", "d8"}, {"title", "Loot"}, {"rows", {"gold", "silver"}}},
       {"title", "row"}},
  };
}

// What a field's key answers under, for a dialog's result.
const Json& answerFor(const Json& result, const char* key) {
  // "row" names the text field of the first table row and is not a key of the answer, so it maps
  // to the first element of "rows". The returned reference points into result, which has to stay
  // alive while it is used.
  if (QByteArray(key) == "row") return result["rows"][0];
  return result[key];
}

// Opens each dialog five times over one window, ending one opening before the next begins: Save,
// Cancel, Escape, a press beside it untouched, and a press beside it after typing. Save answers a
// map and the ways of leaving answer nullopt. The last press must answer nothing at all until
// Cancel ends the dialog.
TEST(BlockEditFrameTest, EachDialogOpensTitledAtItsWidthAndClosesOnlyAsTheWriterMeans) {
  for (const DialogCase& c : valueDialogs()) {
    SCOPED_TRACE(c.name);
    DialogWindow window;
    QFuture<BlockEditResult> saved = c.open(&window.widget);
    BlockEditDialogFrame* frame = openFrame(window.widget);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->title(), c.title);
    EXPECT_EQ(frame->accessibleName(), c.title);
    EXPECT_EQ(frame->findChild<QWidget*>("blockEditBody")->sizeHint().width(), c.width);
    EXPECT_GE(frame->width(), 400);
    EXPECT_LE(frame->width(), 560);
    pressButton(frame->saveButton());
    EXPECT_EQ(answered(saved), c.unchanged);

    QFuture<BlockEditResult> cancelled = c.open(&window.widget);
    frame = openFrame(window.widget);
    // With a change pending, Cancel still has to answer nullopt and not the changed map.
    typeInto(frame->field(c.fields[0]), "changed");
    pressButton(frame->cancelButton());
    EXPECT_EQ(answered(cancelled), std::nullopt);

    QFuture<BlockEditResult> escaped = c.open(&window.widget);
    frame = openFrame(window.widget);
    // The key goes to the field's editor, where the writer's focus would be, so Escape has to
    // reach the dialog from inside a field.
    QTest::keyClick(frame->field(c.fields[0])->editor(), Qt::Key_Escape);
    EXPECT_EQ(answered(escaped), std::nullopt);

    // A press beside the dialog closes it only while nothing has been typed.
    QFuture<BlockEditResult> beside = c.open(&window.widget);
    frame = openFrame(window.widget);
    // The point is relative to the layer, so the press lands near its top left corner.
    QTest::mouseClick(ModalLayer::openOver(&window.widget), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(answered(beside), std::nullopt);
    QFuture<BlockEditResult> typed = c.open(&window.widget);
    frame = openFrame(window.widget);
    QTest::keyClicks(frame->field(c.fields[0])->editor(), "x");
    QTest::mouseClick(ModalLayer::openOver(&window.widget), Qt::LeftButton, {}, QPoint(5, 5));
    // Settled before the check, since a close still under way would also leave the future
    // unfinished and let the check pass wrongly.
    settleDialogs();
    EXPECT_FALSE(typed.isFinished());
    ASSERT_EQ(openFrame(window.widget), frame);
    pressButton(frame->cancelButton());
    EXPECT_EQ(answered(typed), std::nullopt);
  }
}

// Takes each field of each dialog through two rounds, first blanked and then filled with the
// paste. The paste is 3100 sentences of 33 characters with 3099 spaces between them, 105399 in
// all, plus a line break and "end", which makes 105403.
TEST(BlockEditFrameTest, EveryFieldKeepsTextOfAnyLengthAndOnlyTheRoomNameIsRequired) {
  // 100 KB of prose, as a writer would paste it.
  const QString paste = QStringList(3100, QStringLiteral("The torch gutters in the draught.")).join(' ') + QStringLiteral("\nend");
  for (const DialogCase& c : valueDialogs()) {
    for (const char* key : c.fields) {
      SCOPED_TRACE(std::string(c.name) + " / " + key);
      DialogWindow window;
      // Cleared to nothing.
      QFuture<BlockEditResult> cleared = c.open(&window.widget);
      BlockEditDialogFrame* frame = openFrame(window.widget);
      ASSERT_TRUE(frame && frame->field(key));
      // Three spaces tell the blank rules apart: a plain field is trimmed to "", a table title
      // becomes null, a table row keeps its spaces, and the room name refuses Save.
      typeInto(frame->field(key), "   ");
      const bool required = QByteArray(key) == "roomName";
      EXPECT_EQ(frame->field(key)->isRequired(), required);
      pressButton(frame->saveButton());
      if (required) {
        // A refused Save leaves the dialog open and its future unfinished. The same dialog takes
        // the paste further down.
        EXPECT_FALSE(cleared.isFinished());
        EXPECT_EQ(frame->field(key)->errorText(), "Required");
        EXPECT_EQ(frame->field(key)->label(), "Room Name *");
        EXPECT_EQ(frame->field("treasure")->text(), "Gold") << "everything typed stays";
      } else {
        const BlockEditResult result = answered(cleared);
        ASSERT_TRUE(result);
        const Json& value = answerFor(*result, key);
        if (QByteArray(key) == "title") {
          EXPECT_TRUE(value.is_null()) << "a blank title removes it";
        } else if (QByteArray(key) == "row") {
          EXPECT_EQ(value, "   ") << "rows are kept as typed";
        } else {
          EXPECT_EQ(value, "");
        }
      }

      // A 100 KB paste is kept whole, and a longer field then scrolls.
      QFuture<BlockEditResult> pasted = required ? cleared : c.open(&window.widget);
      // For the room name this is still the dialog whose Save was refused, so the paste also shows
      // that a name entered afterwards lets Save through and completes the first future. The other
      // fields get a new dialog with the starting values.
      frame = openFrame(window.widget);
      ASSERT_TRUE(frame);
      BlockEditTextField* field = frame->field(key);
      const bool multiLine = field->textEdit() != nullptr;
      // A one-line field gets the paste without its last four characters, the line break and
      // "end".
      typeInto(field, multiLine ? paste : paste.left(paste.size() - 4), true);
      settleDialogs();
      if (multiLine) {
        EXPECT_EQ(field->textEdit()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
      }
      pressButton(frame->saveButton());
      const BlockEditResult result = answered(pasted);
      ASSERT_TRUE(result);
      // The answer is measured in UTF-8 bytes and the paste in UTF-16 units. The two agree because
      // the paste is plain ASCII: 105403 for a multi-line field, 105399 for a one-line field.
      EXPECT_EQ(answerFor(*result, key).get<std::string>().size(), (multiLine ? paste : paste.left(paste.size() - 4)).size());
    }
  }
}

TEST(BlockEditFrameTest, AMultiLineFieldGrowsToItsMaximumThenScrollsAndEnterBreaksTheLine) {
  DialogWindow window;
  QFuture<BlockEditResult> saved = showNpcDialogueEditDialog(&window.widget, "Brynn", "", dialogTheme());
  BlockEditDialogFrame* frame = openFrame(window.widget);
  GrowingTextEdit* dialogue = frame->field("dialogueText")->textEdit();
  ASSERT_TRUE(dialogue);
  // An empty dialogue field already stands three lines high.
  EXPECT_EQ(dialogue->shownLines(), 3);
  dialogue->setFocus();
  for (int i = 0; i < 7; ++i) {
    QTest::keyClicks(dialogue, QStringLiteral("line %1").arg(i));
    QTest::keyClick(dialogue, Qt::Key_Return);
  }
  settleDialogs();
  // Seven typed lines, each ended with Enter, make eight with the empty one at the end, but the
  // height stops at five.
  EXPECT_EQ(dialogue->shownLines(), 5);
  EXPECT_EQ(dialogue->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  // The dialog grows with the field while the window has room: nothing is cut off below.
  auto* body = frame->findChild<QScrollArea*>(QStringLiteral("blockEditBody"));
  ASSERT_TRUE(body);
  // A maximum of 0 means the body has nothing to scroll, so the taller field made the dialog
  // taller too.
  EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
  EXPECT_FALSE(saved.isFinished()) << "Enter is a line break, not Save";
  pressButton(frame->saveButton());
  // Seven breaks were typed and six are saved: trimming takes the one at the end and leaves those
  // between the lines.
  EXPECT_EQ(QString::fromStdString((*answered(saved))["dialogueText"].get<std::string>()).count('\n'), 6);
}

// A long stored text fills its field to the maximum as the dialog opens, and
// the dialog is tall enough to show the whole field in a window with room.
TEST(BlockEditFrameTest, ALongStoredTextOpensWithItsWholeFieldInView) {
  DialogWindow window;
  // 58 characters repeated six times give 348 without a single line break, so the height of five
  // lines has to come from wrapping at the field's width.
  const QString note = QStringLiteral("The knight waits below and hears every step on the stair. ").repeated(6);
  QFuture<BlockEditResult> opened = showDmNoteEditDialog(&window.widget, "GM Note", note, dialogTheme());
  BlockEditDialogFrame* frame = openFrame(window.widget);
  ASSERT_TRUE(frame);
  settleDialogs();
  GrowingTextEdit* text = frame->field("noteText")->textEdit();
  EXPECT_EQ(text->shownLines(), 5);
  auto* body = frame->findChild<QScrollArea*>(QStringLiteral("blockEditBody"));
  ASSERT_TRUE(body);
  EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
  // The scroll range alone would also be 0 if the content had been squeezed to fit, so the
  // viewport is compared with the least height the content needs.
  EXPECT_GE(body->viewport()->height(), body->widget()->minimumSizeHint().height());
  pressButton(frame->cancelButton());
  EXPECT_FALSE(answered(opened));
}

// Finds a chip by its exact label inside the container with the object name row, which must exist
// in the frame. A label that matches no chip gives nullptr.
ChoiceChip* chip(BlockEditDialogFrame* frame, const char* row, const QString& label) {
  for (ChoiceChip* c : frame->findChild<QWidget*>(row)->findChildren<ChoiceChip*>()) {
    if (c->text() == label) return c;
  }
  return nullptr;
}

// 0 means the stored value matches no chip, 1 that one of them stands for it. A higher count would
// mean that choosing a chip did not release the one before.
int selectedChips(BlockEditDialogFrame* frame, const char* row) {
  int n = 0;
  for (ChoiceChip* c : frame->findChild<QWidget*>(row)->findChildren<ChoiceChip*>()) n += c->isSelected() ? 1 : 0;
  return n;
}

// "note" has no chip, so none is selected and Save has to answer the stored type itself. The text
// beside it is trimmed as usual.
TEST(CalloutEditDialogTest, ATypeOutsideTheFourIsKeptUntilAChipIsChosen) {
  DialogWindow window;
  QFuture<BlockEditResult> kept = showCalloutBoxEditDialog(&window.widget, "note", " Mind the gap ", dialogTheme());
  BlockEditDialogFrame* frame = openFrame(window.widget);
  EXPECT_EQ(selectedChips(frame, "calloutTypes"), 0);
  pressButton(frame->saveButton());
  EXPECT_EQ(answered(kept), Json({{"calloutType", "note"}, {"text", "Mind the gap"}}));

  QFuture<BlockEditResult> chosen = showCalloutBoxEditDialog(&window.widget, "note", "", dialogTheme());
  frame = openFrame(window.widget);
  pressButton(chip(frame, "calloutTypes", "Warning"));
  pressButton(chip(frame, "calloutTypes", "Warning"));  // the selected one stays
  EXPECT_TRUE(chip(frame, "calloutTypes", "Warning")->isSelected());
  EXPECT_EQ(selectedChips(frame, "calloutTypes"), 1);
  pressButton(frame->saveButton());
  // The chip is labelled "Warning", but the answer holds the lower-case value.
  EXPECT_EQ((*answered(chosen))["calloutType"], "warning");
}

// The number 12 appears in the title and is left out of the answer, so a caller has to remember
// which footnote it opened.
TEST(FootnoteEditDialogTest, OnlyTheBodyIsAnsweredAndItHasTheFocus) {
  DialogWindow window;
  QFuture<BlockEditResult> saved = showFootnoteEditDialog(&window.widget, 12, "Old", dialogTheme());
  BlockEditDialogFrame* frame = openFrame(window.widget);
  EXPECT_EQ(frame->title(), "Edit Footnote 12");
  EXPECT_TRUE(frame->field("bodyText")->editor()->hasFocus());
  // Ctrl+End puts the cursor behind "Old" wherever it stood at first. The typed " more " then
  // gives "Old more ", of which Save trims the outer space and keeps the inner one.
  QTest::keyClick(frame->field("bodyText")->editor(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(frame->field("bodyText")->editor(), " more ");
  pressButton(frame->saveButton());
  EXPECT_EQ(answered(saved), Json({{"bodyText", "Old more"}}));
}

// The change comes between a window width of 599, where the speakers are stacked, and 600, where
// they are paired. Both sides of that limit are opened first, then a stacked dialog is widened
// while it holds unsaved text.
TEST(DualDialogueEditDialogTest, TheWindowsWidthStacksOrPairsTheSpeakersAndTypedTextSurvivesAResize) {
  for (const auto& [width, sideBySide] : {std::pair(599, false), std::pair(600, true)}) {
    SCOPED_TRACE(width);
    DialogWindow window(width, 700);
    QFuture<BlockEditResult> f = showDualDialogueEditDialog(&window.widget, "", "", "", "", dialogTheme());
    BlockEditDialogFrame* frame = openFrame(window.widget);
    EXPECT_EQ(frame->findChild<QWidget*>("dualDialogueGroups")->property("sideBySide").toBool(), sideBySide);
    const QWidget* first = frame->findChild<QWidget*>("speaker1");
    const QWidget* second = frame->findChild<QWidget*>("speaker2");
    if (sideBySide) {
      EXPECT_EQ(first->y(), second->y());
    } else {
      // QRect counts its bottom as the last row inside it, so less than the second speaker's y
      // means that the two do not overlap.
      EXPECT_LT(first->geometry().bottom(), second->y());
    }
    pressButton(frame->cancelButton());
    answered(f);
  }

  DialogWindow window(599, 700);
  QFuture<BlockEditResult> saved = showDualDialogueEditDialog(&window.widget, "ANNA", "", "BEN", "", dialogTheme());
  BlockEditDialogFrame* frame = openFrame(window.widget);
  typeInto(frame->field("dialogue1"), "Run!");
  window.widget.resize(900, 700);
  settleDialogs();
  EXPECT_TRUE(frame->findChild<QWidget*>("dualDialogueGroups")->property("sideBySide").toBool());
  // The field is looked up again after the resize, so the check holds whether the widget was moved
  // or built anew.
  EXPECT_EQ(frame->field("dialogue1")->text(), "Run!");
  pressButton(frame->saveButton());
  EXPECT_EQ(answered(saved),
            Json({{"character1", "ANNA"}, {"dialogue1", "Run!"}, {"character2", "BEN"}, {"dialogue2", ""}}));
}

// The name starts as two spaces, which are not reported at opening. The first Save sets the error,
// typing leaves it in place, and the second Save checks again and goes through.
TEST(RoomEntryEditDialogTest, ARoomNameOfSpacesIsRequiredAndTheErrorStaysUntilTheNextSave) {
  DialogWindow window;
  QFuture<BlockEditResult> saved = showRoomEntryEditDialog(&window.widget, "  ", "", "", "", "", dialogTheme());
  BlockEditDialogFrame* frame = openFrame(window.widget);
  BlockEditTextField* name = frame->field("roomName");
  EXPECT_EQ(name->errorText(), "") << "checked only on Save";
  typeInto(frame->field("monsters"), " 2x Rat ");
  pressButton(frame->saveButton());
  EXPECT_EQ(name->errorText(), "Required");
  EXPECT_EQ(name->messageText(), "Required");
  typeInto(name, " Crypt ");
  EXPECT_EQ(name->errorText(), "Required") << "until the next Save";
  pressButton(frame->saveButton());
  EXPECT_EQ(answered(saved), Json({{"roomName", "Crypt"}, {"readAloud", ""}, {"description", ""},
                                   {"monsters", "2x Rat"}, {"treasure", ""}}));
}

// A short way to ask about the rows. The list belongs to the dialog, so a view is good only while
// that dialog is open.
struct RowsView {
  BlockEditRowList* list;
  int count() const { return list->count(); }
  // isVisibleTo asks whether the button itself is hidden within the list, whatever the state of
  // the windows above it.
  bool closable(int i) const { return list->removeButton(i)->isVisibleTo(list); }
};

// Follows one list from a single row through adding and removing to Save. The remove buttons are
// hidden while one row is left and come back with the second.
TEST(RandomTableEditDialogTest, RowsAreAddedRemovedAndRenumberedInPlaceAndTheLastOneStays) {
  DialogWindow window;
  QFuture<BlockEditResult> saved = showRandomTableEditDialog(&window.widget, "d6", std::nullopt, {"a"}, dialogTheme());
  BlockEditDialogFrame* frame = openFrame(window.widget);
  RowsView rows{frame->findChild<BlockEditRowList*>("randomTableRows")};
  ASSERT_TRUE(rows.list);
  EXPECT_EQ(rows.count(), 1);
  EXPECT_FALSE(rows.closable(0));
  pressButton(frame->findChild<QAbstractButton*>("addRow"));
  EXPECT_EQ(rows.count(), 2);
  EXPECT_TRUE(rows.closable(0) && rows.closable(1));
  pressButton(rows.list->removeButton(0));
  EXPECT_EQ(rows.count(), 1);
  EXPECT_FALSE(rows.closable(0));
  EXPECT_EQ(rows.list->text(0, 0), "") << "the added row is the one left";
  // Called directly, past the hidden button, to show that the list itself refuses to drop its last
  // row.
  rows.list->removeRow(0);
  EXPECT_EQ(rows.count(), 1) << "the last row cannot be removed";

  // Removing the second of three renumbers the third.
  typeInto(rows.list->field(0, 0), " first ");
  pressButton(frame->findChild<QAbstractButton*>("addRow"));
  pressButton(frame->findChild<QAbstractButton*>("addRow"));
  typeInto(rows.list->field(2, 0), "third");
  // The rows are " first ", "" and "third". Without the middle one, "third" moves from index 2 to
  // index 1, and its number and hint have to follow.
  pressButton(rows.list->removeButton(1));
  ASSERT_EQ(rows.count(), 2);
  EXPECT_EQ(rows.list->number(1)->text(), "2");
  EXPECT_EQ(rows.list->field(1, 0)->hint(), "Row 2");
  EXPECT_EQ(rows.list->text(1, 0), "third");
  EXPECT_EQ(frame->findChildren<QWidget*>("randomTableRowsRow").size(), 2) << "the removed line is gone";
  pressButton(frame->findChild<QAbstractButton*>("addRow"));  // an empty row stays
  pressButton(frame->saveButton());
  // Row texts keep their outer spaces and empty rows stay, as their place in the list counts. The
  // title was never given and is answered as null.
  EXPECT_EQ(answered(saved), Json({{"dieType", "d6"}, {"title", nullptr}, {"rows", {" first ", "third", ""}}}));
}

// "2d6+1" has no chip and is answered as stored until one is chosen. The empty list also shows
// that a table may open and save with no rows at all, although the last row of a filled one cannot
// be removed.
TEST(RandomTableEditDialogTest, TitlesTrimOrGoAndADieWrittenAsAFormulaIsKept) {
  DialogWindow window;
  QFuture<BlockEditResult> empty = showRandomTableEditDialog(&window.widget, "2d6+1", QString(" Loot "), {}, dialogTheme());
  BlockEditDialogFrame* frame = openFrame(window.widget);
  EXPECT_EQ(frame->findChild<BlockEditRowList*>("randomTableRows")->count(), 0);
  EXPECT_EQ(selectedChips(frame, "dieTypes"), 0);
  pressButton(frame->saveButton());
  EXPECT_EQ(answered(empty), Json({{"dieType", "2d6+1"}, {"title", "Loot"}, {"rows", Json::array()}}));

  QFuture<BlockEditResult> chosen = showRandomTableEditDialog(&window.widget, "2d6+1", QString("Loot"), {}, dialogTheme());
  frame = openFrame(window.widget);
  pressButton(chip(frame, "dieTypes", "d20"));
  EXPECT_EQ(selectedChips(frame, "dieTypes"), 1);
  typeInto(frame->field("title"), "   ");
  pressButton(frame->saveButton());
  EXPECT_EQ(answered(chosen), Json({{"dieType", "d20"}, {"title", nullptr}, {"rows", Json::array()}}));
}

}  // namespace
}  // namespace tellwick::quick_insert
