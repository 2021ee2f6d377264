/*
 * Splits the front matter off a Markdown text, turns its lines into typed values, and tells Quarto
 * from standard Markdown. extractFrontMatter cuts out the block and hands it to readSimpleYaml,
 * which types each value through yamlValue and picks out title and author. displayTexts and toJson
 * then walk the same data vector, so both keep the order in which keys first appeared.
 * Floating-point values go through yamlDoubleText in both, so preview and JSON show the same
 * digits. The codec has no fields, so its methods can be called in any order.
 */
#include "features/import/data/parsers/markdown_codec.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "features/import/data/parsers/import_text.h"
#include "features/import/data/parsers/markdown_patterns.h"
#include "platform/json/json.h"
#include "platform/text/ecma_text.h"

namespace tellwick::importing {

namespace {

using exporting::serializer::jsTrim;
using exporting::serializer::jsTrimStart;

bool yamlIsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A plain decimal integer with an optional sign that fits 64 bits.
std::optional<qint64> yamlInteger(const QString& text) {
  qsizetype i = (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) ? 1 : 0;
  // Catches an empty text as well as a lone sign, since both leave no digits to read.
  if (i == text.size()) return std::nullopt;
  for (qsizetype k = i; k < text.size(); ++k) {
    if (!yamlIsDigit(text[k])) return std::nullopt;
  }
  bool ok = false;
  // The digits are already checked, so only overflow can fail here. "9223372036854775808" is one
  // past the limit; yamlDouble refuses it too, and it ends up as text with its digits intact.
  const qint64 value = text.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

// Digits with a fraction, an exponent or both, and an optional sign; not
// hexadecimal, not-a-number or infinities, so the JSON stays encodable.
std::optional<double> yamlDouble(const QString& text) {
  qsizetype i = (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) ? 1 : 0;
  // Counts the digits on both sides of the point, so ".5" and "5." pass the check below while a
  // lone "." does not.
  qsizetype digits = 0;
  bool fraction = false, exponent = false;
  for (; i < text.size() && yamlIsDigit(text[i]); ++i) ++digits;
  if (i < text.size() && text[i] == QLatin1Char('.')) {
    fraction = true;
    for (++i; i < text.size() && yamlIsDigit(text[i]); ++i) ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    exponent = true;
    ++i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    qsizetype exponentDigits = 0;
    for (; i < text.size() && yamlIsDigit(text[i]); ++i) ++exponentDigits;
    // "1e" and "1e+" have no exponent digits and stay text.
    if (exponentDigits == 0) return std::nullopt;
  }
  // The whole text must be used up. Digits alone are refused, so an integer too long for 64 bits
  // is never rounded into a double.
  if (i != text.size() || !(fraction || exponent)) return std::nullopt;
  bool ok = false;
  // The C locale keeps the point as decimal separator whatever the user's locale is.
  const double value = QLocale::c().toDouble(text, &ok);
  // Out of range reads as not ok (or as an infinity): such a number stays text.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The order of the tests decides the type: list, boolean, integer, double, then text. Quotes come
// off last, so "42" in quotes becomes the text 42 and not a number, because its first character
// fails both number readers.
YamlValue yamlValue(const QString& text) {
  if (text.isEmpty()) return QString();
  if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')) && text.size() >= 2) {
    QStringList items;
    // The split knows nothing of quotes: items are not typed or unquoted, and a comma inside
    // quotes still separates. "[a, , 3]" gives the two texts "a" and "3", and "[]" an empty list.
    for (const QString& piece : text.mid(1, text.size() - 2).split(QLatin1Char(','))) {
      const QString item = jsTrim(piece);
      if (!item.isEmpty()) items << item;
    }
    return items;
  }
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  if (const std::optional<qint64> integer = yamlInteger(text)) return *integer;
  if (const std::optional<double> number = yamlDouble(text)) return *number;
  // Two characters are needed, or a lone quote would count as both the opening and the closing
  // one.
  if (text.size() >= 2) {
    const QChar first = text.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && text.back() == first) {
      return text.mid(1, text.size() - 2);
    }
  }
  return text;
}

FrontMatter readSimpleYaml(const QString& block) {
  FrontMatter frontMatter;
  frontMatter.raw = block;
  // A repeated key replaces its value in place; the index keeps that linear.
  QHash<QString, qsizetype> positions;
  for (const QString& rawLine : block.split(QLatin1Char('\n'))) {
    const QString line = jsTrim(rawLine);
    // A "#" starts a comment only at the beginning of a line; later in the line it stays part of
    // the value.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // The first colon separates, so "time: 10:30" keeps "10:30" as its value. Position 0 would
    // mean an empty key; as the line is trimmed, any later position gives a key that is not empty.
    if (colon <= 0) continue;
    const QString key = jsTrim(line.left(colon));
    YamlValue value = yamlValue(jsTrim(line.mid(colon + 1)));
    const auto found = positions.constFind(key);
    if (found != positions.constEnd()) {
      // "a: 1", "b: 2", "a: 3" leave a = 3 before b = 2.
      frontMatter.data[*found].second = std::move(value);
    } else {
      positions.insert(key, static_cast<qsizetype>(frontMatter.data.size()));
      frontMatter.data.emplace_back(key, std::move(value));
    }
  }
  // Runs after all lines are read, so a repeated key counts with its last value. "title: 2024" is
  // an integer by then and leaves the title unset.
  for (const auto& [key, value] : frontMatter.data) {
    if (key == QLatin1String("title")) {
      if (const auto* text = std::get_if<QString>(&value)) frontMatter.title = *text;
    } else if (key == QLatin1String("author")) {
      if (const auto* text = std::get_if<QString>(&value)) frontMatter.author = *text;
      if (const auto* list = std::get_if<QStringList>(&value)) frontMatter.author = list->join(QStringLiteral(", "));
    }
  }
  return frontMatter;
}

QString displayText(const YamlValue& value) {
  if (const auto* text = std::get_if<QString>(&value)) return *text;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? QStringLiteral("true") : QStringLiteral("false");
  if (const auto* integer = std::get_if<qint64>(&value)) return QString::number(*integer);
  if (const auto* number = std::get_if<double>(&value)) return yamlDoubleText(*number);
  // Only the list is left here. A new alternative in YamlValue needs its own branch above, or
  // std::get throws; toJson ends in the same way.
  return std::get<QStringList>(value).join(QStringLiteral(", "));
}

}  // namespace

FrontMatterSplit MarkdownCodec::extractFrontMatter(const QString& text) const {
  const QString start = jsTrimStart(text);
  if (!start.startsWith(QLatin1String("---"))) return {std::nullopt, text};
  // The search starts right after the opening dashes, so a block with nothing in it also closes.
  // In "---\na: 1\n---\nText" the closing newline is at 8, the block is "a: 1" and the body, taken
  // from 12, is "Text".
  const qsizetype close = start.indexOf(QLatin1String("\n---"), 3);
  // Without a closing delimiter the text goes back as it came, leading white space included.
  if (close < 0) return {std::nullopt, text};
  const QString block = jsTrim(start.mid(3, close - 3));
  return {readSimpleYaml(block), jsTrimStart(start.mid(close + 4))};
}

exporting::MarkdownFlavor MarkdownCodec::detectFlavor(const QString& fileName, const QString& text) const {
  using exporting::MarkdownFlavor;
  // The suffix is compared case-sensitively, and it settles the flavour before the text is
  // searched.
  if (fileName.endsWith(QLatin1String(".qmd"))) return MarkdownFlavor::quarto;
  if (markdown_patterns::fencedDiv().match(text).hasMatch() || markdown_patterns::codeCell().match(text).hasMatch() ||
      markdown_patterns::crossReference().match(text).hasMatch()) {
    return MarkdownFlavor::quarto;
  }
  // "format:" alone is not enough; one of the output names must appear as well, though anywhere in
  // the text.
  if (text.contains(QLatin1String("format:")) &&
      (text.contains(QLatin1String("html:")) || text.contains(QLatin1String("pdf:")) ||
       text.contains(QLatin1String("docx:")))) {
    return MarkdownFlavor::quarto;
  }
  return MarkdownFlavor::standard;
}

QString MarkdownCodec::quartoElementSummary(const QString& body) const {
  // Citations are counted here but do not make a file Quarto in detectFlavor. "[@fig-one]" counts
  // twice, as a cross-reference and as a citation.
  const std::pair<const QRegularExpression*, const char*> counted[] = {
      {&markdown_patterns::fencedDiv(), "fenced div(s)"},
      {&markdown_patterns::codeCell(), "code block(s)"},
      {&markdown_patterns::crossReference(), "cross-reference(s)"},
      {&markdown_patterns::citation(), "citation(s)"},
  };
  QStringList parts;
  for (const auto& [pattern, label] : counted) {
    const int count = markdown_patterns::countMatches(*pattern, body);
    if (count > 0) parts << QString::number(count) + QLatin1Char(' ') + QLatin1String(label);
  }
  return parts.join(QStringLiteral(", "));
}

OrderedTexts MarkdownCodec::displayTexts(const FrontMatter& frontMatter) {
  OrderedTexts texts;
  texts.reserve(frontMatter.data.size());
  for (const auto& [key, value] : frontMatter.data) texts.emplace_back(key, displayText(value));
  return texts;
}

QString MarkdownCodec::toJson(const FrontMatter& frontMatter) {
  // Written by hand around nlohmann's string encoding, so the doubles keep
  // the shortest form the preview shows.
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : frontMatter.data) {
    if (!first) out += ',';
    first = false;
    out += dumpJson(Json(importJsonString(key)));
    out += ':';
    if (const auto* text = std::get_if<QString>(&value)) {
      out += dumpJson(Json(importJsonString(*text)));
    } else if (const auto* flag = std::get_if<bool>(&value)) {
      out += *flag ? "true" : "false";
    } else if (const auto* integer = std::get_if<qint64>(&value)) {
      out += std::to_string(*integer);
    } else if (const auto* number = std::get_if<double>(&value)) {
      // Always valid JSON, because yamlDouble lets no infinity or not-a-number through. A value of
      // 3 is written "3.0" and so stays distinct from the integer 3.
      out += yamlDoubleText(*number).toStdString();
    } else {
      Json items = Json::array();
      for (const QString& item : std::get<QStringList>(value)) items.push_back(importJsonString(item));
      out += dumpJson(items);
    }
  }
  out += '}';
  return QString::fromStdString(out);
}

QString yamlDoubleText(double value) {
  const double magnitude = std::fabs(value);
  // These bounds are the ones ECMAScript uses when it turns a number into text. Zero lies below
  // the lower bound and has to be let in by name.
  if (magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21)) {
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
  }
  // Qt pads the exponent to two digits ("1.5e-07").
  QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  // Skips the "e" and the sign. In "1.5e-07" that is index 5, the padding zero, and removing it
  // gives "1.5e-7"; the loop stops short of the last digit, so the exponent never becomes empty.
  qsizetype digits = e + 2;
  while (digits < text.size() - 1 && text[digits] == QLatin1Char('0')) text.remove(digits, 1);
  return text;
}

}  // namespace tellwick::importing
