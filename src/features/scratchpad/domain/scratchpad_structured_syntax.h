#pragma once

// The scratchpad's line syntax. A header line ("Character: Elena Vasquez")
// opens a typed block; the lines below belong to it until a blank line or the
// next header; inside a block "Key: value" lines carry optional fields.
//
// Each pattern is written beside its matcher in ECMAScript form
// (patternTranslations()), and the matchers give what the pattern gives run
// in Node.js, line by line. They look at the line's ends and trim in code
// instead of running a lazy group, so a pasted line of blanks costs one pass.

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "platform/text/pattern_translation.h"
#include "features/scratchpad/domain/conversion_target.h"

namespace tellwick::scratchpad {

struct ScratchpadHeaderMatch {
  ConversionTarget target = ConversionTarget::note;
  QString title;  // trimmed, never empty
  friend bool operator==(const ScratchpadHeaderMatch&, const ScratchpadHeaderMatch&) = default;
};

struct ScratchpadFieldMatch {
  QString key;    // letters only, as written
  QString value;  // at least one character
};

class ScratchpadStructuredSyntax {
 public:
  // `^\s*(Character|Location|Note|Scene|Beat)\s*:\s*(.+?)\s*$`, case-insensitive.
  static const QString& canonicalHeaderPattern();
  // `^([A-Za-z]+)\s*:\s*(.+)$`.
  static const QString& fieldPattern();
  // The highlighter's: `^\s*(Character|Location|Note|Scene|Beat)\s*:.*$` and
  // `^(\s*(?:Tags|Role|Type|Region|Status)\s*:)(.*)$`, both case-insensitive.
  static const QString& highlightHeaderPattern();
  static const QString& highlightFieldPattern();

  // A header with a title; none for anything else.
  static std::optional<ScratchpadHeaderMatch> parseHeader(QStringView line);
  // fieldPattern on `line` as written (callers pass the trimmed line).
  static std::optional<ScratchpadFieldMatch> matchField(QStringView line);
  // The highlighter's header pattern: the block type of a header, title or not.
  static std::optional<ConversionTarget> highlightHeader(QStringView line);
  // The highlighter's field pattern: the length of group 1 (blanks, key and colon).
  static std::optional<int> highlightFieldKeyLength(QStringView line);

  // "tags", "role", "type", "region", "status".
  static const std::vector<QString>& canonicalFieldKeys();
  static std::vector<QString> fieldKeysForTarget(ConversionTarget target);
  // "tags" in any case gives "Tags"; a blank key comes back unchanged.
  static QString displayFieldKey(const QString& key);

  // The patterns above as the shared pattern table has them, each with its matcher.
  static std::vector<importing::PatternTranslation> patternTranslations();
};

}  // namespace tellwick::scratchpad
