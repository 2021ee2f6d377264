// Document JSON to Markdown, node object by node object, without building an
// editor document; only text objects go through the text-object reader.

#include <QStringList>
#include <algorithm>

#include "brava_editor/core/link_attribution.h"
#include "features/documents/domain/entities/entity_ref_attribution.h"
#include "features/documents/domain/entities/footnote_attribution.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/stored_document_content.h"
#include "platform/json/json.h"
#include "platform/text/field_labels.h"

namespace tellwick::editor {

namespace {

// A hostile colon count must not blow up the output; a div needs three.
constexpr qint64 kMarkdownMinFence = 3;
constexpr qint64 kMarkdownMaxFence = 64;

// Strings as they are, null as nothing, anything else as compact JSON.
QString markdownTextForm(const Json* value) {
  if (!value || value->is_null()) return {};
  if (value->is_string()) return toQString(value->get_ref<const std::string&>());
  return dumpJsonString(*value);
}

// Gives the mark that stands before a span; each one needs its counterpart in markdownClosing. An
// attribution not handled here adds nothing and leaves the text plain. Footnotes have no opening
// mark, as their reference is written wholly at the close.
QString markdownOpening(const TextAttribution& attribution, bool strip) {
  if (const auto* named = dynamic_cast<const NamedTextAttribution*>(&attribution)) {
    const QString& name = named->name();
    if (name == u"bold") return QStringLiteral("**");
    if (name == u"italics") return QStringLiteral("*");
    if (name == u"strikethrough") return QStringLiteral("~~");
    if (name == u"underline") return QStringLiteral("<u>");
    return {};
  }
  if (dynamic_cast<const LinkAttribution*>(&attribution)) return QStringLiteral("[");
  if (const auto* ref = dynamic_cast<const EntityRefAttribution*>(&attribution)) {
    // With strip set, both halves of the reference are dropped and the covered text remains. The
    // test here and the one in markdownClosing must agree, or a lone brace would be left.
    if (strip) return {};
    return QStringLiteral("{@") + ref->entityType() + QLatin1Char(' ') + ref->entityId() + QLatin1Char('|');
  }
  return {};
}

QString markdownClosing(const TextAttribution& attribution, bool strip) {
  if (const auto* named = dynamic_cast<const NamedTextAttribution*>(&attribution)) {
    const QString& name = named->name();
    if (name == u"bold") return QStringLiteral("**");
    if (name == u"italics") return QStringLiteral("*");
    if (name == u"strikethrough") return QStringLiteral("~~");
    if (name == u"underline") return QStringLiteral("</u>");
    return {};
  }
  if (const auto* link = dynamic_cast<const LinkAttribution*>(&attribution)) {
    // The address belongs after the text, so the opening is a bare bracket and the closing carries
    // the url.
    return QStringLiteral("](") + link->url() + QLatin1Char(')');
  }
  if (dynamic_cast<const EntityRefAttribution*>(&attribution)) return strip ? QString() : QStringLiteral("}");
  // Exported footnotes keep their reference.
  if (const auto* footnote = dynamic_cast<const FootnoteAttribution*>(&attribution)) {
    // Footnote 3 on "word" gives "word[^3]", the label that jsonNodesToMarkdown repeats in front
    // of the definition. The strip flag has no effect on it.
    return QStringLiteral("[^") + QString::number(footnote->number()) + QLatin1Char(']');
  }
  return {};
}

// Characters a Markdown reader would take for emphasis or code when they
// stand in the writer's text. Inline HTML ("<u>") is left as Markdown allows it.
QString markdownEscaped(QStringView text) {
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\\':
      case u'*':
      case u'_':
      case u'`':
      // All five characters share this one backslash, and the character itself follows below:
      // "a_b" becomes "a\_b".
      case u'~': out += QLatin1Char('\\'); break;
      default: break;
    }
    out += c;
  }
  return out;
}

