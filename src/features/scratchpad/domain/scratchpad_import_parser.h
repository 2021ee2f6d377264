#pragma once

// Reads the scratchpad as blocks of its line syntax, for Automate.

#include <QString>
#include <utility>
#include <vector>

#include "features/scratchpad/domain/conversion_target.h"

namespace tellwick::scratchpad {

// Display key ("Tags") to trimmed value, in order of first appearance; a key
// written twice keeps the later value.
using ParsedFields = std::vector<std::pair<QString, QString>>;

struct ParsedBlock {
  ConversionTarget target = ConversionTarget::note;
  QString title;  // trimmed, never empty
  QString body;   // the non-field lines, joined and trimmed
  ParsedFields fields;

  // For logs: lengths and counts only, never the text.
  QString describe() const;
  friend bool operator==(const ParsedBlock&, const ParsedBlock&) = default;
};

struct ImportParseResult {
  std::vector<ParsedBlock> blocks;
  QString remainingText;  // the lines outside every block, joined and trimmed
};

class ScratchpadImportParser {
 public:
  ImportParseResult parse(const QString& text) const;
};

}  // namespace tellwick::scratchpad
