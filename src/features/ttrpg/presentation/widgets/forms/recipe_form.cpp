/*
 * Builds the recipe editor around working copies of the ingredients, the output and the skill
 * requirement. loadStored() fills them first, turning older fields into the present shape, and the
 * inputs are then drawn from them. An edit changes the working copy and sends the complete value
 * through change(), by way of syncIngredients() or syncSkillRequirement() for those two parts. The
 * category is free text with a suggestion list that this form opens, filters and closes itself,
 * partly in eventFilter().
 */
#include "features/ttrpg/presentation/widgets/forms/recipe_form.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/ttrpg/presentation/widgets/forms/ability_form_values.h"
#include "platform/json/json_values.h"
#include "platform/text/ecma_text.h"

namespace tellwick::ttrpg {
namespace {

// These are suggestions only: the category input accepts other text as well. Their order decides
// which match is offered first.
const QStringList kRecipeCategories{QStringLiteral("Weapons"), QStringLiteral("Armor"),  QStringLiteral("Potions"),
                                    QStringLiteral("Consumables"), QStringLiteral("Tools"), QStringLiteral("Other")};

// Gives the absent text when the map is no object or has no such key, so an ingredient that is not
// a map can still be shown as a row.
QString recipeMemberText(const Json& map, const char* key, const QString& absent = {}) {
  if (!map.is_object()) return absent;
  const auto found = map.find(key);
  return found == map.end() ? absent : jsonTextForm(*found);
}

// Typed quantities: digits only, so the one failure is an empty field.
qint64 recipeQuantity(const QString& text) { return readIntText(text).value_or(1); }

// One builder for the ingredient, output and minimum skill inputs; the last one replaces the label
// and width afterwards. The digits rule is what recipeQuantity() relies on.
TtrpgTextField* recipeQuantityField(QWidget* parent, bool labelInside = false) {
  auto* field = new TtrpgTextField(
      TtrpgTextField::line(QStringLiteral("Qty"), {}, 6, TtrpgCharacters::digits, labelInside), parent);
  field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  field->setFixedWidth(80);
  return field;
}

}  // namespace

RecipeForm::RecipeForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  // Has to run before any input is made, since the rows, the output inputs and the minimum value
  // are filled from what it loads.
  loadStored();
  addField(QStringLiteral("description"), {.label = QStringLiteral("Description *"),
                                           .hint = QStringLiteral("What does this recipe create?"),
                                           .limit = kTtrpgTextLimit,
                                           .multiline = true,
                                           .requiredMessage = QStringLiteral("Required")});
  buildCategory();

  column()->addWidget(ttrpgHeading(QStringLiteral("Ingredients"), this));
  rowsLayout_ = new QVBoxLayout;
  rowsLayout_->setSpacing(8);
  column()->addLayout(rowsLayout_);
  auto* add = new QPushButton(formIcon(QStringLiteral("add"), currentAppTheme().colorScheme.primary, 18),
                              QStringLiteral("Add Ingredient"), this);
  add->setFlat(true);
  addIngredient_ = add;
  connect(add, &QPushButton::clicked, this, [this] {
    // The new ingredient is in the list before the redraw, because drawIngredients() adds rows by
    // comparing the two sizes.
    ingredients_.push_back(recipeNewIngredient());
    drawIngredients();
    syncIngredients();
  });
  column()->addWidget(add, 0, Qt::AlignLeft);
  // The first drawing is not followed by syncIngredients(), so opening a recipe stores nothing.
  drawIngredients();

  column()->addWidget(ttrpgHeading(QStringLiteral("Output"), this));
  auto* outputLine = new QHBoxLayout;
  outputLine->setSpacing(8);
  column()->addLayout(outputLine);
  auto* outputName = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Item Name")), this);
  outputName->setObjectName(QStringLiteral("output.item_name"));
  outputName->showStored(recipeMemberText(output_, "item_name"));
  outputLine->addWidget(outputName, 3);
  auto* outputQuantity = recipeQuantityField(this);
  outputQuantity->setObjectName(QStringLiteral("output.quantity"));
  outputQuantity->showStored(recipeMemberText(output_, "quantity", QStringLiteral("1")));
  outputLine->addWidget(outputQuantity, 0);
  connect(outputName, &TtrpgTextField::edited, this, [this](const QString& text) {
    output_["item_name"] = text.toStdString();
    change(QStringLiteral("output"), output_);
  });
  connect(outputQuantity, &TtrpgTextField::edited, this, [this](const QString& text) {
    // A cleared input stores quantity 1, not null or 0: typing 12 stores 12, and deleting both
    // digits stores 1.
    output_["quantity"] = recipeQuantity(text);
    change(QStringLiteral("output"), output_);
  });