QString markdownStripLegacyMarkers(const QString& content) {
  QString out;
  qsizetype last = 0;
  auto it = entityRefPattern().globalMatch(content);
  while (it.hasNext()) {
    const auto match = it.next();
    // Copies the text between the previous marker and this one; last is the end of the input
    // already dealt with.
    out += QStringView(content).mid(last, match.capturedStart() - last);
    const QString display = match.captured(3);
    // A marker without a display text falls back to its second capture, so the reference does not
    // vanish from the sentence.
    out += display.isEmpty() ? match.captured(2) : display;
    last = match.capturedEnd();
  }
  // The rest after the last marker, or the whole content when there was none.
  out += QStringView(content).mid(last);
  return out;
}

// The writer's own text: legacy reference markers as their names when asked,
// then escaped.
QString markdownLiteral(QStringView text, bool strip) {
  // Stripping has to come before escaping: an underscore inside a marker would otherwise gain a
  // backslash before the pattern looks for it.
  return strip ? markdownEscaped(markdownStripLegacyMarkers(text.toString())) : markdownEscaped(text);
}

// "hitPoints", "hit_points" and "character1" as "Hit points" and "Character 1".
QString markdownFieldLabel(const std::string& key) {
  QString out;
  const QString name = toQString(key);
  // A term known to the look-up is used as it is and skips the splitting below.
  if (auto term = fieldAbbreviation(name)) return *term;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    if (c == u'_' || c == u'-') {
      out += QLatin1Char(' ');
      continue;
    }
    // A word starts at a capital after a non-capital and at a digit after a non-digit. Runs stay
    // whole, so "level12" splits into "Level 12" and not "Level 1 2".
    const bool wordStart = i > 0 && ((c.isUpper() && !name[i - 1].isUpper()) || (c.isDigit() && !name[i - 1].isDigit()));
    if (wordStart && !out.endsWith(QLatin1Char(' '))) out += QLatin1Char(' ');
    out += out.isEmpty() ? c.toUpper() : c.toLower();
  }
  return out.simplified();
}

void markdownAppendLine(QStringList& lines, const QString& label, const QString& value, bool strip) {
  // A field left blank gives no line, rather than a label with nothing after it.
  if (value.trimmed().isEmpty()) return;
  lines.push_back(QStringLiteral("- **") + label + QStringLiteral(":** ") + markdownLiteral(value, strip));
}

// The values of a custom block (a card, a dual dialogue, a table of rolls) in
// their stored order as readable lines, so a Markdown or text export loses
// none of what the writer typed.
// The node's own keys are left out at its top only: a field the writer named
// "type" (a creature's) is theirs.
void markdownCustomFields(const Json& object, QStringList& lines, bool strip, bool top = true) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    if (top && (key == "type" || key == "id" || key == "metadata" || key == "extraMetadata" || key == "colonCount")) {
      continue;
    }
    const Json& value = it.value();
    if (value.is_object()) {
      // An object with text and no type is read as a text object: its characters are written under
      // the field's own label, without marks for its spans. With a type it is taken for a nested
      // record and walked field by field.
      if (value.contains("text") && !value.contains("type")) {
        markdownAppendLine(lines, markdownFieldLabel(key), markdownTextForm(jsonFind(value, "text")), strip);
      } else {
        // Nested fields join the same flat list, and the key of the object that holds them is not
        // written.
        markdownCustomFields(value, lines, strip, false);
      }
    } else if (value.is_array()) {
      for (const Json& item : value) {
        // Each object in a list becomes one line of its values without their keys: an entry with
        // roll 1 and result "Gold" gives "- 1 | Gold". Its id is skipped, and an entry with
        // nothing to show gives no line.
        if (item.is_object()) {
          QStringList cells;
          for (auto cell = item.begin(); cell != item.end(); ++cell) {
            if (cell.key() == "id") continue;
            const QString text = markdownTextForm(&cell.value());
            if (!text.isEmpty()) cells.push_back(markdownLiteral(text, strip));
          }
          if (!cells.isEmpty()) lines.push_back(QStringLiteral("- ") + cells.join(QStringLiteral(" | ")));
        } else if (!item.is_null()) {
          const QString text = markdownTextForm(&item);
          if (!text.isEmpty()) lines.push_back(QStringLiteral("- ") + markdownLiteral(text, strip));
        }
      }
    } else if (value.is_string() || value.is_number()) {
      // Booleans and nulls held directly by an object are passed over here, although a boolean
      // inside a list entry is written as true or false.
      markdownAppendLine(lines, markdownFieldLabel(key), markdownTextForm(&value), strip);
    }
  }
}

