/*
 * Turns stored JSON text into editor documents and back, converts Markdown into the same JSON,
 * rewrites inline entity markers as spans, and renders documents as plain text. Reading tries the
 * strictest and cheapest way first: a direct scan of the text, then a streamed parse that builds
 * one element at a time, then a decode of the whole tree. An attempt that gives up is thrown away
 * whole, so the next one starts from the untouched text. All three feed one kind of node list,
 * which settles ids. Text holding no node list becomes one paragraph per line. Writing picks keys
 * by node class, and these keys must match the ones read here.
 */
#include "features/documents/domain/usecases/document_serialization.h"

#include <QSet>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "brava_editor/core/editor.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/core/task_node.h"
#include "features/annotations/domain/annotation_attribution.h"
#include "features/documents/domain/entities/ability_node.h"
#include "features/documents/domain/entities/affiliation_node.h"
#include "features/documents/domain/entities/callout_box_node.h"
#include "features/documents/domain/entities/dm_note_node.h"
#include "features/documents/domain/entities/document_separator_node.h"
#include "features/documents/domain/entities/dual_dialogue_node.h"
#include "features/documents/domain/entities/entity_ref_attribution.h"
#include "features/documents/domain/entities/footnote_attribution.h"
#include "features/documents/domain/entities/footnote_definition_node.h"
#include "features/documents/domain/entities/item_node.h"
#include "features/documents/domain/entities/lenient_int.h"
#include "features/documents/domain/entities/named_style_attribution.h"
#include "features/documents/domain/entities/npc_dialogue_node.h"
#include "features/documents/domain/entities/quest_node.h"
#include "features/documents/domain/entities/random_table_node.h"
#include "features/documents/domain/entities/recipe_node.h"
#include "features/documents/domain/entities/room_entry_node.h"
#include "features/documents/domain/entities/stat_block_node.h"
#include "features/documents/domain/usecases/markdown_parser.h"
#include "features/documents/domain/usecases/stored_document_content.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/log/debug_log.h"

namespace tellwick::editor {

using projects::decodeStoredContent;
using projects::StoredContentShape;
using projects::StoredNodeFields;

namespace {

constexpr const char* kSerializerLog = "DocumentSerializer";

// A stored text's spans in stored order, those that conflict with an earlier one dropped.
SpannedText serializerKeepSpans(SpannedText text, std::vector<SpanRun> runs, qint64 nodeIndex);

// Takes the editor's own mark names, which are not always the stored ones: the italic mark is
// "italics" here but "italic" in the JSON.
AttributionPtr namedAttribution(const char* name) { return NamedTextAttribution::make(QString::fromLatin1(name)); }

// Copies a JSON value into a metadata value, calling itself once per nesting level, so the depth
// of the input is the depth of the call stack. Null and the kinds that JSON text cannot hold give
// an empty value.
MetadataValue serializerMetadataFromJson(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return {};
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return static_cast<qint64>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // An unsigned number fits a signed 64-bit value only up to 9223372036854775807. One above
      // that becomes a double, which keeps its size but may lose its last digits, instead of
      // wrapping to a negative number.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return static_cast<qint64>(u);
      return static_cast<double>(u);
    }
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::string:
      // Taken by reference, so the string is converted without a copy of the JSON value first.
      return toQString(value.get_ref<const std::string&>());
    case Json::value_t::array: {
      MetadataValue::List list;
      list.reserve(value.size());
      for (const Json& item : value) list.push_back(serializerMetadataFromJson(item));
      return list;
    }
    case Json::value_t::object: {
      MetadataMap map;
      for (auto it = value.begin(); it != value.end(); ++it)
        map.set(toQString(it.key()), serializerMetadataFromJson(*it));
      return map;
    }
    default:
      return {};
  }
}

// The reads of one node object, with the node's place for warnings.
class SerializerNodeReader {
 public:
  // The index is the element's place in the stored list. It goes along into the nested reads, so a
  // warning about a span can still name its node.
  SerializerNodeReader(const Json& node, qint64 index) : fields_(node, index, kSerializerLog) {}

  const StoredNodeFields& fields() const { return fields_; }
  // The fallback stands in only when the read gives no value at all.
  QString text(const char* key, const QString& fallback = {}) const { return fields_.text(key).value_or(fallback); }
  std::optional<QString> optionalText(const char* key) const { return fields_.text(key); }
  // An absent flag reads as false, so a node stored without isCollapsed comes up open.
  bool flag(const char* key) const { return fields_.boolean(key).value_or(false); }
  // A whole number of at least 0 (a negative indent is no indent).
  int indent() const {
    const auto v = fields_.integer("indent").value_or(0);
    // The upper bound keeps the cast from wrapping: a stored 5000000000 becomes 2147483647, and -3
    // becomes 0.
    return static_cast<int>(std::clamp<qint64>(v, 0, std::numeric_limits<int>::max()));
  }
  std::optional<qint64> lenientInt(const char* key) const { return DocumentSerializer::asInt(fields_.present(key)); }
  // Hands the raw member on, which may be missing, a plain string or an object with spans;
  // deserializeSpannedText tells these apart.
  SpannedText spannedText(const char* key) const {
    return DocumentSerializer::deserializeSpannedText(fields_.present(key), fields_.index());
  }
  // Flattens every value to text, since the field map holds strings only. A "fields" member that
  // is no object gives an empty map, and the node is still built.
  BlockFields fieldMap() const {
    BlockFields out;
    if (const Json* map = fields_.object("fields")) {
      for (auto it = map->begin(); it != map->end(); ++it) out.insert(toQString(it.key()), jsonFieldText(*it, {}));
    }
    return out;
  }
  // A list's items in text form; a list of another kind counts as absent.
  QStringList textList(const char* key, const QString& nullText) const {
    QStringList out;
    if (const Json* list = fields_.array(key)) {
      for (const Json& item : *list) out << jsonFieldText(item, nullText);
    }
    return out;
  }
  MetadataValue objectValue(const char* key) const {
    const Json* object = fields_.object(key);
    // An absent object gives an empty map and not an empty value, so the metadata entry is a map
    // in either case and the writer puts out {} for it.
    return object ? serializerMetadataFromJson(*object) : MetadataValue(MetadataMap());
  }

 private:
  StoredNodeFields fields_;
};

NodePtr serializerEmptyParagraph(const QString& id) { return ParagraphNode::make(id, SpannedText()); }

// Reads a table as a single text paragraph, one line per row. The rows [a, b] and [c, d] give "a |
// b", a line break and "c | d". Only the cells are read, and since the result is an ordinary
// paragraph, a later save writes it as one.
NodePtr serializerReadTable(const QString& id, const SerializerNodeReader& r) {
  QStringList lines;
  if (const Json* rows = r.fields().array("rows")) {
    for (const Json& row : *rows) {
      // A row that is no object adds no line, while an object without a cell list adds an empty
      // one.
      if (!row.is_object()) continue;
      QStringList cells;
      const Json* list = jsonFind(row, "cells");
      if (list && list->is_array()) {
        for (const Json& cell : *list) cells << jsonFieldText(cell, QStringLiteral("null"));
      }
      lines << cells.join(QStringLiteral(" | "));
    }
  }
  return ParagraphNode::make(id, SpannedText(lines.join(u'\n')));
}

// The block lives on as a paragraph whose text is only a view of it. The real content sits in the
// "quarto" metadata entries, and serializerParagraph rebuilds the stored block from those and not
// from the shown text.
NodePtr serializerReadFencedDiv(const QString& id, const SerializerNodeReader& r) {
  const QStringList classes = r.textList("classes", QStringLiteral("null"));
  const QString inner = r.text("innerContent");
  // Three is also what the writer falls back to, so both sides agree on a block without a count.
  const qint64 colons = r.lenientInt("colonCount").value_or(3);
  // Classes "note" and "wide" with the inner text "Hi" show as "[note, wide] Hi"; without classes
  // the text is "[fenced div] Hi".
  const QString shown = (classes.isEmpty() ? QStringLiteral("[fenced div]")
                                           : QStringLiteral("[") + classes.join(QStringLiteral(", ")) + u']') +
                        u' ' + inner;
  MetadataValue::List classValues;
  for (const QString& c : classes) classValues.emplace_back(c);
  // These key names are a contract with serializerParagraph: quartoNodeType selects the branch
  // there and the others fill its members. Renaming one on this side alone would lose its value at
  // the next save.
  MetadataMap metadata{{QStringLiteral("quartoNodeType"), QStringLiteral("quarto_fenced_div")},
                       {QStringLiteral("quartoClasses"), std::move(classValues)},
                       {QStringLiteral("quartoAttributes"), r.objectValue("attributes")},
                       {QStringLiteral("quartoInnerContent"), inner},
                       {QStringLiteral("quartoColonCount"), colons}};
  return ParagraphNode::make(id, SpannedText(shown), 0, metadata);
}

// Works as the fenced div does: the text is a view, and the metadata is what gets saved.
NodePtr serializerReadCodeBlock(const QString& id, const SerializerNodeReader& r) {
  const QString language = r.text("language");
  // The language stands in for a missing info string, so a block stored with only a language still
  // has one to write back.
  const QString infoString = r.text("infoString", language);
  const QString code = r.text("code");
  MetadataMap metadata{{QStringLiteral("quartoNodeType"), QStringLiteral("quarto_code_block")},
                       {QStringLiteral("quartoLanguage"), language},
                       {QStringLiteral("quartoInfoString"), infoString},
                       {QStringLiteral("quartoOptions"), r.objectValue("options")},
                       {QStringLiteral("quartoCode"), code}};
  return ParagraphNode::make(id, SpannedText(QStringLiteral("[code: ") + language + QStringLiteral("] ") + code), 0,
                             metadata);
}

// Builds the structured blocks, each with its own defaults for missing members. A type it does not
// know gives null, which the caller turns into an empty paragraph.
NodePtr serializerReadBlock(const QString& type, const QString& id, const SerializerNodeReader& r) {
  // A lambda, so the member is looked up only in the branches that use it.
  const auto link = [&] { return r.optionalText("linkedCompendiumId"); };
  if (type == u"stat_block") {
    return std::make_shared<const StatBlockNode>(id, r.text("system", QStringLiteral("dnd5e")), r.fieldMap(),
                                                 r.optionalText("linkedCharacterId"), link(), r.flag("isCollapsed"));
  }
  if (type == u"random_table") {
    return std::make_shared<const RandomTableNode>(id, r.text("dieType", QStringLiteral("d6")), r.optionalText("title"),
                                                   r.textList("rows", {}), link(), r.flag("isCollapsed"));
  }
  if (type == u"room_entry") {
    return std::make_shared<const RoomEntryNode>(id, r.text("roomName", QStringLiteral("Unnamed Room")),
                                                 r.text("readAloud"), r.text("description"), r.text("monsters"),
                                                 r.text("treasure"), link(), r.flag("isCollapsed"));
  }
  if (type == u"dual_dialogue") {
    return std::make_shared<const DualDialogueNode>(id, r.text("character1"), r.text("dialogue1"), r.text("character2"),
                                                    r.text("dialogue2"), r.flag("isCollapsed"));
  }
  if (type == u"callout_box") {
    return std::make_shared<const CalloutBoxNode>(id, r.text("calloutType", QStringLiteral("info")), r.text("text"),
                                                  r.flag("isCollapsed"));
  }
  if (type == u"npc_dialogue") {
    return std::make_shared<const NpcDialogueNode>(id, r.text("npcName", QStringLiteral("NPC")), r.text("dialogueText"),
                                                   r.optionalText("linkedCharacterId"), link(), r.flag("isCollapsed"));
  }
  if (type == u"dm_note") {
    return std::make_shared<const DmNoteNode>(id, r.text("noteText"), r.text("gmTitle", QStringLiteral("DM Note")),
                                              link(), r.flag("isCollapsed"));
  }
  if (type == u"item") return std::make_shared<const ItemNode>(id, r.fieldMap(), link(), r.flag("isCollapsed"));
  if (type == u"quest") return std::make_shared<const QuestNode>(id, r.fieldMap(), link(), r.flag("isCollapsed"));
  if (type == u"recipe") return std::make_shared<const RecipeNode>(id, r.fieldMap(), link(), r.flag("isCollapsed"));
  if (type == u"affiliation") {
    return std::make_shared<const AffiliationNode>(id, r.fieldMap(), link(), r.flag("isCollapsed"));
  }
  if (type == u"ability") {
    // The sections are carried as whatever JSON they were. The entry is set only when the member
    // is present, because the writer puts the member out whenever the entry exists.
    MetadataMap metadata;
    if (const Json* sections = r.fields().present("expandedSections")) {
      metadata.set(QStringLiteral("expandedSections"), serializerMetadataFromJson(*sections));
    }
    return std::make_shared<const AbilityNode>(id, r.fieldMap(), link(), r.flag("isCollapsed"), metadata);
  }
  return nullptr;
}

