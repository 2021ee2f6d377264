/*
 * Builds the XHTML boxes for structured tabletop blocks such as stat blocks, random tables and
 * spells. Most renderers read the block's metadata through one small accessor, open a div with the
 * block's class, append a header and the fields, and close the div again; the entry card takes
 * ready-made data from ttrpgCardData instead. Everything is appended to the caller's string, so
 * each opened box must be closed on the same path. Plain values are escaped by the helper that
 * writes them, while header strings arrive already escaped.
 */
#include "features/export/domain/usecases/export_epub_xhtml.h"

#include "features/export/domain/usecases/export_style_utils.h"
#include "features/export/domain/usecases/pdf/ttrpg_card_data.h"
#include "platform/json/json.h"

namespace tellwick::exporting::epub {

namespace {

// Holds a reference and no copy, so it must not outlive the block; the renderers make one on the
// stack for the length of a call. Metadata that is not a JSON object behaves as if no key were
// present.
struct EpubTtrpgFields {
  const ExportBlock& block;

  // The pointer leads into the block's own metadata and holds only while that stays unchanged.
  // Null means the key is missing; a key whose value is a JSON null still gives a valid pointer.
  const Json* entry(const char* key) const {
    if (!block.metadata.is_object()) return nullptr;
    const auto it = block.metadata.find(key);
    return it == block.metadata.end() ? nullptr : &*it;
  }
  // The fallback serves two cases: the key is missing, or metadataValueText finds no text for its
  // value. A value of an unexpected kind is therefore no error here, unlike in epubTextFields.
  QString get(const char* key, const QString& fallback = {}) const {
    const Json* v = entry(key);
    if (!v) return fallback;
    return metadataValueText(*v).value_or(fallback);
  }
  QString name() const { return get("name", block.text); }
};

// The class name is written without escaping, so it has to be a plain literal.
void epubOpen(QString& out, const char* cls) {
  out += QLatin1String("  <div class=\"");
  out += QLatin1String(cls);
  out += QLatin1String("\">\n");
}
void epubClose(QString& out) { out += QLatin1String("  </div>\n"); }

// The header text is already escaped.
void epubHeaderLine(QString& out, const QString& header) {
  out += QLatin1String("    <div class=\"block-header\">");
  out += header;
  out += QLatin1String("</div>\n");
}

// The label is written raw and only the value is escaped. An empty value drops the whole line, so
// renderers can pass optional fields without testing them first.
void epubLabelled(QString& out, const char* label, const QString& value) {
  if (value.isEmpty()) return;
  out += QLatin1String("    <p><strong>");
  out += QLatin1String(label);
  out += QLatin1String("</strong> ");
  appendEscapedXml(out, value);
  out += QLatin1String("</p>\n");
}

// `value` escaped between `open` and `close`, a line of its own in the box.
void epubLine(QString& out, QLatin1String open, const QString& value, QLatin1String close) {
  out += QLatin1String("    ");
  out += open;
  appendEscapedXml(out, value);
  out += close;
  out += QLatin1Char('\n');
}

void epubParagraph(QString& out, const QString& value) {
  if (!value.isEmpty()) epubLine(out, QLatin1String("<p>"), value, QLatin1String("</p>"));
}

// A note's box: its heading (the field `key`, else `fallback`) between
// `open` and `close`, then the block's text.
void epubHeadedNote(QString& out, const ExportBlock& block, const char* box, QLatin1String open, const char* key,
                    const QString& fallback, QLatin1String close) {
  const EpubTtrpgFields f{block};
  epubOpen(out, box);
  // The heading line goes out whatever the field holds, whereas epubParagraph leaves out an empty
  // block text.
  epubLine(out, open, f.get(key, fallback), close);
  epubParagraph(out, block.text);
  epubClose(out);
}

using EpubField = std::pair<QString, QString>;

// Pairs with an empty value are skipped, but the list's own tags are written even for an empty
// vector, so the spell, feat and entry card renderers test for that before calling.
void epubFieldList(QString& out, const std::vector<EpubField>& fields) {
  out += QLatin1String("    <dl class=\"fields\">\n");
  for (const auto& [label, value] : fields) {
    if (value.isEmpty()) continue;
    out += QLatin1String("      <dt>");
    appendEscapedXml(out, label);
    out += QLatin1String("</dt><dd>");
    appendEscapedXml(out, value);
    out += QLatin1String("</dd>\n");
  }
  out += QLatin1String("    </dl>\n");
}

// The fields whose keys are present; their values must be text.
std::vector<EpubField> epubTextFields(const EpubTtrpgFields& f,
                                      std::initializer_list<std::pair<const char*, const char*>> keys) {
  // Output follows the order of the key list, not that of the metadata. A missing key is skipped,
  // but a present one that is not a string, JSON null included, throws; callers run this before
  // epubOpen so that a throw cannot leave a half-written box in the output.
  std::vector<EpubField> fields;
  for (const auto& [label, key] : keys) {
    const Json* v = f.entry(key);
    if (!v) continue;
    if (!v->is_string())
      throw EpubRenderError{QStringLiteral("the field \"%1\" of a tabletop block is not a text").arg(key)};
    fields.emplace_back(QString::fromLatin1(label), QString::fromStdString(v->get<std::string>()));
  }
  return fields;
}

// Leaves no stray separator: "3" and "Evocation" joined by a space give "3 Evocation", while an
// empty first part gives just "Evocation". If all parts are empty the result is empty too, and
// epubNamedHeader then omits the brackets.
QString epubJoinNonEmpty(const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& p : parts)
    if (!p.isEmpty()) kept << p;
  return kept.join(separator);
}

// Returns escaped text, ready for epubHeaderLine; escaping it again would turn the ampersand of
// each entity into a visible one.
QString epubNamedHeader(const QString& name, const QString& subtitle) {
  QString header = escapeXml(name);
  if (!subtitle.isEmpty()) header += QLatin1String(" (") + escapeXml(subtitle) + QLatin1Char(')');
  return header;
}

}  // namespace

