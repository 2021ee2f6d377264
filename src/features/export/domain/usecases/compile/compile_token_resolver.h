#pragma once

// Placeholders such as "<$title>" and the user's find-and-replace rules of a
// compile, applied to each block's text (its spans staying on their
// characters) or to a whole Markdown text. User patterns are written the
// way the compile studio's users know them ("^" and "$" only at the ends of
// the whole text, "." never across a line break) and are translated; each
// runs under a match limit, so a runaway pattern is skipped, not waited on.

#include <QDateTime>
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
