/*
 * Seeds one sample tabletop adventure project for a given user. createYmraTestProject gathers the
 * id namespace, descriptive fields, serialized metadata, theme and a content callback into a
 * SeedPlan, and seedProject carries the plan out against the database. The callback runs the
 * content generators in a fixed order and ends at the first error. Separately, seedCustomFieldRefs
 * rewrites the seed names inside an entry's custom fields into ids drawn from the SeedContext it
 * is given.
 */
#include "features/samples/data/ymra_test_project.h"

#include "features/samples/data/sample_writers.h"
#include "features/samples/data/seed_ids.h"
#include "features/workspace/domain/entities/ttrpg_theme_defaults.h"

namespace tellwick::samples {

namespace {

// The module record the project's metadata carries beside its system.
std::string moduleProjectMetadata() {
  Json ymra = Json::object();
  ymra["moduleId"] = "the-shattered-crown";
  ymra["type"] = "adventure";
  ymra["structure"] = "location-based";
  Json sessions = Json::object();
  sessions["min"] = 4;
  sessions["max"] = 6;
  ymra["estimatedSessions"] = sessions;
  ymra["themes"] = Json::array({"dungeon-crawl", "mystery", "frontier"});
  ymra["environments"] = Json::array({"wilderness", "dungeon", "settlement"});
  ymra["contentRating"] = "standard";
  ymra["setting"] = "Caldemere";
  ymra["minAppVersion"] = "1.0.0";
  ymra["subtitle"] = "A sandbox adventure for frontier heroes.";
  ymra["language"] = "en";
  ymra["license"] = "Creative Commons Attribution 4.0";
  ymra["authors"] = Json::array({"Test Author"});
  Json metadata = Json::object();
  metadata["ttrpgSystem"] = "qob";
  // The module record is nested under its own key, so its fields cannot collide with ttrpgSystem
  // at the top level.
  metadata["ymra"] = ymra;
  return dumpJson(metadata);
}

// The type test has to come first, because get<std::string>() throws on a value that is not a
// string.
bool isReferenceText(const Json& value) { return value.is_string() && !value.get<std::string>().empty(); }

}  // namespace

// The user id ends the string, so two users get different namespaces while the same user gets the
// same one on every call.
QString ymraSeedNamespace(const QString& userId) { return QStringLiteral("tellwick:ymra:test-project:") + userId; }

// Builds a new object and leaves the input untouched; anything but an object comes back as it is.
// Only the keys tested here are translated, and only at the top level: {"npc_ref": "a", "notes":
// "a"} changes npc_ref and keeps notes.
Json seedCustomFieldRefs(SeedContext& ids, const Json& fields) {
  if (!fields.is_object()) return fields;
  Json out = Json::object();
  for (const auto& [key, value] : fields.items()) {
    if ((key == "source_npc" || key == "source_location" || key == "location_ref" || key == "npc_ref" ||
         key == "leader_ref" || key == "headquarters_ref") &&
        isReferenceText(value)) {
      out[key] = ids.seedUuid(value.get<std::string>());
    } else if (key == "connects_to" && value.is_array()) {
      Json list = Json::array();
      for (const Json& element : value) {
        // Elements that are not strings are kept in place, so the list's length and order stay the
        // same.
        list.push_back(element.is_string() ? Json(ids.seedUuid(element.get<std::string>())) : element);
      }
      out[key] = list;
    } else if (key == "creatures" && value.is_array()) {
      Json list = Json::array();
      for (const Json& element : value) {
        const Json* ref = element.is_object() ? jsonFind(element, "entity_ref") : nullptr;
        if (ref && isReferenceText(*ref)) {
          // The whole creature is copied first so that its other fields survive; only entity_ref
          // is replaced.
          Json creature = element;
          creature["entity_ref"] = ids.seedUuid(ref->get<std::string>());
          list.push_back(creature);
        } else {
          list.push_back(element);
        }
      }
      out[key] = list;
    } else if (key == "related_entities" && value.is_object()) {
      Json related = Json::object();
      for (const auto& [group, members] : value.items()) {
        if (!members.is_array()) {
          related[group] = members;
          continue;
        }
        Json list = Json::array();
        for (const Json& m : members) list.push_back(m.is_string() ? Json(ids.seedUuid(m.get<std::string>())) : m);
        related[group] = list;
      }
      out[key] = related;
    } else {
      // This also takes known keys whose value has another shape: a connects_to holding a plain
      // string, or an empty source_npc, passes through unchanged.
      out[key] = value;
    }
  }
  return out;
}

Result<SeedOutcome, SeedError> createYmraTestProject(database::AppDatabase& db,
                                                     const std::shared_ptr<PreferenceStore>& preferences,
                                                     const QString& userId) {
  SeedPlan plan;
  plan.idNamespace = ymraSeedNamespace(userId);
  plan.label = QStringLiteral("qob_full");
  plan.projectSeedName = QStringLiteral("proj_the_shattered_crown");
  plan.userId = userId;
  plan.title = QStringLiteral("The Shattered Crown");
  plan.description = QStringLiteral("A sandbox adventure in the frontier town of Thornhaven.");
  plan.projectType = QStringLiteral("ttrpg_module");
  plan.author = QStringLiteral("Test Author");
  plan.metadata = moduleProjectMetadata();
  // The module's generators in their order: the entries' and the chapters'
  // references name the cast, places and events written before them.
  plan.buildContent = [](const SeedWriter& writer, const std::string& projectId, const std::string& userId,
                         const DateTime& time) -> Result<void, database::DatabaseError> {
    if (auto done = createYmraCharacters(writer, projectId, time); !done) return done;
    if (auto done = createYmraLocations(writer, projectId, time); !done) return done;
    // userId here is the callback's own std::string parameter, not the outer QString, which the
    // lambda does not capture.
    if (auto done = createYmraCalendarSystem(writer, projectId, userId, time); !done) return done;
    if (auto done = createYmraTimelineEvents(writer, projectId, time); !done) return done;
    if (auto done = createYmraRelationships(writer, projectId, time); !done) return done;
    if (auto done = createYmraTtrpgDocuments(writer, projectId, time); !done) return done;
    if (auto done = createYmraOrganizations(writer, projectId, time); !done) return done;
    return createYmraChapterDocuments(writer, projectId, time);
  };
  // Uses the same system key as ttrpgSystem in the metadata; change both together, or the theme
  // will belong to a different system than the project names.
  plan.theme = workspace::defaultThemeForTtrpgSystem(QStringLiteral("qob"));
  auto seeded = seedProject(db, preferences, plan);
  // The rows are committed; a theme, preview or scratchpad that could not be
  // stored is still the caller's failure to report.
  if (seeded && !seeded.value().extrasSaved) {
    // An error from this function therefore does not prove that nothing was written. A failure
    // from seedProject itself skips this branch and is returned with its own error.
    return fail(SeedError{QStringLiteral("The Shattered Crown was written, but its design theme, design preview or "
                                         "scratchpad could not be saved"),
                          std::nullopt});
  }
  return seeded;
}

}  // namespace tellwick::samples
