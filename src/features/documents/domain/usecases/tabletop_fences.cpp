#include "features/documents/domain/usecases/tabletop_fences.h"

#include <QRegularExpression>
#include <QStringList>

#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::editor {

namespace {

QString jsonText(const Json& holder, const char* key) {
  const Json* value = jsonFind(holder, key);
  return value && value->is_string() ? toQString(value->get_ref<const std::string&>()) : QString();
}

std::optional<QString> attribute(const Json& div, const char* key) {
  const Json* attributes = jsonFind(div, "attributes");
  if (!attributes || !attributes->is_object()) return std::nullopt;
  const Json* value = jsonFind(*attributes, key);
  if (!value || !value->is_string()) return std::nullopt;
  return toQString(value->get_ref<const std::string&>());
}

// The source's wrapped lines joined into one line per paragraph, paragraphs
// apart by a blank line as the module writes them; entity
// markers stay as written, so the module export keeps its references (the
// note card and the compile show their names).
QString reflowed(const QString& body) {
  QStringList paragraphs;
  QStringList lines;
  const auto flush = [&] {
    if (!lines.isEmpty()) paragraphs << lines.join(u' ');
    lines.clear();
  };
  for (const QString& line : body.split(u'\n')) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty()) {
      flush();
    } else {
      lines << trimmed;
    }
  }
  flush();
  return paragraphs.join(QStringLiteral("\n\n"));
}

// The body's Markdown as one attributed text, a line per paragraph, entity
// markers as reference spans; none when the body holds more than text
// (a nested fence, a table), which is then left as the writer wrote it.
std::optional<Json> inlineBody(const QString& body) {
  auto parsed = parseJson(std::string_view(DocumentSerializer::fromMarkdown(body)));
  if (!parsed) return std::nullopt;
  const Json* nodes = jsonFind(parsed.value(), "nodes");
  if (!nodes || !nodes->is_array()) return std::nullopt;
  SpannedText out;
  for (const Json& node : *nodes) {
    const Json* text = jsonFind(node, "text");
    const QString type = jsonText(node, "type");
    if (!text || type == u"table") return std::nullopt;
    if (!out.isEmpty()) out.append(SpannedText(QStringLiteral("\n")));
    out.append(DocumentSerializer::deserializeSpannedText(text));
  }
  return DocumentSerializer::serializeSpannedText(out);
}

// Every text attribute, for the paragraph's metadata beside its marker.
Json markedMetadata(const Json& div, const char* marker) {
  Json out = Json::object();
  if (const Json* attributes = jsonFind(div, "attributes"); attributes && attributes->is_object()) {
    for (auto it = attributes->begin(); it != attributes->end(); ++it) {
      if (it.value().is_string()) out[it.key()] = it.value();
    }
  }
  out["ttrpgBlockType"] = marker;
  return out;
}

}  // namespace

QString entityRefsAsLabels(const QString& text) {
  if (!text.contains(QLatin1String("{@"))) return text;
  QString out;
  qsizetype last = 0;
  auto it = entityRefPattern().globalMatch(text);
  while (it.hasNext()) {
    const auto match = it.next();
    out += QStringView(text).mid(last, match.capturedStart() - last);
    out += match.captured(3).isEmpty() ? match.captured(2) : match.captured(3);
    last = match.capturedEnd();
  }
  return out + text.mid(last);
}

std::optional<Json> tabletopBlockOfFence(const Json& div) {
  if (!div.is_object() || jsonText(div, "type") != u"quarto_fenced_div") return std::nullopt;
  const Json* classes = jsonFind(div, "classes");
  if (!classes || !classes->is_array() || classes->size() != 1 || !(*classes)[0].is_string()) return std::nullopt;
  const QString kind = toQString((*classes)[0].get_ref<const std::string&>());
  const QString body = jsonText(div, "innerContent");
  Json out = Json::object();
  if (const Json* id = jsonFind(div, "id")) out["id"] = *id;

  if (kind == u"read-aloud" || kind == u"encounter") {
    auto text = inlineBody(body);
    if (!text) return std::nullopt;
    // A read-aloud box is a quoted paragraph, as the quick insert makes it.
    out["type"] = kind == u"read-aloud" ? "blockquote" : "paragraph";
    out["text"] = std::move(*text);
    out["extraMetadata"] = markedMetadata(div, kind == u"read-aloud" ? "readAloudBox" : "encounter");
    return out;
  }
  if (kind == u"gm-note") {
    out["type"] = "dm_note";
    out["noteText"] = toStdString(reflowed(body));
    out["gmTitle"] = toStdString(attribute(div, "title").value_or(QStringLiteral("GM Note")));
    out["isCollapsed"] = false;
    return out;
  }
  if (kind == u"affiliation") {
    Json fields = Json::object();
    fields["affiliation_name"] = toStdString(attribute(div, "name").value_or(QString()));
    if (const auto type = attribute(div, "type")) fields["affiliation_type"] = toStdString(*type);
    fields["change"] = toStdString(attribute(div, "change").value_or(QStringLiteral("0")));
    if (const QString reason = reflowed(body); !reason.isEmpty()) fields["reason"] = toStdString(reason);
    out["type"] = "affiliation";
    out["fields"] = std::move(fields);
    out["isCollapsed"] = false;
    return out;
  }
  return std::nullopt;
}

std::string liftTabletopFences(std::string_view documentJson) {
  auto parsed = parseJson(documentJson);
  if (!parsed || !parsed.value().is_object()) return std::string(documentJson);
  Json document = std::move(parsed.value());
  auto nodes = document.find("nodes");
  if (nodes == document.end() || !nodes->is_array()) return std::string(documentJson);
  bool changed = false;
  for (Json& node : *nodes) {
    if (auto block = tabletopBlockOfFence(node)) {
      node = std::move(*block);
      changed = true;
    }
  }
  return changed ? dumpJson(document) : std::string(documentJson);
}

}  // namespace tellwick::editor
