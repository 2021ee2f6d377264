// The edit dialogs of the field-map blocks: what each shows of a stored map,
// what it writes back (keeping every key it does not show), its rows and raw
// modes, and the compendium banner.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>
#include <QApplication>

#include "block_edit_dialog_test_support.h"
#include "core/widgets/form_controls.h"
#include "features/quick_insert/presentation/block_node_edit_dialogs.h"

namespace tellwick::quick_insert {
namespace {

using editor::BlockFields;
using Show = QFuture<BlockEditResult> (*)(QWidget*, const FieldMapEditInputs&);

// Opens field-map dialogs one after another over the same window. open stores the future and the
// frame of the latest dialog, and save and the lookups work on those two, so a test ends one
// dialog before it opens the next.
class FieldMapDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(1280, 800);
    window.show();
  }
  // Leaving linked out opens the block as one without a compendium entry. The returned frame is
  // the same one the fixture keeps, so tests may ignore the return value.
  BlockEditDialogFrame* open(Show show, BlockFields fields, std::optional<QString> linked = std::nullopt) {
    future = show(&window, FieldMapEditInputs{.fields = std::move(fields),
                                              .linkedCompendiumId = std::move(linked),
                                              .projectId = "p1",
                                              .theme = dialogTheme(),
                                              .openCompendiumProfile = [this](const QString& project, const QString& entry) {
                                                // Notes whether the dialog had already answered when
                                                // the callback ran: "p1/e1 after" if it had, "p1/e1
                                                // before" if not. The suffix is what lets a test
                                                // check the order of the two.
                                                opened << project + "/" + entry + (future.isFinished() ? " after" : " before");
                                              }});
    frame = openFrame(window);
    return frame;
  }
  // The saved map, or none when the dialog stayed open.
  std::optional<Json> save() {
    pressButton(frame->saveButton());
    // A refused Save leaves the future unfinished, and reading its result would then wait for an
    // answer that does not come. The dialog stays open, so a test can correct a field and call
    // save again.
    if (!future.isFinished()) return std::nullopt;
    const BlockEditResult result = future.result();
    return result ? std::optional<Json>((*result)["fields"]) : std::nullopt;
  }
  // Collects text fields alone. A key shown as a drop-down, such as an affiliation's type, is
  // missing from these labels although the dialog shows it.
  QStringList labels() const {
    QStringList out;
    for (BlockEditTextField* f : frame->contentWidget()->findChildren<BlockEditTextField*>()) out << f->label();
    return out;
  }
  DropDownField* choice(const char* key) const { return frame->findChild<DropDownField*>(key); }
  // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
  // user. It is emitted by hand so that the dialog sees a writer's choice.
  void choose(const char* key, int index) {
    QComboBox* combo = choice(key)->comboBox();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  // Gives nullptr when the dialog shows the value as raw text and has no row list.
  BlockEditRowList* rows(const char* name) const { return frame->findChild<BlockEditRowList*>(name); }

  QWidget window;
  QFuture<BlockEditResult> future;
  // Belongs to the open dialog and is replaced by the next open, so it must not be used once that
  // dialog has closed.
  BlockEditDialogFrame* frame = nullptr;
  QStringList opened;
};

// Two orders are at work. The fields are shown in the order the dialog sets, with a key it does
// not know at the end, while Save writes the keys back in the order they were stored.
TEST_F(FieldMapDialogTest, AnAbilityShowsItsKeysInTheTablesOrderAndSavesThemInStoredOrder) {
  open(&showAbilityEditDialog, BlockFields{{"name", ""}, {"effect", ""}, {"levels", ""}});
  EXPECT_EQ(labels(), QStringList({"Name *", "Effect", "Levels"}));
  EXPECT_TRUE(frame->field("name")->editor()->hasFocus());
  EXPECT_EQ(save(), std::nullopt);
  EXPECT_EQ(frame->field("name")->errorText(), "Required");
  pressButton(frame->cancelButton());

  open(&showAbilityEditDialog,
       BlockFields{{"cooldown_note", " once a day "}, {"notes", "n"}, {"levels", "2"}, {"name", "Blink"}});
  // "cooldown_note" is stored first and shown last. Its label is made from the key: "Cooldown
  // Note".
  EXPECT_EQ(labels(), QStringList({"Name *", "Levels", "Notes", "Cooldown Note"}));
  EXPECT_TRUE(frame->field("name")->editor()->hasFocus()) << "the first field shown";
  EXPECT_EQ(frame->field("cooldown_note")->hint(), "");
  EXPECT_EQ(frame->field("cooldown_note")->textEdit(), nullptr) << "one line";
  EXPECT_NE(frame->field("notes")->textEdit(), nullptr);
  // Compared as text, so that the order of the keys counts as well as their values. The outer
  // spaces of "once a day" are trimmed.
  EXPECT_EQ(dumpJson(*save()), R"({"cooldown_note":"once a day","notes":"n","levels":"2","name":"Blink"})");

  // Without "name" nothing is required.
  open(&showAbilityEditDialog, BlockFields{{"effect", ""}});
  // An ability gets back just the keys it opened with; the missing "name" is not added. The quest,
  // item and recipe dialogs do fill in missing keys.
  EXPECT_EQ(save(), Json({{"effect", ""}}));
}

TEST_F(FieldMapDialogTest, EveryLineOfAMultiLineFieldShowsWhole) {
  struct Case {
    const char* name;
    QFuture<BlockEditResult> (*show)(QWidget*, const FieldMapEditInputs&);
    BlockFields fields;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"an ability's one-line effect", &showAbilityEditDialog, {{"name", "Blink"}, {"effect", "Teleport 30 ft."}}, "effect"},
      {"an ability's three-line effect", &showAbilityEditDialog, {{"name", "Blink"}, {"effect", "One.\nTwo.\nThree."}},
       "effect"},
      {"an item's flavour text", &showItemEditDialog, {{"name", "Key"}, {"flavor_text", "Old."}}, "flavor_text"},
  };
  for (const Case& c : cases) {
    open(c.show, c.fields);
    // Lets the layout finish, as the heights measured below are not final before that.
    QApplication::processEvents();
    GrowingTextEdit* text = frame->field(c.key)->textEdit();
    ASSERT_TRUE(text) << c.name;
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0) << c.name;
    // Every line's foot stands inside the box, in the font the box draws with.
    int lines = 0;
    // A block is one paragraph and may wrap, so its laid-out lines are counted, or one if it has
    // no layout yet. "One.\nTwo.\nThree." has three blocks and needs room for at least three
    // lines.
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
      lines += block.layout() ? block.layout()->lineCount() : 1;
    }
    EXPECT_GE(text->viewport()->height(), text->fontMetrics().lineSpacing() * lines) << c.name;
    pressButton(frame->cancelButton());
  }
}

