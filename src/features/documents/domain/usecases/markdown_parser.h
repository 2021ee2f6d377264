#pragma once

// Markdown text to a tree of blocks with inline spans, in one forward pass
// over the lines. Any text parses: a construct it does not know stays text,
// unclosed ones degrade (an open code fence becomes raw text, an open div
// takes the rest). The tree's types are the reader's own and never mix with
// the editor's nodes.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tellwick::editor::markdown {

class InlineSpan {
 public:
  virtual ~InlineSpan() = default;
  virtual bool equals(const InlineSpan& other) const = 0;
  virtual QString toString() const = 0;
};
using InlineSpanPtr = std::shared_ptr<const InlineSpan>;
using InlineSpans = std::vector<InlineSpanPtr>;

bool sameSpans(const InlineSpans& a, const InlineSpans& b);
QString spansToString(const InlineSpans& spans);

struct TextSpan final : InlineSpan {
  explicit TextSpan(QString t) : text(std::move(t)) {}
  QString text;
  bool equals(const InlineSpan& other) const override;
  QString toString() const override;
};

// Bold, italic and strikethrough hold inline children.
struct StyledSpan : InlineSpan {
  explicit StyledSpan(InlineSpans c) : children(std::move(c)) {}
  InlineSpans children;
  bool equals(const InlineSpan& other) const override;
};
struct BoldSpan final : StyledSpan {
  using StyledSpan::StyledSpan;
  QString toString() const override;
};
struct ItalicSpan final : StyledSpan {
  using StyledSpan::StyledSpan;
  QString toString() const override;
};
struct StrikethroughSpan final : StyledSpan {
  using StyledSpan::StyledSpan;
  QString toString() const override;
};

struct CodeSpan final : InlineSpan {
  explicit CodeSpan(QString c) : code(std::move(c)) {}
  QString code;
  bool equals(const InlineSpan& other) const override;
  QString toString() const override;
};

struct LinkSpan final : InlineSpan {
  LinkSpan(QString t, QString u) : text(std::move(t)), url(std::move(u)) {}
  QString text;
  QString url;
  bool equals(const InlineSpan& other) const override;
  QString toString() const override;
};

struct EntityRefSpan final : InlineSpan {
  EntityRefSpan(QString type, QString id, QString display)
      : entityType(std::move(type)), entityId(std::move(id)), displayText(std::move(display)) {}
  QString entityType;
  QString entityId;
  QString displayText;
  bool equals(const InlineSpan& other) const override;
  QString toString() const override;
};

struct FootnoteRefSpan final : InlineSpan {
  explicit FootnoteRefSpan(QString id) : footnoteId(std::move(id)) {}
  QString footnoteId;
  bool equals(const InlineSpan& other) const override;
  QString toString() const override;
};

enum class TableColumnAlignment { none, left, center, right };
QString toString(TableColumnAlignment alignment);

struct ListItemNode {
  InlineSpans content;
};
struct TaskListItemData {
  InlineSpans content;
  bool checked = false;
};
struct TableRowData {
  QStringList cells;
  bool isHeader = false;
};

// Text keys in insertion order; a repeated key keeps its place.
class OrderedTextMap {
 public:
  void set(const QString& key, const QString& value);
  const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }
  std::optional<QString> value(const QString& key) const;
  friend bool operator==(const OrderedTextMap&, const OrderedTextMap&) = default;

 private:
  std::vector<std::pair<QString, QString>> entries_;
};

class DocumentNode {
 public:
  virtual ~DocumentNode() = default;
  virtual QString toString() const = 0;
};
using DocumentNodePtr = std::shared_ptr<const DocumentNode>;

struct ParagraphNode final : DocumentNode {
  InlineSpans content;
  QString toString() const override;
};
struct HeadingNode final : DocumentNode {
  int level = 1;
  InlineSpans content;
  QString toString() const override;
};
struct ListNode final : DocumentNode {
  bool ordered = false;
  std::vector<ListItemNode> items;
  QString toString() const override;
};
struct TaskListNode final : DocumentNode {
  std::vector<TaskListItemData> items;
  QString toString() const override;
};
struct TableNode final : DocumentNode {
  std::vector<TableRowData> rows;
  std::vector<TableColumnAlignment> alignments;
  bool hasHeader = true;
  QString toString() const override;
};
struct BlockquoteNode final : DocumentNode {
  InlineSpans content;
  QString toString() const override;
};
struct CodeBlockNode final : DocumentNode {
  QString code;
  std::optional<QString> language;
  QString toString() const override;
};
struct QuartoCodeBlockNode final : DocumentNode {
  QString language;
  QString infoString;
  OrderedTextMap options;
  QString code;
  QString toString() const override;
};
struct FencedDivNode final : DocumentNode {
  QStringList classes;
  OrderedTextMap attributes;
  QString innerContent;
  int colonCount = 3;
  QString toString() const override;
};
struct FootnoteDefNode final : DocumentNode {
  QString footnoteId;
  QString content;
  QString toString() const override;
};
struct RawNode final : DocumentNode {
  QString text;
  QString toString() const override;
};

// Each pattern the reader runs, as written in ECMAScript, beside its translation.
struct PatternTranslation {
  QString name;
  QString ecmaScript;
  const QRegularExpression* translated;
};
std::vector<PatternTranslation> patternTranslations();

struct ParsedDocument {
  std::vector<DocumentNodePtr> nodes;
};

// Keeps no state between calls.
class MarkdownParser {
 public:
  ParsedDocument parse(const QString& markdown) const;
  // Inline content of one block's text (paragraphs, headings, quotes, items).
  InlineSpans parseInlineContent(const QString& text) const;
  // The classes and attributes of a fenced div's attribute text.
  std::pair<QStringList, OrderedTextMap> parseDivAttributes(const QString& text) const;
};

}  // namespace tellwick::editor::markdown
