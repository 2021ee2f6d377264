// The stat-block dialog: its form per template, the link list, the checks
// on Save and the refusals while typing, and the data it returns.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QWheelEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include "core/theme/app_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"
#include "features/quick_insert/presentation/stat_block_dialog.h"

namespace tellwick::quick_insert {
namespace {

using editor::BlockFields;

// Deferred deletions are sent explicitly because processEvents() leaves them waiting. Without
// that, findChild() could return a dialog that is already closed.
void settleStatBlockDialog() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Sets only the id, project and name; the other members keep their defaults.
characters::CharacterEntity character(const char* id, const char* name) {
  characters::CharacterEntity c;
  c.id = id;
  c.projectId = "p";
  c.name = name;
  return c;
}

class StatBlockDialogTest : public ::testing::Test {
 protected:
  // Builds the dialog on its own, outside the window's layer. It has no parent, so the returned
  // pointer owns it, and tests can read result() after Save. It is shown and settled first so that
  // checks of visibility and focus mean something.
  std::unique_ptr<StatBlockDialog> make(StatBlockDialogRequest request) {
    auto dialog = std::make_unique<StatBlockDialog>(request, theme);
    dialog->show();
    settleStatBlockDialog();
    return dialog;
  }
  // Imitates a choice by the user: setCurrentIndex() alone does not emit activated(), which Qt
  // keeps for user interaction, so the signal is emitted by hand.
  static void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    settleStatBlockDialog();
  }
  // Presses Save or Insert Block without saying whether it was taken; callers learn that from
  // result().
  static void confirm(StatBlockDialog& dialog) {
    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    settleStatBlockDialog();
  }

