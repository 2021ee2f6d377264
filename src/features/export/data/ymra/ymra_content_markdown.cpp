// The Markdown of one stored document; the chapter files are put together
// in ymra_content_exporter.cpp.
#include "features/export/data/ymra/ymra_content_exporter.h"

#include <array>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "features/documents/domain/usecases/stored_document_content.h"
#include "platform/json/json.h"
#include "platform/text/ecma_text.h"

namespace tellwick::exporting::ymra {

namespace {

using projects::StoredNodeFields;

constexpr const char* kContentReader = "module content";

// Attributes are kept in a list, so they are written in the order they were added, not sorted by
// key.
struct DirectiveAttribute {
  QString key;
  QString value;
};
using DirectiveAttributes = std::vector<DirectiveAttribute>;

// std::to_chars gives the shortest digits that read back as the same double, whatever the locale.
// A whole number gets a point to stay recognisable as a real: 2 becomes "2.0", while 2.5 and forms
// with an exponent stay as they are.
QString numberForm(double value) {
  std::array<char, 64> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), ec == std::errc() ? end : buffer.data());
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return QString::fromStdString(text);
}

// A body line that begins with ":::" would close its directive.
QString guardedBody(const QString& body) {
  // Only a line whose very first characters are ":::" is changed: ":::note" becomes "\:::note",
  // and a colon run later in a line stays.
  QStringList lines = body.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    if (line.startsWith(QLatin1String(":::"))) line.prepend(QLatin1Char('\\'));
  }
  return lines.join(QLatin1Char('\n'));
}

// Gives nothing at all for an empty list, so a directive without attributes has no braces. With
// two it reads {name="Orc" level="3"}. Only the values are escaped; keys are written as given.
QString attributeList(const DirectiveAttributes& attributes) {
  if (attributes.empty()) return {};
  QStringList parts;
  for (const auto& a : attributes) parts << a.key + QStringLiteral("=\"") + ymraAttributeValue(a.value) + u'"';
  return u'{' + parts.join(u' ') + u'}';
}

// The entries of body become lines, and an entry may itself hold several; the guard runs after
// joining so that it sees each of them. An empty list writes no body line, while a list holding
// one empty text writes an empty line.
QString directive(const QString& name, const DirectiveAttributes& attributes, const QStringList& body) {
  QString out = QStringLiteral(":::") + name + attributeList(attributes) + u'\n';
  if (!body.isEmpty()) out += guardedBody(body.join(u'\n')) + u'\n';
  return out + QStringLiteral(":::");
}

// Keeps a value inside its cell and its row: a bare pipe would start a new column and a line break
// would end the row. The two-character line ending must be replaced before its single characters,
// or one break would turn into two.
QString tableCell(QString cell) {
  cell.replace(QLatin1Char('|'), QLatin1String("\\|"));
  cell.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
  cell.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  cell.replace(QLatin1Char('\r'), QLatin1String("<br>"));
  return cell;
}

QString tableLine(const QString& a, const QString& b) {
  return QStringLiteral("| ") + tableCell(a) + QStringLiteral(" | ") + tableCell(b) + QStringLiteral(" |");
}

// Reads of a block's own keys and of its "fields" object through the shared
// node reader.
class BlockReader {
 public:
  // Keeps a reference to the node and a pointer into its JSON, so a reader must not outlive
  // either. A block without a "fields" object gets a shared empty one, which spares the other
  // methods a null check.
  explicit BlockReader(const StoredNodeFields& node) : node_(node) {
    const Json* fields = node.object("fields");
    fields_ = fields ? fields : &emptyObject();
  }

