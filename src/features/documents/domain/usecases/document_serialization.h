#pragma once

// Stored document content to the editor's document and back: the reader of
// every stored shape (document JSON, its older shapes, plain text), the text
// object encoding of attributed text, and Markdown to document JSON.
//
// A value of the wrong JSON kind counts as missing and takes the read default,
// with a warning naming the node's index and the key (never content). Only
// content that cannot be read in any stored shape at all is an error.

#include <QRegularExpression>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "brava_editor/core/document.h"
#include "brava_editor/core/metadata_value.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/text/spanned_text.h"

namespace tellwick::editor {

namespace markdown {
class InlineSpan;
}

struct DocumentReadError {
  // The node's place in the node list; -1 for the content as a whole.
  qint64 nodeIndex = -1;
  QString key;
  // The JSON type that was expected, or empty.
  QString expected;
  QString message;
};

class DocumentSerializer {
 public:
  using DocumentPtr = std::shared_ptr<MutableDocument>;

  // Never a document without nodes. Fails only for content nested deeper than
  // the stored-content limit; nothing partial is returned.
  [[nodiscard]] static Result<DocumentPtr, DocumentReadError> fromJsonFlexible(std::string_view content);
  [[nodiscard]] static Result<DocumentPtr, DocumentReadError> fromJsonFlexible(const QString& content);
  // The same read through one JSON tree of the whole content: what the read
  // above falls back on for every shape but an object with a "nodes" list.
  [[nodiscard]] static Result<DocumentPtr, DocumentReadError> fromJsonWholeTree(std::string_view content);

  // The document as compact document JSON, every key in the stored order.
  static std::string toJson(const MutableDocument& document);
  // One node's entry of the "nodes" list, as toJson writes it.
  static std::string nodeToJson(const DocumentNode& node);

  // True for JSON holding a node list: a list, or an object whose "nodes" or
  // "document" is a list. Builds no JSON value.
  static bool holdsNodeList(std::string_view content);
  // True only for an object holding both "version" and "nodes".
  static bool isJsonFormat(std::string_view content);
  // Older inline entity markers ("{@character kara_voss|Kara}") in the text
  // objects become their display text with an entity reference span; later
  // spans move with their words. The input itself when nothing changes or
  // anything fails.
  static std::string migrateEntityRefs(const std::string& content);

  // The text nodes' texts, one per line, blocks left out; trimmed. The content
  // itself when it cannot be read.
  static QString extractPlainText(std::string_view content);
  static QString documentToPlainText(const MutableDocument& document);
  // One line per node, blocks as a short bracketed summary, for line diffs.
  static QStringList documentToLines(const MutableDocument& document);
  static QString nodeToTextLine(const DocumentNode& node);

  // Markdown to document JSON text; never fails. Blank input gives no nodes.
  static std::string fromMarkdown(const QString& markdown);
  static std::string fromMarkdown(std::string_view markdownUtf8);

  // Stored content (document JSON, or older plain text / Markdown passed on as
  // it is) as Markdown with tables, fenced divs, code blocks and footnotes.
  // Never fails: document JSON that cannot be converted comes back unchanged.
  // Stripping turns entity references into their plain text.
  static QString toMarkdown(std::string_view content, bool stripEntityRefs = false);
  // Fails on content that is not JSON, or JSON that is neither an object nor
  // an array of nodes.
  [[nodiscard]] static Result<QString, QString> toMarkdownStrict(std::string_view content, bool stripEntityRefs);
  // The node writers the strict conversion walks with.
  static QString jsonNodesToMarkdown(const Json& nodes, bool stripEntityRefs);
  static QString nodeJsonToMarkdown(const Json& node, bool stripEntityRefs);
  static QString quartoCodeBlockJsonToMarkdown(const Json& node);
  static QString fencedDivJsonToMarkdown(const Json& node);
  static QString tableJsonToGfm(const Json& node);
  static QString textJsonToMarkdown(const Json* value, bool stripEntityRefs);
  // Markers at span boundaries as they stand; overlapping spans are not re-nested.
  static QString spannedTextToMarkdown(const SpannedText& text, bool stripEntityRefs);

  // One empty paragraph with a fresh id.
  static DocumentPtr createEmptyDocument();

  // The text object {"text", "spans"}; spans grouped by attribution value in
  // the order values are first met, each group in start order.
  static Json serializeSpannedText(const SpannedText& text);
  // None for attributions the stored format does not carry (colour, script).
  static std::optional<Json> serializeAttribution(const TextAttribution& attribution);

  // Readers shared with the writer's side. `nodeIndex` only names the node in
  // warnings (-1 for none).
  static SpannedText deserializeSpannedText(const Json* value, qint64 nodeIndex = -1);
  static AttributionPtr deserializeAttribution(const Json& object, qint64 nodeIndex = -1);
  static MetadataMap exportMetadata(const Json& node, qint64 nodeIndex = -1);
  // Integers as they are, other numbers cut towards zero, integer texts parsed;
  // none for anything else and outside the 64-bit range.
  static std::optional<qint64> asInt(const Json* value);

  static SpannedText inlineSpansToSpannedText(const std::vector<std::shared_ptr<const markdown::InlineSpan>>& spans);
};

// The legacy inline entity marker: group 1 the entity type, 2 the id, 3 the
// display text (an empty one counts as none).
const QRegularExpression& entityRefPattern();

// Before plain-text migration and Markdown parsing: "\r\n" and a lone "\r"
// become "\n", and one leading U+FEFF is dropped.
QString normalizeLineEndings(const QString& text);

}  // namespace tellwick::editor