// The stored types read as a paragraph of that block type.
bool serializerIsHeadingType(const QString& type) {
  static const QSet<QString> headings{QStringLiteral("header1"), QStringLiteral("header2"), QStringLiteral("header3"),
                                      QStringLiteral("header4"), QStringLiteral("header5"), QStringLiteral("header6"),
                                      QStringLiteral("blockquote")};
  return headings.contains(type);
}

// Chooses the node class by the stored type. The tests are exact string matches, and a type that
// none of them takes ends as an empty paragraph, so a node is always returned.
NodePtr serializerReadNode(const Json& node, qint64 index, const QString& id) {
  const SerializerNodeReader r(node, index);
  const QString type = r.text("type");
  // Read for every node, so its value rules hold for every node object.
  MetadataMap metadata = DocumentSerializer::exportMetadata(node, index);

  if (type == u"paragraph") return ParagraphNode::make(id, r.spannedText("text"), r.indent(), metadata);
  if (serializerIsHeadingType(type)) {
    // The stored type goes in first and the metadata is laid over it, so a blockType that came
    // from customBlockType or extraMetadata has the last word over the type.
    MetadataMap withType{{QStringLiteral("blockType"), NamedTextAttribution::make(type)}};
    for (const auto& [key, value] : metadata) withType.set(key, value);
    return ParagraphNode::make(id, r.spannedText("text"), r.indent(), withType);
  }
  if (type == u"unorderedListItem" || type == u"orderedListItem") {
    return std::make_shared<const ListItemNode>(
        id, type == u"orderedListItem" ? ListItemType::ordered : ListItemType::unordered, r.spannedText("text"),
        r.indent());
  }
  if (type == u"taskListItem") {
    // There is no separate class for this type: it becomes a bullet whose text starts with its
    // state, such as "[x] Buy rope". Only the plain text is taken, since span offsets would no
    // longer fit behind the four added characters.
    const QString prefix = r.flag("checked") ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
    return ListItemNode::unordered(id, SpannedText(prefix + r.spannedText("text").plainText()));
  }
  if (type == u"task")
    return std::make_shared<const TaskNode>(id, r.flag("isComplete"), r.spannedText("text"), r.indent());
  if (type == u"image") return std::make_shared<const ImageNode>(id, r.text("imageUrl"));
  if (type == u"hr") return std::make_shared<const HorizontalRuleNode>(id);
  if (type == u"document_separator") {
    return std::make_shared<const DocumentSeparatorNode>(id, r.text("sourceDocumentId"), r.text("documentTitle"));
  }
  if (type == u"table") return serializerReadTable(id, r);
  if (type == u"footnote_def") {
    // Two shapes share this type. The writer stores footnoteNumber with bodyText, which gives a
    // real definition node. The Markdown conversion stores footnoteId with content and no number,
    // which gives a paragraph such as "[^a]: See the map".
    if (const auto number = r.lenientInt("footnoteNumber")) {
      return std::make_shared<const FootnoteDefinitionNode>(id, *number, r.text("bodyText"));
    }
    return ParagraphNode::make(
        id, SpannedText(QStringLiteral("[^") + r.text("footnoteId") + QStringLiteral("]: ") + r.text("content")));
  }
  if (type == u"quarto_fenced_div") return serializerReadFencedDiv(id, r);
  if (type == u"quarto_code_block") return serializerReadCodeBlock(id, r);
  if (NodePtr block = serializerReadBlock(type, id, r)) return block;
  // Keeps the node's id and its place in the order even though its type is not known.
  return serializerEmptyParagraph(id);
}

// The node list as it is read, one element at a time.
class SerializerNodeList {
 public:
  // Elements that are no objects are skipped, but the caller has already counted them, so the
  // index stays the place in the stored list.
  void add(const Json& element, qint64 index) {
    if (!element.is_object()) return;
    const StoredNodeFields fields(element, index, kSerializerLog);
    // The id is claimed before the node is built, because the node takes its id on construction.
    const QString id = claimId(fields.text("id"), index);
    nodes_.push_back(serializerReadNode(element, index, id));
  }
  // The node's own id, or a fresh one when it has none or an earlier node took it.
  QString claimId(std::optional<QString> given, qint64 index) {
    // Every way of reading passes each node through here, which is what makes ids unique within
    // one document. The call records the id, so it must be made once per node and only when the
    // node is sure to be added.
    QString id = given ? std::move(*given) : Editor::createNodeId();
    if (ids_.contains(id)) {
      // Two nodes under one id would make every lookup ambiguous; the first keeps it.
      logDebug(QString::fromLatin1(kSerializerLog),
               QStringLiteral("node %1: repeated id; given a fresh one").arg(index));
      id = Editor::createNodeId();
    }
    // A fresh id is recorded too, so a later node that happens to carry the same one counts as a
    // repeat.
    ids_.insert(id);
    return id;
  }
  // For nodes whose id the caller has already claimed; nothing is checked here.
  void push(NodePtr node) { nodes_.push_back(std::move(node)); }
  void reserve(std::size_t count) {
    nodes_.reserve(count);
    ids_.reserve(static_cast<qsizetype>(count));
  }
  // Moves the nodes out, so it is meant to be called once, at the end. A list without nodes still
  // gives a document with one empty paragraph.
  DocumentSerializer::DocumentPtr finish() {
    if (nodes_.empty()) return DocumentSerializer::createEmptyDocument();
    return std::make_shared<MutableDocument>(std::move(nodes_));
  }

 private:
  std::vector<NodePtr> nodes_;
  QSet<QString> ids_;
};

DocumentSerializer::DocumentPtr serializerReadNodeList(const Json& list) {
  SerializerNodeList nodes;
  nodes.reserve(list.size());
  // Raised before use, so the first element has index 0.
  qint64 index = -1;
  for (const Json& element : list) nodes.add(element, ++index);
  return nodes.finish();
}

// Reads the common stored shape, an object whose "nodes" member is a list,
// from the parser's events: each element of the list is built as a JSON value
// of its own, read into its node and let go, so the whole tree never exists.
// Any other shape (no "nodes" list, "nodes" twice, a root that is no object)
// stops the read and leaves it to the whole-tree reader.
class SerializerStreamedNodes final : public nlohmann::json_sax<Json> {
 public:
  // "read" means the nodes are ready, "broken" that the text is no JSON, and "otherShape" that the
  // content needs the whole-tree reader.
  enum class Outcome { read, broken, otherShape };

  // The parser returns false both for bad JSON and when a handler stopped it, so the stop flag has
  // to be looked at first. A parse that ran through without meeting a node list is another shape
  // too.
  Outcome outcome(bool parsed) const {
    if (otherShape_ || (parsed && !seenNodes_)) return Outcome::otherShape;
    return parsed ? Outcome::read : Outcome::broken;
  }
  DocumentSerializer::DocumentPtr finish() { return nodes_.finish(); }
  void reserve(std::size_t count) { nodes_.reserve(count); }

  // The handlers for single values all pass through scalar(), which decides by position whether
  // the value is kept, counted or passed over.
  bool null() override { return scalar(Json()); }
  bool boolean(bool value) override { return scalar(Json(value)); }
  bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(Json(value)); }
  bool string(string_t& value) override { return scalar(Json(std::move(value))); }
  // Never met in JSON text.
  bool binary(binary_t&) override { return stop(); }

  // Inside an element the key is kept for place(). Outside one, only the members of the root
  // object matter, so deeper keys of other members are ignored.
  bool key(string_t& value) override {
    if (!stack_.empty()) {
      key_ = std::move(value);
    } else if (depth_ == 1) {
      nextIsNodes_ = value == "nodes";
      // The first list has already become nodes by now, whereas a JSON tree would keep the last
      // one, so the whole-tree reader has to decide.
      if (nextIsNodes_ && seenNodes_) return stop();
    }
    return true;
  }

  // With an empty stack no element is being built. An object is then the root, an object inside a
  // member that is passed over, or, directly in the node list, the start of a new element. With a
  // stack it is a nested value of the current element.
  bool start_object(std::size_t) override {
    if (stack_.empty()) {
      // A "nodes" member that is an object is no list, and the content may still have its list
      // under "document".
      if (depth_ == 1 && nextIsNodes_) return stop();
      // The root object brings the depth to 1 and the node list to 2, so an object that opens at
      // depth 2 inside the list is an element. Anything deeper with an empty stack lies within a
      // skipped list.
      if (inNodes_ && depth_ == nodesDepth_) {
        element_ = Json::object();
        stack_.push_back(&element_);
      }
    } else {
      stack_.push_back(place(Json::object()));
    }
    // Counted for skipped containers as well, since the position tests rest on the true depth.
    ++depth_;
    return true;
  }

  bool end_object() override {
    --depth_;
    // The object that closed was the root or part of something passed over.
    if (stack_.empty()) return true;
    stack_.pop_back();
    // The bottom of the stack is always the element itself, so an empty stack after the pop means
    // it is complete and can be read into its node.
    if (stack_.empty()) {
      nodes_.add(element_, ++index_);
      // Frees the element's values at once, which keeps the memory in use to about one element.
      element_ = Json();
    }
    return true;
  }

  bool start_array(std::size_t) override {
    if (stack_.empty()) {
      // A root that is a list is left to the whole-tree reader, which also checks that it holds an
      // object.
      if (depth_ == 0) return stop();
      if (depth_ == 1 && nextIsNodes_) {
        seenNodes_ = true;
        inNodes_ = true;
        // The depth is raised only further down, so one is added here: the list opens at depth 1
        // and its elements are met at depth 2.
        nodesDepth_ = depth_ + 1;
        nextIsNodes_ = false;
      } else if (inNodes_ && depth_ == nodesDepth_) {
        ++index_;  // a list in the node list is no node; its insides are passed over
      }
    } else {
      stack_.push_back(place(Json::array()));
    }
    ++depth_;
    return true;
  }

  // The node list closes when the depth falls from 2 back to 1 with no element open. Lists inside
  // an element only pop the stack.
  bool end_array() override {
    --depth_;
    if (!stack_.empty()) {
      stack_.pop_back();
    } else if (inNodes_ && depth_ + 1 == nodesDepth_) {
      inNodes_ = false;
    }
    return true;
  }

  // Returning false ends the parse without an exception, and outcome() then reports the text as
  // broken.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // The flag must be set before false goes back to the parser, since it is all that tells a chosen
  // stop from bad JSON.
  bool stop() {
    otherShape_ = true;
    return false;
  }

  // A value within an element is stored. A root that is a single value, or a single value under
  // "nodes", stops the read. Other members of the root, such as the version, are passed over.
  bool scalar(Json value) {
    if (!stack_.empty()) {
      place(std::move(value));
    } else if (depth_ == 0 || (depth_ == 1 && nextIsNodes_)) {
      return stop();
    } else if (inNodes_ && depth_ == nodesDepth_) {
      ++index_;  // a value that is no object is no node
    }
    return true;
  }

  // The value inside the element being built, where the open container takes it.
  Json* place(Json value) {
    // The stack points into the element. That holds because only the innermost open container
    // grows: a list may move its items when one is added, but any item that was open inside it has
    // been closed and popped by then.
    Json& holder = *stack_.back();
    if (holder.is_array()) {
      holder.push_back(std::move(value));
      return &holder.back();
    }
    // A key repeated within the element overwrites the earlier value, so the last one counts, as
    // in a full tree.
    Json& slot = holder[key_];
    slot = std::move(value);
    return &slot;
  }

  SerializerNodeList nodes_;
  // The element being built. It is the root of what the stack points into, so it must stay where
  // it is while the stack is in use.
  Json element_;
  // The open containers of the current element, outermost first; empty when no element is being
  // built.
  std::vector<Json*> stack_;
  std::string key_;
  // The number of open containers, counting the skipped ones: 0 before the root, 1 among its
  // members.
  int depth_ = 0;
  // The depth at which the elements of the node list are met; -1 until the list has opened.
  int nodesDepth_ = -1;
  qint64 index_ = -1;
  // Set by the key just read at the root and used by the value that follows it.
  bool nextIsNodes_ = false;
  bool seenNodes_ = false;
  bool inNodes_ = false;
  bool otherShape_ = false;
};