  // Reads a key of the node itself, whereas field and presentField look inside "fields". Which of
  // them a converter uses follows from where that block type stores its values.
  QString nodeText(std::string_view key, const QString& fallback = {}) const {
    return node_.text(key).value_or(fallback);
  }
  std::optional<QString> fieldText(std::string_view key) const {
    return node_.textIn(*fields_, key, QStringLiteral("fields.") + toQString(key));
  }
  // Accepts what the node reader takes as a text; for a value that may also be a number or a list,
  // presentField is the one to use.
  QString field(std::string_view key, const QString& fallback = {}) const {
    return fieldText(key).value_or(fallback);
  }
  // The field in plain form when present (not null), even when empty.
  std::optional<QString> presentField(std::string_view key) const {
    const Json* value = jsonFind(*fields_, key);
    if (!value || value->is_null()) return std::nullopt;
    return ymraPlainForm(*value);
  }
  const Json& fields() const { return *fields_; }

 private:
  // A static local object, because fields_ keeps its address after the constructor returns.
  static const Json& emptyObject() {
    static const Json kEmpty = Json::object();
    return kEmpty;
  }
  const StoredNodeFields& node_;
  const Json* fields_ = nullptr;
};

// Tests presence, not content: a stored number 3 under "feat_level" becomes level="3", and an
// empty text still writes its attribute. Use addIfNonEmpty where an empty value should leave the
// attribute out.
void addIfPresent(DirectiveAttributes& out, const BlockReader& block, const char* name, std::string_view key) {
  if (auto value = block.presentField(key)) out.push_back({QString::fromLatin1(name), *value});
}

void addIfNonEmpty(DirectiveAttributes& out, const QString& name, const QString& value) {
  if (!value.isEmpty()) out.push_back({name, value});
}

// The empty entry in front becomes a blank line when the body is joined, so the label starts its
// own paragraph instead of continuing the previous one.
void addLabelled(QStringList& body, const char* label, const QString& value) {
  body << QString() << QString::fromLatin1(label) + value;
}

// The list decoded from a field text; none when it does not decode to a list.
std::optional<Json> decodedList(const QString& text) {
  // These fields hold JSON written as a text inside the node's JSON, hence the second parse. Text
  // that fails to parse, or parses to something other than a list, makes the caller leave out that
  // section.
  if (text.isEmpty()) return std::nullopt;
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  return std::move(parsed).value();
}

// Only a missing or null value gives the fallback; an empty text counts as a value. Numbers are
// accepted too, so a quantity of 2 reads "2" and one of 2.5 reads "2.5".
QString plainOr(const Json& holder, std::string_view key, const QString& fallback) {
  const Json* value = jsonFind(holder, key);
  return value && !value->is_null() ? ymraPlainForm(*value) : fallback;
}

// An integer text above 0 gets exactly one leading "+".
QString affiliationChange(const QString& change) {
  // Works on the characters without converting to a number, so a long run of digits cannot
  // overflow. "3" and "+3" both give "+3"; "0" and "+0" stay as written, and so do "-2" and "2.0",
  // whose sign or point is not a digit.
  const QString digits = change.startsWith(u'+') ? change.mid(1) : change;
  if (digits.isEmpty()) return change;
  bool nonZero = false;
  for (const QChar c : digits) {
    if (c < u'0' || c > u'9') return change;
    nonZero = nonZero || c != u'0';
  }
  return nonZero ? u'+' + digits : change;
}

// The pieces set before the first and after the last character of a span.
struct SpanMarkers {
  QString opening;
  QString closing;
};

