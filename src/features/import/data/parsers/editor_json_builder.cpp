/*
 * Converts flat formatted paragraphs and footnotes into document JSON, and flattens such JSON back
 * to plain text. On the way in, the runs of a paragraph are merged, concatenated into one string,
 * and their flags become attribution spans over that string. The way back reads only the text and
 * footnote bodies, so formatting, ids and footnote numbers are dropped.
 */
#include "features/import/data/parsers/editor_json_builder.h"

#include "features/import/data/parsers/import_text.h"
#include "platform/json/json.h"

namespace tellwick::importing {

namespace {

std::vector<FormattedRun> mergeAdjacentRuns(const std::vector<FormattedRun>& runs) {
  std::vector<FormattedRun> merged;
  for (const FormattedRun& run : runs) {
    // Only the last merged run is compared, so an empty run of another format still keeps its
    // neighbours apart: bold "a", plain "", bold "b" ends as two bold spans, 0-0 and 1-1.
    if (!merged.empty() && merged.back().sameFormat(run)) {
      merged.back().text += run.text;
    } else {
      merged.push_back(run);
    }
  }
  return merged;
}

Json spanOf(qsizetype start, qsizetype end, const char* type) {
  Json span = Json::object();
  span["start"] = start;
  span["end"] = end;
  span["attribution"] = Json{{"type", type}};
  return span;
}

Json paragraphNode(const FormattedParagraph& paragraph, int index) {
  QString text;
  Json spans = Json::array();
  for (const FormattedRun& run : mergeAdjacentRuns(paragraph.runs)) {
    // An empty run would give an end one below its start.
    if (run.text.isEmpty()) continue;
    const qsizetype start = text.size();
    text += run.text;
    // Offsets count UTF-16 units of the joined text: plain "Hi " then bold "you" gives the bold
    // span start 3, end 5.
    const qsizetype end = text.size() - 1;  // inclusive
    // Each flag gets its own span, so a bold italic run yields two over the same range.
    if (run.bold) spans.push_back(spanOf(start, end, "bold"));
    if (run.italic) spans.push_back(spanOf(start, end, "italic"));
    if (run.underline) spans.push_back(spanOf(start, end, "underline"));
    if (run.strikethrough) spans.push_back(spanOf(start, end, "strikethrough"));
  }
  Json node = Json::object();
  node["type"] = importJsonString(paragraph.blockType);
  node["id"] = "import_node_" + std::to_string(index);
  Json body = Json::object();
  body["text"] = importJsonString(text);
  body["spans"] = std::move(spans);
  node["text"] = std::move(body);
  return node;
}

}  // namespace

bool FormattedRun::sameFormat(const FormattedRun& other) const {
  return bold == other.bold && italic == other.italic && underline == other.underline &&
         strikethrough == other.strikethrough;
}

QString editorJsonFromParagraphs(const std::vector<FormattedParagraph>& paragraphs,
                                 const std::vector<FootnoteEntry>& footnotes) {
  Json nodes = Json::array();
  int index = 0;
  for (const FormattedParagraph& paragraph : paragraphs) nodes.push_back(paragraphNode(paragraph, index++));
  for (const FootnoteEntry& footnote : footnotes) {
    Json node = Json::object();
    node["type"] = "footnote_def";
    node["id"] = "import_node_" + std::to_string(index++);
    node["footnoteNumber"] = footnote.number;
    node["bodyText"] = importJsonString(footnote.text);
    nodes.push_back(std::move(node));
  }
  // Index 0 is still free here, since no paragraph or footnote has taken an id.
  if (nodes.empty()) nodes.push_back(paragraphNode(FormattedParagraph{}, 0));
  Json document = Json::object();
  document["version"] = 1;
  document["nodes"] = std::move(nodes);
  return QString::fromStdString(dumpJson(document));
}

QString plainTextFromEditorJson(const QString& text) {
  const auto parsed = parseJson(text);
  if (!parsed.ok() || !parsed->is_object()) return text;
  const Json* nodes = jsonFind(*parsed, "nodes");
  if (!nodes || !nodes->is_array()) return text;
  QString out;
  const auto write = [&out](const QString& piece) {
    // The break depends on the output so far, not on the count of pieces: "" then "a" gives "a",
    // while "a" then "" keeps a trailing break.
    if (!out.isEmpty()) out += QLatin1Char('\n');
    out += piece;
  };
  for (const Json& node : *nodes) {
    if (!node.is_object()) continue;
    const Json* body = jsonFind(node, "text");
    if (body && body->is_object()) {
      const Json* inner = jsonFind(*body, "text");
      // A body without text still counts as an empty line, unlike an empty footnote below, which
      // is skipped.
      if (!inner || inner->is_null()) {
        write(QString());
      } else if (inner->is_string()) {
        write(toQString(inner->get_ref<const std::string&>()));
      } else {
        write(toQString(dumpJson(*inner)));
      }
    } else if (body && body->is_string()) {
      write(toQString(body->get_ref<const std::string&>()));
    }
    const Json* footnote = jsonFind(node, "bodyText");
    if (footnote && footnote->is_string() && !footnote->get_ref<const std::string&>().empty()) {
      write(toQString(footnote->get_ref<const std::string&>()));
    }
  }
  return out;
}

}  // namespace tellwick::importing
