/*
 * Builds the card for a crafting recipe block. createViewModel copies the node's fields, and
 * recipeCard turns them into a header, a row of pairs, an ingredient list and a description. Skill
 * and ingredients are stored as JSON text inside the fields; they stay raw in the view model and
 * are parsed when an expanded card is built. The text helpers answer unusable input with an empty
 * result, which lets the card leave out the ingredient list without checking for errors itself.
 */
#include "features/editor/presentation/widgets/recipe_component.h"

#include "features/documents/domain/entities/recipe_node.h"
#include "platform/json/json.h"

#include <QVBoxLayout>

namespace tellwick::editor {

MutableComponentViewModelPtr RecipeComponentBuilder::createViewModel(const MutableDocument&,
                                                                     const DocumentNode& node) const {
  return customBlockViewModel<RecipeNode, RecipeComponentViewModel>(
      node, [](const RecipeNode& n, RecipeComponentViewModel& vm) {
        // The whole field map is kept because recipeCard reads "skill_requirement" and
        // "ingredients" from it, and a change in either must count in compared().
        vm.fields = n.fields();
        vm.name = n.field(QStringLiteral("name"), QStringLiteral("Unnamed Recipe"));
        vm.description = n.field(QStringLiteral("description"));
        vm.category = n.category();
        vm.outputItem = n.field(QStringLiteral("output_item"));
        vm.outputQuantity = n.outputQuantity();
        vm.difficulty = n.field(QStringLiteral("difficulty"));
        vm.craftingTime = n.craftingTime();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor

namespace tellwick::editor {

QString recipeOutputText(const QString& item, const QString& quantity) {
  if (item.isEmpty()) return {};
  // The quantity is compared as text, so only exactly "1" is dropped; "01" would still be shown in
  // front of the item.
  if (quantity.isEmpty() || quantity == QLatin1String("1")) return item;
  return quantity + QStringLiteral("× ") + item;
}

QString recipeSkillText(const QString& stored) {
  const std::optional<Json> json = cardParseJson(stored);
  if (!json || !json->is_object()) return {};
  QString name;
  if (const auto found = json->find("skill_name"); found != json->end()) {
    // A name of another type empties the whole result, while min_value below is turned into text
    // whatever its type.
    if (!found->is_string()) return {};
    name = cardJsonText(*found);
  }
  if (name.isEmpty()) return {};
  QString minimum;
  if (const auto found = json->find("min_value"); found != json->end()) minimum = cardJsonText(*found);
  // Trimming removes the space left over when min_value is missing: "Alchemy" and no minimum give
  // "Alchemy", not "Alchemy ".
  return (name + QLatin1Char(' ') + minimum).trimmed();
}

QStringList recipeIngredientLines(const QString& stored) {
  const std::optional<Json> json = cardParseJson(stored);
  if (!json || !json->is_array()) return {};
  QStringList lines;
  // Lines gathered before the stopping element are kept: an object, a number and another object
  // give one line. The object test also has to come before the find calls, which look up keys.
  for (const Json& element : *json) {
    // Reading stops at the first element that is no object.
    if (!element.is_object()) break;
    const auto quantity = element.find("quantity");
    const auto item = element.find("item_name");
    const auto consumed = element.find("is_consumed");
    // A missing or null quantity counts as 1, while a missing item leaves the name empty. Quantity
    // 2 with item "Hammer" gives "2× Hammer".
    QString line = (quantity == element.end() || quantity->is_null() ? QStringLiteral("1") : cardJsonText(*quantity)) +
                   QStringLiteral("× ") + (item == element.end() ? QString() : cardJsonText(*item));
    // Only a real JSON false marks a tool; a missing value, null or the text "false" adds nothing.
    // The type is tested before get<bool>(), which needs a boolean.
    if (consumed != element.end() && consumed->is_boolean() && !consumed->get<bool>()) line += QStringLiteral(" (tool)");
    lines << line;
  }
  return lines;
}

namespace {

QWidget* recipeCard(const RecipeComponentViewModel& vm, const ColorScheme& scheme, const ToggleCollapseCallback& toggle,
                    const EditBlockCallback& edit) {
  BlockCardStyle style{.icon = QStringLiteral("science"),
                       .iconColor = scheme.tertiary,
                       .title = vm.name,
                       .expandTooltip = QStringLiteral("Expand recipe"),
                       .collapseTooltip = QStringLiteral("Collapse recipe")};
  // The badge has to be in the style before the card is constructed from it.
  if (!vm.difficulty.isEmpty()) {
    style.badges.push_back({vm.difficulty, scheme.tertiaryContainer, scheme.onTertiaryContainer});
  }
  auto* card = new BlockCard(scheme, style, {vm.nodeId, vm.isCollapsed, toggle, edit});
  if (vm.isCollapsed) return card;
  // All four pairs are passed even when a value is empty; the output and skill helpers return
  // empty text when there is nothing to show.
  card->addPart(cardPairsRow({{QStringLiteral("Category"), vm.category},
                              {QStringLiteral("Time"), vm.craftingTime},
                              {QStringLiteral("Output"), recipeOutputText(vm.outputItem, vm.outputQuantity)},
                              {QStringLiteral("Skill"), recipeSkillText(vm.fields.value(QStringLiteral("skill_requirement")))}},
                             scheme));
  const QStringList ingredients = recipeIngredientLines(vm.fields.value(QStringLiteral("ingredients")));
  // Without this test a recipe with no readable ingredients would show the heading over an empty
  // list.
  if (!ingredients.isEmpty()) {
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("recipeIngredients"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(cardText(QStringLiteral("Ingredients:"), {scheme.onSurfaceVariant, false, 600, 13}, list));
    for (const QString& line : ingredients) {
      QLabel* label = cardText(line, {scheme.onSurface, false, 400, 13}, list);
      // The left margin indents the ingredients under their heading.
      label->setContentsMargins(12, 0, 0, 0);
      column->addWidget(label);
    }
    card->addPart(list);
  }
  if (!vm.description.isEmpty()) card->addPart(cardText(vm.description, {scheme.onSurface}));
  card->finish();
  return card;
}

}  // namespace

LayoutComponentPtr RecipeComponentBuilder::createComponent(const SingleColumnDocumentComponentContext& context,
                                                           const SingleColumnLayoutComponentViewModel& viewModel) const {
  return blockCardComponent<RecipeComponentViewModel>(context, viewModel, *this, recipeCard);
}

}  // namespace tellwick::editor
