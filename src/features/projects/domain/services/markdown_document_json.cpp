/*
 * Converts Markdown into the JSON text of a document made of typed nodes, and tells whether a
 * stored text already is such a document. The converter walks the lines once, gathers paragraph
 * and quote lines until another block ends them, and pushes finished nodes in source order. Text
 * of headings, paragraphs, quotes and list items goes through a recursive inline parser, which
 * strips the markers and records attributions over the remaining text. Fenced blocks and table
 * cells skip that parser and keep their markers.
 */
#include "features/projects/domain/services/markdown_document_json.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "features/projects/domain/node_id.h"
#include "features/projects/domain/services/stored_document_content.h"
#include "platform/json/json.h"

namespace tellwick::projects {

namespace {

// Inline text with its attribution records (inclusive ends, UTF-16 units).
class SpannedBuilder {
 public:
  // Skipping empty chunks keeps the inclusive end from falling before the start. Adding "cd" after
  // "ab" records 2 to 3 for its own attribution, then for each inherited one.
  void append(const QString& chunk, const std::optional<Json>& own, const std::vector<Json>& inherited) {
    if (chunk.isEmpty()) return;
    const qsizetype start = text_.size();
    text_ += chunk;
    const qsizetype end = text_.size() - 1;
    if (own) records_.push_back({*own, start, end});
    for (const auto& attribution : inherited) records_.push_back({attribution, start, end});
  }

  // Spans attribution by attribution in order of first occurrence; touching
  // or overlapping ranges of an equal attribution become one.
  Json toJson() const {
    struct Group {
      Json attribution;
      std::vector<std::pair<qsizetype, qsizetype>> ranges;
    };
    std::vector<Group> groups;
    for (const auto& r : records_) {
      auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.attribution == r.attribution; });
      if (it == groups.end()) {
        groups.push_back({r.attribution, {}});
        it = groups.end() - 1;
      }
      it->ranges.emplace_back(r.start, r.end);
    }
    for (auto& g : groups) {
      // Sorting by start lets the merge compare each range with the last merged one alone.
      std::sort(g.ranges.begin(), g.ranges.end());
      std::vector<std::pair<qsizetype, qsizetype>> merged;
      for (const auto& range : g.ranges) {
        // The + 1 joins neighbours, as ends are inclusive: 0-3 and 4-6 become 0-6, while 0-3 and
        // 5-6 stay apart.
        if (!merged.empty() && range.first <= merged.back().second + 1) {
          // A range lying inside the previous one must not shorten it.
          merged.back().second = std::max(merged.back().second, range.second);
        } else {
          merged.push_back(range);
        }
      }
      g.ranges = std::move(merged);
    }
    // Every group got a range when it was made, so front() is valid. Groups with equal starts keep
    // the order in which they were recorded.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.ranges.front().first < b.ranges.front().first; });
    Json spans = Json::array();
    for (const auto& g : groups) {
      for (const auto& [start, end] : g.ranges) {
        Json span;
        span["start"] = static_cast<std::int64_t>(start);
        span["end"] = static_cast<std::int64_t>(end);
        span["attribution"] = g.attribution;
        spans.push_back(std::move(span));
      }
    }
    Json out;
    out["text"] = text_.toStdString();
    out["spans"] = std::move(spans);
    return out;
  }

 private:
  struct Record {
    Json attribution;
    qsizetype start;
    qsizetype end;
  };
  QString text_;
  std::vector<Record> records_;
};

Json named(const char* type) { return Json{{"type", type}}; }

bool isWordChar(QChar c) { return c.isLetterOrNumber(); }

