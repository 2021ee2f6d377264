#pragma once

// Turning scratchpad text into project items: the preparation of one
// conversion (Convert), of one parsed block (Automate), the targets a project
// offers, and the text Automate leaves behind.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/documents/domain/project_type.h"
#include "features/scratchpad/domain/conversion_target.h"
#include "features/scratchpad/domain/scratchpad_import_parser.h"

namespace tellwick::scratchpad {

// What a new character or location takes from the field lines written with
// it; each part that is set fills its field.
struct ConversionProfile {
  std::optional<QString> role;  // a character role's stored name
  std::optional<QString> type;  // a location's type
  QStringList tags;
  friend bool operator==(const ConversionProfile&, const ConversionProfile&) = default;
};

struct ConversionPreparation {
  QString title;
  std::optional<QString> content;
  std::optional<QString> synopsis;
  ConversionTarget target = ConversionTarget::note;
  ConversionProfile profile;
  friend bool operator==(const ConversionPreparation&, const ConversionPreparation&) = default;
};

// What the binder answered for one created item: its id, or its failure text.
struct ConversionOutcome {
  std::optional<std::string> documentId;
  QString error;
  bool created() const { return documentId.has_value(); }
};

// A host's conversion: it hands the item to the binder and answers once the
// binder has created it or failed to.
using ScratchpadConvert = std::function<QFuture<ConversionOutcome>(const ConversionPreparation&)>;

class ScratchpadConversionService {
 public:
  // A character's or location's field lines ("Role: antagonist", "Tags: a, b",
  // "Type: city") whose value the field accepts fill its profile and leave the
  // content; any other line stays in the content as written.
  ConversionPreparation prepare(const QString& text, ConversionTarget target) const;
  // The first line that is not blank, trimmed; past 60 UTF-16 units its first
  // 57 (one fewer when the 57th would split a surrogate pair) and "...";
  // "Untitled <Label>" when every line is blank.
  QString extractTitle(const QString& text, ConversionTarget target) const;
  // A block's item: the body, then one "Key: value" line per field that its
  // profile does not take.
  ConversionPreparation prepareBlock(const ParsedBlock& block) const;

  // In declaration order; without a known project type every target but beat.
  static std::vector<ConversionTarget> targetsFor(std::optional<projects::ProjectType> projectType);
  // The remaining text, then each failed block written out again as
  // header, body and fields, separated by empty lines; trimmed.
  static QString rebuildText(const QString& remainingText, const std::vector<ParsedBlock>& failed);
};

}  // namespace tellwick::scratchpad
