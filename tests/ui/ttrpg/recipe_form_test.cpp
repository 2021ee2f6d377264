// The recipe form: older ingredient and result shapes shown converted with
// nothing to save, ingredient rows per position, the category suggestions
// and the skill requirement.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QToolButton>

#include "core/widgets/form_controls.h"
#include "features/ttrpg/presentation/widgets/forms/recipe_form.h"
#include "ui/ttrpg/ttrpg_form_host.h"

namespace tellwick::ttrpg {
namespace {

// Opens the shared form host on a recipe. The cast in recipe() is unchecked and holds because the
// constructor always asks for the recipe type.
struct RecipeHost : FormHost {
  explicit RecipeHost(Json stored) : FormHost(CompendiumDocumentType::recipe, std::move(stored)) {}
  RecipeForm* recipe() const { return static_cast<RecipeForm*>(form); }
  // Focuses a field given by pointer, for rows that are reached by position and not by key. It
  // returns the widget that really has the focus, since that is the one that must receive the key
  // presses.
  QWidget* focusOn(TtrpgTextField* field) {
    field->editor()->setFocus(Qt::OtherFocusReason);
    return QApplication::focusWidget();
  }
};

// Builds an ingredient in the stored shape. Quantity and consumed are Json so that tests can also
// put in values of the wrong type, such as "yes".
Json ingredient(const char* name, Json quantity, Json consumed = true) {
  return {{"item_name", name}, {"quantity", std::move(quantity)}, {"is_consumed", std::move(consumed)}};
}

// Each line of the older text becomes a row, read as a count, an x in either case, and a name.
// Blank lines are dropped, and a line that does not fit the pattern, such as "x2 Rope" or "2x",
// becomes the name with quantity 1. A count too large to hold also gives 1, but its name is still
// split off.
TEST(RecipeForm, OlderIngredientTextsAreShownAsRowsWithNothingToSave) {
  const struct {
    const char* text;
    Json ingredients;
  } cases[] = {
      {"2x Iron\n3 X Wood\n\nRope", Json::array({ingredient("Iron", 2), ingredient("Wood", 3), ingredient("Rope", 1)})},
      {"x2 Rope", Json::array({ingredient("x2 Rope", 1)})},
      {"  4 x  Silk thread \n99999999999999999999x Sand",
       Json::array({ingredient("Silk thread", 4), ingredient("Sand", 1)})},
      {"2x", Json::array({ingredient("2x", 1)})},
      // ECMAScript white space: a no-break space is trimmed and matched by \s.
      {"\u00a05\u00a0x\u00a0Ash\u00a0", Json::array({ingredient("Ash", 5)})},
      // Digits are ASCII only, and "." takes no line separator.
      {"\u0663x Tea\n7x a\u2028b", Json::array({ingredient("\u0663x Tea", 1), ingredient("7x a\u2028b", 1)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RecipeHost host(Json{{"ingredients_text", c.text}});
    // Stops the test on a wrong row count, before the loop indexes the expected list by row.
    ASSERT_EQ(host.recipe()->ingredientRows(), static_cast<int>(c.ingredients.size()));
    for (int row = 0; row < host.recipe()->ingredientRows(); ++row) {
      EXPECT_EQ(host.recipe()->ingredientName(row)->text(),
                QString::fromStdString(c.ingredients[std::size_t(row)]["item_name"].get<std::string>()));
      EXPECT_EQ(host.recipe()->ingredientQuantity(row)->text(),
                QString::number(c.ingredients[std::size_t(row)]["quantity"].get<int>()));
    }
    // Opening a document must not mark it as changed. The conversion is for display, so the older
    // text stays and no new list is written.
    EXPECT_TRUE(host.changes.isEmpty()) << host.changes.join(u',').toStdString();
    EXPECT_FALSE(host.fields.contains("ingredients"));
    EXPECT_EQ(host.fields["ingredients_text"], c.text);
  }
  // A change to a row stores the whole converted list.
  RecipeHost edited(Json{{"ingredients_text", "2x Iron\nRope"}});
  QWidget* quantity = edited.focusOn(edited.recipe()->ingredientQuantity(1));
  // The quantity shows "1" for the plain "Rope" line, so one Backspace from the end empties it and
  // "4" becomes the whole value.
  QTest::keyClick(quantity, Qt::Key_End);
  QTest::keyClick(quantity, Qt::Key_Backspace);
  QTest::keyClicks(quantity, "4");
  EXPECT_EQ(edited.fields["ingredients"], Json::array({ingredient("Iron", 2), ingredient("Rope", 4)}));
  // No rows appear in three cases: a stored list wins over the older text even when it is empty, a
  // text of white space holds no ingredient, and a document may have neither.
  for (const Json& stored : {Json{{"ingredients", Json::array()}, {"ingredients_text", "2x Iron"}},
                             Json{{"ingredients_text", "  \n "}}, Json::object()}) {
    SCOPED_TRACE(stored.dump());
    RecipeHost host(stored);
    EXPECT_EQ(host.recipe()->ingredientRows(), 0);
    EXPECT_TRUE(host.changes.isEmpty());
  }
}

// Fractions are cut, so 2.7 gives 2, and a numeric text is read, so "3" gives 3. Text without a
// number, a value beyond the integer range, null and a list all fall back to 1.
TEST(RecipeForm, AnOlderResultItemBecomesTheOutputWithAnIntegerQuantity) {
  const struct {
    Json quantity;
    qint64 expected;
  } cases[] = {{2.7, 2}, {"3", 3}, {"abc", 1}, {1e300, 1}, {nullptr, 1}, {Json::array(), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quantity.dump());
    RecipeHost host(Json{{"result_item", "Longsword"}, {"result_quantity", c.quantity}});
    EXPECT_EQ(host.text("output.item_name"), QStringLiteral("Longsword"));
    EXPECT_EQ(host.text("output.quantity"), QString::number(c.expected));
    EXPECT_TRUE(host.changes.isEmpty());
  }
  RecipeHost blanks(Json{{"result_item", "  "}});
  // A result name of blanks is carried over as it is, neither trimmed nor taken as missing.
  EXPECT_EQ(blanks.text("output.item_name"), QStringLiteral("  "));
  // An existing output wins over the older result item, and its missing quantity is shown as 1
  // without being stored.
  RecipeHost kept(Json{{"output", Json{{"item_name", "Axe"}, {"quality", "fine"}}}, {"result_item", "Old"}});
  EXPECT_TRUE(kept.changes.isEmpty());
  EXPECT_EQ(kept.text("output.item_name"), "Axe");
  EXPECT_EQ(kept.text("output.quantity"), "1");
  QWidget* outputQuantity = kept.focusOn(kept.form->textField("output.quantity"));
  // Backspace and Delete together remove the single digit whichever side of it the cursor is on.
  // The 0 typed next is stored as a real quantity, and the unknown key "quality" survives the
  // edit.
  QTest::keyClick(outputQuantity, Qt::Key_Backspace);
  QTest::keyClick(outputQuantity, Qt::Key_Delete);
  QTest::keyClicks(outputQuantity, "0");
  EXPECT_EQ(kept.fields["output"], (Json{{"item_name", "Axe"}, {"quality", "fine"}, {"quantity", 0}}));
}

// Rows are tied to positions in the stored list, so after each add or removal a row must edit the
// ingredient now at its position. Members of the wrong type are kept as they are until their own
// row is edited.
TEST(RecipeForm, IngredientRowsEditTheirOwnIngredientAfterAddsAndRemovals) {
  RecipeHost host(Json{{"ingredients", Json::array({ingredient("Iron", 2), "junk", ingredient("Coal", 1, "yes"),
                                                    ingredient("Oil", 1, false)})},
                       {"ingredients_text", "5x Gold"}});
  RecipeForm* recipe = host.recipe();
  ASSERT_EQ(recipe->ingredientRows(), 4);
  EXPECT_TRUE(host.changes.isEmpty());
  // The text "junk" is no ingredient, so its row shows an empty name and quantity 1. It still
  // takes up a position, which keeps the rows in step with the list.
  EXPECT_EQ(recipe->ingredientName(1)->text(), "");
  EXPECT_EQ(recipe->ingredientQuantity(1)->text(), "1");
  EXPECT_TRUE(recipe->ingredientConsumed(2)->isChecked());
  EXPECT_FALSE(recipe->ingredientConsumed(3)->isChecked());

  recipe->ingredientRemove(0)->click();
  ASSERT_EQ(recipe->ingredientRows(), 3);
  // Removing Iron moves the others up by one. "junk" is now first and is written back unchanged.
  EXPECT_EQ(host.fields["ingredients"], Json::array({"junk", ingredient("Coal", 1, "yes"), ingredient("Oil", 1, false)}));
  EXPECT_EQ(recipe->ingredientName(1)->text(), "Coal");
  // Typing into the row turns "junk" into a full ingredient, with quantity 1 and consumed true as
  // its defaults.
  QTest::keyClicks(host.focusOn(recipe->ingredientName(0)), "Tin");
  QWidget* quantity = host.focusOn(recipe->ingredientQuantity(2));
  QTest::keyClick(quantity, Qt::Key_Delete);
  EXPECT_EQ(recipe->ingredientQuantity(2)->text(), "");
  // Seven digits are typed but the field takes six, so 123456 is stored.
  QTest::keyClicks(quantity, "1234567");
  EXPECT_EQ(host.fields["ingredients"],
            Json::array({ingredient("Tin", 1), ingredient("Coal", 1, "yes"), ingredient("Oil", 123456, false)}));
  QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(quantity, Qt::Key_Backspace);
  // An emptied quantity is stored as 1 while the field stays empty, so that the user can go on
  // typing without a digit in the way.
  EXPECT_EQ(host.fields["ingredients"][2]["quantity"], 1);
  EXPECT_EQ(recipe->ingredientQuantity(2)->text(), "");

  recipe->ingredientConsumed(1)->click();
  // "yes" was shown as checked, so the click unchecks it and replaces the text with a boolean.
  EXPECT_EQ(host.fields["ingredients"][1]["is_consumed"], false);
  static_cast<QAbstractButton*>(recipe->addIngredientButton())->click();
  EXPECT_EQ(host.fields["ingredients"][3], ingredient("", 1));
  // Going from the last row to the first keeps the remaining indexes valid. What is left is an
  // empty list and not a missing key, which matters for reopening.
  for (int i = 3; i >= 0; --i) recipe->ingredientRemove(i)->click();
  EXPECT_EQ(host.fields["ingredients"], Json::array());

  // Reopened, the empty list stands and the older text is not read again.
  RecipeHost reopened(host.fields);
  EXPECT_EQ(reopened.recipe()->ingredientRows(), 0);
  EXPECT_TRUE(reopened.changes.isEmpty());
}

// Focus alone opens the popup with all six suggestions. Typing narrows them without regard to case
// or position: "pO" is found inside "Weapons" and at the start of "Potions".
TEST(RecipeForm, CategorySuggestionsMatchAnywhereAndEnterTakesTheFirst) {
  RecipeHost host(Json::object());
  QCompleter* completer = host.recipe()->categoryCompleter();
  QWidget* category = host.focus("category");
  EXPECT_TRUE(completer->popup()->isVisible());
  EXPECT_EQ(completer->completionCount(), 6);
  QTest::keyClicks(category, "pO");
  QStringList offered;
  for (int i = 0; i < completer->completionCount(); ++i) {
    // The completer gives one completion at a time, so its current row is moved along to collect
    // them in order.
    completer->setCurrentRow(i);
    offered << completer->currentCompletion();
  }
  EXPECT_EQ(offered, QStringList({"Weapons", "Potions"}));
  EXPECT_EQ(host.fields["category"], "pO");
  // Until now the typed "pO" was the stored category. Return replaces it with the first
  // suggestion, although none was selected with the arrow keys.
  QTest::keyClick(category, Qt::Key_Return);
  EXPECT_EQ(host.fields["category"], "Weapons");
  EXPECT_EQ(host.text("category"), "Weapons");
  EXPECT_FALSE(completer->popup()->isVisible());
  // "Weapons" takes up seven characters, so 93 of the 120 letters fit before the limit of 100.
  QTest::keyClicks(category, QString(120, u'z'));
  EXPECT_EQ(host.text("category").size(), 100);
}

// The requirement is stored as one object built from two fields, so editing one of them must not
// lose the other.
TEST(RecipeForm, TheSkillRequirementKeepsAStoredNameAndIsNullWithoutSkillOrMinimum) {
  RecipeHost host(Json{{"skill_requirement", Json{{"skill_name", "Smithing"}, {"min_value", 3}}}});
  QComboBox* skill = host.form->findChild<TtrpgChoiceField*>("skill_requirement.skill_name")->dropDown()->comboBox();
  // "Smithing" is not among the 18 skills, so nothing is selected. Typing 5 after the 3 stores 35
  // and still keeps the name.
  EXPECT_EQ(skill->currentIndex(), -1);
  EXPECT_EQ(skill->count(), 18);
  EXPECT_EQ(host.text("skill_requirement.min_value"), "3");
  QWidget* stored = host.focus("skill_requirement.min_value");
  QTest::keyClick(stored, Qt::Key_End);
  QTest::keyClicks(stored, "5");
  EXPECT_EQ(host.fields["skill_requirement"], (Json{{"skill_name", "Smithing"}, {"min_value", 35}}));

  RecipeHost fresh(Json::object());
  QWidget* minimum = fresh.focus("skill_requirement.min_value");
  QTest::keyClicks(minimum, "0");
  // A minimum without a skill is no requirement, so null is stored even though the field shows
  // "0".
  EXPECT_TRUE(fresh.fields["skill_requirement"].is_null());
  QComboBox* freshSkill =
      fresh.form->findChild<TtrpgChoiceField*>("skill_requirement.skill_name")->dropDown()->comboBox();
  Q_EMIT freshSkill->activated(freshSkill->findText("STEALTH"));
  // The 0 typed earlier was not lost: once a skill is chosen it is stored with it, and it counts
  // as a minimum, not as empty.
  EXPECT_EQ(fresh.fields["skill_requirement"], (Json{{"skill_name", "STEALTH"}, {"min_value", 0}}));
  EXPECT_EQ(freshSkill->currentText(), "STEALTH");
  QTest::keyClick(fresh.focus("skill_requirement.min_value"), Qt::Key_Backspace);
  // With the minimum cleared, its key is left out of the object and not stored as null or 0.
  EXPECT_EQ(fresh.fields["skill_requirement"], (Json{{"skill_name", "STEALTH"}}));
}

}  // namespace
}  // namespace tellwick::ttrpg
