// The skill-check, room-entry and random-table insert dialogs: what each
// asks per system, what it refuses, and what it returns.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include "core/theme/app_theme.h"
#include "core/widgets/form_controls.h"
#include "features/quick_insert/presentation/random_table_dialog.h"
#include "features/quick_insert/presentation/room_entry_dialog.h"
#include "features/quick_insert/presentation/skill_check_dialog.h"

namespace tellwick::quick_insert {
namespace {

using S = StatBlockSystem;

// One pass is not enough, since handling an event can post further ones. Deferred deletions are
// sent by hand because processEvents() alone does not carry them out when no event loop is
// running.
void settleInsertDialogs() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each test drives real dialogs with keys and clicks and reads result() afterwards. There is no
// parent window: the returned pointer owns the dialog, which is gone when the test lets go of it.
class TabletopInsertDialogsTest : public ::testing::Test {
 protected:
  // Focus checks and typed keys need an active window, so the dialog is shown, made active and
  // given time to settle before a test touches it.
  template <class D>
  std::unique_ptr<D> shown(std::unique_ptr<D> dialog) {
    dialog->show();
    QApplication::setActiveWindow(dialog.get());
    settleInsertDialogs();
    return dialog;
  }
  // Settles after the click, so whatever the button set off has run by the time the test reads the
  // result.
  static void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    settleInsertDialogs();
  }
  static QStringList suggestions(QCompleter* completer, const QString& prefix) {
    // Asks the completer directly, without typing, so the field's text and its messages stay as
    // they are.
    completer->setCompletionPrefix(prefix);
    QStringList out;
    for (int row = 0; row < completer->completionCount(); ++row) {
      out << completer->completionModel()->index(row, 0).data().toString();
    }
    return out;
  }