// Chooses the markers by the attribution's type. A type not listed gives none, and the caller then
// skips the span while its text stays. A link or entity reference puts its target into the markers
// themselves: kind "npc" with id "x7" over "Mira" reads {@npc x7|Mira}.
std::optional<SpanMarkers> markersOf(const StoredNodeFields& node, const Json& attribution, const QString& path) {
  const QString type = node.textIn(attribution, "type", path + QStringLiteral(".type")).value_or(QString());
  if (type == u"bold") return SpanMarkers{QStringLiteral("**"), QStringLiteral("**")};
  if (type == u"italic") return SpanMarkers{QStringLiteral("*"), QStringLiteral("*")};
  if (type == u"strikethrough") return SpanMarkers{QStringLiteral("~~"), QStringLiteral("~~")};
  if (type == u"underline") return SpanMarkers{QStringLiteral("<u>"), QStringLiteral("</u>")};
  if (type == u"link") {
    const QString url = node.textIn(attribution, "url", path + QStringLiteral(".url")).value_or(QString());
    return SpanMarkers{QStringLiteral("["), QStringLiteral("](") + url + u')'};
  }
  if (type == u"entity_ref") {
    const QString kind = node.textIn(attribution, "entityType", path + QStringLiteral(".entityType")).value_or(QString());
    const QString id = node.textIn(attribution, "entityId", path + QStringLiteral(".entityId")).value_or(QString());
    return SpanMarkers{QStringLiteral("{@") + kind + u' ' + id + u'|', QStringLiteral("}")};
  }
  return std::nullopt;
}

// Collects the markers for each position first and then writes text and markers in one pass, so
// inserting a marker cannot shift the offsets of later spans. Offsets count QString's 16-bit
// units, and "end" names the last character covered: bold from 0 to 4 over "Hello" opens at 0 and
// closes at 5, giving **Hello**.
QString buildFormattedText(const StoredNodeFields& node, const QString& text, const Json& spans) {
  const qsizetype length = text.size();
  // One slot more than there are characters, for markers that close after the last one.
  std::vector<QStringList> markers(static_cast<std::size_t>(length) + 1);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const QString path = QStringLiteral("text.spans[%1]").arg(i);
    if (!spans[i].is_object()) continue;
    const Json* attribution = node.objectIn(spans[i], "attribution", path + QStringLiteral(".attribution"));
    if (!attribution) continue;
    const auto marks = markersOf(node, *attribution, path + QStringLiteral(".attribution"));
    if (!marks) continue;
    // A missing start or end reads as 0, so a span with neither covers just the first character.
    const std::int64_t start = node.integerIn(spans[i], "start", path + QStringLiteral(".start")).value_or(0);
    std::int64_t end = node.integerIn(spans[i], "end", path + QStringLiteral(".end")).value_or(0);
    // An end past the text closes at its last character; a span that starts
    // outside the text or after its end is left out with both markers, so
    // one bad span cannot leave the rest of the file formatted.
    end = std::min<std::int64_t>(end, length - 1);
    if (start < 0 || start >= length || start > end) continue;
    // Appending openings and prepending closings makes spans over the same range nest: bold then
    // strikethrough gives **~~ in front and ~~** behind. It also puts closings ahead of openings
    // in a shared slot, whatever the order of the spans, so one span ends before its neighbour
    // begins.
    markers[static_cast<std::size_t>(start)].append(marks->opening);
    markers[static_cast<std::size_t>(end + 1)].prepend(marks->closing);
  }
  QString out;
  // Runs one step past the text to write the closings of the last slot.
  for (qsizetype i = 0; i <= length; ++i) {
    out += markers[static_cast<std::size_t>(i)].join(QString());
    if (i < length) out += text[i];
  }
  return out;
}

// Text is stored either as a plain string or as an object with "text" and "spans"; both are read
// here. A missing value gives an empty text silently, and a value of another kind gives the same
// after a warning.
QString textToMarkdown(const StoredNodeFields& node, std::string_view key = "text") {
  const Json* value = node.present(key);
  if (!value) return {};
  if (value->is_string()) return toQString(value->get_ref<const std::string&>());
  if (!value->is_object()) {
    node.warnWrongKind(toQString(key), "a text");
    return {};
  }
  const QString path = toQString(key);
  const QString text = node.textIn(*value, "text", path + QStringLiteral(".text")).value_or(QString());
  const Json* spans = node.arrayIn(*value, "spans", path + QStringLiteral(".spans"));
  if (text.isEmpty() || !spans || spans->empty()) return text;
  return buildFormattedText(node, text, *spans);
}

