/*
 * Turns a die's name into a random table's row count by exact match, so "D20" in upper case or
 * "d3" gets the fallback of 6.
 */
#include "features/quick_insert/domain/entities/tabletop_dialog_values.h"

namespace tellwick::quick_insert {

int randomTableRowCount(const QString& dieType) {
  static const std::pair<const char*, int> faces[] = {{"d4", 4},   {"d6", 6},   {"d8", 8},    {"d10", 10},
                                                      {"d12", 12}, {"d20", 20}, {"d100", 100}};
  for (const auto& [die, count] : faces) {
    if (dieType == QLatin1String(die)) return count;
  }
  return 6;
}

}  // namespace tellwick::quick_insert