// Collects plain characters in literal and flushes them before each marked run, so the output
// keeps source order. A marker without a usable close falls through and becomes literal text.
// Marked content is parsed again with the attribution added to the inherited list.
void parseInline(const QString& s, const std::vector<Json>& inherited, SpannedBuilder& out) {
  QString literal;
  auto flush = [&] {
    out.append(literal, std::nullopt, inherited);
    literal.clear();
  };
  // Works on a copy, so the attribution ends with the marked run and does not reach the text after
  // it.
  auto withAttribution = [&](Json attribution) {
    std::vector<Json> extended = inherited;
    extended.push_back(std::move(attribution));
    return extended;
  };

  qsizetype i = 0;
  while (i < s.size()) {
    const QChar c = s[i];
    // Tested before the markers, so an escaped star stays a plain star and opens nothing.
    if (c == '\\' && i + 1 < s.size() && s[i + 1].isPunct()) {
      literal += s[i + 1];
      i += 2;
      continue;
    }
    if (c == '`') {
      const qsizetype close = s.indexOf('`', i + 1);
      // Rejects both a missing close (-1) and an empty pair. The content is added as it stands, so
      // stars inside backticks remain text.
      if (close > i + 1) {
        flush();
        out.append(s.mid(i + 1, close - i - 1), std::nullopt, inherited);
        i = close + 1;
        continue;
      }
    }
    const QString pair = s.mid(i, 2);
    if (pair == "**" || pair == "__" || pair == "~~") {
      const qsizetype close = s.indexOf(pair, i + 2);
      // For "**ab**" at 0 the close is at 4: "ab" is parsed as bold and reading resumes at 6.
      if (close > i + 2) {
        flush();
        parseInline(s.mid(i + 2, close - i - 2), withAttribution(named(pair == "~~" ? "strikethrough" : "bold")), out);
        i = close + 2;
        continue;
      }
    }
    // An underscore after a letter or digit opens nothing, which keeps snake_case whole. A star
    // has no such limit.
    if ((c == '*' || c == '_') && !(c == '_' && i > 0 && isWordChar(s[i - 1]))) {
      qsizetype close = i + 1;
      // Steps over doubled markers to find a single one: in "*a **b** c*" the pairs at 3 and 6 are
      // passed and 10 closes, leaving the bold part to the nested call.
      while ((close = s.indexOf(c, close)) != -1) {
        const bool doubled = close + 1 < s.size() && s[close + 1] == c;
        if (!doubled) break;
        close += 2;
      }
      // A space after the marker prevents italics, so "2 * 3 * 4" stays as typed.
      if (close > i + 1 && !s[i + 1].isSpace()) {
        flush();
        parseInline(s.mid(i + 1, close - i - 1), withAttribution(named("italic")), out);
        i = close + 1;
        continue;
      }
    }
    if (c == '[') {
      const qsizetype textEnd = s.indexOf("](", i + 1);
      const qsizetype urlEnd = textEnd == -1 ? -1 : s.indexOf(')', textEnd + 2);
      if (textEnd > i + 1 && urlEnd != -1) {
        flush();
        const QString url = s.mid(textEnd + 2, urlEnd - textEnd - 2).trimmed();
        // The label is not parsed for further markers; the link is recorded ahead of the inherited
        // attributions.
        out.append(s.mid(i + 1, textEnd - i - 1), Json{{"type", "link"}, {"url", url.toStdString()}}, inherited);
        i = urlEnd + 1;
        continue;
      }
    }
    literal += c;
    ++i;
  }
  flush();
}

Json textNode(const char* type, const QString& inlineMarkdown) {
  SpannedBuilder builder;
  parseInline(inlineMarkdown, {}, builder);
  Json node;
  node["type"] = type;
  node["id"] = createNodeId();
  node["text"] = builder.toJson();
  return node;
}

Json plainTextNode(const char* type, const QString& text) {
  Json node;
  node["type"] = type;
  node["id"] = createNodeId();
  node["text"] = Json{{"text", text.toStdString()}, {"spans", Json::array()}};
  return node;
}

QStringList tableCells(const QString& line) {
  QString row = line.trimmed();
  // The outer pipes go first, or the split would add an empty cell at each end: "| a | b |" gives
  // "a" and "b".
  if (row.startsWith('|')) row.remove(0, 1);
  if (row.endsWith('|')) row.chop(1);
  QStringList cells = row.split('|');
  for (auto& cell : cells) cell = cell.trimmed();
  return cells;
}

bool isDelimiterRow(const QString& line) {
  static const QRegularExpression cell(QStringLiteral("^:?-+:?$"));
  if (!line.trimmed().startsWith('|')) return false;
  const QStringList cells = tableCells(line);
  // Each cell needs at least one dash, so "|:--|--:|" passes, while a lone "|" yields one empty
  // cell and fails.
  return !cells.isEmpty() && std::all_of(cells.begin(), cells.end(), [](const QString& c) { return cell.match(c).hasMatch(); });
}

std::string alignmentOf(const QString& delimiter) {
  const bool left = delimiter.startsWith(':'), right = delimiter.endsWith(':');
  if (left && right) return "center";
  if (left) return "left";
  if (right) return "right";
  return "none";
}

}  // namespace

// Checks only that both keys are present, not what they hold.
bool isDocumentJson(std::string_view text) {
  auto decoded = decodeStoredContent(text);
  if (!decoded || decoded->shape != StoredContentShape::json) return false;
  const Json& json = decoded->json;
  return json.is_object() && json.contains("version") && json.contains("nodes");
}