QString markdownCustomBlock(const Json& node, bool strip) {
  QStringList lines;
  markdownCustomFields(node, lines, strip);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Walks the span boundaries from left to right. At each one it writes the text before it, then the
// closing marks, then the opening marks. Text is escaped piece by piece and marks are added
// outside the escaping, so the marks stay live while the writer's own asterisks do not.
QString DocumentSerializer::spannedTextToMarkdown(const SpannedText& text, bool strip) {
  const int length = text.length();
  if (length == 0) return {};
  // One event per span end, sorted by boundary: a span opens before its first
  // character and closes before the character after its last.
  struct Event {
    int boundary;
    bool opens;
    // Borrowed from the spans of the text, which outlive this call's events.
    const TextAttribution* attribution;
  };
  std::vector<Event> events;
  events.reserve(text.spans().spans().size() * 2);
  for (const SpanRun& span : text.spans().spans()) {
    events.push_back({span.start, true, span.attribution.get()});
    // A span's end is its last character, so the mark goes one further: bold over 0 to 3 of "Bold
    // text" has boundaries 0 and 4 and gives "**Bold** text".
    events.push_back({span.end + 1, false, span.attribution.get()});
  }
  // A stable sort keeps events at one boundary in span order. The closing marks are later written
  // in reverse, so two spans over the same range nest properly, which needs this fixed order.
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.boundary < b.boundary; });

  const QString& chars = text.textWithPlaceholders();
  QString out;
  out.reserve(chars.size() + static_cast<qsizetype>(events.size()) * 2);
  int written = 0;
  std::vector<const TextAttribution*> closing;
  std::vector<const TextAttribution*> opening;
  for (std::size_t i = 0; i < events.size();) {
    const int boundary = events[i].boundary;
    closing.clear();
    opening.clear();
    // This inner loop advances the outer index, gathering the whole group at one boundary before
    // anything is written.
    for (; i < events.size() && events[i].boundary == boundary; ++i) {
      (events[i].opens ? opening : closing).push_back(events[i].attribution);
    }
    // An equal value ending and starting here never left the text.
    for (auto c = closing.begin(); c != closing.end();) {
      // Bold over 0 to 3 followed by bold over 4 to 8 meets at 4; both marks are dropped, giving
      // one bold run instead of four asterisks in the middle. One opening is removed for one
      // closing.
      auto o = std::find_if(opening.begin(), opening.end(),
                            [&](const TextAttribution* a) { return sameAttribution(*a, **c); });
      if (o == opening.end()) {
        ++c;
      } else {
        opening.erase(o);
        c = closing.erase(c);
      }
    }
    // The text up to the boundary must go out before the marks, since they belong after it.
    out += markdownLiteral(QStringView(chars).mid(written, boundary - written), strip);
    written = boundary;
    // Last opened, first closed: spans that opened as "**" and "*" close as "*" and "**".
    for (auto c = closing.rbegin(); c != closing.rend(); ++c) out += markdownClosing(**c, strip);
    for (const TextAttribution* o : opening) out += markdownOpening(*o, strip);
  }
  // Text after the last boundary, or all of it when there are no spans.
  out += markdownLiteral(QStringView(chars).mid(written), strip);
  return out;
}