  ThemeData theme = AppTheme::themeFor(AppThemeMode::light, false);
};

TEST_F(TabletopInsertDialogsTest, TheSkillCheckAsksWhatItsSystemUses) {
  struct Case {
    S system;
    const char* title;
    const char* numberLabel;  // none: no number field
    bool attribute;
    bool difficulty;
    const char* skillLabel;
  };
  // A null numberLabel means that the dialog has no such field at all: its accessor gives a null
  // pointer, not a hidden widget.
  const Case cases[] = {
      {S::dnd5e, "Insert Skill Check", "DC", false, false, "Skill / Ability"},
      {S::qob, "Insert Skill Roll", "RS", false, false, "Skill / Ability"},
      {S::callOfCthulhu, "Insert Skill Roll", nullptr, false, true, "Skill / Ability"},
      {S::osr, "Insert Ability Check", nullptr, false, false, "Skill / Ability"},
      {S::savageWorlds, "Insert Trait Roll", "Modifier", false, false, "Skill / Ability"},
      {S::worldOfDarknessV5, "Insert Test", "Difficulty", true, false, "Skill"},
      {S::hunterH5, "Insert Test", "Difficulty", true, false, "Skill / Ability"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto dialog = shown(std::make_unique<SkillCheckDialog>(c.system, theme));
    EXPECT_EQ(dialog->accessibleName(), c.title);
    EXPECT_EQ(dialog->numberField() != nullptr, c.numberLabel != nullptr);
    // Looked into only when a label is expected, since the pointer is null otherwise.
    if (c.numberLabel) {
      EXPECT_EQ(dialog->numberField()->accessibleName(), c.numberLabel);
      EXPECT_TRUE(dialog->numberField()->hasFocus());
    } else {
      EXPECT_TRUE(dialog->skillField()->hasFocus()) << "the skill takes the focus without a number";
    }
    EXPECT_EQ(dialog->attributeList() != nullptr, c.attribute);
    EXPECT_EQ(dialog->difficulty() != nullptr, c.difficulty);
    EXPECT_EQ(dialog->skillField()->accessibleName(), c.skillLabel);
  }
}

TEST_F(TabletopInsertDialogsTest, TheSkillCheckFormatsRefusesLettersAndSuggests) {
  auto dnd = shown(std::make_unique<SkillCheckDialog>(S::dnd5e, theme));
  // Three keys, one refused: "1" goes in, "x" is turned away with a message, and "5" goes in and
  // takes the message down again, leaving 15.
  QTest::keyClicks(dnd->numberField(), "1x5");
  EXPECT_EQ(dnd->numberField()->text(), "15");
  EXPECT_EQ(dnd->numberMessage(), "") << "the accepted 5 cleared the refusal";
  // Ends on the refused letter, so this time the message stays.
  QTest::keyClicks(dnd->numberField(), "a");
  EXPECT_EQ(dnd->numberField()->text(), "15");
  EXPECT_EQ(dnd->numberMessage(), "Digits only");
  // Suggestions: every one while empty, then those containing the text, in list order.
  EXPECT_EQ(suggestions(dnd->suggestions(), "").size(), 24);
  // "ce" counts anywhere in the word, not just at its start. "Intelligence" comes after
  // "Performance", so the order is the list's own and not the alphabet's.
  EXPECT_EQ(suggestions(dnd->suggestions(), "ce"),
            (QStringList{"Deception", "Perception", "Performance", "Intelligence"}));
  // Enter takes the first suggestion when none is highlighted.
  dnd->skillField()->setFocus();
  // Typed in lower case and completed to the capitalised entry, so case does not matter for the
  // match.
  QTest::keyClicks(dnd->skillField(), "percep");
  QTest::keyClick(dnd->skillField(), Qt::Key_Return);
  settleInsertDialogs();
  EXPECT_EQ(dnd->skillField()->text(), "Perception");
  EXPECT_TRUE(dnd->isVisible()) << "Enter in the field does not insert";
  click(dnd->insertButton());
  EXPECT_EQ(dnd->result(), std::optional<QString>("[DC 15 Perception]"));
  EXPECT_LE(dnd->suggestions()->popup()->maximumWidth(), 380);
  EXPECT_LE(dnd->suggestions()->popup()->maximumHeight(), 200);

  auto empty = shown(std::make_unique<SkillCheckDialog>(S::dnd5e, theme));
  // Pressing insert with both fields empty gives the same empty result as cancelling, so the
  // caller has one case to handle.
  click(empty->insertButton());
  EXPECT_EQ(empty->result(), std::nullopt) << "nothing entered gives nothing";

  auto cypher = shown(std::make_unique<SkillCheckDialog>(S::cypherSystem, theme));
  // This system offers no suggestions, so Enter finds nothing to take and must not wipe what was
  // typed.
  EXPECT_EQ(suggestions(cypher->suggestions(), "").size(), 0);
  QTest::keyClicks(cypher->skillField(), "Climb a wall");
  QTest::keyClick(cypher->skillField(), Qt::Key_Return);
  EXPECT_EQ(cypher->skillField()->text(), "Climb a wall") << "free text stays";
  QTest::keyClicks(cypher->numberField(), "4");
  click(cypher->insertButton());
  // The number 4 appears twice, as difficulty and as level.
  EXPECT_EQ(cypher->result(), std::optional<QString>("[Difficulty 4 (level 4)]"));

  auto v5 = shown(std::make_unique<SkillCheckDialog>(S::worldOfDarknessV5, theme));
  // No attribute is chosen beforehand, so one appears in the text only if the user picked it.
  EXPECT_EQ(v5->attributeList()->currentIndex(), -1);
  v5->attributeList()->setCurrentIndex(v5->attributeList()->findText("Wits"));
  click(v5->insertButton());
  // A single filled part is enough for a result; the number and the skill left empty become blanks
  // to fill in by hand.
  EXPECT_EQ(v5->result(), std::optional<QString>("[Difficulty __ \u2014 Wits + ____]"));

  auto coc = shown(std::make_unique<SkillCheckDialog>(S::callOfCthulhu, theme));
  QTest::keyClicks(coc->skillField(), "Spot Hidden");
  // Segments count from zero, and the second one is "Hard".
  click(coc->difficulty()->segment(1));
  click(coc->insertButton());
  EXPECT_EQ(coc->result(), std::optional<QString>("[Spot Hidden \u2014 Hard]"));

  auto cancelled = shown(std::make_unique<SkillCheckDialog>(S::osr, theme));
  // Something is typed first, so the empty result comes from the cancel button and not from empty
  // fields.
  QTest::keyClicks(cancelled->skillField(), "Strength");
  click(cancelled->cancelButton());
  EXPECT_EQ(cancelled->result(), std::nullopt);
}

TEST_F(TabletopInsertDialogsTest, TheRoomEntryNeedsANameAndTrimsItsTexts) {
  auto dialog = shown(std::make_unique<RoomEntryDialog>(theme));
  EXPECT_EQ(dialog->accessibleName(), "Insert Room Entry");
  // Three spaces count as no name: insert gives no result and shows the message.
  QTest::keyClicks(dialog->roomName(), "   ");
  click(dialog->insertButton());
  EXPECT_FALSE(dialog->result());
  EXPECT_EQ(dialog->nameMessage(), "Required");
  // The three spaces are still in the field, so it now holds four, "Crypt" and one more; trimming
  // leaves "Crypt".
  QTest::keyClicks(dialog->roomName(), " Crypt ");
  EXPECT_EQ(dialog->nameMessage(), "Required") << "until the next Insert Block";
  QTest::keyClicks(dialog->readAloud(), "  Dust everywhere. ");
  QTest::keyClicks(dialog->treasure(), " 12 gp ");
  click(dialog->insertButton());
  ASSERT_TRUE(dialog->result());
  // Fields left alone appear as empty texts, so the result holds all five keys.
  EXPECT_EQ(*dialog->result(), (RoomEntryValues{{"roomName", "Crypt"},
                                                {"readAloud", "Dust everywhere."},
                                                {"description", ""},
                                                {"monsters", ""},
                                                {"treasure", "12 gp"}}));

  // The name becomes an entry's title: typing stops at 255.
  auto longName = shown(std::make_unique<RoomEntryDialog>(theme));
  // One character more than fits: the 256th is refused and the message says why.
  QTest::keyClicks(longName->roomName(), QString(256, QLatin1Char('r')));
  EXPECT_EQ(longName->roomName()->text().size(), 255);
  EXPECT_EQ(longName->nameMessage(), "At most 255 characters");
}

TEST_F(TabletopInsertDialogsTest, TheRandomTableReturnsItsDieRowsAndTitle) {
  auto untouched = shown(std::make_unique<RandomTableDialog>(theme));
  EXPECT_EQ(untouched->accessibleName(), "Insert Random Table");
  EXPECT_TRUE(untouched->dieChip("d6")->isSelected());
  EXPECT_EQ(untouched->rowCaption()->text(), "6 rows");
  // The d6 chosen at the start is a complete answer, so inserting without touching anything works.
  click(untouched->insertButton());
  EXPECT_EQ(untouched->result(), (RandomTableConfig{"d6", 6, std::nullopt}));

  auto dialog = shown(std::make_unique<RandomTableDialog>(theme));
  click(dialog->dieChip("d100"));
  // The second press must not act as a switch that leaves no die chosen.
  click(dialog->dieChip("d100"));
  EXPECT_TRUE(dialog->dieChip("d100")->isSelected()) << "pressing the chosen die keeps it";
  EXPECT_FALSE(dialog->dieChip("d6")->isSelected());
  EXPECT_EQ(dialog->rowCaption()->text(), "100 rows");
  QTest::keyClicks(dialog->titleField(), " Loot ");
  click(dialog->insertButton());
  EXPECT_EQ(dialog->result(), (RandomTableConfig{"d100", 100, QString("Loot")}));

  auto blank = shown(std::make_unique<RandomTableDialog>(theme));
  QTest::keyClicks(blank->titleField(), "   ");
  click(blank->insertButton());
  // A title of nothing but spaces becomes no title, not an empty one.
  EXPECT_EQ(blank->result()->title, std::nullopt);
  auto cancelled = shown(std::make_unique<RandomTableDialog>(theme));
  click(cancelled->cancelButton());
  EXPECT_EQ(cancelled->result(), std::nullopt);
  // A die that is not known falls back to six rows.
  EXPECT_EQ(randomTableRowCount("d7"), 6);
}

}  // namespace
}  // namespace tellwick::quick_insert