// A line break in the paragraph is a paragraph break in the directive's
// body, so reading the chapter back gives the same lines.
QString textDirective(const char* name, const StoredNodeFields& node, const DirectiveAttributes& attributes = {}) {
  // The body list holds one entry even for an empty paragraph, so such a directive has an empty
  // line between its markers.
  return directive(QString::fromLatin1(name), attributes, {textToMarkdown(node).replace(u'\n', QStringLiteral("\n\n"))});
}

// An encounter read from a module chapter keeps its name, difficulty and tier.
QString encounterDirective(const StoredNodeFields& node) {
  // Attributes follow the order of the key list below, not the stored order, and empty texts are
  // left out.
  DirectiveAttributes attributes;
  if (const Json* extra = node.object("extraMetadata")) {
    for (const char* key : {"name", "difficulty", "tier"}) {
      const auto value = node.textIn(*extra, key, QStringLiteral("extraMetadata.") + QLatin1String(key));
      if (value && !value->isEmpty()) attributes.push_back({QString::fromLatin1(key), *value});
    }
  }
  return textDirective("encounter", node, attributes);
}

// Writes the name as an attribute and the remaining fields as two-column rows. "system" comes from
// the node itself; the "_system" field is skipped along with the name so that neither shows up as
// a row.
QString statBlockToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  DirectiveAttributes attributes{{QStringLiteral("name"), block.field("name")}};
  addIfNonEmpty(attributes, QStringLiteral("system"), block.nodeText("system"));
  QStringList body;
  for (const auto& [key, value] : block.fields().items()) {
    if (key == "name" || key == "_system") continue;
    // Any kind of value can fill a row, lists and objects included. Only an empty plain form is
    // dropped, so a null field shows as "null".
    const QString text = ymraPlainForm(value);
    if (!text.isEmpty()) body << tableLine(toQString(key), text);
  }
  return directive(QStringLiteral("stat-block"), attributes, body);
}

QString randomTableToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  DirectiveAttributes attributes{{QStringLiteral("title"), block.nodeText("title")}};
  addIfNonEmpty(attributes, QStringLiteral("die"), block.nodeText("dieType"));
  QStringList body;
  if (const Json* rows = node.array("rows")) {
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const Json& row = (*rows)[i];
      // The result number is the row's position plus one. A null row keeps its line with an empty
      // cell, so the results after it do not move: in "Wolf", null, "Bear" the bear stays at 3.
      body << tableLine(QString::number(i + 1), row.is_null() ? QString() : ymraPlainForm(row));
    }
  }
  return directive(QStringLiteral("random-table"), attributes, body);
}

// Title and text are keys of the node itself, not of "fields". Without a title the directive opens
// with no braces.
QString dmNoteToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  DirectiveAttributes attributes;
  addIfNonEmpty(attributes, QStringLiteral("title"), block.nodeText("gmTitle"));
  return directive(QStringLiteral("gm-note"), attributes, {block.nodeText("noteText")});
}

QString npcDialogueToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  return directive(QStringLiteral("npc-dialogue"), {{QStringLiteral("speaker"), block.nodeText("npcName", QStringLiteral("NPC"))}},
                   {block.nodeText("dialogueText")});
}

QString roomEntryToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  QStringList body;
  const QString readAloud = block.nodeText("readAloud");
  if (!readAloud.isEmpty()) {
    // Each line gets its own quote mark, blank ones too, so read-aloud text of several paragraphs
    // stays one quote.
    for (const QString& line : readAloud.split(u'\n')) body << QStringLiteral("> ") + line;
  }
  const QString description = block.nodeText("description");
  if (!description.isEmpty()) {
    // Without this blank line Markdown would take the description as a continuation of the quote
    // above. With no quote there is nothing to separate, and the labelled parts below bring their
    // own blank line.
    if (!readAloud.isEmpty()) body << QString();
    body << description;
  }
  const QString monsters = block.nodeText("monsters");
  if (!monsters.isEmpty()) addLabelled(body, "**Monsters:** ", monsters);
  const QString treasure = block.nodeText("treasure");
  if (!treasure.isEmpty()) addLabelled(body, "**Treasure:** ", treasure);
  return directive(QStringLiteral("room-entry"),
                   {{QStringLiteral("name"), block.nodeText("roomName", QStringLiteral("Unnamed Room"))}}, body);
}