// Reads the shape the writer's saves make, {"version":1,"nodes":[...]}, straight
// from the text: a paragraph, heading or list item holding only what a save
// writes for it (its type, id, text with plain marks, indent) becomes its node
// without any JSON value, and every other element is parsed alone and read as
// before. Anything else (another member, "nodes" twice, text that is no JSON)
// gives up and leaves the content to the reads that judge every shape.
class SerializerDirectRead {
 public:
  // Keeps a view only, so the text must outlive the reader.
  explicit SerializerDirectRead(std::string_view text) : s_(text) {}

  // Returns no value as soon as something does not fit. Nodes gathered until then are still in the
  // member list, so after a failure the object must be dropped and not used again.
  std::optional<DocumentSerializer::DocumentPtr> read() {
    bool seenNodes = false;
    skipSpace();
    if (!take('{')) return std::nullopt;
    do {
      skipSpace();
      std::string_view key;
      if (!readKey(key)) return std::nullopt;
      // A second "nodes" fails this test and then the one for the version, and so gives up.
      if (key == "nodes" && !seenNodes) {
        seenNodes = true;
        if (!readNodeList()) return std::nullopt;
      } else if (key != "version" || !readInteger()) {
        return std::nullopt;
      }
      skipSpace();
    } while (take(','));
    if (!take('}')) return std::nullopt;
    skipSpace();
    // Text after the closing brace would make the content invalid JSON, and a root without a node
    // list has its own rules; both are left to the later readers.
    if (at_ != s_.size() || !seenNodes) return std::nullopt;
    return nodes_.finish();
  }
  void reserve(std::size_t count) { nodes_.reserve(count); }

 private:
  enum class Kind { paragraph, heading, unordered, ordered };

  // Tries each element the short way first and parses it alone when that fails, so one unusual
  // node does not cost the whole document its fast read.
  bool readNodeList() {
    if (!take('[')) return false;
    skipSpace();
    if (take(']')) return true;
    qint64 index = -1;
    do {
      skipSpace();
      // An element that is no object is rare enough to leave to the readers that skip and count
      // it.
      if (peek() != '{') return false;
      const std::size_t start = at_;
      ++index;
      if (!readNode(index)) {
        // The short read may have stopped anywhere inside the element, so the scan goes back to
        // its opening brace before it looks for the end.
        at_ = start;
        if (!skipObject()) return false;
        try {
          const std::string_view element = s_.substr(start, at_ - start);
          // Goes through the general node reader under the same index, so ids and warnings come
          // out as they would in the other readers.
          nodes_.add(Json::parse(element.begin(), element.end()), index);
        } catch (const Json::exception&) {
          // An element that is no JSON means the whole text is none, so the read is given up and
          // the later readers decide what the text is.
          return false;
        }
      }
      skipSpace();
    } while (take(','));
    return take(']');
  }

  // False, having built nothing, for an element this read does not take.
  bool readNode(qint64 index) {
    // The caller has already seen this brace, so the result needs no test.
    take('{');
    std::optional<QString> id;
    std::optional<Kind> kind;
    QString heading;
    SpannedText text;
    qint64 indent = 0;
    unsigned seen = 0;
    skipSpace();
    // An object without members has no type and goes to the general reader.
    if (take('}')) return false;
    do {
      skipSpace();
      std::string_view key;
      if (!readKey(key)) return false;
      // Each known key has its own bit, so one number records which have been seen. After "type"
      // and "text" the value is 5, and a second "text" gives 5 & 4, which is not zero. A repeated
      // or unknown key sends the element to its own parse.
      const unsigned bit = key == "type" ? 1 : key == "id" ? 2 : key == "text" ? 4 : key == "indent" ? 8 : 0;
      if (bit == 0 || (seen & bit) != 0) return false;
      seen |= bit;
      if (bit == 1) {
        const auto type = readText();
        if (!type) return false;
        kind = kindOf(*type);
        if (!kind) return false;
        // The type text is kept because the kind alone does not say which heading it was.
        if (*kind == Kind::heading) heading = *type;
      } else if (bit == 2) {
        id = readText();
        if (!id) return false;
      } else if (bit == 4) {
        if (!readSpannedText(text)) return false;
      } else if (!readInteger(&indent)) {
        return false;
      }
      skipSpace();
    } while (take(','));
    // Only the type is required. A missing id is replaced, a missing text stays empty and a
    // missing indent is 0, the same as in the general reader.
    if (!take('}') || !kind) return false;
    // Claimed only after the whole element has been accepted. Were it claimed earlier, a failed
    // read would leave the id taken, and the general reader would see the same node as a repeat
    // and give it a fresh id.
    const QString nodeId = nodes_.claimId(std::move(id), index);
    // The same bounds as in the general reader, so both give the same level for the same stored
    // number.
    const int level = static_cast<int>(std::clamp<qint64>(indent, 0, std::numeric_limits<int>::max()));
    switch (*kind) {
      case Kind::paragraph:
        // No metadata is needed: an element with any member that would produce some was refused
        // above.
        nodes_.push(ParagraphNode::make(nodeId, text, level, {}));
        break;
      case Kind::heading:
        nodes_.push(ParagraphNode::make(nodeId, text, level,
                                        MetadataMap{{QStringLiteral("blockType"), NamedTextAttribution::make(heading)}}));
        break;
      case Kind::unordered:
      case Kind::ordered:
        nodes_.push(std::make_shared<const ListItemNode>(
            nodeId, *kind == Kind::ordered ? ListItemType::ordered : ListItemType::unordered, text, level));
        break;
    }
    return true;
  }

  // The types missing here, such as tasks, images and tables, give no value and are read by the
  // general reader.
  static std::optional<Kind> kindOf(const QString& type) {
    if (type == u"paragraph") return Kind::paragraph;
    if (type == u"unorderedListItem") return Kind::unordered;
    if (type == u"orderedListItem") return Kind::ordered;
    if (serializerIsHeadingType(type)) return Kind::heading;
    return std::nullopt;
  }

  // A plain string, or {"text": ..., "spans": [...]} whose spans carry plain marks.
  bool readSpannedText(SpannedText& out) {
    // A text of another kind, null among them, fails both tests and is left to the general reader.
    if (peek() == '"') {
      auto plain = readText();
      if (!plain) return false;
      out = SpannedText(*plain);
      return true;
    }
    if (!take('{')) return false;
    std::optional<QString> plain;
    std::vector<SpanRun> runs;
    bool spans = false;
    do {
      skipSpace();
      std::string_view key;
      if (!readKey(key)) return false;
      // The second half of each test refuses a member that comes twice.
      if (key == "text" && !plain) {
        plain = readText();
        if (!plain) return false;
      } else if (key == "spans" && !spans) {
        spans = true;
        if (!readSpans(runs)) return false;
      } else {
        return false;
      }
      skipSpace();
    } while (take(','));
    if (!take('}') || !plain) return false;
    SpannedText text(*plain);
    const int length = text.length();
    // For an empty text the upper bound below would be -1, under the lower bound of 0, which
    // std::clamp does not allow. Such a text can carry no span anyway.
    if (length == 0 || runs.empty()) {
      out = std::move(text);
      return true;
    }
    for (SpanRun& run : runs) {
      // Both offsets are inclusive, so the last valid one is length - 1. For a text of 5
      // characters, a span from -1 to 9 becomes 0 to 4.
      run.start = std::clamp(run.start, 0, length - 1);
      run.end = std::clamp(run.end, 0, length - 1);
    }
    // A span stored with its end before its start covers nothing and is dropped, as the general
    // reader does.
    std::erase_if(runs, [](const SpanRun& run) { return run.end < run.start; });
    // Plain marks are equal by their name, so no two of them conflict.
    out = SpannedText(*plain, SpanSet::fromNonConflicting(std::move(runs)));
    return true;
  }

  // Each span must have start, end and attribution once, in any order. The general reader has
  // defaults for missing offsets, so a span without one is left to it.
  bool readSpans(std::vector<SpanRun>& runs) {
    if (!take('[')) return false;
    skipSpace();
    if (take(']')) return true;
    do {
      skipSpace();
      if (!take('{')) return false;
      std::optional<qint64> start;
      std::optional<qint64> end;
      AttributionPtr attribution;
      do {
        skipSpace();
        std::string_view key;
        if (!readKey(key)) return false;
        qint64 number = 0;
        // The number is read as part of the test. If it is malformed or the key comes twice, the
        // later tests fail as well and the function returns false.
        if (key == "start" && !start && readInteger(&number)) {
          start = number;
        } else if (key == "end" && !end && readInteger(&number)) {
          end = number;
        } else if (key != "attribution" || attribution || !(attribution = readMark())) {
          return false;
        }
        skipSpace();
      } while (take(','));
      if (!take('}') || !start || !end || !attribution) return false;
      // Clamped to the text once its length is known; kept in int's range until then.
      const auto bounded = [](qint64 v) {
        // Clamping twice gives the same result as clamping once: a negative offset becomes -1 here
        // and 0 later, and one too large for an int becomes the largest int and later the last
        // character.
        return static_cast<int>(std::clamp<qint64>(v, -1, std::numeric_limits<int>::max()));
      };
      runs.push_back(SpanRun{std::move(attribution), bounded(*start), bounded(*end)});
      skipSpace();
    } while (take(','));
    return take(']');
  }

  // {"type": "bold" | "italic" | "underline" | "strikethrough"}.
  AttributionPtr readMark() {
    // Takes an object with "type" as its only member. Links, references and other attributions
    // carry more, return null here and so send the element to its own parse.
    if (!take('{')) return nullptr;
    skipSpace();
    std::string_view key;
    if (!readKey(key) || key != "type") return nullptr;
    const auto type = readText();
    skipSpace();
    if (!type || !take('}')) return nullptr;
    // Pairs the stored name with the editor's name. The position of a pair is also its slot in
    // marks_, so the two arrays must have the same length.
    static constexpr std::pair<std::u16string_view, const char*> kMarks[] = {
        {u"bold", "bold"}, {u"italic", "italics"}, {u"underline", "underline"}, {u"strikethrough", "strikethrough"}};
    for (std::size_t i = 0; i < std::size(kMarks); ++i) {
      if (*type != QStringView(kMarks[i].first)) continue;
      // One value for every span of a mark: it holds nothing but its name.
      if (!marks_[i]) marks_[i] = namedAttribution(kMarks[i].second);
      return marks_[i];
    }
    return nullptr;
  }

  // A key without escapes, its colon and the space after it.
  bool readKey(std::string_view& key) {
    // A backslash, a control character or a non-ASCII byte ends the loop, and the missing quote
    // then fails the read. The keys wanted here contain none of these, so nothing needs decoding.
    if (!take('"')) return false;
    const std::size_t start = at_;
    while (at_ < s_.size() && s_[at_] != '"' && s_[at_] != '\\' && static_cast<unsigned char>(s_[at_]) >= 0x20 &&
           static_cast<unsigned char>(s_[at_]) < 0x80) {
      ++at_;
    }
    if (!take('"')) return false;
    // The position is already past the closing quote, hence the -1. For "id" at the very start of
    // a text, start is 1 and the position 4, which gives a length of 2.
    key = s_.substr(start, at_ - 1 - start);
    skipSpace();
    if (!take(':')) return false;
    skipSpace();
    return true;
  }

