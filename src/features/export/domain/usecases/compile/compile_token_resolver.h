#pragma once

// Placeholders such as "<$title>" and the user's find-and-replace rules of a
// compile, applied to each block's text (its spans staying on their
// characters) or to a whole Markdown text. User patterns are written the
// way the compile studio's users know them ("^" and "$" only at the ends of
// the whole text, "." never across a line break) and are translated; each
// runs under a match limit, so a runaway pattern is skipped, not waited on.

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/export_block.h"

namespace tellwick::exporting {

struct CompileTokenContext {
  QString projectTitle;
  QString title;
  std::optional<QString> author;
  std::optional<QString> draftDate;
  qint64 wordCount = 0;
  QDateTime timestamp;
  std::vector<UserReplacement> replacements;
};

// The steps of a pattern search bound each user pattern's work.
inline constexpr int kReplacementMatchLimit = 1'000'000;

// A user pattern in the form QRegularExpression reads; none when it cannot be
// translated. The match limit is part of the pattern.
std::optional<QString> translateUserPattern(const QString& pattern, int matchLimit = kReplacementMatchLimit);

// The user pattern compiled as the compile runs it; none when the compile
// would skip it (it cannot be translated or does not compile).
std::optional<QRegularExpression> compileUserPattern(const QString& pattern);

struct PatternMatch {
  int start = 0;
  int length = 0;
  QStringList captures;  // 0 the whole match; empty for groups that took no part
};

// Every match of `expression` in `text`, left to right; none when the search
// failed (its match limit reached).
std::optional<std::vector<PatternMatch>> findAllMatches(const QRegularExpression& expression, const QString& text);

// "$0" the whole match, "$k" group k; references beyond the groups stay as written.
QString expandCaptures(const QString& replacement, const PatternMatch& match);

class CompileTokenResolver {
 public:
  std::vector<ExportBlock> resolveBlocks(const std::vector<ExportBlock>& blocks,
                                         const CompileTokenContext& context) const;
  QString resolveText(const QString& text, const CompileTokenContext& context) const;

  // In their fixed order.
  static std::vector<std::pair<QString, QString>> buildTokenMap(const CompileTokenContext& context);
  static QString formatDate(const QDateTime& timestamp);
  static QString formatTime(const QDateTime& timestamp);
};

}  // namespace tellwick::exporting