// Adds nothing for an empty text. The key differs for blocks that keep their main text elsewhere:
// affiliations use "reason" and abilities "effect".
void addDescription(QStringList& body, const BlockReader& block, std::string_view key = "description") {
  const QString text = block.field(key);
  if (!text.isEmpty()) body << text;
}

// Level, traits and action go through presentField because they may be stored as numbers or lists;
// traits held as a list read "[fire, rare]".
QString featToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  DirectiveAttributes attributes{{QStringLiteral("name"), block.field("name")}};
  addIfPresent(attributes, block, "level", "feat_level");
  addIfPresent(attributes, block, "traits", "traits");
  addIfPresent(attributes, block, "action", "action_cost");
  QStringList body;
  addDescription(body, block);
  for (const auto& [key, label] : {std::pair{"prerequisites", "**Prerequisites:** "}, std::pair{"trigger", "**Trigger:** "},
                                   std::pair{"special", "**Special:** "}}) {
    // Presence decides here too, so a stored empty text still writes its label.
    if (auto value = block.presentField(key)) addLabelled(body, label, *value);
  }
  return directive(QStringLiteral("feat"), attributes, body);
}

QString hazardToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  DirectiveAttributes attributes{{QStringLiteral("name"), block.field("name")}};
  addIfPresent(attributes, block, "type", "hazard_type");
  addIfPresent(attributes, block, "level", "hazard_level");
  QStringList body;
  addDescription(body, block);
  for (const auto& [key, label] : {std::pair{"detection", "**Detection:** "}, std::pair{"trigger", "**Trigger:** "},
                                   std::pair{"effect", "**Effect:** "}, std::pair{"countermeasures", "**Countermeasures:** "}}) {
    // Unlike the labelled parts of a feat, these are read as texts and left out when empty.
    const QString value = block.field(key);
    if (!value.isEmpty()) addLabelled(body, label, value);
  }
  return directive(QStringLiteral("hazard"), attributes, body);
}

QString spellToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  DirectiveAttributes attributes{{QStringLiteral("name"), block.field("name")}};
  // Each pair is the attribute's name, then the field it is read from; they differ for level and
  // casting. The attributes are written in this order, and absent or null fields are skipped.
  for (const auto& [name, key] : {std::pair{"level", "spell_level"}, std::pair{"category", "category"},
                                  std::pair{"casting", "casting_info"}, std::pair{"range", "range"},
                                  std::pair{"duration", "duration"}, std::pair{"defense", "defense"}}) {
    addIfPresent(attributes, block, name, key);
  }
  QStringList body;
  addDescription(body, block);
  const QString scaling = block.field("scaling");
  if (!scaling.isEmpty()) addLabelled(body, "**Scaling:** ", scaling);
  return directive(QStringLiteral("spell"), attributes, body);
}

// All three attributes are written whatever is stored. A missing or null type reads "Renown", and
// a missing change passes through affiliationChange as "0" and stays "0".
QString affiliationToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  const DirectiveAttributes attributes{
      {QStringLiteral("name"), block.field("affiliation_name")},
      {QStringLiteral("type"), block.presentField("affiliation_type").value_or(QStringLiteral("Renown"))},
      {QStringLiteral("change"), affiliationChange(block.presentField("change").value_or(QStringLiteral("0")))}};
  QStringList body;
  addDescription(body, block, "reason");
  return directive(QStringLiteral("affiliation"), attributes, body);
}

