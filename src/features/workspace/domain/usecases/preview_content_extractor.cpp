/*
 * Filters, orders and cuts the document rows, parses each one's content into nodes and turns every
 * node into a scene break, a tabletop block or a paragraph, tested in that order. The helpers that
 * read typed entries throw on a wrong kind, and extract() turns that into a failed result. The
 * ordered JSON type matters: block previews show the first fields in the order the document has
 * them.
 */
#include "features/workspace/domain/usecases/preview_content_extractor.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace tellwick::workspace {

namespace {

using json = nlohmann::ordered_json;

// Carries the key of the offending entry from textOf() or mapOf() up to extract(), which puts it
// in the error text.
struct WrongKind {
  QString what;
};

// A text entry: absent or null reads as empty; any other kind is an error.
QString textOf(const json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  if (!it->is_string()) throw WrongKind{QString::fromLatin1(key)};
  return QString::fromStdString(it->get<std::string>());
}

// Returns a reference into `node`, or to one shared empty object when the entry is absent or null,
// so the node must outlive the result.
const json& mapOf(const json& node, const char* key) {
  static const json empty = json::object();
  auto it = node.find(key);
  if (it == node.end() || it->is_null()) return empty;
  if (!it->is_object()) throw WrongKind{QString::fromLatin1(key)};
  return *it;
}

// The text form of a field value.
QString textForm(const json& value) {
  // A string is taken as it is because dump() would put quotes round it; a number 3 becomes "3",
  // and a list or map its JSON text.
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

std::vector<json> parseNodes(const std::string& content) {
  if (content.empty()) return {};
  // With exceptions switched off, text that is not JSON comes back as a discarded value, which
  // selects the plain text reading below.
  json decoded = json::parse(content, nullptr, false);
  std::vector<json> nodes;
  if (decoded.is_discarded()) {
    // Plain text: one node per non-empty line.
    for (const QString& line : QString::fromStdString(content).split('\n')) {
      const QString trimmed = line.trimmed();
      if (!trimmed.isEmpty()) nodes.push_back(json{{"text", trimmed.toStdString()}});
    }
    return nodes;
  }
  // Points into `decoded` or at the static empty list, so no node is copied until it is known to
  // be an object.
  const json* list = nullptr;
  static const json none = json::array();
  if (decoded.is_object()) {
    auto it = decoded.find("nodes");
    list = it != decoded.end() ? &*it : &none;
  } else if (decoded.is_array()) {
    list = &decoded;
  }
  // Valid JSON of another kind, such as a bare number, gives no nodes; only content that fails to
  // parse is read as lines.
  if (!list || !list->is_array()) return {};
  for (const json& item : *list) {
    if (item.is_object()) nodes.push_back(item);
  }
  return nodes;
}

// A value of another kind merely counts as unequal here, where textOf() would throw.
bool equalsText(const json& map, const char* key, const char* value) {
  auto it = map.find(key);
  return it != map.end() && it->is_string() && it->get<std::string>() == value;
}

bool isSceneBreak(const json& node) {
  // The mark may sit on the node under either key or inside its metadata; any one of the three is
  // enough.
  if (equalsText(node, "customBlockType", "sceneBreak") || equalsText(node, "exportBlockType", "sceneBreak")) return true;
  auto metadata = node.find("metadata");
  return metadata != node.end() && metadata->is_object() && equalsText(*metadata, "exportBlockType", "sceneBreak");
}

// The text may be a string or a map with its own "text", so {"text": {"text": "Hi"}} reads as
// "Hi". A number or list reads as empty, but a wrong kind inside the inner map still throws.
QString paragraphText(const json& node) {
  auto it = node.find("text");
  if (it == node.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_object()) return textOf(*it, "text");
  return {};
}

void add(TtrpgBlockElement& element, const QString& label, const QString& value) {
  if (!value.isEmpty()) element.fields.emplace_back(label, value);
}

// Only fields really added count towards the limit. With "name" skipped, the fields name, level 3,
// notes "", range "60 ft", cost null and time "1 action" give level, range and time.
void addFieldsPreview(const json& source, TtrpgBlockElement& element, const std::set<std::string>& skip,
                      std::size_t limit = 3) {
  std::size_t added = 0;
  for (auto it = source.begin(); it != source.end() && added < limit; ++it) {
    if (skip.count(it.key()) || it->is_null()) continue;
    const QString value = textForm(*it);
    if (value.isEmpty()) continue;
    element.fields.emplace_back(QString::fromStdString(it.key()), value);
    ++added;
  }
}

std::optional<QString> orNone(const QString& text) { return text.isEmpty() ? std::nullopt : std::optional(text); }

TtrpgBlockElement buildBlock(const QString& type, const json& node) {
  // Read before the type is looked at, so "fields" of a wrong kind fails even for a block that
  // takes nothing from it.
  const json& fields = mapOf(node, "fields");
  TtrpgBlockElement e;
  e.blockType = type;
  const auto firstOf = [](const QString& a, const QString& b) { return orNone(a.isEmpty() ? b : a); };
  if (type == "stat_block") {
    e.title = firstOf(textOf(node, "name"), textOf(fields, "name"));
    int keys = 0;
    // Here the count covers every entry looked at, unlike addFieldsPreview(): a name or null among
    // the first four takes a place, so a leading name leaves at most three rows.
    for (auto it = fields.begin(); it != fields.end() && keys < 4; ++it, ++keys) {
      if (it.key() == "name" || it->is_null()) continue;
      add(e, QString::fromStdString(it.key()), textForm(*it));
    }
  } else if (type == "npc_dialogue") {
    e.title = orNone(textOf(node, "npcName"));
    add(e, "Dialogue", textOf(node, "dialogueText"));
  } else if (type == "room_entry") {
    e.title = orNone(textOf(node, "roomName"));
    add(e, "Read Aloud", textOf(node, "readAloud"));
    add(e, "Description", textOf(node, "description"));
  } else if (type == "dm_note") {
    add(e, "Note", textOf(node, "noteText"));
  } else if (type == "random_table") {
    e.title = firstOf(textOf(node, "title"), textOf(fields, "title"));
    auto rows = node.find("rows");
    // Missing rows count as 0, and since "0" is not empty text the block still shows its Entries
    // line.
    const std::size_t count = rows != node.end() && rows->is_array() ? rows->size() : 0;
    add(e, "Entries", QString::number(count));
  } else if (type == "item") {
    e.title = orNone(textOf(fields, "name"));
    add(e, "Description", textOf(fields, "description"));
    // The description already has its own row above, so it is skipped here; up to three further
    // fields follow it.
    addFieldsPreview(fields, e, {"name", "description"});
  } else if (type == "ability") {
    e.title = orNone(textOf(fields, "name"));
    add(e, "Effect", textOf(fields, "effect"));
  } else if (type == "quest") {
    e.title = orNone(textOf(fields, "name"));
    add(e, "Description", textOf(fields, "description"));
  } else if (type == "recipe" || type == "affiliation" || type == "spell" || type == "hazard" || type == "feat") {
    e.title = orNone(textOf(fields, "name"));
    addFieldsPreview(fields, e, {"name"});
  } else if (type == "encounter") {
    e.title = firstOf(textOf(fields, "name"), textOf(node, "name"));
    addFieldsPreview(fields, e, {"name"});
  } else if (type == "read_aloud" || type == "skill_check") {
    add(e, "Text", PreviewContentExtractor::stripEntityRefs(paragraphText(node)));
  } else {
    // Reached by a declared type without a branch of its own. The title is never empty of a
    // source: the field name, then the node's name, then the type itself, so "magic_shop" shows as
    // "magic shop".
    QString title = textOf(fields, "name");
    if (title.isEmpty()) title = textOf(node, "name");
    if (title.isEmpty()) title = QString(type).replace('_', ' ');
    e.title = title;
    addFieldsPreview(fields, e, {"name"});
  }
  return e;
}

std::optional<TtrpgBlockElement> tabletopBlock(const json& node) {
  static const std::set<QString> kTypes = {"stat_block", "item",         "ability",   "quest",       "recipe",
                                           "affiliation", "spell",       "hazard",    "feat",        "dm_note",
                                           "random_table", "room_entry", "npc_dialogue", "read_aloud", "skill_check",
                                           "encounter"};
  const QString type = textOf(node, "type");
  if (kTypes.count(type)) return buildBlock(type, node);
  // A node whose own type is not in the set can still declare a block here. Any non-empty name is
  // accepted, and without one the node is left to be read as a paragraph.
  const json& extra = mapOf(node, "extraMetadata");
  const QString declared = textOf(extra, "ttrpgBlockType");
  if (!declared.isEmpty()) return buildBlock(declared, node);
  return std::nullopt;
}

PreviewChapter chapterOf(const PreviewSourceDocument& document) {
  PreviewChapter chapter;
  for (const json& node : parseNodes(document.content)) {
    // Comes before the block test, so a tabletop node marked as a scene break becomes only the
    // break.
    if (isSceneBreak(node) || equalsText(node, "type", "hr")) {
      chapter.elements.emplace_back(SceneBreakElement{});
      continue;
    }
    if (auto block = tabletopBlock(node)) {
      chapter.elements.emplace_back(std::move(*block));
      continue;
    }
    const QString text = PreviewContentExtractor::stripEntityRefs(paragraphText(node));
    // Nodes without text leave no element, yet a document with nothing to show still yields an
    // empty chapter and takes one of the places.
    if (!text.isEmpty()) chapter.elements.emplace_back(ParagraphElement{text});
  }
  return chapter;
}

}  // namespace

QString PreviewContentExtractor::stripEntityRefs(const QString& text) {
  // The groups are type, id and optional shown text: "{@place p.7|Old Mill}" becomes "Old Mill"
  // and "{@item sword_1}" becomes "sword_1". An id with other characters, such as a hyphen, does
  // not match and its marker stays in the text.
  static const QRegularExpression pattern(QStringLiteral(R"(\{@(\w+)\s+([\w.]+)(?:\|([^}]+))?\})"));
  QString out;
  qsizetype last = 0;
  auto matches = pattern.globalMatch(text);
  while (matches.hasNext()) {
    const QRegularExpressionMatch m = matches.next();
    // `last` is the end of the previous marker, so the text between two markers is copied
    // unchanged.
    out += text.mid(last, m.capturedStart() - last);
    out += m.hasCaptured(3) && !m.captured(3).isNull() ? m.captured(3) : m.captured(2);
    last = m.capturedEnd();
  }
  out += text.mid(last);
  return out;
}

Result<std::vector<PreviewChapter>, QString> PreviewContentExtractor::extract(std::vector<PreviewSourceDocument> documents) {
  // Done before the cut to kMaxChapters, so excluded rows do not use up places. The list came by
  // value, which leaves the caller's rows as they were.
  std::erase_if(documents, [](const PreviewSourceDocument& d) { return !d.includeInCompile || d.isDeleted || d.isFolder; });
  // Stable, so rows with the same sort order keep the order they came in.
  std::stable_sort(documents.begin(), documents.end(),
                   [](const PreviewSourceDocument& a, const PreviewSourceDocument& b) { return a.sortOrder < b.sortOrder; });
  if (documents.size() > kMaxChapters) documents.resize(kMaxChapters);
  std::vector<PreviewChapter> chapters;
  try {
    for (const PreviewSourceDocument& document : documents) chapters.push_back(chapterOf(document));
  } catch (const WrongKind& wrong) {
    return fail(QStringLiteral("a node's \"%1\" is of the wrong kind").arg(wrong.what));
  } catch (const json::exception&) {
    return fail(QStringLiteral("a node could not be read"));
  }
  return chapters;
}

}  // namespace tellwick::workspace