  // A string value: well-formed UTF-8, the short escapes; \u and anything
  // doubtful is left to the element's own parse.
  std::optional<QString> readText() {
    // Without escapes the bytes are converted straight from the source. With them, the text is
    // gathered in scratch_: each escape first adds the plain stretch before it, then the character
    // it stands for, and the last stretch is added at the end.
    if (!take('"')) return std::nullopt;
    const std::size_t start = at_;
    std::size_t run = at_;
    bool escaped = false;
    scratch_.clear();
    while (at_ < s_.size()) {
      at_ = plainRunEnd(at_);
      if (at_ >= s_.size()) break;
      const auto c = static_cast<unsigned char>(s_[at_]);
      if (c == '"') break;
      // JSON does not allow raw control characters in a string.
      if (c < 0x20) return std::nullopt;
      if (c == '\\') {
        if (at_ + 1 >= s_.size()) return std::nullopt;
        // Adds the stretch since the last escape. For a\nb this is "a"; the line break follows,
        // and "b" waits for the closing quote.
        scratch_.append(s_.substr(run, at_ - run));
        escaped = true;
        switch (s_[at_ + 1]) {
          case '"': scratch_ += '"'; break;
          case '\\': scratch_ += '\\'; break;
          case '/': scratch_ += '/'; break;
          case 'b': scratch_ += '\b'; break;
          case 'f': scratch_ += '\f'; break;
          case 'n': scratch_ += '\n'; break;
          case 'r': scratch_ += '\r'; break;
          case 't': scratch_ += '\t'; break;
          default: return std::nullopt;
        }
        at_ += 2;
        run = at_;
        continue;
      }
      // Only a byte of 0x80 or more gets this far. An invalid sequence refuses the string, so the
      // JSON parser judges it.
      const std::size_t length = utf8Sequence(at_);
      if (length == 0) return std::nullopt;
      at_ += length;
    }
    // The text ended before a closing quote was found.
    if (at_ >= s_.size()) return std::nullopt;
    std::string_view bytes = s_.substr(start, at_ - start);
    if (escaped) {
      scratch_.append(s_.substr(run, at_ - run));
      // The view is converted before the function returns, so reusing the buffer for the next
      // string does no harm.
      bytes = scratch_;
    }
    ++at_;
    return toQString(bytes);
  }

  // Past the bytes from `i` on that need no look (printable ASCII but the
  // quote and the backslash), eight at a time: prose is mostly such bytes.
  std::size_t plainRunEnd(std::size_t i) const {
    const char* const data = s_.data();
    const std::size_t size = s_.size();
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // Not zero exactly when one of the eight bytes is zero. Only this yes or no is used and not
    // the place of the byte, so the byte order of the machine does not matter.
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    // The bound keeps the eight-byte read within the text.
    while (i + 8 <= size) {
      std::uint64_t word;
      // Copied, since the position need not be aligned for a 64-bit read.
      std::memcpy(&word, data + i, sizeof word);
      // Four tests on eight bytes at once. A high bit means a non-ASCII byte. Masking with 0xE0
      // leaves zero only for bytes below 0x20: a line feed, 0x0A, gives 0, while a space, 0x20,
      // stays 0x20. XOR with the quote or the backslash gives zero exactly where that character
      // stands.
      if ((word & highs) != 0 || hasZero(word & (0xE0 * ones)) != 0 || hasZero(word ^ ('"' * ones)) != 0 ||
          hasZero(word ^ ('\\' * ones)) != 0) {
        break;
      }
      i += 8;
    }
    // Finds the exact byte within the block that stopped the fast loop, and covers the last bytes
    // when fewer than eight are left.
    while (i < size) {
      const auto c = static_cast<unsigned char>(data[i]);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
      ++i;
    }
    return i;
  }

