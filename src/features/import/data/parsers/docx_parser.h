#pragma once

// The import's Word reader: a .docx package (WordprocessingML in a ZIP
// archive) becomes chapters found by level-1 headings, else by chapter-like
// paragraph texts, else by scene separators, each as document JSON with bold,
// italic, underline and strike-through runs and tables as pipe tables; the
// core properties give title, author and description. Only the main
// document, the styles and the core properties are read; images are counted.
// Names are matched by the WordprocessingML namespace, whatever its prefix.
// One instance per preview.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "features/import/domain/entities/import_entities.h"
#include "platform/result/result.h"
#include "platform/xml/xml_element_tree.h"
#include "platform/zip/zip_reader.h"

namespace tellwick::importing {

struct DocxRun {
  QString text;  // never empty
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
};

struct DocxParagraph {
  QString text;  // for a table, its pipe-table text
  int headingLevel = 0;  // 0 body text, 1–6 a heading
  std::vector<DocxRun> runs;  // empty for a table
};

class DocxParser {
 public:
  explicit DocxParser(zip::ZipLimits zipLimits = {}, xml::XmlTreeLimits xmlLimits = {});

  // None when the bytes are not a readable, unprotected document package; an
  // error when the archive or one of its parts passes a limit of the readers.
  [[nodiscard]] Result<std::optional<ImportPreview>, ImportReadError> parse(const QByteArray& bytes,
                                                                            const QString& fileName);

  // Filled by the style read: style id to heading level 1–6.
  const QHash<QString, int>& headingStyleLevels() const { return headingStyleLevels_; }
  int tableCount() const { return tableCount_; }

 private:
  void readStyles(const xml::XmlElementTree& styles);
  std::vector<DocxParagraph> readBody(const xml::XmlElementTree& document);
  void readBodyChild(const xml::XmlElement& child, std::vector<DocxParagraph>& out);
  DocxParagraph readParagraph(const xml::XmlElement& p) const;
  int headingLevelOf(const xml::XmlElement& p) const;
  std::optional<DocxParagraph> readTable(const xml::XmlElement& table);

  zip::ZipLimits zipLimits_;
  xml::XmlTreeLimits xmlLimits_;
  QHash<QString, int> headingStyleLevels_;
  int tableCount_ = 0;
};

}  // namespace tellwick::importing