// The note depends on the key: "levels" wants a whole number from 1 up, some keys want text that
// parses as JSON, and "charges" takes anything. The note is advice, so the typed text is saved
// whatever it says.
TEST_F(FieldMapDialogTest, NumberAndJsonFieldsSayWhenTheCardWillNotReadThemAndStillStoreThem) {
  struct Case {
    const char* key;
    const char* typed;
    const char* note;
  };
  const char* levels = "Not a whole number of 1 or more: the card shows no levels.";
  const char* json = "Not valid JSON: the card shows the text as it is.";
  // "0" is a whole number but below 1, so it gets the note that "three" gets. "[{minimum}]" looks
  // like a list but has a bare word where JSON needs a quoted key.
  const Case cases[] = {
      {"levels", "3", ""},       {"levels", "0", levels},          {"levels", "three", levels},
      {"ranges_by_level", R"([{"minimum":1}])", ""}, {"ranges_by_level", "[{minimum}]", json},
      {"level_values", "{", json}, {"skill_requirements", "[]", ""}, {"ability_prerequisites", "x", json},
      {"usage_cost", R"({"mana":2})", ""}, {"charges", "lots", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.typed);
    open(&showAbilityEditDialog, BlockFields{{"name", "Blink"}, {QString::fromLatin1(c.key), ""}});
    typeInto(frame->field(c.key), c.typed);
    EXPECT_EQ(frame->field(c.key)->messageText(), c.note);
    EXPECT_EQ((*save())[c.key], c.typed) << "a note never blocks Save";
  }
}

