/*
 * Turns a typed text reference such as "loc_..." into the id of the project row it means, and maps
 * reference types to the view that shows them. The resolver answers from its cache after checking
 * that the row is still there; otherwise the type decides which repository or document search
 * runs. Ids are mostly matched by building the reference form of each candidate's name and
 * comparing it with the one asked for. Documents go through a series of searches from exact
 * metadata to loose title matches, so the order of those steps decides which document wins.
 */
#include "features/editor/data/services/entity_ref_resolver.h"

#include <algorithm>
#include <array>
#include <regex>

#include "features/characters/data/repositories/character_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/ttrpg/domain/ymra_slug.h"
#include "platform/json/json.h"

namespace tellwick::editing {

namespace {

// The reference form of a slug: words joined by "_".
std::string entityRefSlug(std::string_view name) {
  // A slug like "sword-of-dawn" becomes "sword_of_dawn", the form compared with reference ids.
  std::string slug = ttrpg::ymraSlugify(name);
  std::replace(slug.begin(), slug.end(), '-', '_');
  return slug;
}

// Changes ASCII letters only; the bytes of other UTF-8 characters pass through unharmed.
std::string entityRefLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string entityRefTrim(const std::string& text) {
  const auto isSpace = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && isSpace(static_cast<unsigned char>(text[start]))) ++start;
  while (end > start && isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(start, end - start);
}

bool entityRefStartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool entityRefEndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The decoded metadata object, or none when it is empty or not an object.
std::optional<Json> entityRefMetadata(const std::optional<std::string>& text) {
  // Broken metadata reads the same as none, so one bad document is skipped and does not end the
  // search.
  if (!text || text->empty()) return std::nullopt;
  auto parsed = parseJson(std::string_view(*text));
  if (!parsed || !parsed.value().is_object()) return std::nullopt;
  return std::move(parsed.value());
}

}  // namespace

std::string entityRefNavigationTargetName(EntityRefNavigationTarget target) {
  // Indexed by the enumerator's value, so the names must stay in the enum's order.
  static constexpr std::array<const char*, 5> kNames{"characterProfile", "locationProfile", "organizationProfile",
                                                      "compendiumProfile", "editor"};
  return std::string("EntityRefNavigationTarget.") + kNames[static_cast<std::size_t>(target)];
}

// The comparison is exact and case-sensitive, and a type not named here opens in the editor.
EntityRefNavigationTarget entityRefNavigationTarget(std::string_view type) {
  if (type == "character" || type == "npc" || type == "creature") return EntityRefNavigationTarget::characterProfile;
  if (type == "location") return EntityRefNavigationTarget::locationProfile;
  if (type == "organization" || type == "faction") return EntityRefNavigationTarget::organizationProfile;
  static constexpr std::array<std::string_view, 8> kCompendium{"item",  "quest",   "encounter", "shop",
                                                                "table", "handout", "ability",   "recipe"};
  if (std::find(kCompendium.begin(), kCompendium.end(), type) != kCompendium.end()) {
    return EntityRefNavigationTarget::compendiumProfile;
  }
  return EntityRefNavigationTarget::editor;
}

// Drops articles that stand as whole words, so "the_sword_of_a_king" becomes "sword_of_king" while
// "theater" stays as it is.
std::string entityRefStripArticles(const std::string& slug) {
  static const std::regex kArticle("(^|_)(the|a|an)(_|$)");
  // Both neighbouring underscores are put back, giving "_sword_of__king" in that example; the loop
  // and the two trims below tidy up the doubled and outer ones.
  std::string out = std::regex_replace(slug, kArticle, "$1$3");
  std::string collapsed;
  collapsed.reserve(out.size());
  for (const char c : out) {
    if (c == '_' && !collapsed.empty() && collapsed.back() == '_') continue;
    collapsed.push_back(c);
  }
  if (!collapsed.empty() && collapsed.front() == '_') collapsed.erase(collapsed.begin());
  if (!collapsed.empty() && collapsed.back() == '_') collapsed.pop_back();
  return collapsed;
}

// The three repositories are held by pointer, so they must outlive the resolver.
EntityRefResolver::EntityRefResolver(characters::CharacterRepository& characters,
                                     locations::LocationRepository& locations,
                                     organizations::OrganizationRepository& organizations,
                                     database::DocumentOperations documents)
    : characters_(&characters), locations_(&locations), organizations_(&organizations), documents_(documents) {}

// The result carries the type that was asked for, even when the row is of another kind, as with a
// faction that resolves to an organization.
std::optional<ResolvedEntityRef> EntityRefResolver::resolve(const std::string& projectId,
                                                             const std::string& entityType,
                                                             const std::string& entityId) {
  const auto key = std::make_tuple(projectId, entityType, entityId);
  if (auto cached = cache_.find(key); cached != cache_.end()) {
    // The check goes by row id and does not compare names again, so a cached reference goes on
    // resolving after its entity is renamed.
    if (stillExists(cached->second)) return ResolvedEntityRef{cached->second.id, entityType};
    // The row is gone, but another one may match the same reference by now, so the full lookup
    // runs again.
    cache_.erase(cached);
  }
  std::optional<Found> found;
  const auto as = [](std::optional<std::string> id, RecordKind kind) -> std::optional<Found> {
    if (!id) return std::nullopt;
    return Found{std::move(*id), kind};
  };
  // A reference may name its row by id ("{@character <id>|Nadia}", as the
  // writing samples and the prose writers' references do): the project's row
  // of that id, of that kind.
  const auto byId = [&](const auto& row, RecordKind kind) -> std::optional<Found> {
    // The lookup by id is not limited to a project, so a row that belongs to another one is turned
    // down here.
    if (!row || !row.value() || row.value()->projectId != projectId) return std::nullopt;
    return Found{row.value()->id, kind};
  };
  // This type goes by row id alone; npc and creature references go by name.
  if (entityType == "character") {
    found = byId(characters_->getCharacter(entityId), RecordKind::character);
  } else if (entityType == "npc" || entityType == "creature") {
    found = as(_resolveCharacter(projectId, entityType, entityId), RecordKind::character);
  } else if (entityType == "location") {
    // The name form is tried first and the row id only when no location matches it.
    found = as(_resolveLocation(projectId, entityId), RecordKind::location);
    if (!found) found = byId(locations_->getLocation(entityId), RecordKind::location);
  } else if (entityType == "organization") {
    found = as(_resolveOrganization(projectId, entityId), RecordKind::organization);
    if (!found) found = byId(organizations_->getOrganization(entityId), RecordKind::organization);
  } else if (entityType == "faction") {
    // A faction is searched for as a document, but the organization tied to that document is what
    // gets returned, with its own id and kind.
    if (auto document = _resolveDocument(projectId, entityType, entityId)) {
      auto mirrored = organizations_->getOrganizationByDocumentId(*document);
      if (mirrored && mirrored.value()) found = Found{mirrored.value()->id, RecordKind::organization};
    }
    // Without such an organization the id can still match by name, but only in the "org_" form
    // that _resolveOrganization builds.
    if (!found) found = as(_resolveOrganization(projectId, entityId), RecordKind::organization);
  } else {
    found = as(_resolveDocument(projectId, entityType, entityId), RecordKind::document);
  }
  if (!found) return std::nullopt;
  // Only hits are stored. A reference that found nothing is looked up afresh each time, so it
  // resolves once its entity has been created.
  cache_.insert_or_assign(key, *found);
  return ResolvedEntityRef{found->id, entityType};
}

// The kind picks the table to ask. A failed read counts as gone, which costs a new lookup but does
// not return an unconfirmed id.
bool EntityRefResolver::stillExists(const Found& found) {
  switch (found.kind) {
    case RecordKind::character: {
      auto row = characters_->getCharacter(found.id);
      return row && row.value().has_value();
    }
    case RecordKind::location: {
      auto row = locations_->getLocation(found.id);
      return row && row.value().has_value();
    }
    case RecordKind::organization: {
      auto row = organizations_->getOrganization(found.id);
      return row && row.value().has_value();
    }
    case RecordKind::document: {
      auto row = documents_.getDocumentById(found.id);
      // A document marked as deleted still has a row, so the flag has to be checked as well.
      return row && row.value() && !row.value()->isDeleted;
    }
  }
  return false;
}

// The kind must match as well as the name: a creature whose slug is old_greta answers to
// "creature_old_greta" and not to "npc_old_greta". The first match in repository order wins.
std::optional<std::string> EntityRefResolver::_resolveCharacter(const std::string& projectId,
                                                                const std::string& entityType,
                                                                const std::string& entityId) {
  auto characters = characters_->getCharacters(projectId);
  if (!characters) return std::nullopt;
  for (const auto& character : characters.value()) {
    const auto creature = character.customFields.find("isCreature");
    // A missing flag, or one that is not a boolean, makes the character an npc; testing the type
    // first keeps get<bool>() from throwing.
    const bool isCreature =
        creature != character.customFields.end() && creature->is_boolean() && creature->get<bool>();
    const std::string kind = isCreature ? "creature" : "npc";
    if (kind == entityType && kind + "_" + entityRefSlug(character.name) == entityId) return character.id;
  }
  return std::nullopt;
}

// A failed read and no match both give none, so resolve goes on to try the row id.
std::optional<std::string> EntityRefResolver::_resolveLocation(const std::string& projectId,
                                                               const std::string& entityId) {
  auto locations = locations_->getLocations(projectId);
  if (!locations) return std::nullopt;
  for (const auto& location : locations.value()) {
    if ("loc_" + entityRefSlug(location.name) == entityId) return location.id;
  }
  return std::nullopt;
}

std::optional<std::string> EntityRefResolver::_resolveOrganization(const std::string& projectId,
                                                                   const std::string& entityId) {
  auto organizations = organizations_->getOrganizations(projectId);
  if (!organizations) return std::nullopt;
  for (const auto& organization : organizations.value()) {
    if ("org_" + entityRefSlug(organization.name) == entityId) return organization.id;
  }
  return std::nullopt;
}

// Returns the id of the document that defines the entity, whether it is the entity's own entry or
// just contains a block for it. Each search covers the whole project before the next, looser one
// starts.
std::optional<std::string> EntityRefResolver::_resolveDocument(const std::string& projectId,
                                                               const std::string& type,
                                                               const std::string& entityId) {
  auto read = documents_.getDocumentsByProject(projectId);
  if (!read) return std::nullopt;
  const auto& documents = read.value();

  // Compendium entries; one with content wins over blank ones.
  std::optional<std::string> blankEntry;
  for (const auto& document : documents) {
    const auto metadata = entityRefMetadata(document.metadata);
    if (!metadata) continue;
    const auto entryType = metadata->find("ymraEntityType");
    if (entryType == metadata->end() || !entryType->is_string() || entryType->get<std::string>() != type) continue;
    const auto entryId = metadata->find("ymraEntityId");
    // A stored id takes precedence over the title, so such an entry is still found after its title
    // changes; the title is used only when no text id is stored.
    const std::string referenceId = entryId != metadata->end() && entryId->is_string()
                                        ? entryId->get<std::string>()
                                        : type + "_" + entityRefSlug(document.title);
    if (referenceId != entityId) continue;
    if (!entityRefTrim(document.content).empty()) return document.id;
    // Remembered but not returned, as a later entry or a named block may have content. Of several
    // blank entries the last one is kept.
    blankEntry = document.id;
  }

  // Named blocks inside documents.
  for (const auto& document : documents) {
    const std::string body = entityRefTrim(document.content);
    // Content that cannot be a JSON object is passed over without the cost of parsing it.
    if (body.empty() || body.front() != '{') continue;
    auto parsed = parseJson(std::string_view(body));
    if (!parsed || !parsed.value().is_object()) continue;
    const auto nodes = parsed.value().find("nodes");
    if (nodes == parsed.value().end() || !nodes->is_array()) continue;
    for (const auto& node : *nodes) {
      if (!node.is_object()) continue;
      const auto nodeType = node.find("type");
      if (nodeType == node.end() || !nodeType->is_string() || nodeType->get<std::string>() != type) continue;
      const auto fields = node.find("fields");
      if (fields == node.end() || !fields->is_object()) continue;
      const auto name = fields->find("name");
      if (name == fields->end() || !name->is_string()) continue;
      // A block of type "item" whose name has the slug dawn_blade answers to "item_dawn_blade",
      // and the document around it is returned.
      if (type + "_" + entityRefSlug(name->get<std::string>()) == entityId) return document.id;
    }
  }

  // A blank entry of the right type and id still comes before any guess from titles.
  if (blankEntry) return blankEntry;

  const auto split = entityId.find('_');
  // An id ending in "_" names nothing: an empty rest would match untitled documents.
  if (split == std::string::npos || split == 0 || split + 1 == entityId.size()) return std::nullopt;
  // "item_sword_of_dawn" splits at the first underscore into "item" and "sword_of_dawn".
  const std::string prefix = entityId.substr(0, split);
  const std::string rest = entityId.substr(split + 1);
  // Matters for a type that itself contains an underscore: with "magic_item" the id
  // "magic_item_dawn_blade" has the prefix "magic", so the whole type has to be tried as well.
  const bool otherPrefix = prefix != type;

  // A title naming its kind last ("Sword of Dawn Item").
  const std::string kindSuffix = " " + entityRefLower(type);
  // For type "item" the title "Sword of Dawn Item" is cut to "sword of dawn" and matches
  // "item_sword_of_dawn". The space in the suffix keeps a title that is only "Item" from matching.
  for (const auto& document : documents) {
    const std::string title = entityRefTrim(entityRefLower(document.title));
    if (!entityRefEndsWith(title, kindSuffix)) continue;
    const std::string bare = entityRefTrim(title.substr(0, title.size() - kindSuffix.size()));
    if (bare.empty()) continue;
    const std::string slug = entityRefSlug(bare);
    if (prefix + "_" + slug == entityId || (otherPrefix && type + "_" + slug == entityId)) return document.id;
  }

  for (const auto& document : documents) {
    const std::string slug = entityRefSlug(document.title);
    // The rest may also be the start of a longer title: "dawn" finds "dawn_blade", but not
    // "dawnbreaker", because the underscore must follow. The prefix need not equal the type here.
    if (prefix + "_" + slug == entityId || (otherPrefix && type + "_" + slug == entityId) || slug == rest ||
        entityRefStartsWith(slug, rest + "_")) {
      return document.id;
    }
  }

  // Last attempt, with articles removed on both sides: "sword_of_dawn" now finds a title whose
  // slug is "the_sword_of_the_dawn".
  const std::string strippedRest = entityRefStripArticles(rest);
  // A rest made up of just an article, such as "the", strips to nothing and would equal every
  // title that also strips to nothing.
  if (strippedRest.empty()) return std::nullopt;
  for (const auto& document : documents) {
    const std::string stripped = entityRefStripArticles(entityRefSlug(document.title));
    if (stripped == strippedRest || entityRefStartsWith(stripped, strippedRest + "_")) return document.id;
  }
  return std::nullopt;
}

}  // namespace tellwick::editing