void renderStatBlockXhtml(QString& out, const ExportBlock& block) {
  const EpubTtrpgFields f{block};
  epubOpen(out, "stat-block");
  epubHeaderLine(out, escapeXml(f.name()));
  std::vector<EpubField> fields;
  if (block.metadata.is_object()) {
    for (auto it = block.metadata.begin(); it != block.metadata.end(); ++it) {
      // The name already stands in the header, and "_system" and null values are not shown as
      // fields.
      if (it.key() == "name" || it.key() == "_system" || it->is_null()) continue;
      // A value with no text form becomes an empty string here, which epubFieldList then drops
      // together with its label.
      fields.emplace_back(statBlockFieldLabel(QString::fromStdString(it.key())), metadataValueText(*it).value_or(QString()));
    }
  }
  epubFieldList(out, fields);
  epubClose(out);
}

void renderRandomTableXhtml(QString& out, const ExportBlock& block) {
  const EpubTtrpgFields f{block};
  epubOpen(out, "random-table");
  epubHeaderLine(out, escapeXml(f.get("title", block.text)) + QLatin1String(" (") +
                          escapeXml(f.get("dieType", QStringLiteral("d6"))) + QLatin1Char(')'));
  // Rows come as a list or as the JSON text of one.
  Json rows = Json::array();
  if (const Json* v = f.entry("rows")) {
    if (v->is_array()) {
      rows = *v;
    } else if (v->is_string()) {
      // Text that does not parse, or parses to something other than an array, leaves rows empty,
      // so the box keeps its header and simply has no table.
      auto parsed = parseJson(v->get<std::string>());
      if (parsed.ok() && parsed.value().is_array()) rows = std::move(parsed).value();
    }
  }
  if (!rows.empty()) {
    out += QLatin1String("    <table>\n");
    int number = 1;
    for (const Json& row : rows) {
      out += QLatin1String("      <tr><td>");
      // The number is the row's position counted from 1; it is not read from the row or checked
      // against the die type.
      out += QString::number(number++);
      out += QLatin1String("</td><td>");
      // A row with no text form still gets its line with an empty cell, so the rows after it keep
      // their numbers.
      appendEscapedXml(out, metadataValueText(row).value_or(QString()));
      out += QLatin1String("</td></tr>\n");
    }
    out += QLatin1String("    </table>\n");
  }
  epubClose(out);
}

void renderRoomEntryXhtml(QString& out, const ExportBlock& block) {
  const EpubTtrpgFields f{block};
  epubOpen(out, "room-entry");
  epubHeaderLine(out, escapeXml(f.get("roomName", block.text)));
  const QString readAloud = f.get("readAloud");
  // The test is needed because epubLine, unlike epubParagraph and epubLabelled, writes its element
  // even for an empty value.
  if (!readAloud.isEmpty()) {
    epubLine(out, QLatin1String("<blockquote class=\"read-aloud\">"), readAloud, QLatin1String("</blockquote>"));
  }
  epubParagraph(out, f.get("description"));
  epubLabelled(out, "Monsters:", f.get("monsters"));
  epubLabelled(out, "Treasure:", f.get("treasure"));
  epubClose(out);
}

