#pragma once

// Document JSON for an imported document, built from the flat paragraphs and
// runs that the formatted readers (DOCX, RTF, Scrivener) reduce their input
// to, and the plain text back out of such a document for counting words.

#include <QString>
#include <vector>

namespace tellwick::importing {

struct FormattedRun {
  QString text;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;

  // The four flags only; the text is not compared.
  bool sameFormat(const FormattedRun& other) const;
};

struct FormattedParagraph {
  std::vector<FormattedRun> runs;
  QString blockType = QStringLiteral("paragraph");  // written as the node's "type"
};

struct FootnoteEntry {
  int number = 0;
  QString text;  // the body as plain text
};

// {"version":1,"nodes":[…]}, compact: one node per paragraph (neighbouring
// runs of one format joined, span ends inclusive), then one "footnote_def"
// per footnote, ids "import_node_<i>" counted across both; one empty
// paragraph when there is nothing at all.
QString editorJsonFromParagraphs(const std::vector<FormattedParagraph>& paragraphs,
                                 const std::vector<FootnoteEntry>& footnotes = {});

// The texts of the nodes (and footnote bodies), one per line; the given text
// itself when it is not document JSON with a "nodes" list.
QString plainTextFromEditorJson(const QString& text);

}  // namespace tellwick::importing
