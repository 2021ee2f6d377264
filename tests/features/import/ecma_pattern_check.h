#pragma once

// Runs a reader's listed patterns in Node.js as written and here as the
// reader runs them, over the same texts, and expects every match's offsets
// and groups to agree.

#include <QStringList>
#include <vector>

#include "platform/text/pattern_translation.h"

namespace tellwick::importing {

bool nodeIsInstalled();
// The number of matches found here (so a test can see the corpus matched at all).
int expectMatchesLikeEcmaScript(const std::vector<PatternTranslation>& patterns, const QStringList& corpus);

}  // namespace tellwick::importing
