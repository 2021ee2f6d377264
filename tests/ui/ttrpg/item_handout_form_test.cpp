// The item (also the stat block's form), spell and handout forms: value and
// weight readings, choices by their labels and the visibility switch.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <map>

#include "core/widgets/form_controls.h"
#include "features/ttrpg/presentation/widgets/forms/handout_form.h"
#include "features/ttrpg/presentation/widgets/forms/item_form.h"
#include "features/ttrpg/presentation/widgets/forms/spell_form.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "ui/ttrpg/ttrpg_form_host.h"

namespace tellwick::ttrpg {
namespace {

using K = CompendiumDocumentType;

// Reaches the plain combo box inside a choice field, so tests can read its index and send its
// signals directly.
QComboBox* combo(FormHost& host, const char* key) {
  return host.form->choiceField(QString::fromLatin1(key))->dropDown()->comboBox();
}

// A stored map is joined for display, amount first, and a missing part leaves no stray space.
// Showing it must not rewrite it: the stored value keeps its shape until the value field itself is
// edited.
TEST(ItemForm, AnOlderValueMapShowsAsOneTextAndBecomesATextOnTheFirstKeystroke) {
  const struct {
    Json value;
    const char* shown;
  } cases[] = {
      {Json{{"amount", 250}, {"currency", "gp"}}, "250 gp"},
      {Json{{"currency", "gp"}}, "gp"},
      {Json{{"amount", 2.5}}, "2.5"},
      {40, "40"},
      {"priceless", "priceless"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    FormHost host(K::item, Json{{"value", c.value}});
    EXPECT_EQ(host.text("value"), c.shown);
    // Another field's edit redraws the form; the value stays as shown.
    QTest::keyClicks(host.focus("damage"), "1d6");
    EXPECT_EQ(host.text("value"), c.shown);
    EXPECT_EQ(host.fields["value"], c.value);
    QWidget* value = host.focus("value");
    // The cursor goes to the end so that the typed mark is appended. The map for "250 gp" is then
    // replaced by the text "250 gp!".
    QTest::keyClick(value, Qt::Key_End);
    QTest::keyClick(value, Qt::Key_Exclam);
    EXPECT_EQ(host.fields["value"], std::string(c.shown) + "!");
  }
}

TEST(ItemForm, WeightStoresANumberOrNullAndTakesOnlyDigitsAndPoints) {
  FormHost host(K::item, Json{{"weight", 12}});
  EXPECT_EQ(host.text("weight"), "12");
  QWidget* weight = host.focus("weight");
  // Clearing the field stores null, not 0 or an empty text.
  QTest::keyClick(weight, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(weight, Qt::Key_Backspace);
  EXPECT_TRUE(host.fields["weight"].is_null());
  const struct {
    const char* keys;
    const char* shown;
    // The steps build on one another. "3." still reads as 3, "3.5." is no number and stores null
    // though the text stays, and the letters of "kg" are refused, so nothing changes.
    Json stored;
  } steps[] = {{"3", "3", 3.0}, {".", "3.", 3.0}, {"5", "3.5", 3.5}, {".", "3.5.", nullptr}, {"kg", "3.5.", nullptr}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shown);
    QTest::keyClicks(weight, step.keys);
    EXPECT_EQ(host.text("weight"), step.shown);
    EXPECT_EQ(host.fields["weight"], step.stored);
  }
  // The field already holds the four characters "3.5.", so 16 of the 30 nines fit before the limit
  // of 20.
  QTest::keyClicks(weight, QString(30, u'9'));
  EXPECT_EQ(host.text("weight").size(), 20);
}

// The combo box shows labels while the document holds values, so "quest_item" appears as "Quest
// Item".
TEST(ItemForm, ChoicesShowTheirLabelsAndOnlyStoredValuesOfTheirList) {
  FormHost host(K::item, Json{{"item_type", "quest_item"}, {"rarity", "Rare"}, {"properties", Json::array({"Heavy", 2})}});
  EXPECT_EQ(combo(host, "item_type")->currentText(), "Quest Item");
  EXPECT_EQ(combo(host, "item_type")->count(), 6);
  QComboBox* rarity = combo(host, "rarity");
  // The stored "Rare" is the label and not the value "rare", so no row is selected until the user
  // picks one.
  EXPECT_EQ(rarity->currentIndex(), -1);
  EXPECT_EQ(rarity->count(), 8);
  // Qt sends activated for a user's choice and not for an index set in code, so the test emits it
  // by hand.
  Q_EMIT rarity->activated(rarity->findText("Rare"));
  EXPECT_EQ(host.fields["rarity"], "rare");
  EXPECT_EQ(host.form->chipField(QStringLiteral("properties"))->chipTexts(), QStringList({"Heavy", "2"}));
}

// Visibility is on by default. The text "true" is not the boolean and counts as off.
TEST(HandoutForm, PlayerVisibleIsOnWhenAbsentOrTrueAndStoresBooleans) {
  const struct {
    Json stored;
    bool on;
  } cases[] = {{Json::object(), true}, {Json{{"player_visible", true}}, true},
               {Json{{"player_visible", "true"}}, false}, {Json{{"player_visible", false}}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    FormHost host(K::handout, c.stored);
    EXPECT_EQ(host.form->findChild<SwitchRow*>(QStringLiteral("player_visible"))->isChecked(), c.on);
  }
  FormHost host(K::handout, Json{{"handout_type", "scroll"}});
  auto* visible = host.form->findChild<SwitchRow*>(QStringLiteral("player_visible"));
  visible->toggle()->click();
  // The key was absent and so shown as on, which makes the first click store false.
  EXPECT_EQ(host.fields["player_visible"], false);
  visible->toggle()->click();
  EXPECT_EQ(host.fields["player_visible"], true);
  // "scroll" is not among the choices, so nothing is selected, yet the stored value survives edits
  // of other fields until a choice replaces it.
  EXPECT_EQ(combo(host, "handout_type")->currentIndex(), -1);
  EXPECT_EQ(host.fields["handout_type"], "scroll");
  QTest::keyClicks(host.focus("file"), "maps/tavern.png");
  EXPECT_EQ(host.fields["file"], "maps/tavern.png");
  Q_EMIT combo(host, "handout_type")->activated(0);
  EXPECT_EQ(host.fields["handout_type"], "map");
  EXPECT_EQ(combo(host, "handout_type")->currentText(), "Map");
}

// Text is stored as typed, including a trailing space, and a field that has been emptied stores ""
// and keeps its key.
TEST(SpellForm, EveryKeyStoresItsTextAndPairedFieldsShareARow) {
  FormHost host(K::spell, Json::object());
  const char* keys[] = {"description", "spell_level", "category", "casting_info", "range", "area",
                        "components",  "duration",    "defense",  "scaling",      "notes"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    QWidget* field = host.focus(key);
    QTest::keyClicks(field, "x ");
    EXPECT_EQ(host.fields[key], "x ");
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(host.fields[key], "");
  }
  // Two fields with the same top edge stand in one row, so the pairs are compared by their y
  // position.
  const auto top = [&](const char* key) { return host.form->textField(QString::fromLatin1(key))->y(); };
  EXPECT_EQ(top("range"), top("area"));
  EXPECT_EQ(top("duration"), top("defense"));
  EXPECT_NE(top("range"), top("duration"));
}

}  // namespace
}  // namespace tellwick::ttrpg

namespace tellwick::ttrpg {
namespace {

// Pastes more than fits into each named text field of five forms and expects the text cut at the
// limit.
TEST(EntryForms, EveryNamedTextFieldStopsAtItsLimit) {
  const struct {
    CompendiumDocumentType kind;
    std::map<std::string, int> limits;  // fields other than 255 one-line and 2000 several-line
  } cases[] = {
      {CompendiumDocumentType::item, {{"weight", 20}}},
      {CompendiumDocumentType::spell, {}},
      {CompendiumDocumentType::handout, {}},
      {CompendiumDocumentType::table, {}},
      {CompendiumDocumentType::recipe,
       {{"category", 100}, {"output.quantity", 6}, {"skill_requirement.min_value", 6}}},
  };
  for (const auto& c : cases) {
    FormHost host(c.kind, Json::object());
    for (TtrpgTextField* field : host.form->findChildren<TtrpgTextField*>()) {
      const std::string key = field->objectName().toStdString();
      if (key.empty()) continue;  // rows, tested with their forms
      SCOPED_TRACE(key);
      const auto special = c.limits.find(key);
      // A special limit goes first; otherwise a field with a text edit is a several-line one and
      // gets 2000, and the rest get 255.
      const int limit = special != c.limits.end() ? special->second : field->textEdit() ? 2000 : 255;
      // Digits are used because number fields refuse letters. For weight, 25 sevens are pasted and
      // 20 remain.
      paste(host.focus(field->objectName()), QString(limit + 5, u'7'));
      EXPECT_EQ(field->text().size(), limit);
    }
  }
}

}  // namespace
}  // namespace tellwick::ttrpg
