#pragma once

// The labels and the one-line summary under which the compile studio shows a
// section rule, kept apart from the widgets so the words can be checked alone.

#include <QString>

#include "features/export/domain/entities/compile_settings.h"

namespace tellwick::exporting {

// "Numeric (1, 2, 3)" for numeric; "None" for none.
QString numberingSchemeLabel(NumberingScheme scheme);
// "UPPERCASE" for uppercase; "None" for none.
QString titleCaseLabel(TitleCase value);
// The parts that hold, joined by " + ": page break, title, the numbering label
// in lower case, the separator in double quotes, and "custom formatting" when
// a title or body size, case, alignment or line height is set. "No formatting"
// when none holds.
QString buildRuleSummary(const SectionFormatRule& rule);

}  // namespace tellwick::exporting