QString recipeToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  DirectiveAttributes attributes{{QStringLiteral("name"), block.field("name")}};
  addIfNonEmpty(attributes, QStringLiteral("difficulty"), block.field("difficulty"));
  QStringList body;
  addDescription(body, block);
  if (auto ingredients = decodedList(block.field("ingredients"))) {
    body << QString() << QStringLiteral("**Ingredients:**");
    for (const Json& ingredient : *ingredients) {
      // The first entry that is not an object ends the list; the lines already written stay.
      if (!ingredient.is_object()) break;
      const Json* consumed = jsonFind(ingredient, "is_consumed");
      // Only an explicit false marks a tool. A missing flag, or one that is not a boolean, counts
      // as consumed, so an item "Rope" with quantity 2 reads "- 2x Rope" and gains " (tool)" only
      // with false.
      const bool tool = consumed && consumed->is_boolean() && !consumed->get<bool>();
      body << QStringLiteral("- ") + plainOr(ingredient, "quantity", QStringLiteral("1")) + QStringLiteral("x ") +
                  plainOr(ingredient, "item_name", QString()) + (tool ? QStringLiteral(" (tool)") : QString());
    }
  }
  const QString output = block.field("output_item");
  // The quantity is written only along with an item; an item without one reads "1x" before its
  // name.
  if (!output.isEmpty()) {
    addLabelled(body, "**Output:** ", block.presentField("output_quantity").value_or(QStringLiteral("1")) +
                                          QStringLiteral("x ") + output);
  }
  return directive(QStringLiteral("recipe"), attributes, body);
}

QString questToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  DirectiveAttributes attributes{{QStringLiteral("name"), block.field("name")}};
  addIfNonEmpty(attributes, QStringLiteral("type"), block.field("quest_type"));
  QStringList body;
  addDescription(body, block);
  if (auto tasks = decodedList(block.field("tasks"))) {
    // Separates the numbered list from the description so that it starts as a block of its own.
    body << QString();
    int number = 0;
    for (const Json& task : *tasks) {
      if (!task.is_object()) break;
      // Numbers come from a running count, not from the stored task, and a task without a
      // description still uses one up.
      body << QString::number(++number) + QStringLiteral(". ") + plainOr(task, "description", QString());
    }
  }
  return directive(QStringLiteral("quest"), attributes, body);
}

QString abilityToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  DirectiveAttributes attributes{{QStringLiteral("name"), block.field("name")}};
  addIfNonEmpty(attributes, QStringLiteral("usage"), block.field("usage_type"));
  addIfNonEmpty(attributes, QStringLiteral("speed"), block.field("speed_type"));
  QStringList body;
  addDescription(body, block, "effect");
  return directive(QStringLiteral("ability"), attributes, body);
}

QString itemToYmra(const StoredNodeFields& node) {
  const BlockReader block(node);
  DirectiveAttributes attributes{{QStringLiteral("name"), block.field("name")}};
  addIfNonEmpty(attributes, QStringLiteral("rarity"), block.field("rarity"));
  addIfNonEmpty(attributes, QStringLiteral("type"), block.field("item_type"));
  QStringList body;
  addDescription(body, block);
  const QString flavor = block.field("flavor_text");
  // The blank line makes the flavor text a separate paragraph, set in italics by the asterisks.
  if (!flavor.isEmpty()) body << QString() << u'*' + flavor + u'*';
  return directive(QStringLiteral("item"), attributes, body);
}

// Rebuilds a directive of any name from its stored parts. Only the first class becomes the name;
// without one the opening is ":::" followed directly by the attributes, if there are any.
QString fencedDivToYmra(const StoredNodeFields& node) {
  QString className;
  if (const Json* classes = node.array("classes"); classes && !classes->empty() && (*classes)[0].is_string()) {
    className = toQString((*classes)[0].get_ref<const std::string&>());
  }
  DirectiveAttributes attributes;
  if (const Json* values = node.object("attributes")) {
    for (const auto& [key, value] : values->items()) attributes.push_back({toQString(key), ymraPlainForm(value)});
  }
  QString inner = node.text("innerContent").value_or(QString());
  // The closing ":::" must begin a line of its own. Adding the break only when it is missing keeps
  // content that already ends in one from gaining an empty line, which is why directive is not
  // used here.
  if (!inner.isEmpty() && !inner.endsWith(u'\n')) inner += u'\n';
  if (!inner.isEmpty()) inner = guardedBody(inner);
  return QStringLiteral(":::") + className + attributeList(attributes) + u'\n' + inner + QStringLiteral(":::");
}

