#pragma once

// The import's Markdown and Quarto reader: one file becomes chapters at "# "
// headings with scenes at "## " headings (the content of each item is its
// Markdown text, unconverted); several files become one chapter each, in the
// natural order of their names. Decoding never fails; the reader keeps no
// state. (The editor's own MarkdownParser, which turns Markdown into document
// JSON, is another class.)

#include <QByteArray>
#include <QString>
#include <vector>

#include "features/import/data/parsers/markdown_codec.h"
#include "features/import/domain/entities/import_entities.h"

namespace tellwick::importing {

class MarkdownParser {
 public:
  // Always a preview.
  ImportRead parse(const QByteArray& bytes, const QString& fileName) const;
  ImportRead parseMultiple(const std::vector<ImportFile>& files) const;

  // Below 0 when `a` sorts first: digit runs that fit 64 bits compare as
  // numbers, everything else lower-cased by code unit, then the shorter name first.
  static int naturalCompare(const QString& a, const QString& b);

 private:
  ImportPreview previewOf(const QByteArray& bytes, const QString& fileName) const;
  ImportPreview previewOfFiles(const std::vector<ImportFile>& files) const;

  MarkdownCodec codec_;
};

}  // namespace tellwick::importing
