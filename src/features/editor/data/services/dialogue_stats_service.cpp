/*
 * Counts who speaks how much in a script, in one pass over its export blocks. Scene headings
 * advance a counter, a character cue selects the current speaker, and each dialogue block is
 * booked to that speaker under the scene reached. After the pass the sums become shares and
 * averages, and the result is sorted. The compiled patterns are the only thing kept between calls.
 */
#include "features/editor/data/services/dialogue_stats_service.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <set>

#include "features/export/domain/entities/export_block.h"

namespace tellwick::editing {

namespace {

using exporting::ExportBlockType;

// ECMAScript's \s, which PCRE's does not match (no-break and other Unicode spaces).
#define DIALOGUE_STATS_SPACE \
  R"([\t\n\x{0B}\f\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF}])"

// The caret counts only as the very last character: "BOB ^" loses " ^", spaces included.
const QRegularExpression& dialogueStatsDualMark() {
  // "$" without multiline is the end of the input only: \z.
  static const QRegularExpression pattern(QStringLiteral(DIALOGUE_STATS_SPACE "*\\^\\z"));
  return pattern;
}

// The match stops at the first closing parenthesis, so two extensions in one cue are two matches.
const QRegularExpression& dialogueStatsExtension() {
  static const QRegularExpression pattern(QStringLiteral(DIALOGUE_STATS_SPACE "*\\([^)]*\\)" DIALOGUE_STATS_SPACE "*"));
  return pattern;
}

const QRegularExpression& dialogueStatsWordGap() {
  static const QRegularExpression pattern(QStringLiteral(DIALOGUE_STATS_SPACE "+"));
  return pattern;
}

#undef DIALOGUE_STATS_SPACE

// Running sums for one speaker. The scenes are a set, so ten speeches in one scene count as one
// scene.
struct DialogueStatsAccumulator {
  QString name;
  int lines = 0;
  int words = 0;
  std::set<int> scenes{};
};

}  // namespace

QString toString(DialogueStatsSortOrder order) {
  switch (order) {
    case DialogueStatsSortOrder::byWordCount: return QStringLiteral("DialogueStatsSortOrder.byWordCount");
    case DialogueStatsSortOrder::byLineCount: return QStringLiteral("DialogueStatsSortOrder.byLineCount");
    case DialogueStatsSortOrder::alphabetical: return QStringLiteral("DialogueStatsSortOrder.alphabetical");
  }
  return {};
}

// Covers the same fields as operator==, so equal stats hash alike.
std::size_t CharacterStats::hash() const { return qHashMulti(0, name, lines, words, share, scenes, average); }

QString CharacterStats::toString() const {
  // The share is scaled to a percentage with one decimal: 0.254 prints as 25.4%.
  return QStringLiteral("CharacterStats(name: %1, lines: %2, words: %3, pct: %4%, scenes: %5, avg: %6)")
      .arg(name)
      .arg(lines)
      .arg(words)
      .arg(QString::number(share * 100, 'f', 1))
      .arg(scenes)
      .arg(QString::number(average, 'f', 1));
}

// "Bob (V.O.) ^" becomes "Bob (V.O.)" and then "Bob". A cue that is nothing but an extension gives
// an empty name.
QString DialogueStatsService::displayName(const QString& cue) {
  QString name = cue;
  name.remove(dialogueStatsDualMark());
  name.remove(dialogueStatsExtension());
  return name.trimmed();
}

std::vector<CharacterStats> DialogueStatsService::compute(const std::vector<exporting::ExportBlock>& blocks,
                                                          DialogueStatsSortOrder order) {
  std::vector<DialogueStatsAccumulator> accumulators;  // first appearance order
  std::map<QString, std::size_t> byKey;
  // An index and not a pointer, since push_back may move the accumulators. Headings and action do
  // not reset it, so dialogue without a new cue goes to the last speaker.
  std::optional<std::size_t> current;
  // Dialogue before the first heading is booked under 0, which counts as a scene of its own.
  int scene = 0;
  for (const auto& block : blocks) {
    switch (block.type) {
      case ExportBlockType::sceneHeading:
        ++scene;
        break;
      case ExportBlockType::characterName: {
        // Bob, BOB (V.O.) and bob are one speaker, shown as BOB.
        const QString name = displayName(block.text).toUpper();
        // A known name keeps its old index; size() is taken only for a new one, where it is the
        // slot filled next.
        const auto [it, added] = byKey.emplace(name, accumulators.size());
        if (added) accumulators.push_back(DialogueStatsAccumulator{name});
        current = it->second;
        break;
      }
      case ExportBlockType::dialogue: {
        if (!current) break;
        auto& speaker = accumulators[*current];
        const QString text = block.text.trimmed();
        // Blank dialogue counts as a line with no words, which lowers the speaker's average.
        speaker.lines += 1;
        if (!text.isEmpty()) {
          speaker.words += static_cast<int>(text.split(dialogueStatsWordGap(), Qt::SkipEmptyParts).size());
        }
        speaker.scenes.insert(scene);
        break;
      }
      default:
        break;
    }
  }

  int total = 0;
  for (const auto& a : accumulators) total += a.words;
  std::vector<CharacterStats> stats;
  for (const auto& a : accumulators) {
    // Leaves out a cue that no dialogue followed, and keeps the average below from dividing by
    // zero.
    if (a.lines < 1) continue;
    // With 30 of 120 words the share is 0.25; when nobody has any words it is 0.
    stats.push_back(CharacterStats{a.name, a.lines, a.words, total < 1 ? 0.0 : static_cast<double>(a.words) / total,
                                   static_cast<int>(a.scenes.size()), static_cast<double>(a.words) / a.lines});
  }
  sort(stats, order);
  return stats;
}

void DialogueStatsService::sort(std::vector<CharacterStats>& stats, DialogueStatsSortOrder order) {
  switch (order) {
    case DialogueStatsSortOrder::byWordCount:
      std::stable_sort(stats.begin(), stats.end(), [](const auto& a, const auto& b) { return a.words > b.words; });
      break;
    case DialogueStatsSortOrder::byLineCount:
      std::stable_sort(stats.begin(), stats.end(), [](const auto& a, const auto& b) { return a.lines > b.lines; });
      break;
    case DialogueStatsSortOrder::alphabetical:
      // Compares lower-cased code units, not by locale, so a name starting with "É" sorts after
      // one starting with "Z".
      std::stable_sort(stats.begin(), stats.end(),
                       [](const auto& a, const auto& b) { return a.name.toLower() < b.name.toLower(); });
      break;
  }
}

}  // namespace tellwick::editing