  addChoiceField(QStringLiteral("difficulty"), QStringLiteral("Difficulty"),
                 {QStringLiteral("Simple"), QStringLiteral("Standard"), QStringLiteral("Complex"),
                  QStringLiteral("Master")},
                 nullptr, false);
  column()->addWidget(ttrpgCaption(QStringLiteral("How complex the crafting process is"), this));

  column()->addWidget(ttrpgHeading(QStringLiteral("Skill Requirement"), this));
  auto* skillLine = new QHBoxLayout;
  skillLine->setSpacing(8);
  column()->addLayout(skillLine);
  auto* skill = new TtrpgChoiceField(QStringLiteral("Skill"), kTtrpgSkills, this, false);
  skill->setObjectName(QStringLiteral("skill_requirement.skill_name"));
  skillLine->addWidget(skill, 3);
  auto* minimum = recipeQuantityField(this);
  minimum->setLabel(QStringLiteral("Min Value"));
  minimum->setFixedWidth(110);
  minimum->setObjectName(QStringLiteral("skill_requirement.min_value"));
  // A missing minimum is shown as an empty input, unlike the quantities, which show 1 when absent.
  minimum->showStored(skillMinValue_ ? QString::number(*skillMinValue_) : QString());
  skillLine->addWidget(minimum, 0);
  connect(skill, &TtrpgChoiceField::picked, this, [this](const QString& choice) {
    selectedSkill_ = choice;
    syncSkillRequirement();
  });
  connect(minimum, &TtrpgTextField::edited, this, [this](const QString& text) {
    // Here an empty input means no minimum, so the result is kept without a fallback number.
    skillMinValue_ = readIntText(text);
    syncSkillRequirement();
  });
  // Shows the skill from selectedSkill_, the working copy, and not from the stored field. This is
  // the one place where the chosen skill is put into the input. The Json is a local value that the
  // pointer refers to only during the call.
  onRefresh([this, skill] {
    const Json name = selectedSkill_ ? Json(selectedSkill_->toStdString()) : Json();
    skill->showStored(selectedSkill_ ? &name : nullptr);
  });

  addTextField(QStringLiteral("crafting_time"), QStringLiteral("Crafting Time"), QStringLiteral("e.g. 4 hours, 1 day"));
  addChipField(QStringLiteral("tags"), QStringLiteral("Tags"));
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"));
}

// Fills the working copies, preferring the present shape of each field and falling back to the
// older ones where they exist. It never calls change(), so converted values stay in memory until
// the writer edits that part.
void RecipeForm::loadStored() {
  // A present list is the writer's, also when empty: the older text only
  // stands in for a list that was never stored.
  const Json* stored = this->stored(QStringLiteral("ingredients"));
  if (stored && stored->is_array()) {
    // Elements are taken over unchecked, so code that reads ingredients_ has to allow for ones
    // that are not maps.
    ingredients_.assign(stored->begin(), stored->end());
  } else {
    const QString legacy = ttrpgStoredText(fields(), QStringLiteral("ingredients_text"));
    // Shown as rows, stored as rows only once the writer changes them: an
    // older entry opens with nothing to save.
    if (!exporting::serializer::jsTrim(legacy).isEmpty()) ingredients_ = recipeIngredientsFromText(legacy);
  }

  const Json* output = this->stored(QStringLiteral("output"));
  if (output && output->is_object()) {
    output_ = *output;
  } else {
    const QString item = ttrpgStoredText(fields(), QStringLiteral("result_item"));
    // Two pairs that each start with a string make a Json object here, not a list of lists. This
    // is also the output of a recipe that has neither shape stored: an empty name and quantity 1.
    output_ = {{"item_name", item.toStdString()}, {"quantity", 1}};
    // The older quantity counts only together with an older item. Item "Healing Potion" with
    // quantity 3 gives 3; the same quantity without an item leaves 1, as does a quantity that
    // asInt cannot read.
    if (!item.isEmpty()) {
      output_["quantity"] = editor::DocumentSerializer::asInt(this->stored(QStringLiteral("result_quantity"))).value_or(1);
    }
  }

  const Json* requirement = this->stored(QStringLiteral("skill_requirement"));
  // Without a stored map both skill values stay unset, which syncSkillRequirement() treats as no
  // requirement.
  if (requirement && requirement->is_object()) {
    const auto name = requirement->find("skill_name");
    if (name != requirement->end()) selectedSkill_ = jsonTextForm(*name);
    const auto minimum = requirement->find("min_value");
    if (minimum != requirement->end()) skillMinValue_ = editor::DocumentSerializer::asInt(&*minimum);
  }
}

