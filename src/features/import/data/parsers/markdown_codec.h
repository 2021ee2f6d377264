#pragma once

// The front matter and the flavour of an imported Markdown or Quarto file.
// The front matter is read by a deliberately simple YAML reader: one
// "key: value" per line, indentation ignored, lines it cannot read skipped.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "features/documents/domain/entities/markdown_flavor.h"
#include "features/import/domain/entities/import_entities.h"

namespace tellwick::importing {

// A text, a boolean, an integer, a floating-point number or a list of texts.
using YamlValue = std::variant<QString, bool, qint64, double, QStringList>;

struct FrontMatter {
  std::vector<std::pair<QString, YamlValue>> data;  // keys in the order they first appear
  QString raw;                                      // the block between its delimiters, trimmed
  std::optional<QString> title;                     // "title" when it is a text
  std::optional<QString> author;                    // "author" as a text, a list joined with ", "

  bool operator==(const FrontMatter&) const = default;
};

struct FrontMatterSplit {
  std::optional<FrontMatter> frontMatter;
  QString body;  // the whole text when there is no front matter
};

class MarkdownCodec {
 public:
  FrontMatterSplit extractFrontMatter(const QString& text) const;
  // The file name ending in ".qmd", or Quarto elements anywhere in the text.
  exporting::MarkdownFlavor detectFlavor(const QString& fileName, const QString& text) const;
  // "<n> fenced div(s), <n> code block(s), …" for the counts above 0; empty when none.
  QString quartoElementSummary(const QString& body) const;

  // Each value as the preview shows it, in key order.
  static OrderedTexts displayTexts(const FrontMatter& frontMatter);
  // The data as one compact JSON object, in key order.
  static QString toJson(const FrontMatter& frontMatter);
};

// The shortest decimal text that reads back as the same double; whole numbers
// keep one zero after the point ("3.0"), and very large or small ones take an
// exponent ("1e+21", "1.5e-7").
QString yamlDoubleText(double value);

}  // namespace tellwick::importing