TEST_F(FieldMapDialogTest, AnAffiliationOffersAStoredTypeOutsideTheListAndKeepsKeysItDoesNotShow) {
  open(&showAffiliationEditDialog, BlockFields{{"affiliation_name", "Watch"}, {"affiliation_type", "renown"},
                                               {"notes", "from the compendium"}, {"change", "+5"}});
  // The type is missing because it is a drop-down, and "notes" because this dialog does not show
  // it, though it is stored and has to survive Save.
  EXPECT_EQ(labels(), QStringList({"Affiliation Name *", "Change", "Reason"}));
  EXPECT_EQ(choice("affiliation_type")->currentValue().toString(), "renown") << "offered as stored";
  EXPECT_EQ(choice("affiliation_type")->currentText(), "renown");
  typeInto(frame->field("change"), "abc");
  EXPECT_EQ(frame->field("change")->messageText(), "Not a whole number: the card shows 0.");
  // Stored keys keep their places, "notes" among them. "reason" was not stored, so it is added at
  // the end as an empty text.
  EXPECT_EQ(dumpJson(*save()),
            R"({"affiliation_name":"Watch","affiliation_type":"renown","notes":"from the compendium","change":"abc","reason":""})");

  open(&showAffiliationEditDialog, BlockFields{});
  EXPECT_TRUE(frame->field("affiliation_name")->editor()->hasFocus());
  // Index 2 is saved as "Standing" below. The choice is made before the refused Save and has to
  // outlast it.
  choose("affiliation_type", 2);
  typeInto(frame->field("change"), "-2");
  EXPECT_EQ(frame->field("change")->messageText(), "");
  EXPECT_EQ(save(), std::nullopt);
  typeInto(frame->field("affiliation_name"), " Guild ");
  EXPECT_EQ(dumpJson(*save()), R"({"affiliation_name":"Guild","affiliation_type":"Standing","change":"-2","reason":""})");
}

// The kind of the stored text decides the mode. Blank text and any JSON list open as rows, even
// when elements are not objects; the rest opens as one raw text field.
TEST_F(FieldMapDialogTest, QuestTasksOpenAsRowsOrRawAndSaveAsCompactJson) {
  struct Case {
    const char* name;
    const char* stored;
    bool rows;
    const char* saved;
  };
  // 300 opened brackets closed again are well-formed, yet nested too deep to be read, so they open
  // as raw text. The string needs a name of its own because the table keeps a pointer into it.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  const Case cases[] = {
      {"blank", "  ", true, ""},
      {"empty list", "[]", true, ""},
      // Rows left as they opened keep the stored text, members they do not show included.
      {"objects with order", R"([{"order":2,"description":"Find","completion_criteria":"Found"},{"description":5}])",
       true, R"([{"order":2,"description":"Find","completion_criteria":"Found"},{"description":5}])"},
      {"a string element", R"(["loose"])", true, R"(["loose"])"},
      {"an object", R"( {"a":1} )", false, R"({"a":1})"},
      {"a number", "7", false, "7"},
      {"plain text", " Kill the rats \n", false, "Kill the rats"},
      {"deeper than the parser goes", deep.c_str(), false, deep.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(&showQuestEditDialog, BlockFields{{"name", "Q"}, {"tasks", c.stored}, {"rewards", "[1]"}});
    // The two modes exclude each other: either there is a row list or there is a text field under
    // "tasks".
    EXPECT_EQ(rows("questTasks") != nullptr, c.rows);
    EXPECT_EQ(frame->field("tasks") != nullptr, !c.rows);
    if (!c.rows) {
      EXPECT_EQ(frame->field("tasks")->label(), "Tasks (raw)");
      // The raw field shows the outer blanks too. They go on Save, so " Kill the rats \n" is saved
      // as "Kill the rats".
      EXPECT_EQ(frame->field("tasks")->text(), c.stored) << "shown as stored";
    }
    const Json saved = *save();
    EXPECT_EQ(saved["tasks"], c.saved);
    EXPECT_EQ(saved["rewards"], "[1]") << "a key the dialog does not show stays";
  }
}