// Creates the category input and ties a completer to it. The completer is only attached with
// setWidget(), so this form must pass it the typed text and put the chosen suggestion into the
// input.
void RecipeForm::buildCategory() {
  category_ = addField(QStringLiteral("category"), TtrpgTextField::line(QStringLiteral("Category"),
                                                                        QStringLiteral("Weapons, Armor, Potions, ..."), 100));
  QLineEdit* line = category_->lineEdit();
  // Not the line edit's own completer: that one would hide the list for an
  // empty field and put a highlighted suggestion into the text.
  completer_ = new QCompleter(kRecipeCategories, this);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  completer_->setFilterMode(Qt::MatchContains);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setWidget(line);
  // The filters are installed after category_ is assigned, because eventFilter() uses it without a
  // check.
  line->installEventFilter(this);
  // An open popup receives the key presses, so it is watched as well as the input. Qt runs the
  // filter installed last first, which lets this form handle Enter before the completer does.
  completer_->popup()->installEventFilter(this);
  // textEdited is sent for typing but not for text set by the program, so filling in a category
  // does not open the list again.
  connect(line, &QLineEdit::textEdited, this, &RecipeForm::offerCategories);
  connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, &RecipeForm::takeCategory);
}

// Matching ignores case and looks anywhere in the word: "po" offers Weapons and Potions, in that
// order, while an empty text offers the whole list. With no match the popup is closed, so an
// earlier list does not stay open.
void RecipeForm::offerCategories(const QString& text) {
  completer_->setCompletionPrefix(text);
  if (completer_->completionCount() == 0) {
    completer_->popup()->hide();
    return;
  }
  completer_->complete();
  // The first match is made current so that Enter takes it without an arrow key; after "po" that
  // is Weapons.
  completer_->popup()->setCurrentIndex(completer_->completionModel()->index(0, 0));
}

// Both ways of choosing end here: Enter through eventFilter() and the completer's activated
// signal, as on a click. It closes the list, puts the text into the input with the cursor at its
// end, and stores the category.
void RecipeForm::takeCategory(const QString& category) {
  completer_->popup()->hide();
  category_->showStored(category);
  category_->lineEdit()->setCursorPosition(static_cast<int>(category.size()));
  change(QStringLiteral("category"), Json(category.toStdString()));
}

// Handles two cases for the category input and leaves the rest to the base class: gaining focus,
// and Enter while the suggestions are open.
bool RecipeForm::eventFilter(QObject* watched, QEvent* event) {
  QAbstractItemView* popup = completer_ ? completer_->popup() : nullptr;
  if (watched == category_->lineEdit() && event->type() == QEvent::FocusIn) {
    // Focus opens the full list only for an empty category; one that is already filled in is not
    // covered by suggestions.
    if (category_->text().isEmpty()) offerCategories({});
  } else if (event->type() == QEvent::KeyPress && popup && popup->isVisible() &&
             (watched == popup || watched == category_->lineEdit())) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      QModelIndex index = popup->currentIndex();
      // If no suggestion is current, the first one is taken. With no suggestions at all the key is
      // passed on as usual.
      if (!index.isValid()) index = completer_->completionModel()->index(0, 0);
      if (index.isValid()) {
        takeCategory(index.data().toString());
        // Returning true ends the key press here, so neither the completer nor the input acts on
        // the same Enter.
        return true;
      }
    }
  }
  return TtrpgEntryForm::eventFilter(watched, event);
}

