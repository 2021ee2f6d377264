#pragma once

// Per speaking character of a script: dialogue blocks, words, share of all
// dialogue words, scenes spoken in and average speech length. Keeps no state.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tellwick::exporting {
struct ExportBlock;
}

namespace tellwick::editing {

// The panel labels them "Words", "Lines" and "A-Z".
enum class DialogueStatsSortOrder : std::uint8_t { byWordCount, byLineCount, alphabetical };

QString toString(DialogueStatsSortOrder order);  // "DialogueStatsSortOrder.<name>"

struct CharacterStats {
  QString name;
  int lines = 0;
  int words = 0;
  double share = 0;  // 0 to 1 of all characters' words
  int scenes = 0;
  double average = 0;  // words per line

  friend bool operator==(const CharacterStats&, const CharacterStats&) = default;
  std::size_t hash() const;
  QString toString() const;
};

class DialogueStatsService {
 public:
  // Characters in the order they first speak, then sorted; the sort is
  // stable, so ties keep that order.
  static std::vector<CharacterStats> compute(const std::vector<exporting::ExportBlock>& blocks,
                                             DialogueStatsSortOrder order);

  // A cue without its dual-dialogue caret and parenthesised extensions.
  static QString displayName(const QString& cue);
  static void sort(std::vector<CharacterStats>& stats, DialogueStatsSortOrder order);
};

}  // namespace tellwick::editing
