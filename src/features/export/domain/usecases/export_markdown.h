#pragma once

// The manuscript as one Markdown text, made from the documents themselves
// (not from export blocks): a title, then each document's heading and
// converted content, separated by rules.

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "features/documents/domain/document_entity.h"

namespace tellwick::exporting {

class ExportMarkdown {
 public:
  // Stored content as Markdown with entity references as their plain text.
  using ContentToMarkdown = std::function<QString(const std::string& content)>;

  explicit ExportMarkdown(ContentToMarkdown toMarkdown);

  // Every document handed in is written, in the order given (the compile's):
  // the run passes the ones the user ticked, whatever their binder flag
  // "include in compile" says. Headings follow the section types: a part
  // `#`, a scene `###`, a beat `####`, a chapter and any other section `##`.
  QString exportManuscript(const std::vector<binder::DocumentEntity>& documents, const QString& title) const;

 private:
  // `nextNote` numbers the footnotes across the manuscript, so no two
  // documents' notes share an id.
  void appendDocument(QString& out, const binder::DocumentEntity& document, int level, int& nextNote) const;

  ContentToMarkdown toMarkdown_;
};

}  // namespace tellwick::exporting
