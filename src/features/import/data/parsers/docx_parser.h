#pragma once

// The import's Word reader: a .docx package (WordprocessingML in a ZIP
// archive) becomes chapters found by level-1 headings, else by chapter-like
// paragraph texts, else by scene separators, each as document JSON with bold,
// italic, underline and strike-through runs and tables as pipe tables; the
// core properties give title, author and description. Foot- and endnotes
// become footnote definitions, comments the project's comments; images,
// headers, footers and fields are counted for the preview.
// Names are matched by the WordprocessingML namespace, whatever its prefix.
// One instance per preview.

#include <QByteArray>
#include <QHash>
#include <QSet>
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

// Where a comment's range starts or ends, or its reference stands, in a
// paragraph's text.
struct DocxCommentMark {
  enum Kind { start, end, reference };
  QString id;
  Kind kind = start;
  int offset = 0;
};

struct DocxNote {
  int number = 0;
  QString text;
};

struct DocxParagraph {
  QString text;  // for a table, its pipe-table text
  int headingLevel = 0;  // 0 body text, 1–6 a heading
  bool quote = false;    // in a quotation style ("Quotations", "Quote"): a block quote
  std::vector<DocxRun> runs;  // empty for a table
  std::vector<DocxNote> notes;  // the foot- and endnotes referenced here, by number
  std::vector<DocxCommentMark> commentMarks;
};

// A comment of the comments part: its text and who wrote it.
struct DocxComment {
  QString author;
  QString text;
};

class DocxParser {
 public:
  explicit DocxParser(zip::ZipLimits zipLimits = {}, xml::XmlTreeLimits xmlLimits = {});

  // None when the bytes are not a readable, unprotected document package; an
  // error when the archive or one of its parts passes a limit of the readers.
  [[nodiscard]] ImportRead parse(const QByteArray& bytes,
                                                                            const QString& fileName);

  // Filled by the style read: style id to heading level 1–6.
  const QHash<QString, int>& headingStyleLevels() const { return headingStyleLevels_; }
  int tableCount() const { return tableCount_; }

 private:
  void readStyles(const xml::XmlElementTree& styles);
  std::vector<DocxParagraph> readBody(const xml::XmlElementTree& document);
  void readBodyChild(const xml::XmlElement& child, std::vector<DocxParagraph>& out);
  DocxParagraph readParagraph(const xml::XmlElement& p);
  int headingLevelOf(const xml::XmlElement& p) const;
  std::optional<DocxParagraph> readTable(const xml::XmlElement& table);
  void readNotes(const xml::XmlElementTree& part, QStringView element, QHash<QString, QString>& into) const;
  void readComments(const xml::XmlElementTree& part);

  zip::ZipLimits zipLimits_;
  xml::XmlTreeLimits xmlLimits_;
  QHash<QString, int> headingStyleLevels_;
  QSet<QString> quoteStyles_;  // ids of the quotation styles
  int tableCount_ = 0;
  QHash<QString, QString> footnotes_;
  QHash<QString, QString> endnotes_;
  QHash<QString, DocxComment> comments_;
  int noteCounter_ = 0;
  int fieldCount_ = 0;
};

}  // namespace tellwick::importing
