// The ability form and its cost and requirement editors, driven with key
// events on the focused inputs over a map redrawn after every change.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include "core/widgets/form_controls.h"
#include "features/ttrpg/presentation/widgets/forms/ability_cost_editors.h"
#include "features/ttrpg/presentation/widgets/forms/ability_form.h"
#include "ui/ttrpg/ttrpg_form_host.h"

namespace tellwick::ttrpg {
namespace {

// An ability form over a stored map, with helpers that type into it and read the map back. Fields
// are looked up by key and index at the time of use, so a helper works on the inputs the form has
// after its latest redraw. Edits land in fields, which stored() prints as compact JSON.
struct AbilityHost : FormHost {
  // Sections are opened so their inputs can take the focus.
  explicit AbilityHost(Json stored, bool openSections = true)
      : FormHost(CompendiumDocumentType::ability, std::move(stored)) {
    // Tests of which sections start open pass false, since opening them here would hide the
    // answer.
    if (!openSections) return;
    for (auto* section : form->findChildren<TtrpgCollapsibleSection*>()) section->setOpen(true);
  }
  // The cast is unchecked; it holds because the constructor asks for the ability document type.
  AbilityForm* ability() const { return static_cast<AbilityForm*>(form); }
  // The index counts from zero, so index 2 is the field of level 3.
  TtrpgTextField* level(const QString& key, int index) const { return ability()->levelFields(key).at(index); }
  // Keys typed into the focused input of a per-level field.
  void typeInto(QWidget* field, const QString& text, bool clear = false) {
    field->setFocus(Qt::OtherFocusReason);
    // Keys go to whatever holds the focus after setFocus, as they would for a user, not straight
    // to the widget passed in.
    QWidget* focused = QApplication::focusWidget();
    // Select-all and Backspace empty the field in one change, then each typed character is a
    // change of its own. Typing "12" with clear passes through "", "1" and "12", so the form also
    // handles the values in between.
    if (clear) {
      QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(focused, Qt::Key_Backspace);
    }
    if (!text.isEmpty()) QTest::keyClicks(focused, text);
  }
  void typeLevel(const QString& key, int index, const QString& text, bool clear = false) {
    typeInto(level(key, index)->editor(), text, clear);
  }
  QStringList shown(const QString& key) const {
    QStringList texts;
    for (TtrpgTextField* f : ability()->levelFields(key)) texts << f->text();
    return texts;
  }
  // "absent" means the key was never written, which differs from a stored null, printed as "null".
  std::string stored(const char* key) const { return fields.contains(key) ? fields[key].dump() : "absent"; }
};

// Numbers and numeric texts both count. Anything below one or unreadable gives one level, 2.5 is
// cut to 2, and 1e300 falls back to 1 rather than to the upper limit.
TEST(AbilityForm, TheLevelCountReadsLenientlyAndDrawsThatManyInputs) {
  const struct {
    Json stored;
    int levels;
  } cases[] = {{"3", 3}, {3, 3}, {0, 1}, {"-2", 1}, {"abc", 1}, {nullptr, 1}, {2.5, 2}, {1e300, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    AbilityHost host(Json{{"levels", c.stored}}, false);
    EXPECT_EQ(host.ability()->levels(), c.levels);
    EXPECT_EQ(static_cast<int>(host.ability()->levelFields("charges_by_level").size()), c.levels);
    // isVisibleTo asks about the section relative to the form, so the answer doesn't depend on the
    // window being shown. With a single level the section is hidden.
    EXPECT_EQ(host.ability()->section("Level Values")->isVisibleTo(host.form), c.levels > 1);
    // Reading "-2" as one level must not write that 1 back: opening a form reports no change.
    EXPECT_TRUE(host.sent.empty());
  }
}

// Each case gets a host of its own. An edit rewrites the whole list under its key at the current
// level count, while lists under other keys keep their stored length and content.
TEST(AbilityForm, PerLevelListsArePaddedOrCutAndOnlyAnEditedKeyIsWritten) {
  struct Case {
    const char* name;
    Json stored;
    std::function<void(AbilityHost&)> check;
  };
  const Case cases[] = {
      {"one level sends a list of one", Json::object(),
       [](AbilityHost& h) {
         // A single level is labelled with the field's own name; with several levels the label is
         // the level number, as "Level 3" below.
         EXPECT_EQ(h.level("charges_by_level", 0)->findChild<QLabel*>()->text(), "Charges");
         h.typeLevel("charges_by_level", 0, "4");
         EXPECT_EQ(h.stored("charges_by_level"), "[4]");
       }},
      {"the levels field sends only counts of one or more", Json{{"levels", 3}},
       [](AbilityHost& h) {
         // This pointer is typed into again after the count has changed, so a redraw has to keep
         // the levels input alive instead of rebuilding it.
         QWidget* levels = h.form->textField("levels")->editor();
         // Neither the emptied field nor "0" is a count, so the stored 3 stays while the input
         // shows what was typed.
         h.typeInto(levels, "0", true);
         h.typeInto(levels, "", true);
         EXPECT_EQ(h.stored("levels"), "3");
         EXPECT_EQ(h.form->textField("levels")->text(), "");
         // The first key makes "0", which isn't sent; the second makes "05", which is sent as 5.
         // The text must not be rewritten to "5" under the user's cursor.
         h.typeInto(levels, "05");
         EXPECT_EQ(h.stored("levels"), "5");
         EXPECT_EQ(h.form->textField("levels")->text(), "05");
         h.typeInto(levels, "12", true);
         // All per-level inputs grow with the count, yet no list is written until one of its own
         // fields is edited.
         EXPECT_EQ(h.ability()->levelFields("charges_by_level").size(), 12u);
         EXPECT_EQ(h.ability()->levelFields("minimum").size(), 12u);
         EXPECT_EQ(h.stored("charges_by_level"), "absent");
       }},
      {"elements read as integers and the level typed in is replaced", Json{{"levels", 3}, {"charges_by_level", {2, "3"}}},
       [](AbilityHost& h) {
         EXPECT_EQ(h.shown("charges_by_level"), (QStringList{"2", "3", ""}));
         EXPECT_EQ(h.level("charges_by_level", 2)->findChild<QLabel*>()->text(), "Level 3");
         // The write normalises the whole list, so the untouched text "3" is stored as the number
         // 3.
         h.typeLevel("charges_by_level", 2, "4");
         EXPECT_EQ(h.stored("charges_by_level"), "[2,3,4]");
       }},
      {"a longer list is cut by the write", Json{{"levels", 2}, {"upgrade_point_cost", {1, 2, 3, 4}}},
       [](AbilityHost& h) {
         EXPECT_EQ(h.shown("upgrade_point_cost"), (QStringList{"1", "2"}));
         // The stored list of four is shown as two fields, and editing the first drops the entries
         // 3 and 4 for good.
         h.typeLevel("upgrade_point_cost", 0, "5", true);
         EXPECT_EQ(h.stored("upgrade_point_cost"), "[5,2]");
       }},
      {"zero shows empty and an emptied field sends zero", Json{{"levels", 2}, {"charges_by_level", {0, 7}}},
       [](AbilityHost& h) {
         EXPECT_EQ(h.shown("charges_by_level"), (QStringList{"", "7"}));
         h.typeLevel("charges_by_level", 1, "", true);
         EXPECT_EQ(h.stored("charges_by_level"), "[0,0]");
         // The value is already zero and a stored zero shows as empty, but the typed "0" must
         // survive the redraw.
         h.typeLevel("charges_by_level", 1, "0");
         EXPECT_EQ(h.level("charges_by_level", 1)->text(), "0");
       }},
      {"unreadable elements read as zero", Json{{"levels", 3}, {"charges_by_level", {"x", nullptr, {{"a", 1}}}}},
       [](AbilityHost& h) { EXPECT_EQ(h.shown("charges_by_level"), (QStringList{"", "", ""})); }},
      {"fewer levels keep the stored entries until that key is edited",
       Json{{"levels", 3}, {"charges_by_level", {1, 2, 3}}, {"upgrade_point_cost", {4, 5, 6}}},
       [](AbilityHost& h) {
         // Lowering the count hides level 3 without touching its entry, so raising the count again
         // before an edit could still show it.
         h.typeInto(h.form->textField("levels")->editor(), "2", true);
         EXPECT_EQ(h.shown("charges_by_level"), (QStringList{"1", "2"}));
         EXPECT_EQ(h.stored("charges_by_level"), "[1,2,3]");
         // This edit writes two entries and loses the third; the other list, not edited, keeps all
         // three.
         h.typeLevel("charges_by_level", 0, "9", true);
         EXPECT_EQ(h.stored("charges_by_level"), "[9,2]");
         EXPECT_EQ(h.stored("upgrade_point_cost"), "[4,5,6]");
       }},
      {"emptying a range field stores zero in that level's map only",
       Json{{"levels", 2}, {"ranges_by_level", {Json::object(), Json{{"minimum", 3}, {"standard", 5}, {"maximum", 9}}}}},
       [](AbilityHost& h) {
         // The key "minimum" names one value inside each level's map in ranges_by_level, not a
         // list of its own.
         EXPECT_EQ(h.shown("minimum"), (QStringList{"", "3"}));
         h.typeLevel("minimum", 1, "", true);
         EXPECT_EQ(h.stored("ranges_by_level"), R"([{},{"minimum":0,"standard":5,"maximum":9}])");
         EXPECT_EQ(h.level("minimum", 1)->text(), "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AbilityHost host(c.stored);
    c.check(host);
  }
}

// A single stored text is read as a list of one. A click appends the chip's value or takes it out
// again, and elements that have no chip, such as "2_rounds" or 1, keep their place in the list.
TEST(AbilityForm, ChipsReadOlderSingleTextsAndKeepForeignElements) {
  const struct {
    const char* key;
    Json stored;
    const char* selectedBefore;  // "" for none
    std::vector<const char*> clicks;
    std::vector<const char*> sent;
  } cases[] = {
      {"usage_type", "bonus_action", "Manual", {"Passive"}, {R"(["Manual","Passive"])"}},
      {"speed_type", "2_rounds", "", {"Quick", "Quick"}, {R"(["2_rounds","Quick"])", R"(["2_rounds"])"}},
      {"target_types", Json::array({1, "Self"}), "Self", {"Area"}, {R"([1,"Self","Area"])"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    AbilityHost host(Json{{c.key, c.stored}});
    for (QString value : {"Manual", "Passive", "Quick", "Self", "Area"}) {
      // The values of all three groups are tried on every key; a value that the key doesn't offer
      // has no chip and is skipped.
      if (ChoiceChip* chip = host.ability()->chip(c.key, value)) {
        EXPECT_EQ(chip->isSelected(), value == c.selectedBefore);
      }
    }
    std::vector<std::string> sent;
    for (const char* click : c.clicks) {
      // The chip is looked up for each click, so the second click hits the one the form holds
      // after the redraw.
      QTest::mouseClick(host.ability()->chip(c.key, click), Qt::LeftButton);
      sent.push_back(host.fields[c.key].dump());
    }
    EXPECT_EQ(sent, std::vector<std::string>(c.sent.begin(), c.sent.end()));
  }
}

TEST(AbilityForm, SectionsOpenForStoredValuesAndForeignChoicesStay) {
  // The stored recharge condition is enough to open Costs, and Level Values opens although both
  // its maps are empty.
  AbilityHost host(Json{{"levels", 2}, {"recharge_condition", "long_rest"}, {"level_values", {Json::object(), Json::object()}}},
                   false);
  EXPECT_TRUE(host.ability()->section("Costs")->isOpen());
  EXPECT_FALSE(host.ability()->section("Requirements")->isOpen());
  EXPECT_TRUE(host.ability()->section("Level Values")->isOpen());
  QComboBox* recharge = host.form->choiceField("recharge_condition")->dropDown()->comboBox();
  // "long_rest" is not among the choices, so nothing is selected. The stored text must stay until
  // the user picks something, even when another key is edited.
  EXPECT_EQ(recharge->currentIndex(), -1);
  EXPECT_EQ(recharge->itemText(0), "Full Rest");
  host.typeLevel("charges_by_level", 0, "2");
  EXPECT_EQ(host.stored("recharge_condition"), R"("long_rest")");
  // Setting the index from code doesn't emit activated, so the signal is sent by hand to act as a
  // user's pick. What is stored is the choice's key, not its label.
  Q_EMIT recharge->activated(1);
  EXPECT_EQ(host.stored("recharge_condition"), R"("shortRest")");

  AbilityHost fresh(Json::object(), false);
  EXPECT_FALSE(fresh.ability()->section("Costs")->isOpen());
}

// The text is parsed as it is typed. Until the closing brace arrives it is no object and the level
// stores an empty map; "[1, 2]" is valid JSON but a list, so it stores an empty map too.
TEST(AbilityForm, CustomValuesStoreOnlyWholeObjectsAndKeepTheTypedText) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{R"({"a": 1})", R"([{"a":1},{}])"}, {"[1, 2]", "[{},{}]"}, {R"({"a": )", "[{},{}]"},
               {"word", "[{},{}]"}, {"  ", "[{},{}]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    AbilityHost host(Json{{"levels", 2}, {"level_values", {{{"old", true}}, Json::object()}}});
    EXPECT_EQ(host.level("level_values", 0)->text(), R"({"old":true})");
    host.typeLevel("level_values", 0, c.typed, true);
    EXPECT_EQ(host.stored("level_values"), c.stored);
    // The input keeps the typed spacing, although the stored object prints without it.
    EXPECT_EQ(host.level("level_values", 0)->text(), c.typed);
  }
  AbilityHost host(Json{{"levels", 2}});
  bool closed = false;
  // The click below doesn't return until the dialog closes, so the step that closes it is queued
  // first and runs in the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* dialog = host.form->findChild<QDialog*>("customValuesFormat");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Custom Values Format");
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    closed = true;
  });
  QTest::mouseClick(host.form->findChild<QToolButton*>("formatHelp"), Qt::LeftButton);
  EXPECT_TRUE(closed);
}

// Calls the reading and writing functions directly, without a form, on shapes the inputs
// themselves wouldn't produce.
TEST(AbilityFormValues, OddStoredShapesReadAsEmptyOrZeroAndDeepJsonIsNoObject) {
  const Json costs = Json::parse(R"({"Energy":"3","Mind":"x","Tide":2.5})");
  std::vector<std::pair<std::string, qint64>> rows;
  for (const AbilityCostRow& row : abilityCostRows(costs)) rows.emplace_back(row.resource.toStdString(), row.amount);
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, qint64>>{{"Energy", 3}, {"Mind", 0}, {"Tide", 2}}));
  EXPECT_TRUE(abilityCostRows(Json("5")).empty());
  // The row without a name is left out, and of two rows with one name the later wins: Energy 2,
  // then 5, gives 5.
  EXPECT_EQ(abilityCostMap({{"Energy", 2, false}, {"", 9, true}, {"Mind", 1, false}, {"Energy", 5, false}}).dump(),
            R"({"Energy":5,"Mind":1})");

  // The options must be a list; the same map without the list around it reads as no requirements.
  const Json asMap = Json::parse(R"({"skill_requirements":[{"field":"ART","score":1}]})");
  EXPECT_TRUE(abilityRequirementList(&asMap, "skill_requirements").empty());
  // An element that is no map becomes an empty one instead of being dropped, so the later ones
  // keep their positions.
  const Json oddElements = Json::parse(R"([{"skill_requirements":[3,{"field":"ART"}]}])");
  EXPECT_EQ(abilityRequirementList(&oddElements, "skill_requirements"),
            (std::vector<Json>{Json::object(), Json{{"field", "ART"}}}));
  EXPECT_EQ(abilityRequirementValue({}, {}), Json(nullptr));

  // The braces balance, 300 opened and 300 closed, so the text is well formed and is refused for
  // its depth alone.
  QString deep;
  for (int i = 0; i < 300; ++i) deep += QStringLiteral("{\"a\":");
  deep += QStringLiteral("1") + QString(300, u'}');
  EXPECT_EQ(abilityParseObject(deep), std::nullopt);
  EXPECT_EQ(abilityParseObject(QStringLiteral("5")), std::nullopt);
  // A null pointer stands for a missing key and gives one level.
  EXPECT_EQ(abilityLevels(nullptr), 1);
  // A whole number too large is held at 9999, unlike the 1e300 above, which reads as 1.
  const Json huge = 1000000000000LL;
  EXPECT_EQ(abilityLevels(&huge), 9999);
}

// ---- usage costs ----

// Rows taken away are parented to nothing until deleted, so they are not found.
QList<QWidget*> costRows(const AbilityHost& h, int level) {
  // Levels count from one in these names. The level's block must exist, since the result of the
  // first lookup is used unchecked.
  return h.form->findChild<QWidget*>(QStringLiteral("costLevel%1").arg(level))->findChildren<QWidget*>("costRow");
}
QComboBox* resourceOf(QWidget* row) { return row->findChild<DropDownField*>("resource")->comboBox(); }
// Null when the row has no such field, which is how the tests tell a custom row from one with a
// known resource.
TtrpgTextField* part(QWidget* row, const char* name) { return row->findChild<TtrpgTextField*>(name); }
// The remove buttons are QToolButtons, so the block's QPushButton is the one that adds a cost.
QPushButton* addCost(const AbilityHost& h, int level) {
  return h.form->findChild<QWidget*>(QStringLiteral("costLevel%1").arg(level))->findChild<QPushButton*>();
}

TEST(AbilityUsageCostEditor, RowsFollowTheStoredMapAndUnnamedRowsLiveInTheEditorOnly) {
  {
    // Energy is a known resource and needs no name field. Stamina isn't, so its row shows
    // "Custom..." with the stored key as an editable name.
    AbilityHost h(Json{{"usage_cost_options", {{{"Energy", 2}, {"Stamina", 1}}}}});
    const auto rows = costRows(h, 1);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(resourceOf(rows[0])->currentText(), "Energy");
    EXPECT_EQ(part(rows[0], "amount")->text(), "2");
    EXPECT_EQ(part(rows[0], "name"), nullptr);
    EXPECT_EQ(resourceOf(rows[1])->currentText(), "Custom...");
    EXPECT_EQ(part(rows[1], "name")->text(), "Stamina");
    EXPECT_EQ(part(rows[1], "amount")->text(), "1");
  }
  {
    AbilityHost h(Json::object());
    QTest::mouseClick(addCost(h, 1), Qt::LeftButton);
    ASSERT_EQ(costRows(h, 1).size(), 1);
    EXPECT_EQ(resourceOf(costRows(h, 1)[0])->currentIndex(), -1);
    // The click writes the level's map at once, but a row without a resource has no key to be
    // stored under, so the map stays empty and the row lives on in the editor.
    EXPECT_EQ(h.stored("usage_cost_options"), "[{}]");
    Q_EMIT resourceOf(costRows(h, 1)[0])->activated(1);
    EXPECT_EQ(h.stored("usage_cost_options"), R"([{"Mind":0}])");
    h.typeInto(part(costRows(h, 1)[0], "amount")->editor(), "3");
    EXPECT_EQ(h.stored("usage_cost_options"), R"([{"Mind":3}])");
  }
  {
    AbilityHost h(Json{{"usage_cost_options", {{{"Energy", 2}}}}});
    // Choosing the custom entry takes Energy out of the map while the new name is empty. The row
    // remembers its amount, so naming it Stamina stores 2 again.
    Q_EMIT resourceOf(costRows(h, 1)[0])->activated(4);
    EXPECT_EQ(h.stored("usage_cost_options"), "[{}]");
    TtrpgTextField* name = part(costRows(h, 1)[0], "name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "");
    h.typeInto(name->editor(), "Stamina");
    EXPECT_EQ(h.stored("usage_cost_options"), R"([{"Stamina":2}])");
  }
  {
    AbilityHost h(Json{{"usage_cost_options", {{{"Energy", 2}}}}});
    // Two rows may name the same resource for a while. The later row decides the stored amount, so
    // removing the first leaves 5 in the map.
    QTest::mouseClick(addCost(h, 1), Qt::LeftButton);
    Q_EMIT resourceOf(costRows(h, 1)[1])->activated(0);
    h.typeInto(part(costRows(h, 1)[1], "amount")->editor(), "5");
    EXPECT_EQ(h.stored("usage_cost_options"), R"([{"Energy":5}])");
    QTest::mouseClick(costRows(h, 1)[0]->findChild<QToolButton*>("removeRow"), Qt::LeftButton);
    EXPECT_EQ(h.stored("usage_cost_options"), R"([{"Energy":5}])");
    EXPECT_EQ(costRows(h, 1).size(), 1);
  }
}

TEST(AbilityUsageCostEditor, LevelsAreWrittenWholeAndUnnamedRowsSurviveANewCount) {
  // The middle element is a text, not a map, so level 2 shows no rows; it stays stored until an
  // edit writes the whole list.
  AbilityHost h(Json{{"levels", 3}, {"usage_cost_options", {{{"Energy", 1}}, "5", {{"Aura", 3}}}}});
  EXPECT_TRUE(costRows(h, 2).isEmpty());
  QTest::mouseClick(addCost(h, 2), Qt::LeftButton);
  Q_EMIT resourceOf(costRows(h, 2)[0])->activated(3);
  EXPECT_EQ(h.stored("usage_cost_options"), R"([{"Energy":1},{"Health":0},{"Aura":3}])");

  // The new row of level 1 exists nowhere in the map. Going from three levels to two must
  // therefore keep that level's rows instead of reading them anew.
  QTest::mouseClick(addCost(h, 1), Qt::LeftButton);
  h.typeInto(h.form->textField("levels")->editor(), "2", true);
  ASSERT_EQ(costRows(h, 1).size(), 2);
  EXPECT_EQ(resourceOf(costRows(h, 1)[0])->currentText(), "Energy");
  EXPECT_EQ(resourceOf(costRows(h, 1)[1])->currentIndex(), -1);
  // Dropped widgets are deleted later, by an event; sending these events here makes the deletion
  // happen before the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(h.form->findChild<QWidget*>("costLevel3"), nullptr);
}

// Many levels in a scrolled window, as the profile shows them: only the cost
// rows near the view have inputs, and the others get theirs as they come
// into view, showing their own level's costs.
TEST(AbilityUsageCostEditor, ManyLevelsMakeCostRowsOnlyNearTheView) {
  Json costs = Json::array();
  // Energy equals the level number, so the amounts tell whose costs a row shows: level 50 reads
  // "50,2,3".
  for (int i = 0; i < 99; ++i) costs.push_back(Json{{"Energy", i + 1}, {"Mind", 2}, {"Tide", 3}});
  Json fields{{"levels", 99}, {"effect", "Waves."}, {"usage_cost_options", costs}};
  CompendiumFormInputs inputs;
  inputs.customFields = &fields;
  // The callback refers to this variable and is set up before the form exists, so no change may be
  // reported until the form has been built and assigned.
  AbilityForm* form = nullptr;
  inputs.onFieldChanged = [&](const QString& key, const Json& value) {
    fields[key.toStdString()] = value;
    form->refresh();
  };
  // Declared after the map and the callbacks, the window is destroyed first, and with it the form,
  // which it owns once setWidget is called.
  QScrollArea window;
  window.resize(800, 600);
  window.setWidgetResizable(true);
  form = static_cast<AbilityForm*>(buildCompendiumForm(CompendiumDocumentType::ability, false, inputs, nullptr));
  window.setWidget(form);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The sections open as they are shown; their layout comes with the next pass.
  QCoreApplication::sendPostedEvents();
  AbilityUsageCostEditor* editor = form->costEditor();
  const auto block = [&](int level) { return form->findChild<QWidget*>(QStringLiteral("costLevel%1").arg(level)); };
  const auto rows = [&](int level) { return block(level)->findChildren<QWidget*>(QStringLiteral("costRow")); };
  const auto amounts = [&](int level) {
    QStringList texts;
    for (QWidget* row : rows(level)) texts << row->findChild<TtrpgTextField*>("amount")->text();
    return texts.join(',');
  };
  EXPECT_GE(editor->madeLevels(), 1);
  // How many levels are made depends on their height, so the test asks for a bound well below 99
  // and not for an exact count.
  EXPECT_LT(editor->madeLevels(), 30);
  EXPECT_TRUE(rows(99).isEmpty());
  // A held level stands as high as a made one, so nothing moves when it fills.
  const int height = block(1)->height();
  EXPECT_GT(height, 0);
  EXPECT_EQ(block(90)->height(), height);

  // Half way down, levels in the middle come into view; sending the posted events runs the work
  // that the scroll has queued.
  window.verticalScrollBar()->setValue(window.verticalScrollBar()->maximum() / 2);
  QCoreApplication::sendPostedEvents();
  int seen = 0;
  for (int level = 1; level <= 99; ++level) {
    // The visible region is empty for a block clipped away by the scroll area, so only levels on
    // screen must have their rows.
    if (!block(level)->visibleRegion().isEmpty()) {
      ++seen;
      EXPECT_EQ(amounts(level), QStringLiteral("%1,2,3").arg(level)) << level;
    }
  }
  // Without this the loop could pass having compared no level at all.
  EXPECT_GT(seen, 0);
  EXPECT_EQ(block(90)->height(), height);

  // Adding a cost to a level far from the view makes that level at once, and its new row follows its own "Add Cost".
  QTest::mouseClick(block(99)->findChild<QPushButton*>(), Qt::LeftButton);
  ASSERT_EQ(rows(99).size(), 4);
  // Three stored costs and one new row; the new amount is blank, hence the comma at the end. The
  // map below still has three entries, as the new row names no resource.
  EXPECT_EQ(amounts(99), "99,2,3,");
  EXPECT_EQ(fields["usage_cost_options"].size(), 99u);
  EXPECT_EQ(fields["usage_cost_options"][98].dump(), R"({"Energy":99,"Mind":2,"Tide":3})");
  QWidget* afterAdd = block(99)->findChild<QPushButton*>();
  // Widgets made late join the end of the focus chain unless they are placed. The walk stops after
  // 20 steps, so the row's inputs must lie near the button; the limit also ends it, since the
  // chain is a ring.
  for (int i = 0; i < 20 && !rows(99).front()->isAncestorOf(afterAdd); ++i) afterAdd = afterAdd->nextInFocusChain();
  EXPECT_TRUE(rows(99).front()->isAncestorOf(afterAdd));
}

// ---- requirements ----

TEST(AbilityRequirementEditor, BothListsAreWrittenAsOneMapOrNull) {
  // FAIL leaves only this lambda, so after a missing button the test is marked failed but the
  // checks after the call still run.
  const auto click = [](AbilityHost& h, const char* text) {
    for (QPushButton* b : h.form->findChildren<QPushButton*>()) {
      if (b->text() == text) return QTest::mouseClick(b, Qt::LeftButton);
    }
    FAIL() << text;
  };
  {
    AbilityHost h(Json::object());
    click(h, "Add Skill");
    // Unlike an unnamed cost, a new skill row is stored at once, with an empty field and a score
    // of zero.
    EXPECT_EQ(h.stored("requirement_options"), R"([{"skill_requirements":[{"field":"","score":0}]}])");
  }
  {
    AbilityHost h(Json{{"requirement_options", {{{"prerequisite_abilities", {{{"ability_name", "Forgefire"}, {"level", 2}}}}}}}});
    auto* level = h.form->findChild<TtrpgTextField*>("level");
    EXPECT_EQ(level->text(), "2");
    // An emptied prerequisite level is stored as 1, where other emptied numbers become 0.
    h.typeInto(level->editor(), "", true);
    EXPECT_EQ(h.stored("requirement_options"),
              R"([{"prerequisite_abilities":[{"ability_name":"Forgefire","level":1}]}])");
    // Taking away the last row leaves both lists empty, which is written as null and not as an
    // empty list or map.
    QTest::mouseClick(h.form->findChild<QWidget*>("prerequisiteRow")->findChild<QToolButton*>("removeRow"),
                      Qt::LeftButton);
    EXPECT_EQ(h.stored("requirement_options"), "null");
  }
  {
    // The editor works on the first option alone. The second option's ability isn't shown, and the
    // next write drops that option, while the unknown "note" inside the edited requirement is
    // kept.
    AbilityHost h(Json{{"requirement_options",
                        {{{"skill_requirements", {{{"field", "Crafting"}, {"score", 2}, {"note", "x"}}}}},
                         {{"prerequisite_abilities", {{{"ability_name", "Second"}}}}}}}});
    EXPECT_EQ(h.form->findChildren<QWidget*>("prerequisiteRow").size(), 0);
    QComboBox* skill = h.form->findChild<DropDownField*>("skill")->comboBox();
    // Crafting is not one of the choices, so none is selected; editing the score must still write
    // the stored name back.
    EXPECT_EQ(skill->currentIndex(), -1);
    h.typeInto(h.form->findChild<TtrpgTextField*>("score")->editor(), "5", true);
    EXPECT_EQ(h.stored("requirement_options"), R"([{"skill_requirements":[{"field":"Crafting","score":5,"note":"x"}]}])");
    Q_EMIT skill->activated(3);
    EXPECT_EQ(h.stored("requirement_options"), R"([{"skill_requirements":[{"field":"ATHLETICS","score":5,"note":"x"}]}])");
  }
  {
    AbilityHost h(Json{{"requirement_options", {"text", {{"skill_requirements", Json::array()}}}}});
    EXPECT_EQ(h.form->findChildren<QWidget*>("skillRow").size(), 0);
    // Options that can't be read show no rows, and opening the form leaves them stored as they
    // are.
    EXPECT_TRUE(h.sent.empty());
  }
}

}  // namespace
}  // namespace tellwick::ttrpg