void renderDmNoteXhtml(QString& out, const ExportBlock& block) {
  epubHeadedNote(out, block, "dm-note", QLatin1String("<strong>"), "gmTitle", QStringLiteral("GM Note"),
                 QLatin1String("</strong>"));
}

void renderNpcDialogueXhtml(QString& out, const ExportBlock& block) {
  epubHeadedNote(out, block, "npc-dialogue", QLatin1String("<div class=\"speaker\">"), "npcName",
                 QStringLiteral("NPC"), QLatin1String("</div>"));
}

void renderSpellXhtml(QString& out, const ExportBlock& block) {
  const EpubTtrpgFields f{block};
  const auto fields = epubTextFields(f, {{"Casting", "casting_info"},
                                         {"Components", "components"},
                                         {"Range", "range"},
                                         {"Area", "area"},
                                         {"Duration", "duration"},
                                         {"Defense", "defense"}});
  epubOpen(out, "spell");
  // With level "3" and category "Evocation", a spell named "Fireball" gets the header "Fireball (3
  // Evocation)"; with neither field the name stands alone.
  epubHeaderLine(out, epubNamedHeader(f.name(), epubJoinNonEmpty({f.get("spell_level"), f.get("category")},
                                                                 QStringLiteral(" "))));
  if (!fields.empty()) epubFieldList(out, fields);
  epubParagraph(out, f.get("description"));
  const QString scaling = f.get("scaling");
  if (!scaling.isEmpty()) epubLine(out, QLatin1String("<p><em>"), scaling, QLatin1String("</em></p>"));
  epubClose(out);
}

void renderHazardXhtml(QString& out, const ExportBlock& block) {
  const EpubTtrpgFields f{block};
  const QString level = f.get("hazard_level");
  epubOpen(out, "hazard");
  // "Level " is added only to a level that exists, so it cannot appear without a number. Type
  // "trap" and level "3" give "(trap Level 3)" after the name.
  epubHeaderLine(out, epubNamedHeader(f.name(), epubJoinNonEmpty({f.get("hazard_type"),
                                                                  level.isEmpty() ? QString() : "Level " + level},
                                                                 QStringLiteral(" "))));
  epubLabelled(out, "Detection:", f.get("detection"));
  epubLabelled(out, "Trigger:", f.get("trigger"));
  epubLabelled(out, "Effect:", f.get("effect"));
  epubLabelled(out, "Countermeasures:", f.get("countermeasures"));
  epubLabelled(out, "Routine:", f.get("routine"));
  epubClose(out);
}

void renderFeatXhtml(QString& out, const ExportBlock& block) {
  const EpubTtrpgFields f{block};
  const auto fields = epubTextFields(f, {{"Action", "action_cost"},
                                         {"Prerequisites", "prerequisites"},
                                         {"Trigger", "trigger"},
                                         {"Requirements", "requirements"},
                                         {"Frequency", "frequency"}});
  const QString level = f.get("feat_level");
  epubOpen(out, "feat");
  // Here the level comes first and the parts are joined by a dash: level "4" and traits "Fighter"
  // give "(Level 4 - Fighter)".
  epubHeaderLine(out, epubNamedHeader(f.name(), epubJoinNonEmpty({level.isEmpty() ? QString() : "Level " + level,
                                                                  f.get("traits")},
                                                                 QStringLiteral(" - "))));
  if (!fields.empty()) epubFieldList(out, fields);
  epubParagraph(out, f.get("description"));
  epubLabelled(out, "Special:", f.get("special"));
  epubClose(out);
}

void renderEntryCardXhtml(QString& out, const ExportBlock& block) {
  const std::optional<export_pdf::TtrpgCardData> card = export_pdf::ttrpgCardData(block);
  // Leaving before epubOpen means that a block without card data adds nothing at all, not even an
  // empty box.
  if (!card) return;
  epubOpen(out, "entry-card");
  epubHeaderLine(out, epubNamedHeader(card->title, card->subtitle.value_or(QString())));
  if (!card->fields.empty()) epubFieldList(out, card->fields);
  epubParagraph(out, card->description.value_or(QString()));
  epubClose(out);
}

}  // namespace tellwick::exporting::epub
