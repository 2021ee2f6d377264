// The encounter and quest forms: working copies made once, rows through the
// list builder after adds and removals, and older quest shapes written only
// when their section is edited.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/widgets/form_controls.h"
#include "core/widgets/modal_layer.h"
#include "features/ttrpg/presentation/widgets/forms/encounter_form.h"
#include "features/ttrpg/presentation/widgets/forms/quest_form.h"
#include "features/ttrpg/presentation/widgets/shared/entity_picker_dialog.h"
#include "features/ttrpg/presentation/widgets/shared/entity_picker_field.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_dynamic_list_builder.h"
#include "ui/ttrpg/ttrpg_form_host.h"

namespace tellwick::ttrpg {
namespace {

// Names for the ids the stored values use: ids equal, names containing.
EntitySearch knownThings() {
  const EntitySuggestions all = {{"item_a", "Amulet", "item", "inventory_2"},
                                 {"loc_1", "Keep", "location", "place"},
                                 {"ch_gk", "Goblin King", "npc", "person"},
                                 {"q_2", "Escort", "quest", "map"}};
  // The list is captured by value, so the search stays valid after this function returns. It
  // answers before the call returns, so no test here has to wait for a name to resolve.
  return [all](const QString& query, const QStringList& kinds, EntitySearchAnswer answer) {
    EntitySuggestions found;
    for (const EntitySuggestion& h : all) {
      // An empty list of kinds lets everything through.
      if (!kinds.isEmpty() && !kinds.contains(h.entityType)) continue;
      // An empty query is contained in every name, so it finds all things of the allowed kinds.
      // Ids must match exactly: "item_a" finds the Amulet, while "Gold" finds nothing and stays
      // free text.
      if (h.entityId == query || h.displayName.contains(query, Qt::CaseInsensitive)) found.push_back(h);
    }
    answer(found);
  };
}

template <typename Form>
struct Host : FormHost {
  // The factory always builds a Form, which is what makes the unchecked cast in typed() valid.
  explicit Host(Json stored)
      : FormHost([](const CompendiumFormInputs& inputs, QWidget* parent) { return new Form(inputs, parent); },
                 std::move(stored), knownThings()) {}
  Form* typed() const { return static_cast<Form*>(form); }
  // Focus may land on an inner widget instead of the editor itself, so the keys go to whatever the
  // application reports as focused, and that widget is returned for further typing. With clear the
  // old text is selected and erased, which already counts as an edit. Otherwise the caret moves to
  // the end so that typed text is appended.
  QWidget* focusOn(QWidget* editor, bool clear = false) {
    editor->setFocus(Qt::OtherFocusReason);
    QWidget* focused = QApplication::focusWidget();
    if (clear) {
      QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(focused, Qt::Key_Backspace);
    } else {
      QTest::keyClick(focused, Qt::Key_End);
    }
    return focused;
  }
  // The n-th row field named `name` of a list.
  TtrpgTextField* rowField(QWidget* list, const char* name, int n) const {
    // The search goes through all descendants, including rows that were removed but not yet
    // deleted. After a removal, run the deferred deletes first or n may count a dead row.
    return list->findChildren<TtrpgTextField*>(QString::fromLatin1(name)).at(n);
  }
};
using EncounterHost = Host<EncounterForm>;
using QuestHost = Host<QuestForm>;

void addChip(TtrpgChipInputField* chips, const QString& text) {
  // Return turns the typed text into a chip; typing alone is not enough for the tests that use
  // this.
  chips->textField()->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(chips->textField(), text);
  QTest::keyClick(chips->textField(), Qt::Key_Return);
}

TEST(EncounterForm, TerrainIsReadFromATextOrListAndWrittenJoined) {
  // Text is split at commas, the pieces are trimmed and blank ones dropped, so four pieces give
  // three chips. An edit writes them back as one text joined with a comma and a space.
  EncounterHost text(Json{{"terrain_hazards", "Webs, Rubble , ,Dim light"}});
  EXPECT_EQ(text.typed()->terrainChips()->chipTexts(), QStringList({"Webs", "Rubble", "Dim light"}));
  addChip(text.typed()->terrainChips(), QStringLiteral("Pit"));
  EXPECT_EQ(text.fields["terrain_hazards"], "Webs, Rubble, Dim light, Pit");

  // Entries of a stored list stay whole even with a comma inside. Once an edit joins them into
  // text that distinction is lost: "25 coin, gold" is one chip here and two after reopening.
  EncounterHost list(Json{{"terrain_hazards", Json::array({"25 coin, gold", "Ice"})}});
  EXPECT_EQ(list.typed()->terrainChips()->chipTexts(), QStringList({"25 coin, gold", "Ice"}));
  list.typed()->terrainChips()->removeButtons().at(1)->click();
  EXPECT_EQ(list.fields["terrain_hazards"], "25 coin, gold");
  EncounterHost reopened(list.fields);
  EXPECT_EQ(reopened.typed()->terrainChips()->chipTexts(), QStringList({"25 coin", "gold"}));

  // Encounter tags are read from a list alone, so a text shows no chips, and the first added chip
  // replaces "a, b" with the list ["c"]. The quest form does split such a text.
  EncounterHost tags(Json{{"tags", "a, b"}});
  EXPECT_TRUE(tags.form->chipField(QStringLiteral("tags"))->chipTexts().isEmpty());
  addChip(tags.form->chipField(QStringLiteral("tags")), QStringLiteral("c"));
  EXPECT_EQ(tags.fields["tags"], Json::array({"c"}));
}

TEST(EncounterForm, CreatureRowsKeepOtherKeysAndEachEditsItsOwnCreature) {
  // Three shapes of creature: a reference without a name, a name without a count, and a complete
  // one. The first row falls back to showing the reference, and the second shows a count of 1.
  EncounterHost host(Json{{"creatures", Json::array({Json{{"entity_ref", "char_giant_spider"}, {"count", 3}},
                                                     Json{{"name", "Bat"}}, Json{{"name", "Rat"}, {"count", 9}}})}});
  TtrpgDynamicListBuilder* list = host.typed()->creatureList();
  EXPECT_EQ(host.rowField(list, "creature.name", 0)->text(), "char_giant_spider");
  EXPECT_EQ(host.rowField(list, "creature.count", 0)->text(), "3");
  EXPECT_EQ(host.rowField(list, "creature.count", 1)->text(), "1");
  // Naming the creature adds the name beside entity_ref and count; the row must not rebuild the
  // object from its own fields.
  QTest::keyClicks(host.focusOn(host.rowField(list, "creature.name", 0)->editor(), true), "Spider");
  EXPECT_EQ(host.fields["creatures"][0], (Json{{"entity_ref", "char_giant_spider"}, {"count", 3}, {"name", "Spider"}}));
  // Backspace at the end of "3" leaves the field empty, and an empty count is stored as 1.
  QTest::keyClick(host.focusOn(host.rowField(list, "creature.count", 0)->editor()), Qt::Key_Backspace);
  EXPECT_EQ(host.fields["creatures"][0]["count"], 1);

  list->removeButtons().at(1)->click();
  // The removed rows' widgets go once deferred deletes run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(host.fields["creatures"].size(), 2u);
  EXPECT_EQ(host.rowField(list, "creature.name", 1)->text(), "Rat");
  // Rat moved from index 2 to index 1 when Bat was removed. The edit has to reach the new index
  // and keep the count of 9.
  QTest::keyClicks(host.focusOn(host.rowField(list, "creature.name", 1)->editor()), "s");
  EXPECT_EQ(host.fields["creatures"][1], (Json{{"name", "Rats"}, {"count", 9}}));
  // A new row is stored at once with its defaults, before anything is typed into it.
  list->addButton()->click();
  EXPECT_EQ(host.fields["creatures"][2], (Json{{"name", ""}, {"count", 1}, {"tactics", ""}}));

  // A text under creatures is no list and gives no rows, while creatures_text has a field of its
  // own.
  EncounterHost text(Json{{"creatures", "3 goblins"}, {"creatures_text", "3x Scout"}});
  EXPECT_EQ(text.typed()->creatureList()->rowCount(), 0);
  EXPECT_EQ(text.text("creatures_text"), "3x Scout");
}

TEST(EncounterForm, TierStoresTheNumberItReadsAsAndChoicesKeepOtherValues) {
  EncounterHost host(Json{{"tier", 2}, {"difficulty", "medium"}});
  // "medium" is not among the offered choices, so nothing is selected. The stored value must still
  // survive the edits to tier, as the last check shows.
  EXPECT_EQ(host.form->choiceField(QStringLiteral("difficulty"))->dropDown()->comboBox()->currentIndex(), -1);
  QWidget* tier = host.focusOn(host.form->textField(QStringLiteral("tier"))->editor(), true);
  EXPECT_EQ(host.fields["tier"], "");
  QTest::keyClicks(tier, "7");
  EXPECT_EQ(host.fields["tier"], 7);
  // The digits follow the 7 already there, giving 71234567890123456789. That is above
  // 18446744073709551615, the largest unsigned 64-bit integer, so it is stored as a floating-point
  // number while the field keeps every digit.
  QTest::keyClicks(tier, "1234567890123456789");
  EXPECT_TRUE(host.fields["tier"].is_number_float());
  EXPECT_EQ(host.text("tier"), "71234567890123456789");
  EXPECT_EQ(host.fields["difficulty"], "medium");
}

TEST(EncounterForm, TreasureIsAListOfLinksWrittenJoinedAndReadBackFromTheText) {
  EncounterHost host(Json{{"treasure", Json::array({"item_a", "Gold", "25 coin, gold"})}});
  MultiEntityPickerField* treasure = host.form->multiEntityPicker(QStringLiteral("treasure"));
  ASSERT_TRUE(treasure);
  // Only item_a resolves to a name; the other two show as stored. Looking names up must not count
  // as a change.
  EXPECT_EQ(treasure->chipTexts(), QStringList({"Amulet", "Gold", "25 coin, gold"}));
  EXPECT_TRUE(host.changes.isEmpty());
  // The written text holds the id and not the name on the chip. As with terrain, the comma inside
  // the last entry splits it on reopening.
  treasure->removeButtons().at(1)->click();
  EXPECT_EQ(host.fields["treasure"], "item_a, 25 coin, gold");
  EncounterHost reopened(host.fields);
  EXPECT_EQ(reopened.form->multiEntityPicker(QStringLiteral("treasure"))->chipTexts(),
            QStringList({"Amulet", "25 coin", "gold"}));

  // Values of an unexpected type must not break the form: a number gives no treasure chips, single
  // links show the value as text, and opening rewrites none of them.
  EncounterHost odd(Json{{"treasure", 42}, {"location_ref", 7}, {"map_ref", Json{{"a", 1}}}});
  EXPECT_TRUE(odd.form->multiEntityPicker(QStringLiteral("treasure"))->chipTexts().isEmpty());
  EXPECT_EQ(odd.form->entityPicker(QStringLiteral("location_ref"))->shownText(), "7");
  EXPECT_EQ(odd.form->entityPicker(QStringLiteral("map_ref"))->shownText(), "{a: 1}");
  EXPECT_TRUE(odd.changes.isEmpty());
}

TEST(EncounterForm, TheLocationShowsItsNameAndClearingStoresTheEmptyText) {
  EncounterHost host(Json{{"location_ref", "loc_1"}});
  EntityPickerField* location = host.form->entityPicker(QStringLiteral("location_ref"));
  ASSERT_TRUE(location);
  EXPECT_TRUE(location->isDisplayMode());
  EXPECT_EQ(location->shownText(), "Keep");
  // Clearing keeps the key with an empty text instead of removing it.
  location->clearButton()->click();
  EXPECT_EQ(host.fields["location_ref"], "");
  EXPECT_FALSE(location->isDisplayMode());
  // Typing a free name is not cut short by the redraw after each letter.
  location->lineEdit()->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(location->lineEdit(), "Old Mill");
  EXPECT_EQ(host.fields["location_ref"], "Old Mill");
  EXPECT_EQ(location->lineEdit()->text(), "Old Mill");
}

TEST(QuestForm, TheGiverAndConnectedQuestsAreLinks) {
  // Connected quests may be a text split at commas, and a task may be a bare string, which becomes
  // the row's description.
  QuestHost host(Json{{"source_npc", "ch_gk"}, {"connects_to", "q_2, Side job"}, {"tasks", Json::array({"Go", Json{{"description", "Come back"}}})}});
  EntityPickerField* giver = host.form->entityPicker(QStringLiteral("source_npc"));
  ASSERT_TRUE(giver);
  EXPECT_EQ(giver->shownText(), "Goblin King");
  EXPECT_EQ(host.typed()->taskList()->rowCount(), 2);
  EXPECT_EQ(host.rowField(host.typed()->taskList(), "task.description", 0)->text(), "Go");
  MultiEntityPickerField* connected = host.form->multiEntityPicker(QStringLiteral("connects_to"));
  EXPECT_EQ(connected->chipTexts(), QStringList({"Escort", "Side job"}));
  giver->clearButton()->click();
  EXPECT_EQ(host.fields["source_npc"], "");

  connected->browseButton()->click();
  auto* dialog = qobject_cast<EntityPickerDialog*>(ModalLayer::openOver(&host.window)->content());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->accessibleName(), "Select Connected Quests");
  // The first row is the heading of the kind. Amulet, Keep and Goblin King are left out because
  // the field asks for quests alone.
  EXPECT_EQ(dialog->shownRows(), QStringList({"Quest", "Escort"}));
  dialog->closeButton()->click();
  connected->removeButtons().at(0)->click();
  // The links came from a text but are written back as a list, unlike the treasure of an
  // encounter.
  EXPECT_EQ(host.fields["connects_to"], Json::array({"Side job"}));