TEST_F(FieldMapDialogTest, QuestRowsRenumberAndATypeOutsideTheListIsOfferedAsStored) {
  open(&showQuestEditDialog, BlockFields{{"name", "Q"}, {"quest_type", "Main"},
                                         {"tasks", R"([{"description":"A","completion_criteria":"a"},{"description":"B","completion_criteria":"b"}])"}});
  EXPECT_EQ(choice("quest_type")->currentText(), "Main") << "offered as stored";
  BlockEditRowList* tasks = rows("questTasks");
  ASSERT_EQ(tasks->count(), 2);
  pressButton(tasks->removeButton(0));
  ASSERT_EQ(tasks->count(), 1);
  EXPECT_EQ(tasks->number(0)->text(), "1");
  EXPECT_EQ(tasks->text(0, 0), "B");
  EXPECT_EQ(tasks->text(0, 1), "b");
  const Json saved = *save();
  EXPECT_EQ(saved["quest_type"], "Main");
  // Removing a row is an edit, so the stored text is replaced by a list written anew from the rows
  // that are left.
  EXPECT_EQ(saved["tasks"], R"([{"description":"B","completion_criteria":"b"}])");

  // A fresh block from the insert: Side chosen, no rows, Save refused until named.
  open(&showQuestEditDialog, BlockFields{{"name", ""}, {"quest_type", "side"}});
  EXPECT_EQ(choice("quest_type")->currentText(), "Side");
  EXPECT_EQ(rows("questTasks")->count(), 0);
  // The added row is left empty, which does not hold up Save; the blank name does. The row is
  // still there after the refusal and is saved with empty texts.
  pressButton(frame->findChild<QAbstractButton*>("addTask"));
  EXPECT_EQ(save(), std::nullopt);
  typeInto(frame->field("name"), "Nest");
  const Json fresh = *save();
  EXPECT_EQ(fresh["quest_type"], "side");
  EXPECT_EQ(fresh["tasks"], R"([{"description":"","completion_criteria":""}])");
  // The map opened with two keys. Save adds the ten others that a quest has, "tasks" among them.
  EXPECT_EQ(fresh.size(), 12u);
}

