#pragma once

// The report of one style analysis as the style service returns it: grammar
// issues, overused words, clichés, sticky sentences, dialogue tags, pacing
// and readability. Each field has its default when absent or null; a value of
// another kind fails the whole read, and list elements that are not objects
// are skipped.

#include <QString>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "features/writing_aids/domain/grammar_issue.h"
#include "platform/result/result.h"

namespace tellwick::writing_aids {

struct StyleItem {
  int offset = 0;
  int length = 0;
  QString text;
  QString suggestion;
  friend bool operator==(const StyleItem&, const StyleItem&) = default;
};

struct ReadabilityScores {
  double fleschKincaid = 0;
  double gunningFog = 0;
  double colemanLiau = 0;
  int avgSentenceLength = 0;
  int avgWordLength = 0;
  friend bool operator==(const ReadabilityScores&, const ReadabilityScores&) = default;
};

struct PacingSegment {
  int startOffset = 0;
  int endOffset = 0;
  QString pace = QStringLiteral("medium");
  friend bool operator==(const PacingSegment&, const PacingSegment&) = default;
};

struct PacingAnalysis {
  std::vector<PacingSegment> segments;
  friend bool operator==(const PacingAnalysis&, const PacingAnalysis&) = default;
};

struct StyleReport {
  std::vector<GrammarIssue> grammarIssues;
  std::vector<StyleItem> overused;
  std::vector<StyleItem> cliches;
  std::vector<StyleItem> sticky;
  std::optional<PacingAnalysis> pacing;
  std::optional<ReadabilityScores> readability;
  std::vector<StyleItem> dialogueTags;

  int totalIssues() const {
    return static_cast<int>(grammarIssues.size() + overused.size() + cliches.size() + sticky.size() +
                            dialogueTags.size());
  }
  friend bool operator==(const StyleReport& a, const StyleReport& b) {
    if (a.grammarIssues != b.grammarIssues) return false;
    for (std::size_t i = 0; i < a.grammarIssues.size(); ++i) {
      if (a.grammarIssues[i].replacements != b.grammarIssues[i].replacements) return false;
    }
    return a.overused == b.overused && a.cliches == b.cliches && a.sticky == b.sticky && a.pacing == b.pacing &&
           a.readability == b.readability && a.dialogueTags == b.dialogueTags;
  }

  // The reply object; the error names the key whose value was of the wrong kind.
  static Result<StyleReport, QString> fromJson(const nlohmann::json& reply);
};

}  // namespace tellwick::writing_aids
