/*
 * Builds random table rows and recipe ingredients from stored fields or from older multi-line
 * text. For a table, tableRowsFromFields tries the entry list, then the older text, then blank
 * rows numbered for the die, and the first source that applies decides the whole result.
 * Ingredient lines are matched against a count pattern, and a line that does not fit it becomes a
 * bare name with the default quantity.
 */
#include "features/ttrpg/domain/table_recipe_values.h"

#include <QRegularExpression>
#include <optional>

#include "platform/json/json_values.h"
#include "platform/text/ecma_pattern.h"
#include "platform/text/ecma_text.h"

namespace tellwick::ttrpg {
namespace {

const Json* tableMember(const Json* map, const char* key) {
  if (!map || !map->is_object()) return nullptr;
  const auto found = map->find(key);
  return found == map->end() ? nullptr : &*found;
}

QString tableMemberText(const Json& row, const char* key) {
  const auto found = row.find(key);
  return found == row.end() ? QString() : jsonTextForm(*found);
}

}  // namespace

const QStringList& tableDice() {
  static const QStringList dice{QStringLiteral("d4"),  QStringLiteral("d6"),  QStringLiteral("d8"),
                                QStringLiteral("d10"), QStringLiteral("d12"), QStringLiteral("d20"),
                                QStringLiteral("d100")};
  return dice;
}

int tableDieSize(const QString& die) {
  // Runs parallel to tableDice: "d12" is at index 4 in both. A die added, removed or moved in one
  // list must change in the other too.
  static const int sizes[] = {4, 6, 8, 10, 12, 20, 100};
  const qsizetype at = tableDice().indexOf(die);
  return at < 0 ? 6 : sizes[at];
}

std::vector<TableRow> tableRowsFromText(const QString& text) {
  std::vector<TableRow> rows;
  for (const QString& raw : text.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    // A colon early in the line parts a range from its result; a later one
    // belongs to the result ("Note: 12345678: x").
    const qsizetype colon = line.indexOf(u':');
    // "1-2: Goblin" has its colon at 3 and gives the range "1-2". "Treasure: gold" has it at 8, so
    // the whole line is a result. A colon at 0 would leave no range.
    if (colon >= 1 && colon <= 7) rows.push_back({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    else rows.push_back({QString::number(rows.size() + 1), line});
  }
  return rows;
}

std::vector<TableRow> tableRowsFromFields(const Json* fields) {
  std::vector<TableRow> rows;
  const Json* entries = tableMember(fields, "entries");
  if (entries && entries->is_array()) {
    for (const Json& element : *entries) {
      // A member that is no map becomes a blank row, which keeps the later rows in their places.
      if (element.is_object()) rows.push_back({tableMemberText(element, "range"), tableMemberText(element, "result")});
      else rows.emplace_back();
    }
    return rows;
  }
  const QString legacy = jsonTextForm(tableMember(fields, "entries_text"));
  // Only a wholly empty text goes on to the die; one made of blanks gives no rows.
  if (!legacy.isEmpty()) return tableRowsFromText(legacy);
  const Json* die = tableMember(fields, "dice_expression");
  const int size = tableDieSize(die ? jsonTextForm(*die) : QString());
  for (int k = 1; k <= size; ++k) rows.push_back({QString::number(k), {}});
  return rows;
}

Json recipeNewIngredient() { return {{"item_name", ""}, {"quantity", 1}, {"is_consumed", true}}; }

std::vector<Json> recipeIngredientsFromText(const QString& text) {
  // "^(\d+)\s*[xX]\s*(.+)$" as ECMAScript reads it: the translation gives
  // "^", "$" and "." that meaning, and "\s" is spelled out as its white space.
  static const std::optional<QRegularExpression> counted = exporting::compileUserPattern(
      QStringLiteral("^([0-9]+)[%1]*[xX][%1]*(.+)$").arg(exporting::jsWhiteSpaceClass()));
  std::vector<Json> ingredients;
  for (const QString& raw : text.split(u'\n')) {
    const QString line = exporting::serializer::jsTrim(raw);
    if (line.isEmpty()) continue;
    // Without a compiled pattern the default match reports no match, so each line is taken as a
    // bare name.
    const QRegularExpressionMatch match = counted ? counted->match(line) : QRegularExpressionMatch();
    Json ingredient = recipeNewIngredient();
    if (match.hasMatch()) {
      ingredient["item_name"] = exporting::serializer::jsTrim(match.captured(2)).toStdString();
      // "12x Iron Bar" gives 12 and "Iron Bar". Digits too long for the integer type give 1, and
      // the name is still the part after the "x".
      ingredient["quantity"] = readIntText(match.captured(1)).value_or(1);
    } else {
      ingredient["item_name"] = line.toStdString();
    }
    ingredients.push_back(std::move(ingredient));
  }
  return ingredients;
}

}  // namespace tellwick::ttrpg
