/*
 * Turns the short keys of sample rows into stable UUIDs and rewrites them wherever they occur: in
 * single values, JSON lists, connection objects and nested document references. Each of these
 * paths ends in the QString form of seedUuid, which hashes the namespace and key and remembers the
 * result in the context's cache. Since a well-formed UUID passes through untouched, mapping a
 * value a second time changes nothing. Input that cannot be parsed is handed back as it came.
 */
#include "features/samples/data/seed_ids.h"

#include <QUuid>

#include "platform/json/json.h"

namespace tellwick::samples {

namespace {

bool isHex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The URL namespace of RFC 4122.
const QUuid& urlNamespace() {
  static const QUuid ns(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
  return ns;
}

}  // namespace

bool isWellFormedUuid(const QString& text) {
  if (text.size() != 36) return false;
  const QString lower = text.toLower();
  // These two need their own test: their variant digits, 0 and f, would fail the check at the end.
  if (lower == QStringLiteral("00000000-0000-0000-0000-000000000000") ||
      lower == QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff")) {
    return true;
  }
  for (int i = 0; i < 36; ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? lower[i] != u'-' : !isHex(lower[i])) return false;
  }
  // The first digits of the third and fourth groups, at 14 and 19 once the hyphens are counted.
  const QChar version = lower[14];
  const QChar variant = lower[19];
  return version >= u'0' && version <= u'8' &&
         (variant == u'8' || variant == u'9' || variant == u'a' || variant == u'b');
}

QString SeedContext::seedUuid(const QString& key) {
  if (isWellFormedUuid(key)) return key;
  if (auto found = cache_.constFind(key); found != cache_.constEnd()) return found.value();
  // With namespace "n", the key "ss_story" hashes the UTF-8 text "n/ss_story". The braces are left
  // out so that the result has 36 characters and passes isWellFormedUuid itself.
  const QString id =
      QUuid::createUuidV5(urlNamespace(), (namespace_ + u'/' + key).toUtf8()).toString(QUuid::WithoutBraces).toLower();
  cache_.insert(key, id);
  return id;
}

std::string SeedContext::seedUuid(const std::string& key) {
  return seedUuid(QString::fromStdString(key)).toStdString();
}

database::Value<std::string> SeedContext::seedUuidValue(const database::Value<std::string>& value) {
  if (!value.present() || value.isNull()) return value;
  return seedUuid(value.value());
}

database::Value<std::string> SeedContext::seedNullableUuidValue(const database::Value<std::string>& value) {
  return seedUuidValue(value);
}

database::Value<std::string> SeedContext::seedJsonIdArray(const database::Value<std::string>& value) {
  if (!value.present() || value.isNull()) return value;
  auto parsed = parseJson(std::string_view(value.value()));
  if (!parsed || !parsed.value().is_array()) return value;
  Json list = std::move(parsed.value());
  for (Json& element : list) {
    if (element.is_string()) element = seedUuid(element.get<std::string>());
  }
  return dumpJson(list);
}

database::Value<std::string> SeedContext::seedConnectionsJson(const database::Value<std::string>& value) {
  if (!value.present() || value.isNull()) return value;
  auto parsed = parseJson(std::string_view(value.value()));
  if (!parsed || !parsed.value().is_array()) return value;
  Json list = std::move(parsed.value());
  for (Json& element : list) {
    if (!element.is_object()) continue;
    const auto target = element.find("targetId");
    if (target != element.end() && target->is_string()) *target = seedUuid(target->get<std::string>());
  }
  return dumpJson(list);
}

namespace {

// Walks the whole tree, because references may sit at any depth. After mapping an object's own
// entityId it still descends into that object, so references nested inside a reference are reached
// too.
void mapEntityRefs(Json& value, SeedContext& ids) {
  if (value.is_object()) {
    const auto type = value.find("type");
    const auto id = value.find("entityId");
    if (type != value.end() && *type == "entity_ref" && id != value.end() && id->is_string()) {
      *id = ids.seedUuid(id->get<std::string>());
    }
    for (auto& [key, child] : value.items()) mapEntityRefs(child, ids);
  } else if (value.is_array()) {
    for (Json& child : value) mapEntityRefs(child, ids);
  }
}

}  // namespace

std::string SeedContext::mapEntityRefIds(const std::string& documentJson) {
  auto parsed = parseJson(std::string_view(documentJson));
  if (!parsed) return documentJson;
  Json document = std::move(parsed.value());
  mapEntityRefs(document, *this);
  return dumpJson(document);
}

}  // namespace tellwick::samples