// A line break is put before the closing fence whether or not the code ends in one, so the fence
// starts its line.
QString codeFence(const QString& language, const QString& code) {
  return QStringLiteral("```") + language + u'\n' + code + QStringLiteral("\n```");
}

// "url" wins over "imageUrl" when both can be read.
QString imageToYmra(const StoredNodeFields& node) {
  const QString url = node.text("url").value_or(node.text("imageUrl").value_or(QString()));
  return QStringLiteral("![") + node.text("altText").value_or(QString()) + QStringLiteral("](") + url + u')';
}

using Converter = QString (*)(const StoredNodeFields&);

// Maps a stored block type to its converter. Headers, quotes, list items and rules are handled
// before this table is consulted, so an entry for one of them would have no effect. Built once, on
// first use; the lambdas must stay without captures, or they no longer convert to a function
// pointer.
const std::unordered_map<std::string, Converter>& blockConverters() {
  static const std::unordered_map<std::string, Converter> converters{
      {"quarto_fenced_div", fencedDivToYmra},
      {"npc_dialogue", npcDialogueToYmra},
      {"room_entry", roomEntryToYmra},
      {"item", itemToYmra},
      {"ability", abilityToYmra},
      {"quest", questToYmra},
      {"recipe", recipeToYmra},
      {"affiliation", affiliationToYmra},
      {"spell", spellToYmra},
      {"hazard", hazardToYmra},
      {"feat", featToYmra},
      {"stat_block", statBlockToYmra},
      {"random_table", randomTableToYmra},
      {"dm_note", dmNoteToYmra},
      {"image", imageToYmra},
      {"code_block",
       [](const StoredNodeFields& node) {
         // A present "code" text wins; otherwise the node's ordinary text is used, with its spans
         // turned into markers.
         const auto code = node.text("code");
         return codeFence(node.text("language").value_or(QString()), code ? *code : textToMarkdown(node));
       }},
      {"quarto_code_block",
       [](const StoredNodeFields& node) {
         return codeFence(node.text("language").value_or(QString()), node.text("code").value_or(QString()));
       }},
  };
  return converters;
}

}  // namespace

// Calls itself for lists and objects, so nested values follow the same rules: {"dmg": [2.0,
// "fire"]} becomes {dmg: [2.0, fire]}. Texts stay without quotes at any depth. Escaping is left to
// the caller, because a table cell and an attribute need different kinds.
QString ymraPlainForm(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return toQString(value.get_ref<const std::string&>());
    case Json::value_t::number_float:
      return numberForm(value.get<double>());
    case Json::value_t::array: {
      QStringList parts;
      for (const Json& element : value) parts << ymraPlainForm(element);
      return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Json::value_t::object: {
      QStringList parts;
      for (const auto& [key, element] : value.items()) parts << toQString(key) + QStringLiteral(": ") + ymraPlainForm(element);
      return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    case Json::value_t::null:
    case Json::value_t::discarded:
      return QStringLiteral("null");
    // Integers and booleans end up here, where their JSON spelling is already the plain form.
    default:
      return toQString(dumpJson(value));
  }
}

QString ymraAttributeValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == u'\\' || c == u'"') {
      out += u'\\';
      out += c;
    } else if (c == u'\r') {
      // Steps over the second half of a two-character line ending, so it gives one space instead
      // of two.
      if (i + 1 < value.size() && value[i + 1] == u'\n') ++i;
      out += u' ';
    } else if (c == u'\n') {
      out += u' ';
    } else {
      out += c;
    }
  }
  return out;
}