QString DocumentSerializer::textJsonToMarkdown(const Json* value, bool strip) {
  return spannedTextToMarkdown(deserializeSpannedText(value), strip);
}

QString DocumentSerializer::tableJsonToGfm(const Json& node) {
  const Json& rowsJson = jsonArray(node, "rows");
  const Json& alignmentsJson = jsonArray(node, "alignments");
  const Json* headerFlag = jsonFind(node, "hasHeader");
  const bool hasHeader = headerFlag && headerFlag->is_boolean() && headerFlag->get<bool>();
  QStringList alignments;
  for (const Json& a : alignmentsJson) alignments.push_back(markdownTextForm(&a));

  QStringList lines;
  bool first = true;
  for (const Json& row : rowsJson) {
    // Entries that are not objects are skipped before first is cleared, so the header is the first
    // row actually written.
    if (!row.is_object()) continue;
    const Json* cells = jsonFind(row, "cells");
    QStringList texts;
    if (cells && cells->is_array()) {
      for (const Json& cell : *cells) texts.push_back(markdownTextForm(&cell));
    }
    lines.push_back(QStringLiteral("| ") + texts.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
    // GFM takes the line of dashes under the first row as the sign of a header. It follows that
    // row's cell count, not the number of alignments: left and right for three cells give ":---",
    // "---:" and a plain "---".
    if (first && hasHeader) {
      QStringList separators;
      for (qsizetype c = 0; c < texts.size(); ++c) {
        const QString a = c < alignments.size() ? alignments[c] : QString();
        if (a == u"left") {
          separators.push_back(QStringLiteral(":---"));
        } else if (a == u"center") {
          separators.push_back(QStringLiteral(":---:"));
        } else if (a == u"right") {
          separators.push_back(QStringLiteral("---:"));
        } else {
          separators.push_back(QStringLiteral("---"));
        }
      }
      lines.push_back(QStringLiteral("| ") + separators.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
    }
    first = false;
  }
  return lines.join(QLatin1Char('\n'));
}

QString DocumentSerializer::fencedDivJsonToMarkdown(const Json& node) {
  // A missing count becomes 3, a count of 1 is raised to 3 and one of 500 is cut to 64. The same
  // fence is used to open and close, as the closing one must not be shorter.
  const qint64 colons =
      std::clamp(asInt(jsonFind(node, "colonCount")).value_or(kMarkdownMinFence), kMarkdownMinFence, kMarkdownMaxFence);
  const QString fence(static_cast<qsizetype>(colons), QLatin1Char(':'));
  QStringList items;
  for (const Json& c : jsonArray(node, "classes")) items.push_back(QLatin1Char('.') + markdownTextForm(&c));
  const Json& attributes = jsonObject(node, "attributes");
  if (attributes.is_object()) {
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
      const QString value = markdownTextForm(&it.value());
      // The id has its own short form in the attribute list: class "note" with id "tip" gives
      // "{.note #tip}", other attributes a quoted pair.
      if (it.key() == "id") {
        items.push_back(QLatin1Char('#') + value);
      } else {
        items.push_back(toQString(it.key()) + QStringLiteral("=\"") + value + QLatin1Char('"'));
      }
    }
  }
  QString out = fence;
  if (!items.isEmpty()) out += QStringLiteral(" {") + items.join(QLatin1Char(' ')) + QLatin1Char('}');
  out += QLatin1Char('\n');
  const QString inner = markdownTextForm(jsonFind(node, "innerContent"));
  out += inner;
  // The closing fence must start its own line, so a line break is added unless the content already
  // ends with one; empty content needs none.
  if (!inner.isEmpty() && !inner.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
  out += fence;
  return out;
}

QString DocumentSerializer::quartoCodeBlockJsonToMarkdown(const Json& node) {
  const Json* infoJson = jsonFind(node, "infoString");
  // The language stands in when the info string is missing or null, but not when it is an empty
  // text.
  if (!infoJson || infoJson->is_null()) infoJson = jsonFind(node, "language");
  const QString info = markdownTextForm(infoJson);
  const QString code = markdownTextForm(jsonFind(node, "code"));
  QString out = QStringLiteral("```{") + info + QStringLiteral("}\n");
  const Json& options = jsonObject(node, "options");
  bool anyOption = false;
  if (options.is_object()) {
    for (auto it = options.begin(); it != options.end(); ++it) {
      QString value = markdownTextForm(&it.value());
      // Option lines are read as YAML, where a colon or comma can change how a value is
      // understood. "Sales, total" is therefore quoted, while false stays bare and keeps its
      // boolean meaning.
      if (value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char(':')) || value.contains(QLatin1Char(','))) {
        value = QLatin1Char('"') + value + QLatin1Char('"');
      }
      out += QStringLiteral("#| ") + toQString(it.key()) + QStringLiteral(": ") + value + QLatin1Char('\n');
      anyOption = true;
    }
  }
  // The blank line sets the options apart from the code and is left out when either is absent.
  if (anyOption && !code.isEmpty()) out += QLatin1Char('\n');
  out += code + QStringLiteral("\n```");
  return out;
}

// Picks the written form by the node's type. The structured kinds are tested before the test for a
// missing text, because they would otherwise be taken for custom blocks.
QString DocumentSerializer::nodeJsonToMarkdown(const Json& node, bool strip) {
  const QString type = markdownTextForm(jsonFind(node, "type"));
  const Json* text = jsonFind(node, "text");
  // The size test comes first so that reading the seventh character is valid. "header3" gives
  // three hash signs; "header9" is refused here and, if it has a text, ends up as plain text.
  if (type.size() == 7 && type.startsWith(QStringLiteral("header")) && type[6] >= u'1' && type[6] <= u'6') {
    const int level = type[6].unicode() - u'0';
    return QString(level, QLatin1Char('#')) + QLatin1Char(' ') + textJsonToMarkdown(text, strip);
  }
  if (type == u"blockquote") return QStringLiteral("> ") + textJsonToMarkdown(text, strip);
  if (type == u"unorderedListItem") return QStringLiteral("- ") + textJsonToMarkdown(text, strip);
  // The same number on each item is enough, since Markdown readers count on from the first.
  if (type == u"orderedListItem") return QStringLiteral("1. ") + textJsonToMarkdown(text, strip);
  if (type == u"hr") return QStringLiteral("---");
  if (type == u"table") return tableJsonToGfm(node);
  if (type == u"taskListItem") {
    const Json* checked = jsonFind(node, "checked");
    const bool done = checked && checked->is_boolean() && checked->get<bool>();
    return QStringLiteral("- [") + (done ? QLatin1Char('x') : QLatin1Char(' ')) + QStringLiteral("] ") +
           textJsonToMarkdown(text, strip);
  }
  if (type == u"quarto_fenced_div") return fencedDivJsonToMarkdown(node);
  if (type == u"quarto_code_block") return quartoCodeBlockJsonToMarkdown(node);
  // A node without text that is not a paragraph is written field by field, so an unknown kind
  // keeps its content. An unknown kind that has a text is written as that text alone.
  if (!text && type != u"paragraph") return markdownCustomBlock(node, strip);
  return textJsonToMarkdown(text, strip);
}

// Writes the blocks in order and holds the footnote definitions back until the end. The line break
// after a block ends its line, and the one added before the next makes the blank line between
// them.
QString DocumentSerializer::jsonNodesToMarkdown(const Json& nodes, bool strip) {
  QString out;
  // Pointers into the given array, which stays unchanged throughout.
  std::vector<const Json*> footnotes;
  bool previousIsListItem = false;
  bool first = true;
  for (const Json& node : nodes) {
    if (!node.is_object()) continue;
    const QString type = markdownTextForm(jsonFind(node, "type"));
    if (type == u"footnote_def") {
      footnotes.push_back(&node);
      // Skipping leaves previousIsListItem as it was, so a definition stored between two list
      // items does not split the list.
      continue;
    }
    // Blocks are set apart by a blank line, or every Markdown reader would
    // run a chapter's paragraphs (and quotes) together into one; list items
    // stay together so a list stays one list.
    const bool listItem = type == u"unorderedListItem" || type == u"orderedListItem" || type == u"taskListItem";
    // A paragraph, two list items and a paragraph get a blank line before the first item and after
    // the second, none between the items.
    if (!first && !(listItem && previousIsListItem)) out += QLatin1Char('\n');
    out += nodeJsonToMarkdown(node, strip);
    out += QLatin1Char('\n');
    previousIsListItem = listItem;
    first = false;
  }
  if (!footnotes.empty()) {
    out += QLatin1Char('\n');
    for (const Json* footnote : footnotes) {
      const Json* number = jsonFind(*footnote, "footnoteNumber");
      // Definitions come in two shapes: a number with bodyText, or a footnoteId with content. The
      // presence of a number decides which pair is read.
      if (number && !number->is_null()) {
        out += QStringLiteral("[^") + markdownTextForm(number) + QStringLiteral("]: ") +
               markdownTextForm(jsonFind(*footnote, "bodyText"));
      } else {
        out += QStringLiteral("[^") + markdownTextForm(jsonFind(*footnote, "footnoteId")) + QStringLiteral("]: ") +
               markdownTextForm(jsonFind(*footnote, "content"));
      }
      out += QLatin1Char('\n');
    }
  }
  // Removes the line break after the last block, and the one put before the footnotes when they
  // are the sole content.
  return out.trimmed();
}

// Reports unreadable content as an error, where toMarkdown hands it back as text. Empty content is
// not an error and gives an empty text.
Result<QString, QString> DocumentSerializer::toMarkdownStrict(std::string_view content, bool strip) {
  if (content.empty()) return QString();
  auto decoded = projects::decodeStoredContent(content);
  if (!decoded) return fail(decoded.error().message);
  if (decoded->shape != projects::StoredContentShape::json) {
    // Parsed a second time just to get the parser's own message; if that parse succeeds, the
    // general message is used.
    auto parsed = parseJson(content);
    return fail(parsed ? QStringLiteral("Invalid document JSON") : parsed.error().message);
  }
  const Json& root = decoded->json;
  // A bare array is accepted as the node list itself.
  if (root.is_array()) return jsonNodesToMarkdown(root, strip);
  if (!root.is_object()) return fail(QStringLiteral("Invalid document JSON: expected {nodes:[...]}"));
  const Json* nodes = jsonFind(root, "nodes");
  // An object without a node list counts as an empty document, not as an error.
  if (!nodes || !nodes->is_array()) return QString();
  return jsonNodesToMarkdown(*nodes, strip);
}

QString DocumentSerializer::toMarkdown(std::string_view content, bool strip) {
  if (content.empty()) return {};
  // One decoding serves both the shape check and the writing: a project's
  // documents are read whole, many megabytes of them.
  auto decoded = projects::decodeStoredContent(content);
  if (decoded && projects::isDocumentJson(*decoded)) {
    // Points into the decoded value, which must stay alive until the nodes are written.
    const Json* nodes = jsonFind(decoded->json, "nodes");
    if (!nodes || !nodes->is_array()) return QString();
    return jsonNodesToMarkdown(*nodes, strip);
  }
  // Content that is not document JSON is passed on as the text it already is: markers are replaced
  // on request, but nothing is escaped, so existing Markdown keeps its marks.
  if (strip) return markdownStripLegacyMarkers(toQString(content));
  return toQString(content);
}

}  // namespace tellwick::editor
