/*
 * Checks a project and its entities before a module is built and collects what it finds as issues,
 * in a fixed order: project settings, chapters, required fields, references, then ids. validate()
 * drives it all and runs the three private checks, which share the helpers here for reading
 * document metadata and for listing entities with their module ids. Findings go into the returned
 * list, while a stored value of the wrong kind is thrown as ValidationAbort from any depth and
 * becomes a failed result in validate(). The private checks therefore have to run inside its try
 * block.
 */
#include "features/export/data/ymra/ymra_validator.h"

#include <unordered_map>
#include <unordered_set>

#include "features/characters/domain/entities/character_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/ymra_entity_ref.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/projects/domain/project_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "platform/json/json.h"

namespace tellwick::exporting::ymra {

namespace {

// Leaves nested loops and helpers with a single error. It does not derive from std::exception, so
// a handler for that type would not catch it; validate() has to.
struct ValidationAbort {
  YmraExportError error;
};

// Turns a failed result into a ValidationAbort and otherwise moves the value out, so an id can be
// made in the middle of an expression. Call it only with validate() further up the stack.
template <class T>
T valueOrAbort(YmraResult<T> result) {
  if (!result) throw ValidationAbort{result.error()};
  return std::move(result).value();
}

QString inQuotes(std::string_view text) { return u'"' + toQString(text) + u'"'; }

// One entity as the id checks see it.
struct IdentifiedEntity {
  // Made with UnsafeIds::keep, so it may still hold characters that isSafeModuleId refuses.
  std::string id;
  std::string name;
  std::string typeWord;  // compendium entries only
};

// Gives null alike for a document without metadata, metadata that is no object, a missing key and
// a stored null, so callers test one case. The pointer reaches into the document's own metadata
// and must not outlive it.
const Json* metadataValue(const binder::DocumentEntity& document, std::string_view key) {
  if (!document.metadata || !document.metadata->is_object()) return nullptr;
  const Json* value = jsonFind(*document.metadata, key);
  return value && !value->is_null() ? value : nullptr;
}

// The kind of the value does not matter: even a number as "ymraEntityType" keeps the document out
// of the chapters.
bool isCompendiumEntry(const binder::DocumentEntity& document) {
  return metadataValue(document, "ymraEntityType") != nullptr;
}

// The stored id when a text; an error for another kind.
std::optional<std::string> storedDocumentId(const binder::DocumentEntity& document) {
  // An empty text is passed on as an id; only a missing or null value gives none.
  const Json* id = metadataValue(document, "ymraEntityId");
  if (!id) return std::nullopt;
  if (!id->is_string()) {
    throw ValidationAbort{YmraExportError{QStringLiteral("%1 has a \"ymraEntityId\" that is not text.")
                                              .arg(describeEntity("document", document.title))}};
  }
  return id->get<std::string>();
}

const Json& customFieldsOf(const binder::DocumentEntity& document) {
  // Static because a reference is returned: documents without custom fields share this one empty
  // object, which outlives the call.
  static const Json kEmpty = Json::object();
  const Json* fields = metadataValue(document, "customFields");
  if (!fields) return kEmpty;
  if (!fields->is_object()) {
    throw ValidationAbort{YmraExportError{QStringLiteral("%1 has \"customFields\" that are not an object.")
                                              .arg(describeEntity("compendium entry", document.title))}};
  }
  return *fields;
}

// An empty text or an empty object counts as missing, like null. Other kinds count as present
// whatever they hold, so 0, false and an empty list pass.
bool fieldPresent(const Json& fields, std::string_view key) {
  const Json* value = jsonFind(fields, key);
  if (!value || value->is_null()) return false;
  if (value->is_string()) return !value->get_ref<const std::string&>().empty();
  if (value->is_object()) return !value->empty();
  return true;
}

// The order matters to checkDuplicateIds, because the earlier of two equal ids is the one named as
// collided with. When a character and a location share an id, the location is reported as
// colliding with the character.
std::vector<IdentifiedEntity> identified(const std::vector<characters::CharacterEntity>& characters,
                                         const std::vector<binder::DocumentEntity>& documents,
                                         const std::vector<locations::LocationEntity>& locations,
                                         const std::vector<organizations::OrganizationEntity>& organizations,
                                         const std::vector<timeline::TimelineEventEntity>& events) {
  std::vector<IdentifiedEntity> out;
  // Ids are kept as they stand even when unfit for a file name, so that checkDuplicateIds can list
  // them as issues.
  const auto keep = UnsafeIds::keep;
  for (const auto& c : characters) out.push_back({valueOrAbort(characterModuleId(c, keep)), c.name, {}});
  for (const auto& l : locations) out.push_back({valueOrAbort(locationModuleId(l, keep)), l.name, {}});
  for (const auto& o : organizations) out.push_back({valueOrAbort(organizationModuleId(o, keep)), o.name, {}});
  for (const auto& e : events) out.push_back({valueOrAbort(loreModuleId(e, keep)), e.title, {}});
  for (const auto& d : documents) {
    const std::string type = valueOrAbort(compendiumTypeWord(d, keep));
    // An empty type word marks a document that is no compendium entry, so it gets no id here.
    if (type.empty()) continue;
    out.push_back({valueOrAbort(compendiumModuleId(d, type, keep)), d.title, type});
  }
  return out;
}

}  // namespace

QString ymraValidationSeverityText(YmraValidationSeverity severity) {
  return severity == YmraValidationSeverity::error ? QStringLiteral("YmraValidationSeverity.error")
                                                   : QStringLiteral("YmraValidationSeverity.warning");
}

QString YmraValidationIssue::toString() const {
  return (severity == YmraValidationSeverity::error ? QStringLiteral("ERROR: ") : QStringLiteral("WARNING: ")) + message;
}

YmraResult<std::vector<YmraValidationIssue>> YmraValidator::validate(
    const std::vector<characters::CharacterEntity>& characters, const std::vector<binder::DocumentEntity>& documents,
    const std::vector<locations::LocationEntity>& locations,
    const std::vector<organizations::OrganizationEntity>& organizations, const projects::ProjectEntity& project,
    const std::vector<timeline::TimelineEventEntity>& events) {
  using Severity = YmraValidationSeverity;
  try {
    std::vector<YmraValidationIssue> issues;
    if (project.projectType != projects::ProjectType::ttrpgModule) {
      issues.push_back({Severity::error, QStringLiteral("Project type must be ttrpgModule for YMRA export."), {}});
    }
    // Missing metadata, metadata that is no object and a null "ymra" all end as a null pointer,
    // which is only worth a warning. A "ymra" of another kind fails the whole validation.
    const Json* ymra = project.metadata && project.metadata->is_object() ? jsonFind(*project.metadata, "ymra") : nullptr;
    if (ymra && ymra->is_null()) ymra = nullptr;
    if (ymra && !ymra->is_object()) {
      return fail(YmraExportError{QStringLiteral("The project's module settings are not an object.")});
    }
    if (!ymra) {
      issues.push_back({Severity::warning, QStringLiteral("No YMRA metadata found. Default values will be used."), {}});
    }
    const Json* moduleId = ymra ? jsonFind(*ymra, "moduleId") : nullptr;
    if (moduleId && !moduleId->is_null() && !moduleId->is_string()) {
      return fail(YmraExportError{QStringLiteral("The project's module id is not text.")});
    }
    // Without module settings there is no module id either, so such a project gets this warning as
    // well as the one above. The kind was tested before, because get_ref throws on a value that is
    // no text.
    if (!moduleId || moduleId->is_null() || moduleId->get_ref<const std::string&>().empty()) {
      issues.push_back({Severity::warning,
                        QStringLiteral("No stable moduleId found. Module identity will be derived from project title "
                                       "and may change on rename."),
                        {}});
    }
    // Compendium entries are no chapters, so a module of entries alone has none.
    std::vector<const binder::DocumentEntity*> chapters;
    for (const auto& d : documents) {
      // Nested documents are no chapters, so an empty scene below a chapter gives no warning. The
      // pointers stay valid because `documents` does not change while they are in use.
      if (d.depth == 0 && d.includeInCompile && !d.isFolder && !isCompendiumEntry(d)) chapters.push_back(&d);
    }
    // Does not return, so the later checks still run and one call can list further issues.
    if (chapters.empty()) {
      issues.push_back({Severity::error, QStringLiteral("No chapters found. At least one chapter is required."), {}});
    }
    for (const auto* chapter : chapters) {
      if (chapter->content.empty()) {
        issues.push_back(
            {Severity::warning, QStringLiteral("Chapter %1 has no content.").arg(inQuotes(chapter->title)), chapter->id});
      }
    }
    // A braced list is evaluated from left to right, so the issues come out in the order written
    // here. The first check that throws decides the error returned, and the issues gathered so far
    // are dropped.
    for (auto part : {checkTtrpgRequiredFields(documents),
                      scanForBrokenRefs(documents, characters, locations, organizations, events),
                      checkDuplicateIds(characters, documents, locations, organizations, events)}) {
      issues.insert(issues.end(), part.begin(), part.end());
    }
    return issues;
  } catch (const ValidationAbort& abort) {
    return fail(abort.error);
  }
}

// Each missing field gives its own warning, so a recipe without custom fields gives two and an
// ability one.
std::vector<YmraValidationIssue> YmraValidator::checkTtrpgRequiredFields(
    const std::vector<binder::DocumentEntity>& documents) {
  std::vector<YmraValidationIssue> issues;
  for (const auto& document : documents) {
    const std::string type = valueOrAbort(compendiumTypeWord(document, UnsafeIds::keep));
    std::vector<const char*> required;
    if (type == "ability") required = {"effect"};
    if (type == "recipe") required = {"description", "output"};
    // Other types leave before customFieldsOf, so the kind of their "customFields" is not checked
    // here.
    if (required.empty()) continue;
    const Json& fields = customFieldsOf(document);
    for (const char* key : required) {
      // The recipe block writes its output as "output_item".
      const bool present = fieldPresent(fields, key) ||
                           (std::string_view(key) == "output" && fieldPresent(fields, "output_item"));
      if (present) continue;
      // All three texts go into one arg call, which fills the markers in a single pass; with
      // chained calls a title that holds "%3" would be filled in as well.
      issues.push_back({YmraValidationSeverity::warning,
                        QStringLiteral("%1 %2 is missing required field %3.")
                            .arg(toQString(type), inQuotes(document.title), inQuotes(key)),
                        storedDocumentId(document)});
    }
  }
  return issues;
}

std::vector<YmraValidationIssue> YmraValidator::scanForBrokenRefs(
    const std::vector<binder::DocumentEntity>& documents, const std::vector<characters::CharacterEntity>& characters,
    const std::vector<locations::LocationEntity>& locations,
    const std::vector<organizations::OrganizationEntity>& organizations,
    const std::vector<timeline::TimelineEventEntity>& events) {
  // Every id the export gives, compendium entries' made ids included, and
  // any id a document stores.
  std::unordered_set<std::string> known;
  for (const auto& entity : identified(characters, documents, locations, organizations, events)) known.insert(entity.id);
  for (const auto& document : documents) {
    if (auto id = storedDocumentId(document)) known.insert(*id);
  }
  std::vector<YmraValidationIssue> issues;
  // Not only chapters are scanned: nested documents, folders and compendium entries with content
  // are read too.
  for (const auto& document : documents) {
    if (document.content.empty()) continue;
    for (const auto& ref : findAllEntityRefs(toQString(document.content))) {
      // Only the id is compared. The type in the marker appears in the message but need not match
      // the entity's own type.
      if (known.contains(ref.entityId)) continue;
      issues.push_back({YmraValidationSeverity::warning,
                        QStringLiteral("Unresolved entity reference {@%1 %2} in %3.")
                            .arg(toQString(ref.entityType), toQString(ref.entityId), inQuotes(document.title)),
                        ref.entityId});
    }
  }
  return issues;
}

std::vector<YmraValidationIssue> YmraValidator::checkDuplicateIds(
    const std::vector<characters::CharacterEntity>& characters, const std::vector<binder::DocumentEntity>& documents,
    const std::vector<locations::LocationEntity>& locations,
    const std::vector<organizations::OrganizationEntity>& organizations,
    const std::vector<timeline::TimelineEventEntity>& events) {
  const std::vector<IdentifiedEntity> entities = identified(characters, documents, locations, organizations, events);
  std::vector<YmraValidationIssue> issues;
  std::unordered_map<std::string, std::string> firstNames;
  for (const auto& entity : entities) {
    // emplace leaves the stored name alone when the id is already there. Ann, Bob and Cid sharing
    // "npc_a" thus give two errors, Bob with Ann and Cid with Ann.
    auto [it, added] = firstNames.emplace(entity.id, entity.name);
    if (added) continue;
    issues.push_back({YmraValidationSeverity::error,
                      QStringLiteral("Duplicate YMRA entity ID %1 \u2014 %2 collides with %3.")
                          .arg(inQuotes(entity.id), inQuotes(entity.name), inQuotes(it->second)),
                      entity.id});
  }
  // Ids and types become file names in the package; nothing may climb out.
  for (const auto& entity : entities) {
    // An entity gives at most one error in this loop: the type word is tested first, and the id
    // only when the word is empty or passes.
    if (!entity.typeWord.empty() && !isSafeTypeWord(entity.typeWord)) {
      issues.push_back({YmraValidationSeverity::error,
                        QStringLiteral("Entry type %1 of %2 can only use letters, digits and \"_\".")
                            .arg(inQuotes(entity.typeWord), inQuotes(entity.name)),
                        entity.id});
    } else if (!isSafeModuleId(entity.id)) {
      issues.push_back({YmraValidationSeverity::error,
                        QStringLiteral("Module id %1 of %2 can only use letters, digits, \"_\" and \".\".")
                            .arg(inQuotes(entity.id), inQuotes(entity.name)),
                        entity.id});
    }
  }
  return issues;
}

}  // namespace tellwick::exporting::ymra
