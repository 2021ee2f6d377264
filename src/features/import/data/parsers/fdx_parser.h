#pragma once

// The import's Final Draft reader: a .fdx script (XML) becomes a preview of
// its scenes. Its paragraphs become script blocks (with the speaker carried
// to dialogue and parentheticals and markers around dual dialogue), the
// title page gives title and author, and the shared scene cut makes each
// scene document JSON. Never fails; a broken file is a preview with one
// error warning. Keeps no state.

#include <QByteArray>
#include <QString>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "features/import/domain/entities/import_entities.h"

namespace tellwick::xml {
class XmlElement;
}

namespace tellwick::importing {

class FdxParser {
 public:
  // UTF-16 after its byte-order mark; otherwise strict UTF-8 (a leading
  // byte-order mark skipped), and Latin-1 when the bytes are not UTF-8.
  // Always a preview: what cannot be read is said in its warnings.
  ImportRead parse(const QByteArray& bytes, const QString& fileName) const;
  ImportRead parseString(const QString& text, const QString& fileName) const;

  // The first stage alone, on a document's root element; a missing main
  // Content adds its warning.
  static std::vector<exporting::ExportBlock> parseToBlocks(const xml::XmlElement& root,
                                                           std::vector<ImportWarning>& warnings);

 private:
  ImportPreview previewOf(const QByteArray& bytes, const QString& fileName) const;
  ImportPreview previewOfText(const QString& text, const QString& fileName) const;
};

}  // namespace tellwick::importing
