#pragma once

// Replacing stretches of a node's attributed text while its formatting stays
// on the characters it covered.
//
// For one replaced stretch: a span before it keeps its place, a span after it
// moves with the text, a span wholly inside it is dropped, and a span that
// overlaps it keeps its part outside the stretch and covers the replacement
// only as far as it covered the old characters (never reaching over into
// the neighbouring text when the replacement is shorter). Inline
// placeholders outside the stretch stay on their characters.

#include <QString>
#include <vector>

#include "features/find_replace/domain/usecases/search_matching.h"
#include "platform/text/spanned_text.h"

namespace tellwick::find_replace {

// start..end-1 of `text` replaced by `replacement`. Throws
// IncompatibleOverlappingAttributions when a carried span cannot be added.
SpannedText replaceTextRange(const SpannedText& text, int start, int end, const QString& replacement);

// Every match replaced by `replacement`, the last one first, each carrying the
// spans as a single replace does.
SpannedText replaceTextMatches(const SpannedText& text, const std::vector<TextMatch>& matches,
                               const QString& replacement);

}  // namespace tellwick::find_replace