  ThemeData theme = AppTheme::themeFor(AppThemeMode::light, false);
};

TEST_F(StatBlockDialogTest, CreatingOnQobChecksOnlyTheEmptyNameAndReturnsEveryKey) {
  auto dialog = make({});
  EXPECT_FALSE(dialog->isEditMode());
  EXPECT_EQ(dialog->accessibleName(), "Insert Stat Block");
  EXPECT_EQ(dialog->confirmButton()->text(), "Insert Block");
  EXPECT_EQ(dialog->selectedTemplate().system, StatBlockSystem::qob);
  EXPECT_TRUE(dialog->systemList()->isEnabled());
  confirm(*dialog);
  EXPECT_FALSE(dialog->result());
  EXPECT_TRUE(dialog->isVisible()) << "a failed check keeps the dialog open";
  // Walks all fields of the template to show that the empty name is the only one refused; the
  // other empty fields pass without a message.
  for (const StatBlockField& f : dialog->selectedTemplate().fields) {
    EXPECT_EQ(dialog->message(f.key), f.key == "name" ? "Required" : "") << f.key.toStdString();
  }

  QTest::keyClicks(dialog->lineField("name"), "Cave Bear");
  // "Required" stays until Save runs again, unlike the message for a refused key, which goes with
  // the next accepted one.
  EXPECT_EQ(dialog->message("name"), "Required") << "the check waits for the next Save";
  confirm(*dialog);
  ASSERT_TRUE(dialog->result());
  const StatBlockDialogResult result = *dialog->result();
  const BlockFields& data = result.statBlockData;
  // The result has `_system` first and then every template field in template order, including
  // those left empty.
  QStringList expectedKeys{"_system"};
  for (const StatBlockField& f : dialog->selectedTemplate().fields) expectedKeys << f.key;
  EXPECT_EQ(data.keys(), expectedKeys);
  EXPECT_EQ(data.value("_system"), "qob");
  EXPECT_EQ(data.value("name"), "Cave Bear");
  // Nobody touched these controls, so the values are the template's defaults; fields without one
  // come back as empty text.
  EXPECT_EQ(data.value("role"), "other");
  EXPECT_EQ(data.value("size"), "medium");
  EXPECT_EQ(data.value("hema_health"), "6");
  EXPECT_EQ(data.value("attributes"), "");
  EXPECT_EQ(data.value("tags"), "");
  // With no characters to link, none of the three link answers is given.
  EXPECT_FALSE(result.linkedCharacterId);
  EXPECT_FALSE(result.createNewCharacter);
  EXPECT_FALSE(result.choseNone);
  // No characters: neither the link list nor the information panel.
  EXPECT_EQ(dialog->linkList(), nullptr);
  EXPECT_EQ(dialog->infoPanel(), nullptr);
}

TEST_F(StatBlockDialogTest, SwitchingTheSystemResetsTheFormOnlyWhereAllowed) {
  auto create = make({});
  QTest::keyClicks(create->lineField("name"), "Wolf");
  choose(create->systemList(), 3);  // dnd5e
  EXPECT_EQ(create->selectedTemplate().system, StatBlockSystem::dnd5e);
  // Nothing was stored in this request, so the switch leaves the typed name behind and the new
  // form starts blank.
  EXPECT_EQ(create->lineField("name")->text(), "");
  EXPECT_EQ(create->findChild<QLabel*>("templateTitle")->text(), "Dungeons & Dragons 5e Stat Block");
  ASSERT_TRUE(create->abilityBox("abilities", "CHA"));

  // With a known system and stored data the dialog opens for editing, and its system list is
  // locked while still showing the stored choice.
  auto known = make({.system = "dnd5e", .data = BlockFields{{"_system", "dnd5e"}, {"name", "Wolf"}}});
  EXPECT_TRUE(known->isEditMode());
  EXPECT_EQ(known->accessibleName(), "Edit Stat Block");
  EXPECT_EQ(known->confirmButton()->text(), "Save");
  EXPECT_FALSE(known->systemList()->isEnabled());
  EXPECT_EQ(known->systemList()->currentIndex(), 3);

  // An unknown system shows the first template, may take another, and
  // keeps what the templates share.
  auto unknown = make({.system = "gurps", .data = BlockFields{{"_system", "gurps"}, {"name", "Ogre"}, {"hp", "30"}}});
  EXPECT_TRUE(unknown->systemList()->isEnabled());
  EXPECT_EQ(unknown->selectedTemplate().system, StatBlockSystem::qob);
  EXPECT_EQ(unknown->lineField("name")->text(), "Ogre");
  confirm(*unknown);
  ASSERT_TRUE(unknown->result());
  // Saving replaces the stored "gurps" with the system of the template shown.
  EXPECT_EQ(unknown->result()->statBlockData.value("_system"), "qob");
  EXPECT_EQ(unknown->result()->statBlockData.value("hp"), "30") << "a key outside the template survives";
  // The same unknown system, but now another template is taken before saving. Unlike the switch in
  // the new dialog above, the form is refilled from the stored data, so name and hp appear in
  // their new fields.
  auto picked = make({.system = "gurps", .data = BlockFields{{"name", "Ogre"}, {"hp", "30"}}});
  choose(picked->systemList(), 3);
  EXPECT_EQ(picked->lineField("name")->text(), "Ogre");
  EXPECT_EQ(picked->lineField("hp")->text(), "30");
}

// The dialog scrolls: a wheel turned over a choice without the focus leaves
// it, so neither the system (which resets the form) nor an option changes.
TEST_F(StatBlockDialogTest, AWheelOverAChoiceWithoutTheFocusLeavesIt) {
  auto create = make({});
  // Moves away from the first system, so that a reset to the start would show as well as a step to
  // a neighbour.
  choose(create->systemList(), 3);  // dnd5e
  QTest::keyClicks(create->lineField("name"), "Wolf");
  for (QComboBox* combo : {create->systemList(), create->dropdown("size")}) {
    ASSERT_TRUE(combo);
    const int before = combo->currentIndex();
    const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
    // One wheel notch down, which an ordinary QComboBox answers by moving to its next option.
    QWheelEvent wheel(at, combo->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(combo, &wheel);
    settleStatBlockDialog();
    // Left unaccepted, the wheel is free for a parent that scrolls.
    EXPECT_FALSE(wheel.isAccepted()) << combo->objectName().toStdString();
    EXPECT_EQ(combo->currentIndex(), before) << combo->objectName().toStdString();
  }
  EXPECT_EQ(create->selectedTemplate().system, StatBlockSystem::dnd5e);
  EXPECT_EQ(create->lineField("name")->text(), "Wolf");
}

TEST_F(StatBlockDialogTest, StoredValuesFillTheirControlsAndSurviveSaving) {
  // As the writer typed it elsewhere: options outside the chips keep their rows.
  auto typed = make({.system = "qob", .data = BlockFields{{"name", "Scout"}, {"skill_hints", "Stealth:2, Arcana, Lore:x"}}});
  // Traced entry by entry: "Stealth:2" keeps its level, "Arcana" has no level and is dropped, and
  // the unreadable level in "Lore:x" counts as 1.
  EXPECT_EQ(typed->collectValues().value("skill_hints"), "Stealth:2, Lore:1");
  // The chip is spelled "stealth", so this entry matches none, yet it has its level row.
  EXPECT_TRUE(typed->levelButton("skill_hints", "Stealth", true));

  // `_system` is deliberately not the first key here, because the check of the key order below
  // expects saving to move it to the front. "fire" is stored twice to see what a duplicate does.
  auto dialog = make({.system = "qob",
                      .data = BlockFields{{"legacyNote", "from the old tool"},
                                          {"_system", "qob"},
                                          {"name", "Scout"},
                                          {"size", ""},
                                          {"tags", ""},
                                          {"resistances", "fire, cold, fire"},
                                          {"skill_hints", "stealth:2, arcana, lore:x, cooking:3"}}});
  EXPECT_EQ(dialog->dropdown("size")->currentText(), "medium") << "an empty stored option shows the default";
  EXPECT_EQ(dialog->lineField("tags")->text(), "");
  EXPECT_TRUE(dialog->chip("resistances", "cold")->isSelected());
  ChoiceChip* stealth = dialog->chip("skill_hints", "stealth");
  ASSERT_TRUE(stealth);
  EXPECT_TRUE(stealth->isSelected());
  // The chip's text carries the level as well as the name.
  EXPECT_EQ(stealth->text(), "stealth (2)");
  EXPECT_FALSE(dialog->chip("skill_hints", "arcana")->isSelected());
  // The last argument picks the button: true raises the level, false lowers it. Level 1 is the
  // floor, where the lowering button is disabled, so lowering does not remove an option.
  ASSERT_TRUE(dialog->levelButton("skill_hints", "lore", false));
  EXPECT_FALSE(dialog->levelButton("skill_hints", "lore", false)->isEnabled()) << "lore at 1";
  EXPECT_TRUE(dialog->levelButton("skill_hints", "cooking", true)) << "an option without a chip keeps its row";
  // Takes lore from 1 to 2, so it can be lowered again.
  QTest::mouseClick(dialog->levelButton("skill_hints", "lore", true), Qt::LeftButton);
  settleStatBlockDialog();
  EXPECT_TRUE(dialog->levelButton("skill_hints", "lore", false)->isEnabled());
  // Takes stealth from 2 to 1, the floor.
  QTest::mouseClick(dialog->levelButton("skill_hints", "stealth", false), Qt::LeftButton);
  settleStatBlockDialog();
  EXPECT_FALSE(dialog->levelButton("skill_hints", "stealth", false)->isEnabled());
  // Chips: on appends, off removes with its level.
  QTest::mouseClick(dialog->chip("skill_hints", "arcana"), Qt::LeftButton);
  // "fire" was on, so this press turns it off, while the next one turns "poison" on.
  QTest::mouseClick(dialog->chip("resistances", "fire"), Qt::LeftButton);
  QTest::mouseClick(dialog->chip("resistances", "poison"), Qt::LeftButton);
  QTest::mouseClick(dialog->chip("skill_hints", "stealth"), Qt::LeftButton);
  settleStatBlockDialog();
  // A null pointer: the level row went together with the chip.
  EXPECT_FALSE(dialog->levelButton("skill_hints", "stealth", true));
  confirm(*dialog);
  ASSERT_TRUE(dialog->result());
  const BlockFields data = dialog->result()->statBlockData;
  // Stealth is gone, lore was raised to 2, cooking keeps its 3 although it has no chip, and arcana
  // joins at the end with level 1.
  EXPECT_EQ(data.value("skill_hints"), "lore:2, cooking:3, arcana:1");
  // Turning "fire" off removed both stored copies; "poison" was appended after what was left.
  EXPECT_EQ(data.value("resistances"), "cold, poison");
  EXPECT_EQ(data.keys().mid(0, 3), (QStringList{"_system", "legacyNote", "name"}))
      << "stored order kept, `_system` first";
  EXPECT_EQ(data.value("legacyNote"), "from the old tool");

  // Whatever follows the ability's name goes into its box as written, so "14 (+2)" keeps its
  // bonus. An ability that the text does not mention has an empty box.
  auto dnd = make({.system = "dnd5e", .data = BlockFields{{"abilities", "STR 14 (+2), DEX 12, XYZ 3"}, {"size", ""}}});
  EXPECT_EQ(dnd->abilityBox("abilities", "STR")->text(), "14 (+2)");
  EXPECT_EQ(dnd->abilityBox("abilities", "DEX")->text(), "12");
  EXPECT_EQ(dnd->abilityBox("abilities", "CON")->text(), "");
}

TEST_F(StatBlockDialogTest, TheLinkListAndItsPanel) {
  // In the link list, entry 0 is no link and entry 1 a new character; the cast is offered besides
  // these two.
  const std::vector<characters::CharacterEntity> cast = {character("c1", "Mara"), character("c2", "Ilse")};
  // The stored name is Mara but the id is Ilse's, which shows that the link follows the id and not
  // the name.
  auto linked = make({.characters = cast, .system = "qob", .data = BlockFields{{"name", "Mara"}},
                      .initialLinkedCharacterId = "c2"});
  ASSERT_TRUE(linked->linkList());
  EXPECT_EQ(linked->linkList()->currentText(), "Ilse");
  // isVisibleTo() asks whether the panel would show inside this dialog, whatever the state of the
  // dialog itself.
  EXPECT_TRUE(linked->infoPanel()->isVisibleTo(linked.get()));
  confirm(*linked);
  EXPECT_EQ(linked->result()->linkedCharacterId, std::optional<QString>("c2"));

  auto none = make({.characters = cast, .data = BlockFields{{"name", "Mara"}}, .initialLinkedCharacterId = "c2"});
  choose(none->linkList(), 0);
  EXPECT_FALSE(none->infoPanel()->isVisibleTo(none.get()));
  confirm(*none);
  // An explicit "none" has its own flag, because an empty link id alone could also mean that
  // nothing was changed.
  EXPECT_TRUE(none->result()->choseNone);
  EXPECT_FALSE(none->result()->linkedCharacterId);

  auto unlisted = make({.characters = cast, .data = BlockFields{{"name", "Mara"}}, .initialLinkedCharacterId = "gone"});
  // An id outside the cast selects no entry at all: index -1 shows the placeholder and is not the
  // same as choosing entry 0.
  EXPECT_EQ(unlisted->linkList()->currentIndex(), -1);
  EXPECT_EQ(unlisted->linkList()->placeholderText(), "None (unlinked)");
  EXPECT_FALSE(unlisted->infoPanel()->isVisibleTo(unlisted.get()));
  confirm(*unlisted);
  EXPECT_FALSE(unlisted->result()->choseNone) << "an untouched list keeps the caller's link";

  auto fresh = make({.characters = cast, .data = BlockFields{{"name", "Mara"}}});
  choose(fresh->linkList(), 1);
  EXPECT_TRUE(fresh->infoPanel()->isVisibleTo(fresh.get()));
  confirm(*fresh);
  // The new character has no id yet, so the wish is a flag and the link id stays empty.
  EXPECT_TRUE(fresh->result()->createNewCharacter);
  EXPECT_FALSE(fresh->result()->linkedCharacterId);

  // No characters: no link, even when one was asked for.
  auto alone = make({.data = BlockFields{{"name", "Mara"}}, .initialLinkedCharacterId = "c1"});
  confirm(*alone);
  EXPECT_FALSE(alone->result()->linkedCharacterId);
}

TEST_F(StatBlockDialogTest, RefusedInputKeepsTheTextAndSaysWhy) {
  // Longer than the 255 characters allowed while typing, to stand for a name that was stored that
  // way.
  const QString longName(300, QLatin1Char('n'));
  auto dialog = make({.system = "dnd5e", .data = BlockFields{{"name", longName}, {"ac", "15"}, {"hp", "7"}, {"actions", "Bite."}}});
  // `typed` is the key to be refused and `kept` the complete text expected afterwards.
  struct Case {
    const char* name;
    QLineEdit* edit;
    const char* key;
    const char* typed;
    QString kept;
    const char* message;
  };
  QLineEdit* hp = dialog->lineField("hp");
  // The template decides whether hp takes digits only, so the check on it further down runs just
  // in that case.
  const bool hpIsNumber = dialog->selectedTemplate().field("hp")->type == StatBlockFieldType::number;
  auto create = make({});
  // Fills the name to exactly 255, which is still accepted; the next character is the first one
  // too many.
  QTest::keyClicks(create->lineField("name"), QString(255, QLatin1Char('a')));
  const Case cases[] = {
      {"letters in a pool", create->lineField("hema_health"), "hema_health", "x", "6", "Digits only"},
      {"letters in an ability box", create->abilityBox("attributes", "STR"), "attributes", "a", "", "Digits only"},
      {"the 256th character of a name", create->lineField("name"), "name", "b", QString(255, QLatin1Char('a')),
       "At most 255 characters"},
      {"a stored longer name may not grow", dialog->lineField("name"), "name", "z", longName, "At most 255 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.edit);
    // The cases mix fields of two dialogs, and a message has to be asked from the dialog that
    // holds the field. Both are windows of their own, so window() tells them apart.
    StatBlockDialog* owner = c.edit->window() == create.get() ? create.get() : dialog.get();
    c.edit->setFocus();
    // Moves the cursor to the end without selecting. Over a selection the key would replace text,
    // and a full name could then take it.
    c.edit->end(false);
    QTest::keyClicks(c.edit, c.typed);
    EXPECT_EQ(c.edit->text(), c.kept);
    EXPECT_EQ(owner->message(c.key), c.message);
  }
  // A paste of letters is refused whole; the next accepted key clears the message.
  QLineEdit* pool = create->lineField("hema_energy");
  QApplication::clipboard()->setText("12abc");
  pool->setFocus();
  // With everything selected an accepted paste would replace the text, so a remaining "4" shows
  // that the paste was refused whole and not trimmed to "12".
  pool->selectAll();
  pool->paste();
  EXPECT_EQ(pool->text(), "4");
  EXPECT_EQ(create->message("hema_energy"), "Digits only");
  pool->end(false);
  // Typed after the default 4, the digit gives "42" and clears the message.
  QTest::keyClicks(pool, "2");
  EXPECT_EQ(pool->text(), "42");
  EXPECT_EQ(create->message("hema_energy"), "");
  // Shortened, the stored name is edited and keeps what is left.
  dialog->lineField("name")->end(false);
  QTest::keyClick(dialog->lineField("name"), Qt::Key_Backspace);
  // From 300 to 299 is still above 255, yet allowed: the limit stops a name from growing, not from
  // being shortened.
  EXPECT_EQ(dialog->lineField("name")->text().size(), 299);
  EXPECT_EQ(dialog->message("name"), "");
  if (hpIsNumber) {
    QTest::keyClicks(hp, "x");
    EXPECT_EQ(dialog->message("hp"), "Digits only");
  }
  // Saving succeeds although the name is over the typing limit and hp may still show a message: a
  // refused key never entered the text, so the message does not hold up Save.
  confirm(*dialog);
  ASSERT_TRUE(dialog->result());
  EXPECT_EQ(dialog->result()->statBlockData.value("name").size(), 299);
}

TEST_F(StatBlockDialogTest, ShownInTheWindowLayerCancelAndEscapeAnswerNone) {
  QWidget window;
  window.resize(1000, 700);
  window.show();
  // The future answers when the dialog closes; the dialog itself is found as a child of the
  // window.
  QFuture<std::optional<StatBlockDialogResult>> cancelled = showStatBlockDialog(&window, {}, theme);
  settleStatBlockDialog();
  auto* dialog = window.findChild<StatBlockDialog*>();
  ASSERT_TRUE(dialog);
  EXPECT_LE(dialog->maximumWidth(), 560);
  EXPECT_GE(dialog->minimumWidth(), 400);
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  settleStatBlockDialog();
  // Checked before result(), which would wait for an unfinished future and block the test.
  ASSERT_TRUE(cancelled.isFinished());
  EXPECT_EQ(cancelled.result(), std::nullopt);

  QFuture<std::optional<StatBlockDialogResult>> typed = showStatBlockDialog(&window, {}, theme);
  settleStatBlockDialog();
  dialog = window.findChild<StatBlockDialog*>();
  ASSERT_TRUE(dialog);
  QTest::keyClicks(dialog->lineField("name"), "Bear");
  // A press beside the dialog would lose the typing: it stays.
  QTest::mouseClick(window.findChild<ModalLayer*>(), Qt::LeftButton, {}, QPoint(3, 3));
  settleStatBlockDialog();
  // Unlike the choice dialog, this one gives no answer to a press outside; Escape below still
  // closes it and drops the typing.
  EXPECT_FALSE(typed.isFinished());
  QTest::keyClick(dialog, Qt::Key_Escape);
  settleStatBlockDialog();
  ASSERT_TRUE(typed.isFinished());
  EXPECT_EQ(typed.result(), std::nullopt);

  QFuture<std::optional<StatBlockDialogResult>> saved = showStatBlockDialog(&window, {}, theme);
  settleStatBlockDialog();
  // Found anew, because the earlier pointer belongs to a dialog that has been closed.
  dialog = window.findChild<StatBlockDialog*>();
  QTest::keyClicks(dialog->lineField("name"), "Bear");
  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  settleStatBlockDialog();
  ASSERT_TRUE(saved.isFinished());
  // The answer is itself optional: this asks that it holds data, where cancelling left it empty.
  ASSERT_TRUE(saved.result());
  EXPECT_EQ(saved.result()->statBlockData.value("name"), "Bear");
}

}  // namespace
}  // namespace tellwick::quick_insert