// Builds the inputs for one position, which drawIngredients() then fills. The handlers keep the
// index, not the ingredient, so rows may be added or dropped only at the end of rows_.
RecipeForm::IngredientRow RecipeForm::makeRow(int index) {
  IngredientRow row;
  row.row = new QWidget(this);
  auto* line = new QHBoxLayout(row.row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  row.name = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Item Name"), {}, kTtrpgLineLimit,
                                                     TtrpgCharacters::any, true),
                                row.row);
  line->addWidget(row.name, 3, Qt::AlignTop);
  row.quantity = recipeQuantityField(row.row, true);
  line->addWidget(row.quantity, 0, Qt::AlignTop);
  // The box carries its own caption: a label per row costs more than the
  // row's other inputs together.
  row.consumed = new QCheckBox(QStringLiteral("Consumed"), row.row);
  line->addWidget(row.consumed, 0, Qt::AlignBottom);
  row.remove = new QToolButton(row.row);
  if (removeIcon_.isNull()) {
    removeIcon_ = formIcon(QStringLiteral("close"), currentAppTheme().colorScheme.onSurfaceVariant, 20);
  }
  row.remove->setIcon(removeIcon_);
  row.remove->setToolTip(QStringLiteral("Remove ingredient"));
  row.remove->setAccessibleName(QStringLiteral("Remove ingredient"));
  row.remove->setAutoRaise(true);
  line->addWidget(row.remove, 0, Qt::AlignBottom);
  // The editors stay at their position and edit whichever ingredient is there.
  connect(row.name, &TtrpgTextField::edited, this, [this, index](const QString& text) {
    ingredientMap(index)["item_name"] = text.toStdString();
    syncIngredients();
  });
  connect(row.quantity, &TtrpgTextField::edited, this, [this, index](const QString& text) {
    ingredientMap(index)["quantity"] = recipeQuantity(text);
    syncIngredients();
  });
  // clicked is used because setChecked() does not send it; with toggled, redrawing the rows would
  // store ingredients.
  connect(row.consumed, &QCheckBox::clicked, this, [this, index](bool ticked) {
    ingredientMap(index)["is_consumed"] = ticked;
    syncIngredients();
  });
  connect(row.remove, &QToolButton::clicked, this, [this, index] {
    // A click for a position past the end of the list is ignored.
    if (index >= static_cast<int>(ingredients_.size())) return;
    ingredients_.erase(ingredients_.begin() + index);
    // The later ingredients have moved up one position, so the rows are refilled before the
    // shorter list is stored.
    drawIngredients();
    syncIngredients();
  });
  rowsLayout_->addWidget(row.row);
  row.row->show();
  return row;
}

// Gives the edit handlers a map they can write a member into. The reference points into
// ingredients_, so it must be used before the list grows or shrinks. An index out of range throws
// from at().
Json& RecipeForm::ingredientMap(int index) {
  // An element that is no map stays as stored until its row is edited; then
  // it becomes the ingredient the row showed.
  Json& element = ingredients_.at(index);
  if (!element.is_object()) element = recipeNewIngredient();
  return element;
}

// Adds or drops rows at the end until their number matches ingredients_, then fills each from its
// position. It only shows values; callers that changed the list also call syncIngredients().
void RecipeForm::drawIngredients() {
  while (rows_.size() > ingredients_.size()) {
    // The row's own remove button may be what asked for this redraw.
    rows_.back().row->hide();
    // The row is deleted once control returns to the event loop, after the click that may have
    // come from its own button has been handled.
    rows_.back().row->deleteLater();
    rows_.pop_back();
  }
  while (rows_.size() < ingredients_.size()) rows_.push_back(makeRow(static_cast<int>(rows_.size())));
  for (std::size_t i = 0; i < ingredients_.size(); ++i) {
    const Json& ingredient = ingredients_[i];
    rows_[i].name->showStored(recipeMemberText(ingredient, "item_name"));
    rows_[i].quantity->showStored(recipeMemberText(ingredient, "quantity", QStringLiteral("1")));
    // An ingredient counts as consumed unless it holds a boolean that says otherwise. A missing
    // member, one of another type, or an element that is no map leaves the box ticked.
    bool consumed = true;
    if (ingredient.is_object()) {
      const auto found = ingredient.find("is_consumed");
      if (found != ingredient.end() && found->is_boolean()) consumed = found->get<bool>();
    }
    rows_[i].consumed->setChecked(consumed);
  }
}

// Stores the whole list, including elements never edited, so the first edit of a recipe with the
// older ingredients text stores all its rows. Removing the last ingredient stores an empty list,
// which loadStored() takes as present; the older text does not come back.
void RecipeForm::syncIngredients() {
  Json list = Json::array();
  for (const Json& ingredient : ingredients_) list.push_back(ingredient);
  change(QStringLiteral("ingredients"), list);
}

// Stores null when there is no skill and the minimum is unset or 0. Otherwise the map holds just
// the parts that are set: no skill with minimum 5 gives only min_value, and a skill with an empty
// minimum gives only skill_name.
void RecipeForm::syncSkillRequirement() {
  if (!selectedSkill_ && (!skillMinValue_ || *skillMinValue_ == 0)) {
    change(QStringLiteral("skill_requirement"), Json(nullptr));
    return;
  }
  Json requirement = Json::object();
  if (selectedSkill_) requirement["skill_name"] = selectedSkill_->toStdString();
  // With a skill chosen, a typed 0 is kept as a minimum of 0 and is not the same as an empty
  // input.
  if (skillMinValue_) requirement["min_value"] = *skillMinValue_;
  change(QStringLiteral("skill_requirement"), requirement);
}

}  // namespace tellwick::ttrpg