TEST_F(FieldMapDialogTest, AnItemShowsItsRarityAndTypeAndKeepsValuesOutsideTheLists) {
  open(&showItemEditDialog, BlockFields{{"name", "Key"}, {"rarity", "rare"}, {"item_type", "quest_item"},
                                        {"properties", R"({"glows":true})"}});
  EXPECT_EQ(choice("rarity")->currentText(), "Rare");
  EXPECT_EQ(choice("item_type")->currentText(), "Quest Item");
  // The four stored keys come first in their own order, then the eight missing ones as empty
  // texts. "properties" is itself a text holding JSON, so its quotes appear escaped here.
  EXPECT_EQ(dumpJson(*save()),
            R"({"name":"Key","rarity":"rare","item_type":"quest_item","properties":"{\"glows\":true}",)"
            R"("description":"","flavor_text":"","value":"","weight":"","damage":"","attunement":"","tags":"","notes":""})");

  // Values the lists do not hold (in other letter case too) are offered as they are and kept.
  open(&showItemEditDialog, BlockFields{{"name", "Key"}, {"rarity", "Rare"}, {"item_type", "gadget"}});
  // The stored "Rare" and the list's own "rare" are both shown as "Rare", so the drop-down cannot
  // tell them apart. The saved value below does.
  EXPECT_EQ(choice("rarity")->currentText(), "Rare");
  EXPECT_EQ(choice("item_type")->currentText(), "gadget");
  Json saved = *save();
  EXPECT_EQ(saved["rarity"], "Rare");
  EXPECT_EQ(saved["item_type"], "gadget");
  // The writer may still choose one of the list.
  open(&showItemEditDialog, BlockFields{{"name", "Key"}, {"rarity", "Rare"}, {"item_type", "gadget"}});
  // Index 4 is the list's own "rare". Choosing it replaces the stored spelling, while the unlisted
  // item type beside it stays untouched.
  choose("rarity", 4);
  saved = *save();
  EXPECT_EQ(saved["rarity"], "rare");
  EXPECT_EQ(saved["item_type"], "gadget");

  // A wheel turned over a list without the focus, scrolling the dialog, changes nothing.
  open(&showItemEditDialog, BlockFields{{"name", "Key"}, {"rarity", "rare"}});
  // Puts the focus in another field, as the rule concerns a list that does not have it.
  frame->field("name")->editor()->setFocus();
  QComboBox* rarity = choice("rarity")->comboBox();
  const QPointF at(rarity->width() / 2.0, rarity->height() / 2.0);
  // An angle of -120 is one notch of a common wheel, turned down. A plain QComboBox would move to
  // the next entry and accept the event.
  QWheelEvent wheel(at, rarity->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(rarity, &wheel);
  EXPECT_FALSE(wheel.isAccepted()) << "the wheel is left to the dialog's scrolling";
  EXPECT_EQ((*save())["rarity"], "rare");

  // The flavour text shows whole, without a scroll.
  open(&showItemEditDialog, BlockFields{{"name", "Key"}, {"flavor_text", "One.\nTwo.\nThree.\nFour.\nFive.\nSix."}});
  QApplication::processEvents();
  GrowingTextEdit* flavor = frame->field("flavor_text")->textEdit();
  ASSERT_TRUE(flavor);
  EXPECT_EQ(flavor->verticalScrollBar()->maximum(), 0);
  pressButton(frame->cancelButton());

  open(&showItemEditDialog, BlockFields{{"name", ""}});
  EXPECT_EQ(save(), std::nullopt);
  EXPECT_EQ(frame->field("name")->errorText(), "Required");
  typeInto(frame->field("value"), " 250 gp ");
  typeInto(frame->field("name"), "Lamp");
  const Json named = *save();
  EXPECT_EQ(named["value"], "250 gp");
}

// The four elements differ on purpose: one complete, one without a quantity, one with a number and
// an extra member, and one that is a bare string. Each still gets a row.
TEST_F(FieldMapDialogTest, RecipeIngredientsKeepTheMembersTheRowsDoNotShow) {
  open(&showRecipeEditDialog,
       BlockFields{{"name", "Tonic"},
                   {"ingredients", R"([{"item_name":"Smith's Hammer","quantity":"1","is_consumed":false},)"
                                   R"({"item_name":"Herb"},{"quantity":2,"item_name":"Salt","grade":"fine"},"loose"])"},
                   {"output_quantity", "1"}});
  BlockEditRowList* ingredients = rows("recipeIngredients");
  ASSERT_EQ(ingredients->count(), 4);
  EXPECT_EQ(ingredients->text(1, 1), "1") << "a missing quantity shows 1";
  EXPECT_EQ(ingredients->text(2, 1), "2");
  EXPECT_EQ(ingredients->text(3, 0), "");
  EXPECT_EQ(ingredients->field(0, 1)->width(), 80);
  EXPECT_EQ(frame->field("output_quantity")->text(), "1");
  EXPECT_EQ(frame->field("skill_name")->text(), "");
  // An edited row list is written again, each row keeping the members it does not show.
  typeInto(ingredients->field(1, 1), "3");
  // One edit rewrites the whole list. The name and quantity come first, then the members the rows
  // do not show, such as "grade". The number 2 becomes the text "2", and the bare string becomes
  // an object with an empty name.
  EXPECT_EQ((*save())["ingredients"],
            R"([{"item_name":"Smith's Hammer","quantity":"1","is_consumed":false},{"item_name":"Herb","quantity":"3"},)"
            R"({"item_name":"Salt","quantity":"2","grade":"fine"},{"item_name":"","quantity":"1"}])");

  // Two added rows, the first removed: one left, quantity 1.
  open(&showRecipeEditDialog, BlockFields{{"name", "Tonic"}});
  pressButton(frame->findChild<QAbstractButton*>("addIngredient"));
  pressButton(frame->findChild<QAbstractButton*>("addIngredient"));
  pressButton(rows("recipeIngredients")->removeButton(0));
  ASSERT_EQ(rows("recipeIngredients")->count(), 1);
  // An added row starts with a quantity of 1, and removing the row before it must not change that.
  EXPECT_EQ(rows("recipeIngredients")->text(0, 1), "1");
  EXPECT_EQ((*save())["ingredients"], R"([{"item_name":"","quantity":"1"}])");
}

// A skill requirement is one JSON object spread over two fields, the name and the minimum. With
// both blank it is saved as an empty text and not as an object with empty members.
TEST_F(FieldMapDialogTest, RecipeSkillRequirementAndRawModesStandApart) {
  struct Case {
    const char* name;
    const char* stored;
    const char* skill;
    const char* minimum;
    const char* saved;
  };
  const Case cases[] = {
      {"empty", "", "", "", ""},
      // Left as it opened, the stored text stays.
      {"a number minimum", R"({"skill_name":"Alchemy","min_value":3})", "Alchemy", "3",
       R"({"skill_name":"Alchemy","min_value":3})"},
      {"a name alone", "", "Alchemy", "", R"({"skill_name":"Alchemy","min_value":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(&showRecipeEditDialog, BlockFields{{"name", "Tonic"}, {"skill_requirement", c.stored}});
    // Typing is left to the cases that start empty. In the stored case the fields stay untouched,
    // so the minimum is saved as the number 3 and not as text.
    if (QByteArray(c.stored).isEmpty()) {
      typeInto(frame->field("skill_name"), c.skill);
      typeInto(frame->field("min_value"), c.minimum);
    }
    EXPECT_EQ(frame->field("skill_name")->text(), c.skill);
    EXPECT_EQ(frame->field("min_value")->text(), c.minimum);
    EXPECT_EQ((*save())["skill_requirement"], c.saved);
  }

  // The list in "skill_requirement" is valid JSON, but two fields can stand for an object alone,
  // so it opens raw. The ingredients are not JSON at all.
  open(&showRecipeEditDialog,
       BlockFields{{"name", "Tonic"}, {"ingredients", " 2 herbs\n1 salt \n"}, {"skill_requirement", R"(["Alchemy"])"}});
  EXPECT_EQ(frame->field("ingredients")->label(), "Ingredients (raw)");
  EXPECT_EQ(frame->field("skill_requirement")->label(), "Skill Requirement (raw)");
  EXPECT_EQ(frame->findChild<QAbstractButton*>("addIngredient"), nullptr);
  Json saved = *save();
  // Just the outer blanks go; the line break between the two herbs and the salt stays.
  EXPECT_EQ(saved["ingredients"], "2 herbs\n1 salt");
  EXPECT_EQ(saved["skill_requirement"], R"(["Alchemy"])");

  // Each part keeps its own mode.
  open(&showRecipeEditDialog, BlockFields{{"name", "Tonic"}, {"ingredients", "[]"}, {"skill_requirement", "Alchemy 3"}});
  EXPECT_EQ(rows("recipeIngredients")->count(), 0);
  EXPECT_EQ(frame->field("skill_requirement")->text(), "Alchemy 3");
  saved = *save();
  EXPECT_EQ(saved["ingredients"], "");
  EXPECT_EQ(saved["skill_requirement"], "Alchemy 3");
  // Three stored keys and the eight others of a recipe, added by Save.
  EXPECT_EQ(saved.size(), 11u);
}

// The paste is 3700 sentences of 27 characters with 3699 spaces between them, 103599 in all. It
// has no line break, quote or backslash, so it fits a one-line field and appears in the JSON
// without escapes.
TEST_F(FieldMapDialogTest, EveryRequiredNameRefusesBlankAndEveryFieldKeepsALongPaste) {
  const QString paste = QStringList(3700, QStringLiteral("Salt, ash and a silver key.")).join(' ');
  const std::pair<Show, const char*> dialogs[] = {{&showAbilityEditDialog, "name"},
                                                   {&showAffiliationEditDialog, "affiliation_name"},
                                                   {&showQuestEditDialog, "name"},
                                                   {&showItemEditDialog, "name"},
                                                   {&showRecipeEditDialog, "name"}};
  for (const auto& [show, required] : dialogs) {
    SCOPED_TRACE(required);
    // The same map serves the five dialogs: it fills both spellings of the required name, and
    // "effect" gives the ability, which shows what is stored, another field to test.
    open(show, BlockFields{{"name", "x"}, {"affiliation_name", "x"}, {"effect", ""}});
    QStringList keys;
    // The object name of a field is its key. The names are copied while the dialog is open, as its
    // fields do not outlast it, and each key is then tried in a dialog of its own.
    for (BlockEditTextField* f : frame->contentWidget()->findChildren<BlockEditTextField*>()) keys << f->objectName();
    pressButton(frame->cancelButton());
    for (const QString& key : keys) {
      SCOPED_TRACE(key.toStdString());
      open(show, BlockFields{{"name", "x"}, {"affiliation_name", "x"}, {"effect", ""}});
      typeInto(frame->field(key), " ");
      const bool isRequired = key == QLatin1String(required);
      EXPECT_EQ(frame->field(key)->isRequired(), isRequired);
      if (isRequired) {
        EXPECT_EQ(save(), std::nullopt);
        EXPECT_EQ(frame->field(key)->errorText(), "Required");
      }
      // For the required field this is the dialog that has just refused Save, so the paste also
      // has to clear the way for the second one.
      typeInto(frame->field(key), paste, true);
      const auto saved = save();
      ASSERT_TRUE(saved);
      // Row texts go into their JSON field; a plain field holds the paste itself.
      EXPECT_NE(dumpJson(*saved).find(paste.toStdString()), std::string::npos);
    }
  }
}

// A link adds the banner, and its button leaves the dialog as Cancel does: the typed change is
// dropped and the answer is nullopt.
TEST_F(FieldMapDialogTest, TheBannerShowsOnlyForALinkedBlockAndOpensTheEntryAfterClosing) {
  open(&showItemEditDialog, BlockFields{{"name", "Lamp"}});
  EXPECT_EQ(frame->findChild<QWidget*>("compendiumLinkBanner"), nullptr);
  pressButton(frame->cancelButton());

  open(&showItemEditDialog, BlockFields{{"name", "Lamp"}}, QString("e1"));
  QWidget* banner = frame->findChild<QWidget*>("compendiumLinkBanner");
  ASSERT_TRUE(banner);
  EXPECT_EQ(frame->contentWidget()->layout()->itemAt(0)->widget(), banner) << "above the first field";
  EXPECT_TRUE(banner->findChild<QLabel*>() != nullptr);
  QStringList texts;
  for (QLabel* label : banner->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Linked to compendium. Changes sync on save."));
  typeInto(frame->field("name"), "Changed");
  QAbstractButton* openButton = nullptr;
  // The button is found by its text. If no button matched, the pointer would stay null and the
  // press below would have nothing to act on.
  for (QAbstractButton* b : banner->findChildren<QAbstractButton*>()) {
    if (b->text() == "Open in Compendium") openButton = b;
  }
  pressButton(openButton);
  ASSERT_TRUE(future.isFinished());
  EXPECT_EQ(future.result(), std::nullopt);
  // The callback ran once, with the project and the linked entry, and by then the future had
  // finished.
  EXPECT_EQ(opened, QStringList{"p1/e1 after"});
}

}  // namespace
}  // namespace tellwick::quick_insert