std::string documentJsonFromMarkdown(std::string_view markdown) {
  static const QRegularExpression heading(QStringLiteral("^(#{1,6})[ \\t]+(.*?)(?:[ \\t]+#+)?[ \\t]*$"));
  static const QRegularExpression rule(QStringLiteral("^ {0,3}(?:(?:\\*[ \\t]*){3,}|(?:-[ \\t]*){3,}|(?:_[ \\t]*){3,})$"));
  static const QRegularExpression task(QStringLiteral("^[ \\t]*[-*+][ \\t]+\\[([ xX])\\][ \\t]+(.*)$"));
  // Also matches task items and rules such as "* * *", so those two must be tested before it.
  static const QRegularExpression bullet(QStringLiteral("^[ \\t]*[-*+][ \\t]+(.*)$"));
  static const QRegularExpression ordered(QStringLiteral("^[ \\t]*\\d+[.)][ \\t]+(.*)$"));
  static const QRegularExpression quote(QStringLiteral("^ {0,3}>[ \\t]?(.*)$"));

  Json doc;
  doc["version"] = 1;
  doc["nodes"] = Json::array();
  Json& nodes = doc["nodes"];
  const QString source = QString::fromUtf8(markdown.data(), static_cast<qsizetype>(markdown.size()));
  // Blank input gives a document with no nodes at all.
  if (source.trimmed().isEmpty()) return dumpJson(doc);

  QStringList lines = source.split('\n');
  for (auto& line : lines) {
    if (line.endsWith('\r')) line.chop(1);
  }

  QStringList paragraph, quoted;
  auto endParagraph = [&] {
    if (!paragraph.isEmpty()) nodes.push_back(textNode("paragraph", paragraph.join('\n')));
    paragraph.clear();
  };
  auto endQuote = [&] {
    if (!quoted.isEmpty()) nodes.push_back(textNode("blockquote", quoted.join(' ')));
    quoted.clear();
  };
  // At most one of the two holds lines: a quote line ends the paragraph, and any other line ends
  // the quote.
  auto endBlocks = [&] {
    endParagraph();
    endQuote();
  };

  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.trimmed().isEmpty()) {
      endBlocks();
      continue;
    }
    if (line.trimmed().startsWith(QStringLiteral("```"))) {
      endBlocks();
      QStringList code;
      // Moves past the opening line, whose remaining text is dropped. The loop below stops on the
      // closing fence, which the outer ++i then skips; without one, the block runs to the end of
      // the text.
      ++i;
      while (i < lines.size() && !lines[i].trimmed().startsWith(QStringLiteral("```"))) code << lines[i++];
      if (!code.isEmpty()) nodes.push_back(plainTextNode("paragraph", code.join('\n')));
      continue;
    }
    if (auto m = quote.match(line); m.hasMatch()) {
      endParagraph();
      quoted << m.captured(1).trimmed();
      continue;
    }
    endQuote();
    if (auto m = heading.match(line); m.hasMatch()) {
      endParagraph();
      // The pattern captures one to six hashes, so the index stays within 0 to 5.
      static const char* kHeadings[] = {"header1", "header2", "header3", "header4", "header5", "header6"};
      nodes.push_back(textNode(kHeadings[m.captured(1).size() - 1], m.captured(2)));
      continue;
    }
    if (rule.match(line).hasMatch()) {
      endParagraph();
      nodes.push_back(Json{{"type", "hr"}, {"id", createNodeId()}});
      continue;
    }
    // A pipe line starts a table only when a delimiter row follows; otherwise it is read as
    // ordinary text.
    if (line.trimmed().startsWith('|') && i + 1 < lines.size() && isDelimiterRow(lines[i + 1])) {
      endParagraph();
      Json rows = Json::array();
      auto addRow = [&rows](const QString& rowLine, bool isHeader) {
        Json cells = Json::array();
        for (const auto& c : tableCells(rowLine)) cells.push_back(c.toStdString());
        rows.push_back(Json{{"cells", std::move(cells)}, {"isHeader", isHeader}});
      };
      addRow(line, true);
      Json alignments = Json::array();
      for (const auto& d : tableCells(lines[i + 1])) alignments.push_back(alignmentOf(d));
      for (i += 2; i < lines.size() && lines[i].trimmed().startsWith('|'); ++i) addRow(lines[i], false);
      --i;
      nodes.push_back(Json{{"type", "table"},
                           {"id", createNodeId()},
                           {"rows", std::move(rows)},
                           {"alignments", std::move(alignments)},
                           {"hasHeader", true}});
      continue;
    }
    if (auto m = task.match(line); m.hasMatch()) {
      endParagraph();
      Json node = textNode("taskListItem", m.captured(2));
      node["checked"] = m.captured(1) != " ";
      nodes.push_back(std::move(node));
      continue;
    }
    if (auto m = bullet.match(line); m.hasMatch()) {
      endParagraph();
      nodes.push_back(textNode("unorderedListItem", m.captured(1)));
      continue;
    }
    // The number is not kept: "3. c" stores just "c".
    if (auto m = ordered.match(line); m.hasMatch()) {
      endParagraph();
      nodes.push_back(textNode("orderedListItem", m.captured(1)));
      continue;
    }
    paragraph << line.trimmed();
  }
  // The last block may have no blank line after it to end it.
  endBlocks();

  // Reached when non-blank text produced nothing, as with a fence that holds no lines.
  if (nodes.empty()) nodes.push_back(plainTextNode("paragraph", QString()));
  return dumpJson(doc);
}

}  // namespace tellwick::projects
