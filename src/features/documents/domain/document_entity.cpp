/*
 * Implements copying, metadata access, equality and hashing for the document record, and the
 * decoding of its metadata column. Equality and hash form a pair: both turn metadata into
 * nlohmann::json, whose objects are sorted by key, so key order affects neither. A field added to
 * the record has to be added to the comparison to count there, and may enter the hash only if it
 * is compared too.
 */
#include "features/documents/domain/document_entity.h"

#include <tuple>
#include <utility>

#include "platform/json/json.h"

namespace tellwick::binder {

namespace {

std::optional<std::string> metadataText(const std::optional<Json>& metadata, std::string_view key) {
  if (!metadata || !metadata->is_object()) return std::nullopt;
  const Json* value = jsonFind(*metadata, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Object entries compared without regard to key order (an ordered map's own
// comparison counts the order).
bool sameMetadata(const std::optional<Json>& a, const std::optional<Json>& b) {
  // Absent metadata and an empty object are different values here.
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  // {"a":1,"b":2} equals {"b":2,"a":1} after the conversion, while the order of array elements
  // still counts.
  return nlohmann::json(*a) == nlohmann::json(*b);
}

// The result depends on the order of the calls, so the same parts combined in another order
// generally give another hash. Callers must feed them in a fixed order.
std::size_t entityHashCombine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Consistent with the JSON equality above: keys in sorted order, and every
// number as a real, since 1 and 1.0 compare equal.
std::size_t entityMetadataHash(const nlohmann::json& value) {
  // The seed is the value's type, which keeps an empty array apart from an empty object. Both
  // integer types take the float's seed; otherwise {"a":1} and {"a":1.0} would compare equal and
  // hash differently.
  std::size_t seed = static_cast<std::size_t>(value.type() == nlohmann::json::value_t::number_unsigned ||
                                                      value.type() == nlohmann::json::value_t::number_integer
                                                  ? nlohmann::json::value_t::number_float
                                                  : value.type());
  switch (value.type()) {
    case nlohmann::json::value_t::object:
      // Each key is mixed in before its value, so swapping the values of two keys changes the
      // sequence that is hashed.
      for (const auto& [key, item] : value.items()) {
        seed = entityHashCombine(entityHashCombine(seed, std::hash<std::string>{}(key)), entityMetadataHash(item));
      }
      return seed;
    case nlohmann::json::value_t::array:
      for (const auto& item : value) seed = entityHashCombine(seed, entityMetadataHash(item));
      return seed;
    case nlohmann::json::value_t::string:
      return entityHashCombine(seed, std::hash<std::string>{}(value.get_ref<const std::string&>()));
    case nlohmann::json::value_t::boolean: return entityHashCombine(seed, value.get<bool>() ? 1 : 2);
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: {
      const double number = value.get<double>();
      // -0.0 equals 0.0, so both are hashed as 0.0.
      return entityHashCombine(seed, std::hash<double>{}(number == 0 ? 0.0 : number));
    }
    // Null has no content beyond its type, so the seed is its hash.
    default: return seed;
  }
}

}  // namespace

// Fields that are optional in the record take the whole optional from `changes`, the others its
// content. Metadata is replaced as a whole, not merged key by key, so a caller changing one entry
// must pass the complete object.
DocumentEntity DocumentEntity::copyWith(const Changes& changes) const {
  DocumentEntity copy = *this;
  if (changes.title) copy.title = *changes.title;
  if (changes.content) copy.content = *changes.content;
  if (changes.synopsis) copy.synopsis = changes.synopsis;
  if (changes.wordCount) copy.wordCount = *changes.wordCount;
  if (changes.characterCount) copy.characterCount = *changes.characterCount;
  if (changes.targetWordCount) copy.targetWordCount = changes.targetWordCount;
  if (changes.contentVersion) copy.contentVersion = *changes.contentVersion;
  if (changes.metadata) copy.metadata = changes.metadata;
  if (changes.updatedAt) copy.updatedAt = *changes.updatedAt;
  return copy;
}

std::optional<std::string> DocumentEntity::sectionType() const { return metadataText(metadata, "sectionType"); }

std::optional<std::string> DocumentEntity::fontFamily() const { return metadataText(metadata, "fontFamily"); }

FormatInclusion DocumentEntity::formatInclusion() const {
  return formatInclusionFromString(metadataText(metadata, "formatInclusion"));
}

std::optional<Json> decodeDocumentMetadata(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto decoded = parseJson(std::string_view(*text));
  if (!decoded) return std::nullopt;
  Json value = std::move(decoded).value();
  // Only one layer of quoting is removed: a text that holds {"a":1} as a quoted string is read,
  // but one quoted twice gives a string again and fails the object test below. `inner` is parsed
  // before `value` is overwritten, since it reads the string that `value` owns.
  if (value.is_string()) {
    auto inner = parseJson(std::string_view(value.get_ref<const std::string&>()));
    if (!inner) return std::nullopt;
    value = std::move(inner).value();
  }
  if (!value.is_object()) return std::nullopt;
  return value;
}

// Lets a caller tell unset metadata, which may be started afresh as {}, from stored text that
// could not be read, which gives none.
std::optional<Json> editableDocumentMetadata(const std::optional<std::string>& text) {
  if (!text || text->empty()) return Json::object();
  return decodeDocumentMetadata(text);
}

bool operator==(const DocumentEntity& a, const DocumentEntity& b) {
  // std::tie compares by reference, so the long content text is not copied. Metadata stays out of
  // the tuple because its own comparison would count key order.
  const auto fields = [](const DocumentEntity& d) {
    return std::tie(d.id, d.projectId, d.parentId, d.title, d.content, d.synopsis, d.documentType, d.icon,
                    d.colorLabel, d.sortOrder, d.depth, d.isExpanded, d.isFolder, d.includeInCompile, d.status,
                    d.statusText, d.wordCount, d.characterCount, d.targetWordCount, d.contentVersion);
  };
  return fields(a) == fields(b) && sameMetadata(a.metadata, b.metadata) && a.folderType == b.folderType &&
         a.createdAt == b.createdAt && a.updatedAt == b.updatedAt;
}

// An absent optional adds a fixed value instead of being left out, so the later parts keep their
// places. The folder type is shifted by one so that an enumerator of value 0 differs from no
// folder type.
std::size_t DocumentEntity::hash() const {
  const auto text = [](const std::string& v) { return std::hash<std::string>{}(v); };
  const auto maybeText = [&](const std::optional<std::string>& v) { return v ? text(*v) : 0x6e6f6e65u; };
  std::size_t h = 0;
  for (const std::size_t part :
       {text(id), text(projectId), maybeText(parentId), text(title), text(content), maybeText(synopsis),
        static_cast<std::size_t>(documentType), maybeText(icon), maybeText(colorLabel),
        std::hash<std::int64_t>{}(sortOrder), std::hash<std::int64_t>{}(depth), std::size_t(isExpanded ? 3 : 5),
        std::size_t(isFolder ? 7 : 11), std::size_t(includeInCompile ? 13 : 17), static_cast<std::size_t>(status), text(statusText),
        std::hash<std::int64_t>{}(wordCount), std::hash<std::int64_t>{}(characterCount),
        targetWordCount ? std::hash<std::int64_t>{}(*targetWordCount) : 0x6e6f6e65u,
        std::hash<std::int64_t>{}(contentVersion), metadata ? entityMetadataHash(nlohmann::json(*metadata)) : 0x6e6f6e65u,
        folderType ? static_cast<std::size_t>(*folderType) + 1 : 0, createdAt.hash(), updatedAt.hash()}) {
    h = entityHashCombine(h, part);
  }
  return h;
}

}  // namespace tellwick::binder