  QuestHost number(Json{{"connects_to", 5}});
  EXPECT_TRUE(number.form->multiEntityPicker(QStringLiteral("connects_to"))->chipTexts().isEmpty());
}

TEST(QuestForm, OlderRewardsShowAndAreWrittenWholeOnTheFirstRewardsEdit) {
  // The three older keys feed the new section: numbers may be texts, and the reputation is trimmed
  // and becomes a single change of type "Reputation".
  QuestHost host(Json{{"reward_upgrade_points", "25"}, {"reward_currency", 12.5}, {"reward_reputation", "  Night Watch "}});
  EXPECT_EQ(host.text("rewards.upgrade_points"), "25");
  EXPECT_EQ(host.text("rewards.currency"), "12.5");
  ASSERT_EQ(host.typed()->changeRows(), 1);
  EXPECT_EQ(host.typed()->changeField(0, "affiliation_name")->text(), "Night Watch");
  EXPECT_EQ(host.typed()->changeType(0)->currentChoice(), "Reputation");
  EXPECT_TRUE(host.changes.isEmpty());
  // One edit writes the whole section, including values nobody touched. The text "25" becomes the
  // number 25, and the missing reason is filled with an empty text.
  QTest::keyClicks(host.focusOn(host.typed()->changeField(0, "change")->editor(), true), "-3");
  EXPECT_EQ(host.fields["rewards"],
            (Json{{"upgrade_points", 25},
                  {"currency", 12.5},
                  {"affiliation_changes", Json::array({Json{{"affiliation_name", "Night Watch"},
                                                            {"affiliation_type", "Reputation"},
                                                            {"change", -3},
                                                            {"reason", ""}}})}}));
  QTest::keyClicks(host.focusOn(host.typed()->changeField(0, "change")->editor(), true), "+4");
  EXPECT_EQ(host.fields["rewards"]["affiliation_changes"][0]["change"], 4);
  // A comma is not read as a decimal point, so "12,5" is no number and is stored as 0.
  QTest::keyClicks(host.focusOn(host.form->textField(QStringLiteral("rewards.currency"))->editor(), true), "12,5");
  EXPECT_EQ(host.fields["rewards"]["currency"], 0);
}

TEST(QuestForm, RemovingTheMiddleChangeKeepsEachRowOnItsOwnChange) {
  // These changes have no reason key, so comparing them whole also shows that an untouched change
  // gains no keys.
  const auto change = [](const char* name) { return Json{{"affiliation_name", name}, {"affiliation_type", "Standing"}, {"change", 1}}; };
  QuestHost host(Json{{"rewards", Json{{"affiliation_changes", Json::array({change("A"), change("B"), change("C")})}}}});
  host.typed()->changeRemove(1)->click();
  ASSERT_EQ(host.typed()->changeRows(), 2);
  EXPECT_EQ(host.fields["rewards"]["affiliation_changes"], Json::array({change("A"), change("C")}));
  EXPECT_EQ(host.typed()->changeField(1, "affiliation_name")->text(), "C");
  // The second row now stands for C. Its edit must land at index 1 and leave A as it was.
  QTest::keyClicks(host.focusOn(host.typed()->changeField(1, "reason")->editor()), "Saved");
  EXPECT_EQ(host.fields["rewards"]["affiliation_changes"][1]["reason"], "Saved");
  EXPECT_EQ(host.fields["rewards"]["affiliation_changes"][0], change("A"));
  host.typed()->addChangeButton()->click();
  EXPECT_EQ(host.fields["rewards"]["affiliation_changes"][2]["affiliation_type"], "Renown");
}

TEST(QuestForm, TasksAndTagsComeFromOlderShapesAndAnEmptiedListStaysEmpty) {
  // Lines become tasks and the blank line between them is dropped, so "Ring" is row 1. Showing
  // these older shapes stores nothing yet.
  QuestHost host(Json{{"tasks_text", "Enter\n\nRing"}, {"tags", "a, , b,"}, {"quest_type", "epic"}});
  TtrpgDynamicListBuilder* tasks = host.typed()->taskList();
  EXPECT_EQ(tasks->rowCount(), 2);
  EXPECT_EQ(host.typed()->tagChips()->chipTexts(), QStringList({"a", "b"}));
  EXPECT_EQ(host.form->choiceField(QStringLiteral("quest_type"))->dropDown()->comboBox()->currentIndex(), -1);
  EXPECT_TRUE(host.changes.isEmpty());
  QTest::keyClicks(host.focusOn(host.rowField(tasks, "task.completion_criteria", 1)->editor()), "Bell rung");
  EXPECT_EQ(host.fields["tasks"][1], (Json{{"description", "Ring"}, {"completion_criteria", "Bell rung"}}));
  // The last row goes first, so that index 0 still points at the remaining one.
  tasks->removeButtons().at(1)->click();
  tasks->removeButtons().at(0)->click();
  // The empty list is stored instead of removing the key. It is what stops the reopened form from
  // falling back to tasks_text, which still holds both lines.
  EXPECT_EQ(host.fields["tasks"], Json::array());
  QuestHost reopened(host.fields);
  EXPECT_EQ(reopened.typed()->taskList()->rowCount(), 0);
  EXPECT_EQ(reopened.fields["tasks_text"], "Enter\n\nRing");
}

}  // namespace
}  // namespace tellwick::ttrpg
