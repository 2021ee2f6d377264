#pragma once

// A crafting recipe: ingredients, output, difficulty, skill requirement and
// texts. Ingredients, output and skill requirement are working copies made
// once when the form opens; older one-text ingredients and a result item are
// converted then and reported as soon as the form first shows.

#include <QIcon>
#include <QString>
#include <optional>
#include <vector>

#include "features/ttrpg/domain/table_recipe_values.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

class QAbstractButton;
class QCheckBox;
class QCompleter;
class QToolButton;

namespace tellwick::ttrpg {

class RecipeForm : public TtrpgEntryForm {
  Q_OBJECT

 public:
  explicit RecipeForm(const CompendiumFormInputs& inputs, QWidget* parent = nullptr);

  const std::vector<Json>& ingredients() const { return ingredients_; }
  int ingredientRows() const { return static_cast<int>(rows_.size()); }
  TtrpgTextField* ingredientName(int row) const { return rows_.at(row).name; }
  TtrpgTextField* ingredientQuantity(int row) const { return rows_.at(row).quantity; }
  QCheckBox* ingredientConsumed(int row) const { return rows_.at(row).consumed; }
  QToolButton* ingredientRemove(int row) const { return rows_.at(row).remove; }
  QAbstractButton* addIngredientButton() const { return addIngredient_; }
  QCompleter* categoryCompleter() const { return completer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct IngredientRow {
    QWidget* row = nullptr;
    TtrpgTextField* name = nullptr;
    TtrpgTextField* quantity = nullptr;
    QCheckBox* consumed = nullptr;
    QToolButton* remove = nullptr;
  };

  void loadStored();
  void buildCategory();
  void offerCategories(const QString& text);
  void takeCategory(const QString& category);
  IngredientRow makeRow(int index);
  void drawIngredients();
  Json& ingredientMap(int index);
  void syncIngredients();
  void syncSkillRequirement();

  std::vector<Json> ingredients_;
  Json output_ = Json::object();
  std::optional<QString> selectedSkill_;
  std::optional<qint64> skillMinValue_;

  std::vector<IngredientRow> rows_;
  QIcon removeIcon_;
  QVBoxLayout* rowsLayout_ = nullptr;
  QAbstractButton* addIngredient_ = nullptr;
  TtrpgTextField* category_ = nullptr;
  QCompleter* completer_ = nullptr;
};

}  // namespace tellwick::ttrpg
