#pragma once

// The suggestions that follow the caret in the scratchpad: block headers,
// the caret's block's field keys, "/end" and a few snippets after a "/" at
// the start of a line, and the project's tag names on a "Tags:" line inside
// a block. It keeps no state; the clock gives the snippets' date and time.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/text/pattern_translation.h"
#include "features/scratchpad/domain/conversion_target.h"
#include "features/scratchpad/domain/scratchpad_autocomplete_suggestion.h"
#include "platform/time/date_time.h"

namespace tellwick::scratchpad {

class ScratchpadAutocompleteService {
 public:
  using Clock = std::function<DateTime()>;  // local now

  explicit ScratchpadAutocompleteService(Clock clock = {});

  // Every match in order, never cut; empty for a caret outside the text or
  // between the halves of a surrogate pair.
  std::vector<ScratchpadAutocompleteSuggestion> suggest(int caret, const QStringList& projectTags,
                                                        const QString& text) const;

  // The block the line starting at `lineStart` lies in: the nearest header
  // above it with no blank line between.
  static std::optional<ConversionTarget> activeBlockTarget(const QString& text, int lineStart);

  // `^(\s*)/([A-Za-z]*)$` and `^\s*([A-Za-z]+)\s*:\s*(.*)$` with their matchers.
  static std::vector<importing::PatternTranslation> patternTranslations();

 private:
  void appendSnippets(std::vector<ScratchpadAutocompleteSuggestion>& out, const QString& query, int start,
                      int caret) const;

  Clock clock_;
};

}  // namespace tellwick::scratchpad
