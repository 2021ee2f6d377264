#pragma once

// How the random table and recipe forms read their older stored shapes: a
// table's rows from its list, its one-text "entries_text" or its die, and a
// recipe's ingredients from its one-text "ingredients_text". Pure functions,
// so the forms, their tests and the metadata fuzz target read them alike.

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/json/json.h"

namespace tellwick::ttrpg {

struct TableRow {
  QString range;
  QString result;
  bool operator==(const TableRow&) const = default;
};

// The seven dice, in order.
const QStringList& tableDice();
// Rows a die gives; 6 for no die or an unknown one.
int tableDieSize(const QString& die);
// The rows of a stored table: the "entries" list when there is one (empty
// included), else the rows of an older "entries_text", else empty rows for
// the die.
std::vector<TableRow> tableRowsFromFields(const Json* fields);
std::vector<TableRow> tableRowsFromText(const QString& text);

Json recipeNewIngredient();
// Ingredients of an older one-text list: "2x Iron", "3 X Wood" or a bare
// name, all consumed.
std::vector<Json> recipeIngredientsFromText(const QString& text);

}  // namespace tellwick::ttrpg