// An empty result and none mean different things: empty content, or an object without a "nodes"
// list, gives an empty text, while none makes the export fail. A top-level array is taken as the
// node list itself. JSON that is neither array nor object, such as a bare 42, is returned as the
// text it was.
std::optional<QString> YmraContentExporter::toYmraMarkdown(std::string_view content) {
  if (content.empty()) return QString();
  auto decoded = projects::decodeStoredContent(content);
  if (!decoded) return std::nullopt;
  if (decoded->shape != projects::StoredContentShape::json) return toQString(content);
  const Json& json = decoded->json;
  if (json.is_array()) return jsonNodesToYmraMarkdown(json);
  if (!json.is_object()) return toQString(content);
  const StoredNodeFields document(json, -1, kContentReader);
  const Json* nodes = document.array("nodes");
  return nodes ? jsonNodesToYmraMarkdown(*nodes) : QString();
}

QString YmraContentExporter::jsonNodesToYmraMarkdown(const Json& nodes) {
  QString out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].is_object()) continue;
    // Each node ends its line, so an empty paragraph becomes the blank line between its
    // neighbours. The index is the position in the stored list, counting skipped entries, so what
    // the reader is given matches the stored document.
    out += nodeToYmraMarkdown(StoredNodeFields(nodes[i], static_cast<std::int64_t>(i), kContentReader)) + u'\n';
  }
  return serializer::jsTrim(out);
}

QString YmraContentExporter::nodeToYmraMarkdown(const StoredNodeFields& node) {
  // The editor's block-kind chooser marks a paragraph under "exportBlockType";
  // the tabletop menu under "ttrpgBlockType". Both forms give one directive.
  std::optional<QString> chosen;
  // The mark inside "metadata" goes first; the node's own key is read only when that gives none.
  if (const Json* metadata = node.object("metadata")) {
    chosen = node.textIn(*metadata, "exportBlockType", QStringLiteral("metadata.exportBlockType"));
  }
  if (!chosen) chosen = node.text("exportBlockType");
  std::optional<QString> tabletop;
  if (const Json* extra = node.object("extraMetadata")) {
    tabletop = node.textIn(*extra, "ttrpgBlockType", QStringLiteral("extraMetadata.ttrpgBlockType"));
  }
  // Marks are tested before the type, since a marked block is still stored as an ordinary
  // paragraph. The tabletop mark wins when both name a directive; an unknown or missing one falls
  // through to the other, and then to the type.
  for (const std::optional<QString>& marker : {tabletop, chosen}) {
    if (marker == u"readAloudBox") return textDirective("read-aloud", node);
    if (marker == u"skillCheck") return textDirective("skill-check", node);
    if (marker == u"encounter" || marker == u"encounterBlock") return encounterDirective(node);
  }
  const std::string type = node.text("type").value_or(QString()).toStdString();
  // Accepts exactly "header1" to "header6", the depths Markdown has, and the last digit gives the
  // number of signs: "header3" opens with "###". Another digit, as in "header7", falls through and
  // is written as plain text.
  if (type.size() == 7 && type.starts_with("header") && type[6] >= '1' && type[6] <= '6') {
    return QString(type[6] - '0', u'#') + u' ' + textToMarkdown(node);
  }
  if (type == "blockquote") return QStringLiteral("> ") + textToMarkdown(node);
  if (type == "unorderedListItem") return QStringLiteral("- ") + textToMarkdown(node);
  // Every item is written with 1, since Markdown counts on from the first number of a list.
  if (type == "orderedListItem") return QStringLiteral("1. ") + textToMarkdown(node);
  if (type == "hr") return QStringLiteral("---");
  const auto& converters = blockConverters();
  if (auto it = converters.find(type); it != converters.end()) return it->second(node);
  // A block type without a rule of its own, ordinary paragraphs included, keeps its text and
  // inline formatting.
  return textToMarkdown(node);
}

}  // namespace tellwick::exporting::ymra
