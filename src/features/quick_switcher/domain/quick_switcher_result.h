#pragma once

// One hit of the quick switcher: a document, character, location or idea
// board of the open project.

#include <QString>

#include <string>

namespace tellwick::quick_switcher {

enum class QuickSwitcherResultType { document, character, location, board };

struct QuickSwitcherResult {
  std::string id;
  QString title;  // what is matched and shown
  QuickSwitcherResultType type = QuickSwitcherResultType::document;
  QString subtitle;
  double score = 0;  // 0 when not scored (an empty query)

  friend bool operator==(const QuickSwitcherResult&, const QuickSwitcherResult&) = default;
};

// "DOC", "CHAR", "LOC", "BOARD".
QString quickSwitcherBadge(QuickSwitcherResultType type);

}  // namespace tellwick::quick_switcher
