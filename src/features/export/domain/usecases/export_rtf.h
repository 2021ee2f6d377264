#pragma once

// A compiled manuscript as Rich Text Format (code page 1252, everything from
// 128 up as Unicode escapes). Font, size and line spacing come from the
// compile. Each section a page break opens is an RTF section whose first page
// has no running head; notes are RTF footnotes at their references.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "features/export/domain/entities/export_block.h"

namespace tellwick::exporting {

struct RtfExportOptions {
  std::optional<QString> author;
  QString fontFamily = QStringLiteral("Times New Roman");
  bool includeTitlePage = true;
  QString sceneBreakMarker = QStringLiteral("* * *");
  double fontSize = 12;   // points
  double lineHeight = 1.5;  // multiple of single spacing
  QString title;
  QString creditLine = QStringLiteral("by");  // above the author on the title page
  bool includePageNumbers = true;
  // A script: the page number alone at the top right, no author or title head.
  bool script = false;
};

class ExportRtf {
 public:
  QByteArray exportFromBlocks(const std::vector<ExportBlock>& blocks, const RtfExportOptions& options) const;

  // Backslash and braces escaped, a line break as "\line ", from 128 up
  // "\uN?" per UTF-16 unit (N signed).
  static void appendEscaped(QString& out, QStringView text);
  // The family with "{", "}", "\", ";" and control characters removed, the
  // rest written as body text is: a raw name could close the font table and
  // inject control words.
  static QString fontTableName(QStringView family);
};

}  // namespace tellwick::exporting
