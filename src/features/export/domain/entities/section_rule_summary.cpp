/*
 * Turns a section rule into display text; the summary reuses the numbering label, so a change of
 * wording there shows in both places.
 */
#include "features/export/domain/entities/section_rule_summary.h"

#include <QStringList>

namespace tellwick::exporting {

QString numberingSchemeLabel(NumberingScheme scheme) {
  switch (scheme) {
    case NumberingScheme::none: return "None";
    case NumberingScheme::numeric: return "Numeric (1, 2, 3)";
    case NumberingScheme::roman: return "Roman (I, II, III)";
    case NumberingScheme::spelledOut: return "Words (One, Two, Three)";
  }
  // Reached only by a value outside the enumerators.
  return "None";
}

QString titleCaseLabel(TitleCase value) {
  switch (value) {
    case TitleCase::none: return "None";
    case TitleCase::uppercase: return "UPPERCASE";
    case TitleCase::titleCase: return "Title Case";
    case TitleCase::smallCaps: return "Small Caps";
  }
  return "None";
}

// A rule with a page break, numeric numbering and the separator *** reads: page break + numeric
// (1, 2, 3) + "***".
QString buildRuleSummary(const SectionFormatRule& rule) {
  QStringList parts;
  if (rule.pageBreakBefore) parts << "page break";
  if (rule.includeTitle) parts << "title";
  // Lowering the case changes the samples too: "Roman (I, II, III)" becomes "roman (i, ii, iii)".
  if (rule.numberingScheme != NumberingScheme::none) parts << numberingSchemeLabel(rule.numberingScheme).toLower();
  if (!rule.separatorText.isEmpty()) parts << '"' + rule.separatorText + '"';
  // Six settings share one part, so a rule that sets several still adds it once.
  if (rule.titleFontSize || rule.titleCase || rule.titleAlignment || rule.bodyFontSize || rule.bodyLineHeight ||
      rule.bodyAlignment) {
    parts << "custom formatting";
  }
  return parts.isEmpty() ? QString("No formatting") : parts.join(" + ");
}

}  // namespace tellwick::exporting