  // The length of the well-formed UTF-8 sequence at `i`, or 0.
  std::size_t utf8Sequence(std::size_t i) const {
    // A position past the end reads as 0, which is in none of the ranges below, so a sequence cut
    // off by the end of the text is refused without a test of its own.
    const auto byte = [&](std::size_t k) { return i + k < s_.size() ? static_cast<unsigned char>(s_[i + k]) : 0u; };
    const auto within = [](unsigned v, unsigned low, unsigned high) { return v >= low && v <= high; };
    const unsigned lead = byte(0);
    // The leads 0xC0 and 0xC1 are left out, since they could only spell ASCII characters in two
    // bytes.
    if (within(lead, 0xC2, 0xDF)) return within(byte(1), 0x80, 0xBF) ? 2 : 0;
    if (within(lead, 0xE0, 0xEF)) {
      // After 0xE0 a low second byte would be an overlong form, and after 0xED a high one would be
      // a surrogate: ED A0 80 spells U+D800 and gives 0.
      const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned high = lead == 0xED ? 0x9F : 0xBF;
      return within(byte(1), low, high) && within(byte(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (within(lead, 0xF0, 0xF4)) {
      // The bounds exclude overlong forms after 0xF0 and values above U+10FFFF after 0xF4.
      const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
      return within(byte(1), low, high) && within(byte(2), 0x80, 0xBF) && within(byte(3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
  }

  // A JSON integer of at most 18 digits: no fraction, exponent or overflow to judge.
  bool readInteger(qint64* out = nullptr) {
    const bool negative = take('-');
    const std::size_t start = at_;
    qint64 value = 0;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9' && at_ - start < 19) {
      value = value * 10 + (s_[at_] - '0');
      ++at_;
    }
    const std::size_t digits = at_ - start;
    // Refuses a lone minus sign, a leading zero as in 007, which is not JSON, and numbers longer
    // than 18 digits, which are left to the JSON parser.
    if (digits == 0 || digits > 18 || (digits > 1 && s_[start] == '0')) return false;
    // In 1.5 or 1e3 the digits read are only the start of the number.
    if (at_ < s_.size() && (s_[at_] == '.' || s_[at_] == 'e' || s_[at_] == 'E')) return false;
    // The caller may pass no target, as is done for the version, which has to be a whole number
    // but is not used.
    if (out) *out = negative ? -value : value;
    return true;
  }

  // Past the object at `at_`, strings and brackets followed; the element's own
  // parse judges whether it is JSON.
  bool skipObject() {
    int depth = 0;
    while (at_ < s_.size()) {
      const char c = s_[at_++];
      // Brackets within a string must not count, so the string is skipped in one go: in {"a":"}"}
      // the first closing brace is text. A backslash skips the character after it too, so an
      // escaped quote does not end the string.
      if (c == '"') {
        while (at_ < s_.size() && s_[at_] != '"') at_ += s_[at_] == '\\' ? 2 : 1;
        // Skipping two characters can step past the end, so this also covers a string that breaks
        // off after a backslash.
        if (at_ >= s_.size()) return false;
        ++at_;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        // Opening and closing brackets are only counted and not matched by kind, as the later
        // parse finds a wrong pair.
        if (--depth == 0) return true;
      }
    }
    return false;
  }

  void skipSpace() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
  }
  char peek() const { return at_ < s_.size() ? s_[at_] : '\0'; }
  bool take(char c) {
    // peek() gives the same character at the end of the text as for a real zero byte, so the
    // position is tested as well.
    if (peek() != c || at_ >= s_.size()) return false;
    ++at_;
    return true;
  }

  // The view into the caller's text; the read position at_ only goes back in readNodeList, to
  // start an element over.
  std::string_view s_;
  std::size_t at_ = 0;
  // Reused for each string with escapes, so its memory is allocated only as it grows.
  std::string scratch_;
  // One slot for each entry of kMarks, empty until that mark is first met.
  AttributionPtr marks_[4];
  SerializerNodeList nodes_;
};

// Makes one paragraph of each line, empty lines included. Only heading marks are understood; all
// other text is kept as it stands.
DocumentSerializer::DocumentPtr serializerMigratePlainText(const QString& content) {
  // Each prefix ends in a space, so at most one can match: "## Act" starts with "## " but not with
  // "# ". A line such as "#Act" has no space after the mark and stays an ordinary paragraph with
  // its sign.
  static const std::pair<QLatin1String, int> prefixes[] = {{QLatin1String("###### "), 6}, {QLatin1String("##### "), 5},
                                                           {QLatin1String("#### "), 4},   {QLatin1String("### "), 3},
                                                           {QLatin1String("## "), 2},     {QLatin1String("# "), 1}};
  std::vector<NodePtr> nodes;
  // Kept in a local because the lines below are views into it.
  const QString text = normalizeLineEndings(content);
  for (const QStringView line : QStringView(text).split(u'\n')) {
    MetadataMap metadata;
    QStringView body = line;
    for (const auto& [prefix, level] : prefixes) {
      if (line.startsWith(prefix)) {
        metadata.set(QStringLiteral("blockType"), NamedTextAttribution::make(QStringLiteral("header%1").arg(level)));
        body = line.mid(prefix.size());
        break;
      }
    }
    nodes.push_back(ParagraphNode::make(Editor::createNodeId(), SpannedText(body.toString()), 0, metadata));
  }
  if (nodes.empty()) return DocumentSerializer::createEmptyDocument();
  return std::make_shared<MutableDocument>(std::move(nodes));
}

// Tells a list of nodes from text that merely happens to be a JSON list: [1, 2] has no object and
// is kept as text.
bool serializerHasObject(const Json& list) {
  for (const Json& element : list) {
    if (element.is_object()) return true;
  }
  return false;
}

}  // namespace

// Drops one leading byte order mark and turns each kind of line ending into a single line feed, so
// that splitting at line feeds finds every line.
QString normalizeLineEndings(const QString& text) {
  QString out = text;
  if (out.startsWith(QChar(0xFEFF))) out.remove(0, 1);
  if (out.contains(u'\r')) {
    // The pair goes first. Were the single carriage return replaced first, each pair would become
    // two line feeds and add an empty line.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
  }
  return out;
}

DocumentSerializer::DocumentPtr DocumentSerializer::createEmptyDocument() {
  return std::make_shared<MutableDocument>(std::vector<NodePtr>{serializerEmptyParagraph(Editor::createNodeId())});
}

Result<DocumentSerializer::DocumentPtr, DocumentReadError> DocumentSerializer::fromJsonFlexible(
    const QString& content) {
  // The buffer stays alive until the call below returns, which is as long as the view into it is
  // used.
  const QByteArray utf8 = content.toUtf8();
  return fromJsonFlexible(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// Decides which reader gets the content. The order goes by cost only for objects that are not
// nested too deeply; all other content goes straight to the whole-tree reader.
Result<DocumentSerializer::DocumentPtr, DocumentReadError> DocumentSerializer::fromJsonFlexible(
    std::string_view content) {
  // Empty content is a new document and not an error.
  if (content.empty()) return createEmptyDocument();
  const auto first = content.find_first_not_of(" \t\r\n");
  // Only an object can hold the node list; too deep content gets the whole-tree reader's error.
  if (first == std::string_view::npos || content[first] != '{' ||
      jsonNestsDeeperThan(content, projects::kMaxStoredJsonDepth)) {
    return fromJsonWholeTree(content);
  }
  // A stored node takes some hundred bytes; the guess spares the list's regrowth.
  {
    // The inner block ends this reader's life before the streamed one starts, so two partly filled
    // node lists are never held together.
    SerializerDirectRead direct(content);
    direct.reserve(content.size() / 256);
    if (auto read = direct.read()) return *std::move(read);
  }
  SerializerStreamedNodes reader;
  reader.reserve(content.size() / 256);
  bool parsed = false;
  try {
    // A false result is not yet an answer, since the reader itself may have stopped the parse;
    // outcome() tells which it was.
    parsed = Json::sax_parse(content.begin(), content.end(), &reader);
  } catch (const Json::exception&) {
    // Nodes read so far are dropped with the reader, and the content is judged afresh.
    return fromJsonWholeTree(content);
  }
  switch (reader.outcome(parsed)) {
    case SerializerStreamedNodes::Outcome::read:
      return reader.finish();
    case SerializerStreamedNodes::Outcome::broken:
      // Text that does not decode as JSON is an older plain-text row.
      return serializerMigratePlainText(toQString(content));
    case SerializerStreamedNodes::Outcome::otherShape:
      break;
  }
  return fromJsonWholeTree(content);
}

namespace {

// Answers from the parser's events, building no value: whether the content
// is JSON holding a node list, as the whole-tree reader finds one.
class SerializerNodeListShape final : public nlohmann::json_sax<Json> {
 public:
  // Looks at the same places as the whole-tree reader: the root itself, "nodes" and "document".
  bool holdsList() const { return rootIsArray_ || nodesIsArray_ || documentIsArray_; }

  bool null() override { return value(false); }
  bool boolean(bool) override { return value(false); }
  bool number_integer(number_integer_t) override { return value(false); }
  bool number_unsigned(number_unsigned_t) override { return value(false); }
  bool number_float(number_float_t, const string_t&) override { return value(false); }
  bool string(string_t&) override { return value(false); }
  bool binary(binary_t&) override { return value(false); }
  bool key(string_t& name) override {
    // Only members of the root count, so a "nodes" key deeper down has no effect.
    if (depth_ == 1) member_ = name == "nodes" ? Member::nodes : name == "document" ? Member::document : Member::other;
    return true;
  }
  bool start_object(std::size_t) override {
    // Reported before the depth is raised, because the object is itself the value of the member
    // just named.
    value(false);
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) rootIsArray_ = true;
    value(true);
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // Says which root member the next value at depth 1 belongs to.
  enum class Member { other, nodes, document };

  // A repeated member counts as its last value, as in the tree.
  bool value(bool isArray) {
    // Values deeper down are not members of the root. For {"nodes":[],"nodes":5} the flag is set
    // by the list and cleared again by the number.
    if (depth_ != 1) return true;
    if (member_ == Member::nodes) nodesIsArray_ = isArray;
    if (member_ == Member::document) documentIsArray_ = isArray;
    // Reset so that a value counts only for the key right before it.
    member_ = Member::other;
    return true;
  }

  int depth_ = 0;
  Member member_ = Member::other;
  bool rootIsArray_ = false;
  bool nodesIsArray_ = false;
  bool documentIsArray_ = false;
};

}  // namespace

bool DocumentSerializer::holdsNodeList(std::string_view content) {
  const auto first = content.find_first_not_of(" \t\r\n");
  // The cheap tests come first: content that does not open with a brace or a bracket is never
  // parsed.
  if (first == std::string_view::npos || (content[first] != '{' && content[first] != '[')) return false;
  if (jsonNestsDeeperThan(content, projects::kMaxStoredJsonDepth)) return false;
  SerializerNodeListShape shape;
  try {
    // Both parts are needed. A list may have been seen before the text turns out to be broken, and
    // then the answer is no.
    return Json::sax_parse(content.begin(), content.end(), &shape) && shape.holdsList();
  } catch (const Json::exception&) {
    return false;
  }
}

// The last resort of reading, and the only reader here that takes a root list, a "document" list
// or a decoding failure. Only that failure becomes an error; all other content ends as a document.
Result<DocumentSerializer::DocumentPtr, DocumentReadError> DocumentSerializer::fromJsonWholeTree(
    std::string_view content) {
  if (content.empty()) return createEmptyDocument();
  auto decoded = decodeStoredContent(content);
  if (!decoded) {
    // Passes on the decoder's message with -1 in place of a node index, as no node has been
    // reached.
    return fail(DocumentReadError{-1, {}, {}, decoded.error().message});
  }
  if (decoded->shape == StoredContentShape::plainText) return serializerMigratePlainText(toQString(content));
  const Json& json = decoded->json;
  if (json.is_object()) {
    // The version is read as a whole number and not interpreted.
    const Json* nodes = jsonFind(json, "nodes");
    // "nodes" goes before "document", but only when it is a list; otherwise the second name still
    // gets its chance.
    if (nodes && nodes->is_array()) return serializerReadNodeList(*nodes);
    const Json* document = jsonFind(json, "document");
    if (document && document->is_array()) return serializerReadNodeList(*document);
  } else if (json.is_array() && serializerHasObject(json)) {
    return serializerReadNodeList(json);
  }
  // A JSON scalar, an object without a node list, a list without one object:
  // the stored text itself is kept as paragraphs.
  return serializerMigratePlainText(toQString(content));
}

std::optional<qint64> DocumentSerializer::asInt(const Json* value) { return jsonAsInt(value); }

// Gathers the members that are kept as metadata. The order matters where two sources name the same
// key: extraMetadata is set last.
MetadataMap DocumentSerializer::exportMetadata(const Json& node, qint64 nodeIndex) {
  const StoredNodeFields fields(node, nodeIndex, kSerializerLog);
  MetadataMap metadata;
  std::optional<QString> exportType = fields.text("exportBlockType");
  // The starter scenes of the script templates keep it inside "metadata",
  // where the compile reads it too.
  if (const Json* nested = fields.object("metadata"); !exportType && nested) {
    exportType = fields.textIn(*nested, "exportBlockType", QStringLiteral("metadata.exportBlockType"));
  }
  // The member on the node itself is preferred, and the nested one is read only when that is
  // absent.
  if (exportType) metadata.set(QStringLiteral("exportBlockType"), *exportType);
  const Json* dual = fields.present("isDualDialogue");
  // Only a real JSON true counts. A false is not recorded, which fits the writer, as it puts the
  // member out only when it is true.
  if (dual && dual->is_boolean() && dual->get<bool>()) metadata.set(QStringLiteral("isDualDialogue"), true);
  if (const auto custom = fields.text("customBlockType")) {
    // The counterpart of the writer's customBlockType: a block type outside the heading set is
    // stored with the type "paragraph" and gets its own name back here.
    metadata.set(QStringLiteral("blockType"), NamedTextAttribution::make(*custom));
  }
  if (const Json* extra = fields.object("extraMetadata")) {
    for (auto it = extra->begin(); it != extra->end(); ++it) {
      metadata.set(toQString(it.key()), serializerMetadataFromJson(*it));
    }
  }
  return metadata;
}

// Gives null for an unknown type and for one without a part it needs. The caller then drops only
// the span, and the text itself stays.
AttributionPtr DocumentSerializer::deserializeAttribution(const Json& object, qint64 nodeIndex) {
  const StoredNodeFields fields(object, nodeIndex, kSerializerLog);
  const QString path = QStringLiteral("text.spans.attribution.");
  // Adds the path of the member, so that a warning names the place within the node as well as the
  // node.
  const auto text = [&](const char* key) { return fields.textIn(object, key, path + QLatin1String(key)); };
  const QString type = text("type").value_or(QString());
  if (type == u"bold") return namedAttribution("bold");
  // The stored name is singular and the editor's is not; serializeAttribution turns it back.
  if (type == u"italic") return namedAttribution("italics");
  if (type == u"underline") return namedAttribution("underline");
  if (type == u"strikethrough") return namedAttribution("strikethrough");
  if (type == u"link") {
    const auto url = text("url");
    return url ? std::make_shared<const LinkAttribution>(*url) : nullptr;
  }
  if (type == u"entity_ref") {
    const auto entityType = text("entityType");
    const auto entityId = text("entityId");
    // Both parts are needed, since a type without an id or an id without a type points at nothing.
    return entityType && entityId ? EntityRefAttribution::make(*entityType, *entityId) : nullptr;
  }
  if (type == u"annotation")
    return annotations::AnnotationAttribution::fromStored(text("colorKey"), text("annotationGroupId"));
  if (type == u"footnote") {
    const auto id = text("footnoteId");
    // Read leniently, unlike the text members beside it.
    const auto number = asInt(fields.present("footnoteNumber"));
    return id && number ? FootnoteAttribution::make(*id, *number) : nullptr;
  }
  if (type == u"named_style") {
    const auto styleId = text("styleId");
    return styleId ? NamedStyleAttribution::make(*styleId) : nullptr;
  }
  return nullptr;
}

// Accepts a missing or null value, a plain string, or an object with "text" and "spans". Anything
// else gives an empty text, so a damaged text member costs its content but not the node.
SpannedText DocumentSerializer::deserializeSpannedText(const Json* value, qint64 nodeIndex) {
  if (!value || value->is_null()) return {};
  if (value->is_string()) return SpannedText(toQString(value->get_ref<const std::string&>()));
  if (!value->is_object()) return {};
  const StoredNodeFields fields(*value, nodeIndex, kSerializerLog);
  SpannedText text(fields.textIn(*value, "text", QStringLiteral("text.text")).value_or(QString()));
  const int length = text.length();
  // Stops here because the clamps below need a last character to exist.
  if (length == 0) return text;
  const Json* spans = fields.arrayIn(*value, "spans", QStringLiteral("text.spans"));
  if (!spans) return text;
  std::vector<SpanRun> runs;
  runs.reserve(spans->size());
  for (const Json& span : *spans) {
    if (!span.is_object()) continue;
    const Json* attributionObject = jsonFind(span, "attribution");
    if (!attributionObject || !attributionObject->is_object()) continue;
    AttributionPtr attribution = deserializeAttribution(*attributionObject, nodeIndex);
    if (!attribution) continue;
    // A missing start means the first character and a missing end the last, both inclusive. For
    // "Hello" a span with only a start of 2 covers 2 to 4. The clamp is done in 64 bits, so the
    // casts to int further down cannot cut anything off.
    const qint64 start = std::clamp<qint64>(asInt(jsonFind(span, "start")).value_or(0), 0, length - 1);
    const qint64 end = std::clamp<qint64>(asInt(jsonFind(span, "end")).value_or(length - 1), 0, length - 1);
    if (end < start) continue;
    runs.push_back(SpanRun{std::move(attribution), static_cast<int>(start), static_cast<int>(end)});
  }
  // These spans may hold links or references, which can conflict, so they pass through the check
  // that plain marks do not need.
  return serializerKeepSpans(std::move(text), std::move(runs), nodeIndex);
}

namespace {

// Suppose one link covers 0 to 4. A second link with another address at 3 to 8 is dropped, while
// at 5 to 8 it stays. A bold span across both is of another kind and is not compared with them.
SpannedText serializerKeepSpans(SpannedText text, std::vector<SpanRun> runs, qint64 nodeIndex) {
  // Conflicts are decided in stored order: a span overlapping an earlier kept
  // span of another value of its kind is dropped, the earlier one stays.
  // Per attribution id, the kept spans and whether they all hold one value,
  // so the common case (bold, italics) never compares ranges.
  struct KindSpans {
    bool oneValue = true;
    std::vector<std::size_t> indexes;
  };
  std::vector<SpanRun> kept;
  kept.reserve(runs.size());
  QHash<QString, KindSpans> kinds;
  for (SpanRun& run : runs) {
    const QString kind = run.attribution->id();
    KindSpans& seen = kinds[kind];
    auto& indexes = seen.indexes;
    bool& oneValue = seen.oneValue;
    if (!indexes.empty()) {
      // While all kept spans of a kind hold one value, comparing with the first speaks for all of
      // them, and an equal value cannot conflict.
      const bool sameAsFirst = sameAttribution(*kept[indexes.front()].attribution, *run.attribution);
      if (!oneValue || !sameAsFirst) {
        bool conflict = false;
        for (const std::size_t i : indexes) {
          const SpanRun& other = kept[i];
          // Both ends are inclusive, so spans that share a single character overlap.
          if (other.start <= run.end && other.end >= run.start &&
              !sameAttribution(*other.attribution, *run.attribution)) {
            conflict = true;
            break;
          }
        }
        if (conflict) {
          logDebug(QString::fromLatin1(kSerializerLog),
                   QStringLiteral("node %1: a \"%2\" span overlaps another value of its kind; dropped")
                       .arg(nodeIndex)
                       .arg(kind));
          continue;
        }
        // Cleared only once the span is sure to be kept; a dropped span leaves the kept ones with
        // their single value.
        if (!sameAsFirst) oneValue = false;
      }
    }
    // The size before the push is the place the span is about to take, so this line must come
    // first.
    indexes.push_back(kept.size());
    kept.push_back(std::move(run));
  }
  return SpannedText(text.textWithPlaceholders(), SpanSet::fromNonConflicting(std::move(kept)));
}

}  // namespace

// Gives the stored form of an attribution, with the keys that deserializeAttribution reads. An
// attribution without a stored form gives no value, and its spans are then left out of the JSON.
std::optional<Json> DocumentSerializer::serializeAttribution(const TextAttribution& attribution) {
  if (const auto* named = dynamic_cast<const NamedTextAttribution*>(&attribution)) {
    const QString& name = named->name();
    if (name == u"bold") return Json{{"type", "bold"}};
    if (name == u"italics") return Json{{"type", "italic"}};
    if (name == u"underline") return Json{{"type", "underline"}};
    if (name == u"strikethrough") return Json{{"type", "strikethrough"}};
    return std::nullopt;
  }
  if (const auto* style = dynamic_cast<const NamedStyleAttribution*>(&attribution)) {
    return Json{{"type", "named_style"}, {"styleId", toStdString(style->styleId())}};
  }
  if (const auto* note = dynamic_cast<const FootnoteAttribution*>(&attribution)) {
    return Json{
        {"type", "footnote"}, {"footnoteId", toStdString(note->footnoteId())}, {"footnoteNumber", note->number()}};
  }
  if (const auto* ref = dynamic_cast<const EntityRefAttribution*>(&attribution)) {
    return Json{{"type", "entity_ref"},
                {"entityType", toStdString(ref->entityType())},
                {"entityId", toStdString(ref->entityId())}};
  }
  if (const auto* annotation = annotations::asAnnotation(attribution)) {
    return Json{{"type", "annotation"},
                {"colorKey", toStdString(annotation->colorKey())},
                {"annotationGroupId", toStdString(annotation->groupId())}};
  }
  if (const auto* link = dynamic_cast<const LinkAttribution*>(&attribution)) {
    return Json{{"type", "link"}, {"url", toStdString(link->url())}};
  }
  return std::nullopt;
}

// Writes spans grouped by value, the groups in the order their values first appear. Bold 0 to 3,
// italic 2 to 5 and bold 7 to 9 come out as both bold spans and then the italic one.
Json DocumentSerializer::serializeSpannedText(const SpannedText& text) {
  Json out = Json::object();
  out["text"] = toStdString(text.textWithPlaceholders());
  out["spans"] = Json::array();
  // An empty text still has both members, with an empty span list.
  if (text.isEmpty()) return out;
  // The canonical spans are ordered by start, so one walk meets each value in
  // the order a scan of the offsets would; equal values share a group.
  struct Group {
    AttributionPtr attribution;
    std::optional<Json> object;
    std::vector<const SpanRun*> spans;
  };
  struct ValueHash {
    // Hashes the attribution and not the pointer, because two separate objects with the same value
    // must land in one group.
    std::size_t operator()(const TextAttribution* a) const { return a->hash(); }
  };
  struct ValueEqual {
    bool operator()(const TextAttribution* a, const TextAttribution* b) const { return sameAttribution(*a, *b); }
  };
  std::vector<Group> groups;
  std::unordered_map<const TextAttribution*, std::size_t, ValueHash, ValueEqual> groupOf;
  for (const SpanRun& span : text.spans().spans()) {
    // The new entry is given the current size, which is the index the group gets when it is pushed
    // on the next line. The two lines must stay together in this order.
    auto [it, added] = groupOf.try_emplace(span.attribution.get(), groups.size());
    if (added) groups.push_back(Group{span.attribution, serializeAttribution(*span.attribution), {}});
    groups[it->second].spans.push_back(&span);
  }
  Json& spans = out["spans"];
  for (const Group& group : groups) {
    // The group was still needed to hold the value's place, but there is nothing to write for it.
    if (!group.object) continue;
    for (const SpanRun* span : group.spans) {
      Json item = Json::object();
      item["start"] = span->start;
      item["end"] = span->end;
      // Copied, as the object is built once per value and shared by all spans of its group.
      item["attribution"] = *group.object;
      spans.push_back(std::move(item));
    }
  }
  return out;
}

// Flattens the nested Markdown spans into one string, noting for each piece the marks that apply
// to it. The offsets come from the string as it grows, so pieces must be added in reading order.
SpannedText DocumentSerializer::inlineSpansToSpannedText(const markdown::InlineSpans& spans) {
  struct Record {
    AttributionPtr attribution;
    int start;
    int end;
  };
  QString plain;
  std::vector<Record> records;
  const auto append = [&](const QString& piece, const AttributionPtr& own,
                          const std::vector<AttributionPtr>& inherited) {
    // An empty piece would get an end before its start, so it leaves no record.
    if (piece.isEmpty()) return;
    const int start = static_cast<int>(plain.size());
    plain += piece;
    // Inclusive: a piece of 3 characters added at 4 covers 4 to 6.
    const int end = static_cast<int>(plain.size()) - 1;
    if (own) records.push_back({own, start, end});
    for (const AttributionPtr& a : inherited) records.push_back({a, start, end});
  };
  // A std::function, because a lambda cannot name itself and this one calls itself for the
  // children of a styled span.
  std::function<void(const markdown::InlineSpans&, const std::vector<AttributionPtr>&)> processSpans =
      [&](const markdown::InlineSpans& list, const std::vector<AttributionPtr>& inherited) {
        for (const auto& span : list) {
          if (const auto* t = dynamic_cast<const markdown::TextSpan*>(span.get())) {
            append(t->text, nullptr, inherited);
          } else if (const auto* c = dynamic_cast<const markdown::CodeSpan*>(span.get())) {
            // The code keeps its characters but gets no mark of its own.
            append(c->code, nullptr, inherited);
          } else if (const auto* f = dynamic_cast<const markdown::FootnoteRefSpan*>(span.get())) {
            // The reference stays in the text as it would be typed, for example "[^a]".
            append(QStringLiteral("[^") + f->footnoteId + u']', nullptr, inherited);
          } else if (const auto* l = dynamic_cast<const markdown::LinkSpan*>(span.get())) {
            append(l->text, std::make_shared<const LinkAttribution>(l->url), inherited);
          } else if (const auto* e = dynamic_cast<const markdown::EntityRefSpan*>(span.get())) {
            append(e->displayText, EntityRefAttribution::make(e->entityType, e->entityId), inherited);
          } else if (const auto* s = dynamic_cast<const markdown::StyledSpan*>(span.get())) {
            // Copied so that the added mark reaches only the children and not the spans that
            // follow.
            std::vector<AttributionPtr> extended = inherited;
            // A styled span that is neither bold nor italic is taken as struck through, so a
            // further style class would need its own test before the last branch.
            if (dynamic_cast<const markdown::BoldSpan*>(s))
              extended.push_back(namedAttribution("bold"));
            else if (dynamic_cast<const markdown::ItalicSpan*>(s))
              extended.push_back(namedAttribution("italics"));
            else
              extended.push_back(namedAttribution("strikethrough"));
            processSpans(s->children, extended);
          }
        }
      };
  processSpans(spans, {});
  // Links and references never nest, so no two records conflict.
  std::vector<SpanRun> runs;
  runs.reserve(records.size());
  for (Record& r : records) runs.push_back(SpanRun{std::move(r.attribution), r.start, r.end});
  return SpannedText(plain, SpanSet::fromNonConflicting(std::move(runs)));
}

std::string DocumentSerializer::fromMarkdown(std::string_view markdownUtf8) {
  return fromMarkdown(toQString(markdownUtf8));
}

// Writes the stored JSON directly, without building editor nodes. It uses some types that toJson
// does not write, such as "table" and "taskListItem", and serializerReadNode turns those into
// paragraphs or list items when the result is read.
std::string DocumentSerializer::fromMarkdown(const QString& markdownText) {
  Json nodes = Json::array();
  const QString source = normalizeLineEndings(markdownText);
  const auto textOf = [](const markdown::InlineSpans& spans) {
    return serializeSpannedText(inlineSpansToSpannedText(spans));
  };
  const auto plainText = [](const QString& t) { return serializeSpannedText(SpannedText(t)); };
  // Starts an element with its type and a fresh id, so every converted block can be told apart
  // from the start.
  const auto node = [](const char* type) {
    Json n = Json::object();
    n["type"] = type;
    n["id"] = toStdString(Editor::createNodeId());
    return n;
  };
  const auto textMap = [](const markdown::OrderedTextMap& map) {
    Json out = Json::object();
    for (const auto& [key, value] : map.entries()) out[toStdString(key)] = toStdString(value);
    return out;
  };
  // Blank Markdown leaves the node list empty, which the readers turn into a document with one
  // empty paragraph.
  if (!source.trimmed().isEmpty()) {
    const markdown::ParsedDocument parsed = markdown::MarkdownParser().parse(source);
    for (const auto& block : parsed.nodes) {
      // The classes tested below come from the Markdown parser; some share a name with editor
      // nodes, so the namespace has to be written out.
      const markdown::DocumentNode* b = block.get();
      if (const auto* p = dynamic_cast<const markdown::ParagraphNode*>(b)) {
        Json n = node("paragraph");
        n["text"] = textOf(p->content);
        nodes.push_back(std::move(n));
      } else if (const auto* h = dynamic_cast<const markdown::HeadingNode*>(b)) {
        // Levels 1 to 5 keep their number and any other becomes 6, so a level of 0 or 7 gives
        // "header6".
        const std::string type = "header" + std::to_string(h->level >= 1 && h->level <= 5 ? h->level : 6);
        Json n = node(type.c_str());
        n["text"] = textOf(h->content);
        nodes.push_back(std::move(n));
      } else if (const auto* q = dynamic_cast<const markdown::BlockquoteNode*>(b)) {
        Json n = node("blockquote");
        n["text"] = textOf(q->content);
        nodes.push_back(std::move(n));
      } else if (const auto* l = dynamic_cast<const markdown::ListNode*>(b)) {
        // The stored form has no list container: each item is a node of its own, and the kind of
        // the list is repeated in its type.
        for (const auto& item : l->items) {
          Json n = node(l->ordered ? "orderedListItem" : "unorderedListItem");
          n["text"] = textOf(item.content);
          nodes.push_back(std::move(n));
        }
      } else if (const auto* t = dynamic_cast<const markdown::TaskListNode*>(b)) {
        for (const auto& item : t->items) {
          Json n = node("taskListItem");
          n["text"] = textOf(item.content);
          n["checked"] = item.checked;
          nodes.push_back(std::move(n));
        }
      } else if (const auto* table = dynamic_cast<const markdown::TableNode*>(b)) {
        Json n = node("table");
        Json rows = Json::array();
        for (const auto& row : table->rows) {
          Json cells = Json::array();
          for (const QString& cell : row.cells) cells.push_back(toStdString(cell));
          Json r = Json::object();
          // The header flags and alignments are stored along with the cells, although
          // serializerReadTable takes the cells alone.
          r["cells"] = std::move(cells);
          r["isHeader"] = row.isHeader;
          rows.push_back(std::move(r));
        }
        n["rows"] = std::move(rows);
        Json alignments = Json::array();
        for (const auto a : table->alignments) alignments.push_back(toStdString(markdown::toString(a)));
        n["alignments"] = std::move(alignments);
        n["hasHeader"] = table->hasHeader;
        nodes.push_back(std::move(n));
      } else if (const auto* code = dynamic_cast<const markdown::CodeBlockNode*>(b)) {
        // An ordinary code block has no stored type of its own, so its code becomes the plain text
        // of a paragraph.
        Json n = node("paragraph");
        n["text"] = plainText(code->code);
        nodes.push_back(std::move(n));
      } else if (const auto* raw = dynamic_cast<const markdown::RawNode*>(b)) {
        Json n = node("paragraph");
        n["text"] = plainText(raw->text);
        nodes.push_back(std::move(n));
      } else if (const auto* quarto = dynamic_cast<const markdown::QuartoCodeBlockNode*>(b)) {
        Json n = node("quarto_code_block");
        n["language"] = toStdString(quarto->language);
        // Stored next to the language, since the info string may say more than the language alone.
        n["infoString"] = toStdString(quarto->infoString);
        n["options"] = textMap(quarto->options);
        n["code"] = toStdString(quarto->code);
        nodes.push_back(std::move(n));
      } else if (const auto* div = dynamic_cast<const markdown::FencedDivNode*>(b)) {
        Json n = node("quarto_fenced_div");
        n["classes"] = toJsonArray(div->classes);
        n["attributes"] = textMap(div->attributes);
        n["innerContent"] = toStdString(div->innerContent);
        n["colonCount"] = div->colonCount;
        nodes.push_back(std::move(n));
      } else if (const auto* note = dynamic_cast<const markdown::FootnoteDefNode*>(b)) {
        // No number is known at this point, and its absence is what makes the reader choose the
        // paragraph form.
        Json n = node("footnote_def");
        n["footnoteId"] = toStdString(note->footnoteId);
        n["content"] = toStdString(note->content);
        nodes.push_back(std::move(n));
      }
    }
    // The source was not blank but gave no blocks to store; one empty paragraph stands in for it.
    if (nodes.empty()) {
      Json n = node("paragraph");
      n["text"] = plainText(QString());
      nodes.push_back(std::move(n));
    }
  }
  Json out = Json::object();
  out["version"] = 1;
  out["nodes"] = std::move(nodes);
  return dumpJson(out);
}

// --- the writer

namespace {

// The way back from serializerMetadataFromJson. A value of a kind without a JSON form, such as an
// attribution, becomes null.
Json serializerJsonFromMetadata(const MetadataValue& value) {
  if (const bool* b = value.asBool()) return *b;
  if (const qint64* i = value.asInt()) return *i;
  if (const double* d = value.asDouble()) return *d;
  if (const QString* t = value.asString()) return toStdString(*t);
  if (const auto* list = value.asList()) {
    Json out = Json::array();
    for (const MetadataValue& item : *list) out.push_back(serializerJsonFromMetadata(item));
    return out;
  }
  if (const auto* map = value.asMap()) {
    Json out = Json::object();
    for (const auto& [key, item] : *map) out[toStdString(key)] = serializerJsonFromMetadata(item);
    return out;
  }
  return nullptr;
}

std::string serializerMetaText(const DocumentNode& node, const char* key) {
  // Held in a local because the pointer taken from it below points into it.
  const MetadataValue v = node.getMetadataValue(QString::fromLatin1(key));
  const QString* t = v.asString();
  return t ? toStdString(*t) : std::string();
}

Json serializerMetaObject(const DocumentNode& node, const char* key) {
  const MetadataValue v = node.getMetadataValue(QString::fromLatin1(key));
  // Anything but a map is written as {}, so the member has one kind whatever the metadata holds.
  return v.isMap() ? serializerJsonFromMetadata(v) : Json::object();
}

Json serializerFields(const BlockFields& fields) {
  Json out = Json::object();
  for (auto it = fields.begin(); it != fields.end(); ++it) out[toStdString(it.key())] = toStdString(it.value());
  return out;
}

// Leaves the key out when there is no value, so an absent link is read back as absent and not as
// an empty id.
void serializerPutLink(Json& out, const char* key, const std::optional<QString>& value) {
  if (value) out[key] = toStdString(*value);
}

Json serializerStart(const char* type, const QString& id) {
  Json out = Json::object();
  out["type"] = type;
  out["id"] = toStdString(id);
  return out;
}

// Writes a paragraph under one of several types. The Quarto blocks come first, because they are
// ordinary paragraphs apart from their metadata and would otherwise be saved as their display
// text.
Json serializerParagraph(const ParagraphNode& p) {
  const MetadataValue quarto = p.getMetadataValue(QStringLiteral("quartoNodeType"));
  const QString quartoType = quarto.asString() ? *quarto.asString() : QString();
  if (quartoType == u"quarto_fenced_div") {
    Json out = serializerStart("quarto_fenced_div", p.id());
    Json classes = Json::array();
    if (const auto* list = p.getMetadataValue(QStringLiteral("quartoClasses")).asList()) {
      for (const MetadataValue& c : *list) classes.push_back(toStdString(c.asString() ? *c.asString() : c.toString()));
    }
    out["classes"] = std::move(classes);
    out["attributes"] = serializerMetaObject(p, "quartoAttributes");
    out["innerContent"] = serializerMetaText(p, "quartoInnerContent");
    const MetadataValue colons = p.getMetadataValue(QStringLiteral("quartoColonCount"));
    out["colonCount"] = colons.asInt() ? *colons.asInt() : qint64{3};
    return out;
  }
  if (quartoType == u"quarto_code_block") {
    Json out = serializerStart("quarto_code_block", p.id());
    out["language"] = serializerMetaText(p, "quartoLanguage");
    out["infoString"] = serializerMetaText(p, "quartoInfoString");
    out["options"] = serializerMetaObject(p, "quartoOptions");
    out["code"] = serializerMetaText(p, "quartoCode");
    return out;
  }
  const TextAttribution* blockType = p.getMetadataValue(QStringLiteral("blockType")).asAttribution();
  const auto* named = dynamic_cast<const NamedTextAttribution*>(blockType);
  // A block type within the heading set becomes the stored type itself. For any other, such as a
  // name "scene", the type is "paragraph" and the name goes into customBlockType below.
  const QString type = named && serializerIsHeadingType(named->name()) ? named->name() : QStringLiteral("paragraph");
  Json out = serializerStart(toStdString(type).c_str(), p.id());
  out["text"] = DocumentSerializer::serializeSpannedText(p.text());
  // Looked up in the node's own map: the text and flag pointers must outlive the lookup.
  const MetadataValue* exportType = p.metadata().find(QStringLiteral("exportBlockType"));
  if (exportType && exportType->asString()) out["exportBlockType"] = toStdString(*exportType->asString());
  if (const MetadataValue* dual = p.metadata().find(QStringLiteral("isDualDialogue"));
      dual && dual->asBool() && *dual->asBool()) {
    out["isDualDialogue"] = true;
  }
  if (type == u"paragraph" && named) out["customBlockType"] = toStdString(named->name());
  Json extra = Json::object();
  for (const auto& [key, value] : p.metadata()) {
    // These keys are handled elsewhere or are not stored: the first three are written from their
    // own members above, and the creation time and the Quarto entries are left out.
    if (key == u"blockType" || key == u"exportBlockType" || key == u"isDualDialogue" || key == u"createdAt" ||
        key.startsWith(QLatin1String("quarto"))) {
      continue;
    }
    // Only single values are kept. Lists, maps and attributions in the metadata are not written.
    if (value.isString() || value.isInt() || value.isDouble() || value.isBool()) {
      extra[toStdString(key)] = serializerJsonFromMetadata(value);
    }
  }
  // Left out when empty. This matters for speed as well: the direct read takes only elements with
  // type, id, text and indent, so an extra member would send each paragraph to a parse of its own.
  if (!extra.empty()) out["extraMetadata"] = std::move(extra);
  // The Tab indent of prose, stored only when there is one.
  if (p.indent() > 0) out["indent"] = p.indent();
  return out;
}

// The writing half of serializerReadNode and serializerReadBlock. A new node class needs a branch
// here and one there, with the same type name and the same keys.
Json serializerNode(const DocumentNode& node) {
  const QString& id = node.id();
  if (const auto* p = dynamic_cast<const ParagraphNode*>(&node)) return serializerParagraph(*p);
  if (const auto* l = dynamic_cast<const ListItemNode*>(&node)) {
    Json out = serializerStart(l->type() == ListItemType::ordered ? "orderedListItem" : "unorderedListItem", id);
    out["text"] = DocumentSerializer::serializeSpannedText(l->text());
    // Written even when it is 0, unlike the indent of a paragraph.
    out["indent"] = l->indent();
    return out;
  }
  if (const auto* t = dynamic_cast<const TaskNode*>(&node)) {
    Json out = serializerStart("task", id);
    out["text"] = DocumentSerializer::serializeSpannedText(t->text());
    out["isComplete"] = t->isComplete();
    out["indent"] = t->indent();
    return out;
  }
  if (const auto* image = dynamic_cast<const ImageNode*>(&node)) {
    Json out = serializerStart("image", id);
    out["imageUrl"] = toStdString(image->imageUrl());
    return out;
  }
  if (dynamic_cast<const HorizontalRuleNode*>(&node)) return serializerStart("hr", id);
  if (const auto* f = dynamic_cast<const FootnoteDefinitionNode*>(&node)) {
    Json out = serializerStart("footnote_def", id);
    // The number is what makes the reader build a definition node again and not a paragraph.
    out["footnoteNumber"] = f->footnoteNumber();
    out["bodyText"] = toStdString(f->bodyText());
    return out;
  }
  if (const auto* s = dynamic_cast<const DocumentSeparatorNode*>(&node)) {
    Json out = serializerStart("document_separator", id);
    out["sourceDocumentId"] = toStdString(s->sourceDocumentId());
    out["documentTitle"] = toStdString(s->documentTitle());
    return out;
  }
  if (const auto* b = dynamic_cast<const StatBlockNode*>(&node)) {
    Json out = serializerStart("stat_block", id);
    out["system"] = toStdString(b->system());
    out["fields"] = serializerFields(b->fields());
    serializerPutLink(out, "linkedCharacterId", b->linkedCharacterId());
    serializerPutLink(out, "linkedCompendiumId", b->linkedCompendiumId());
    out["isCollapsed"] = b->isCollapsed();
    return out;
  }
  // One branch serves all blocks that are a map of fields. The last name is the fallback, so a
  // further class of this family must be added to the chain or it would be stored as an ability.
  if (const auto* b = dynamic_cast<const FieldMapBlockNode*>(&node)) {
    const char* type = dynamic_cast<const ItemNode*>(b)          ? "item"
                       : dynamic_cast<const QuestNode*>(b)       ? "quest"
                       : dynamic_cast<const RecipeNode*>(b)      ? "recipe"
                       : dynamic_cast<const AffiliationNode*>(b) ? "affiliation"
                                                                 : "ability";
    Json out = serializerStart(type, id);
    out["fields"] = serializerFields(b->fields());
    serializerPutLink(out, "linkedCompendiumId", b->linkedCompendiumId());
    out["isCollapsed"] = b->isCollapsed();
    if (dynamic_cast<const AbilityNode*>(b)) {
      // The sections travel in the node's metadata, and the member appears only when the entry
      // exists.
      if (const MetadataValue* sections = b->metadata().find(QStringLiteral("expandedSections"))) {
        out["expandedSections"] = serializerJsonFromMetadata(*sections);
      }
    }
    return out;
  }
  if (const auto* b = dynamic_cast<const DmNoteNode*>(&node)) {
    Json out = serializerStart("dm_note", id);
    out["noteText"] = toStdString(b->noteText());
    out["gmTitle"] = toStdString(b->gmTitle());
    serializerPutLink(out, "linkedCompendiumId", b->linkedCompendiumId());
    out["isCollapsed"] = b->isCollapsed();
    return out;
  }
  if (const auto* b = dynamic_cast<const NpcDialogueNode*>(&node)) {
    Json out = serializerStart("npc_dialogue", id);
    out["npcName"] = toStdString(b->npcName());
    out["dialogueText"] = toStdString(b->dialogueText());
    serializerPutLink(out, "linkedCharacterId", b->linkedCharacterId());
    serializerPutLink(out, "linkedCompendiumId", b->linkedCompendiumId());
    out["isCollapsed"] = b->isCollapsed();
    return out;
  }
  if (const auto* b = dynamic_cast<const CalloutBoxNode*>(&node)) {
    Json out = serializerStart("callout_box", id);
    out["calloutType"] = toStdString(b->calloutType());
    out["text"] = toStdString(b->text());
    out["isCollapsed"] = b->isCollapsed();
    return out;
  }
  if (const auto* b = dynamic_cast<const DualDialogueNode*>(&node)) {
    Json out = serializerStart("dual_dialogue", id);
    out["character1"] = toStdString(b->character1());
    out["dialogue1"] = toStdString(b->dialogue1());
    out["character2"] = toStdString(b->character2());
    out["dialogue2"] = toStdString(b->dialogue2());
    out["isCollapsed"] = b->isCollapsed();
    return out;
  }
  if (const auto* b = dynamic_cast<const RoomEntryNode*>(&node)) {
    Json out = serializerStart("room_entry", id);
    out["roomName"] = toStdString(b->roomName());
    out["readAloud"] = toStdString(b->readAloud());
    out["description"] = toStdString(b->description());
    out["monsters"] = toStdString(b->monsters());
    out["treasure"] = toStdString(b->treasure());
    serializerPutLink(out, "linkedCompendiumId", b->linkedCompendiumId());
    out["isCollapsed"] = b->isCollapsed();
    return out;
  }
  if (const auto* b = dynamic_cast<const RandomTableNode*>(&node)) {
    Json out = serializerStart("random_table", id);
    out["dieType"] = toStdString(b->dieType());
    // The title is optional and goes through the same helper as the links.
    serializerPutLink(out, "title", b->title());
    out["rows"] = toJsonArray(b->rows());
    serializerPutLink(out, "linkedCompendiumId", b->linkedCompendiumId());
    out["isCollapsed"] = b->isCollapsed();
    return out;
  }
  // Records the class name of a node that has no branch above. The readers have no type "unknown"
  // and give an empty paragraph with the same id.
  Json out = serializerStart("unknown", id);
  out["originalType"] = toStdString(node.typeName());
  return out;
}

}  // namespace

// Writes the root members that SerializerDirectRead accepts. Another member at this level would
// send every saved document to the slower readers.
std::string DocumentSerializer::toJson(const MutableDocument& document) {
  Json nodes = Json::array();
  for (const NodePtr& node : document) {
    if (node) nodes.push_back(serializerNode(*node));
  }
  Json out = Json::object();
  out["version"] = 1;
  out["nodes"] = std::move(nodes);
  return dumpJson(out);
}

std::string DocumentSerializer::nodeToJson(const DocumentNode& node) { return dumpJson(serializerNode(node)); }

// For {@npc gob.king|The King} the groups are "npc", "gob.king" and "The King". The last one is
// empty both when nothing follows the bar and when there is no bar.
const QRegularExpression& entityRefPattern() {
  // "\{@(\w+)\s+([\w.]+)(?:\|([^}]*))?\}" with ECMAScript's white space and
  // ASCII word characters; the display text may be empty.
  static const QRegularExpression pattern(QStringLiteral(
      "\\{@(\\w+)[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
      "\\x{3000}\\x{FEFF}]+([\\w.]+)(?:\\|([^}]*))?\\}"));
  return pattern;
}

bool DocumentSerializer::isJsonFormat(std::string_view content) { return projects::isDocumentJson(content); }

namespace {

// One replaced marker: where it stood in the old text, and where its display text stands in the
// new one.
struct SerializerMarkerMove {
  qsizetype oldStart;
  qsizetype oldEnd;  // exclusive
  qsizetype newStart;
  qsizetype newLength;
};

// Where an offset of the old text lands in the new one.
qint64 serializerMovedOffset(qint64 offset, const std::vector<SerializerMarkerMove>& moves) {
  qint64 delta = 0;
  for (const auto& m : moves) {
    if (offset >= m.oldEnd) {
      // In "See {@npc gob|Gob} now" the marker covers 4 to 18, the end exclusive, and shrinks from
      // 14 characters to 3. Offset 19, the "n" of "now", loses 11 and becomes 8.
      delta += (m.oldEnd - m.oldStart) - m.newLength;
    } else if (offset >= m.oldStart) {
      // An offset deep in the marker is held at the last shown character. In the same text, offset
      // 10 gives 4 + min(6, 2), which is 6, the "b" of "Gob".
      return m.newStart + std::min<qint64>(offset - m.oldStart, m.newLength - 1);
    } else {
      break;
    }
  }
  return offset - delta;
}

// Replaces each marker by its display text and adds a reference span over it. Without a marker it
// returns false and leaves the object as it was.
bool serializerMigrateTextObject(Json& textObject) {
  const Json* textValue = jsonFind(textObject, "text");
  if (!textValue || !textValue->is_string() || textValue->get_ref<const std::string&>().empty()) return false;
  const QString old = toQString(textValue->get_ref<const std::string&>());
  auto it = entityRefPattern().globalMatch(old);
  if (!it.hasNext()) return false;
  QString text;
  std::vector<SerializerMarkerMove> moves;
  Json added = Json::array();
  qsizetype copied = 0;
  while (it.hasNext()) {
    const auto m = it.next();
    // Takes over the text between the previous marker and this one.
    text += QStringView(old).mid(copied, m.capturedStart(0) - copied);
    // Without display text the id is shown, so {@npc gob} reads "gob". The pattern requires an id,
    // so the shown text is never empty and the span below always covers something.
    const QString display = m.captured(3).isEmpty() ? m.captured(2) : m.captured(3);
    const qsizetype start = text.size();
    text += display;
    moves.push_back({m.capturedStart(0), m.capturedEnd(0), start, display.size()});
    Json span = Json::object();
    span["start"] = start;
    // Inclusive: "Gob" placed at 4 ends at 6.
    span["end"] = start + display.size() - 1;
    span["attribution"] = Json{
        {"type", "entity_ref"}, {"entityType", toStdString(m.captured(1))}, {"entityId", toStdString(m.captured(2))}};
    added.push_back(std::move(span));
    copied = m.capturedEnd(0);
  }
  text += QStringView(old).mid(copied);
  Json spans = Json::array();
  if (const Json* existing = jsonFind(textObject, "spans"); existing && existing->is_array()) {
    for (Json span : *existing) {
      if (span.is_object()) {
        for (const char* key : {"start", "end"}) {
          // Offsets that do not read as numbers stay as they are, and the defaults of the reader
          // still apply to them.
          if (const auto v = DocumentSerializer::asInt(jsonFind(span, key)))
            span[key] = serializerMovedOffset(*v, moves);
        }
      }
      spans.push_back(std::move(span));
    }
  }
  // The new spans go behind the existing ones. When the text is read, an earlier span wins over a
  // conflicting later one, so a reference stored before the migration is kept.
  for (Json& span : added) spans.push_back(std::move(span));
  textObject["text"] = toStdString(text);
  textObject["spans"] = std::move(spans);
  return true;
}

}  // namespace

// Returns the content unchanged, byte for byte, unless a marker was really replaced. Only texts
// stored as objects are looked at, since a plain string has no place for spans.
std::string DocumentSerializer::migrateEntityRefs(const std::string& content) {
  // A marker opens with "{@", written as it is or with an escape: content
  // with neither has nothing to migrate and is not parsed at all.
  if (content.find("{@") == std::string::npos && content.find("\\u") == std::string::npos) return content;
  if (content.empty() || !isJsonFormat(content)) return content;
  auto parsed = parseJson(std::string_view(content));
  if (!parsed || !parsed->is_object()) return content;
  Json& root = *parsed;
  const Json* nodes = jsonFind(root, "nodes");
  if (!nodes || !nodes->is_array()) return content;
  // A copy, so the parsed tree stays as it was while the texts are rewritten.
  Json list = *nodes;
  bool changed = false;
  for (Json& node : list) {
    if (!node.is_object()) continue;
    auto text = node.find("text");
    if (text == node.end() || !text->is_object()) continue;
    // The call stands on the left of the "or" on purpose: the other way round, it would be skipped
    // for every node after the first change.
    changed = serializerMigrateTextObject(*text) || changed;
  }
  if (!changed) return content;
  Json out = Json::object();
  const Json* version = jsonFind(root, "version");
  // The stored version is kept as it is, and 1 is used only where there was none.
  out["version"] = version ? *version : Json(1);
  out["nodes"] = std::move(list);
  return dumpJson(out);
}

// --- text and line views

QString DocumentSerializer::extractPlainText(std::string_view content) {
  if (content.empty()) return {};
  auto doc = fromJsonFlexible(content);
  // Content that cannot be read as a document is returned as it is, so the caller still gets some
  // text.
  if (!doc) return toQString(content);
  return documentToPlainText(*doc.value());
}

// Collects only nodes that are text nodes, one line each, so structured blocks add nothing. The
// trim also takes white space from the start of the first line.
QString DocumentSerializer::documentToPlainText(const MutableDocument& document) {
  QString out;
  for (const NodePtr& node : document) {
    if (const auto* text = dynamic_cast<const TextNode*>(node.get())) {
      out += text->text().textWithPlaceholders();
      out += u'\n';
    }
  }
  return out.trimmed();
}

// Gives exactly one entry per node, an empty one for a null node, so an entry's index is also the
// node's index.
QStringList DocumentSerializer::documentToLines(const MutableDocument& document) {
  QStringList lines;
  for (const NodePtr& node : document) lines << (node ? nodeToTextLine(*node) : QString());
  return lines;
}

// Gives the text of paragraphs and list items, and a bracketed summary for many other nodes. Nodes
// without a branch share the last line.
QString DocumentSerializer::nodeToTextLine(const DocumentNode& node) {
  if (const auto* p = dynamic_cast<const ParagraphNode*>(&node)) return p->text().textWithPlaceholders();
  if (const auto* l = dynamic_cast<const ListItemNode*>(&node)) {
    return (l->type() == ListItemType::ordered ? QStringLiteral("  * ") : QStringLiteral("  - ")) +
           l->text().textWithPlaceholders();
  }
  if (const auto* b = dynamic_cast<const StatBlockNode*>(&node)) {
    // Both values go in with one call, so a name that itself contains "%2" is not filled in a
    // second time.
    return QStringLiteral("[Stat Block: %1 (%2)]").arg(b->name(), b->system());
  }
  if (const auto* b = dynamic_cast<const RoomEntryNode*>(&node))
    return QStringLiteral("[Room Entry: %1]").arg(b->roomName());
  if (const auto* b = dynamic_cast<const RandomTableNode*>(&node)) {
    return QStringLiteral("[Random Table: %1]").arg(b->displayTitle());
  }
  if (const auto* b = dynamic_cast<const NpcDialogueNode*>(&node))
    return QStringLiteral("[NPC Dialogue: %1]").arg(b->npcName());
  if (const auto* b = dynamic_cast<const DualDialogueNode*>(&node)) {
    return QStringLiteral("[Dual Dialogue: %1 / %2]").arg(b->character1(), b->character2());
  }
  if (const auto* b = dynamic_cast<const DmNoteNode*>(&node))
    return QStringLiteral("[%1: %2]").arg(b->gmTitle(), b->noteText());
  if (const auto* b = dynamic_cast<const CalloutBoxNode*>(&node))
    return QStringLiteral("[%1: %2]").arg(b->label(), b->text());
  if (const auto* b = dynamic_cast<const AffiliationNode*>(&node)) {
    const qint64 change = b->change();
    // A plus sign is added by hand, as the number alone shows only a minus: 3 gives "+3", -2 gives
    // "-2" and 0 stays "0".
    const QString shown = change > 0 ? QStringLiteral("+%1").arg(change) : QString::number(change);
    return QStringLiteral("[Affiliation: %1 (%2 %3)]").arg(b->affiliationName(), shown, b->affiliationType());
  }
  if (const auto* f = dynamic_cast<const FootnoteDefinitionNode*>(&node)) {
    // The number goes in first and the free text last, so a "%1" or "%2" within the body is not
    // taken for a place to fill.
    return QStringLiteral("[Footnote %1: %2]").arg(f->footnoteNumber()).arg(f->bodyText());
  }
  if (dynamic_cast<const HorizontalRuleNode*>(&node)) return QStringLiteral("---");
  return QStringLiteral("[Unknown block]");
}

}  // namespace tellwick::editor
