#pragma once

// The stat-block renderer: the game systems' short names and the body rows
// of a stat block, laid out the way each system prints its blocks. Rows are
// plain values; the cards turn them into widgets for their theme.

#include <QString>

#include <utility>
#include <vector>

namespace tellwick::quick_insert {

// A system's short display name ("pathfinder2e" reads "PF2e"); a name
// without one is returned as it is.
QString systemDisplayName(const QString& system);

// The block's fields as key and text, in stored order.
using StatBlockFieldList = std::vector<std::pair<QString, QString>>;

// One piece of a text row, 13 px.
struct StatBlockRun {
  enum class Colour { primary, secondary };

  QString text;
  int weight = 400;
  bool italic = false;
  Colour colour = Colour::primary;

  bool operator==(const StatBlockRun&) const = default;
};

// One ability of a wrapping ability run: the label in bold, then the value.
struct StatBlockAbilityItem {
  QString label;
  QString value;

  bool operator==(const StatBlockAbilityItem&) const = default;
};

struct StatBlockRow {
  enum class Kind {
    text,       // `runs` on one wrapping line
    divider,    // 8 units tall, a rule of 1 in the outline-variant colour
    abilities,  // `abilities`, 12 units apart and 4 between lines
  };

  Kind kind = Kind::text;
  std::vector<StatBlockRun> runs;
  std::vector<StatBlockAbilityItem> abilities;
  int spaceAbove = 0;
  int spaceBelow = 0;

  // The row's text as read aloud: runs joined, abilities "STR 14" joined by
  // "  ", a divider "—".
  QString plainText() const;

  bool operator==(const StatBlockRow&) const = default;
};

// The body rows for the system's stored name (exact; any name without a
// layout of its own gets the generic one), possibly none. Never fails on any
// text and never ends in a divider or shows two in a row.
std::vector<StatBlockRow> buildStatBlockBody(const StatBlockFieldList& fields, const QString& system);

}  // namespace tellwick::quick_insert
