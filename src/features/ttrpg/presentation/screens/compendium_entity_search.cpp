/*
 * Answers a typed query with one project's characters, locations and compendium entries, in that
 * order, limited to the requested kinds. Characters and locations are asked of their repositories
 * at each search, while entries come from a cached list that is remade after database writes. A
 * failed read is logged and ends the search with the hits gathered so far. The cached list
 * entries_ holds pointers into decoded_, which keeps decoded rows from one making to the next, so
 * the list must be dropped before those rows change.
 */
#include "features/ttrpg/presentation/screens/compendium_entity_search.h"

#include "core/database/app_database.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::ttrpg {
namespace {

constexpr const char* kNpcKind = "npc";
constexpr const char* kLocationKind = "location";

// The text a character or location carries as its module entity id.
std::optional<QString> moduleIdOf(const Json& customFields) {
  if (!customFields.is_object()) return std::nullopt;
  const auto found = customFields.find("ymraEntityId");
  if (found == customFields.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

QString searchViewText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool searchHoldsKind(const EntitySuggestions& hits, const char* kind) {
  for (const EntitySuggestion& hit : hits) {
    if (hit.entityType == QLatin1String(kind)) return true;
  }
  return false;
}

bool searchWants(const QStringList& kinds, const char* kind) { return kinds.isEmpty() || kinds.contains(QLatin1String(kind)); }

// Any kind besides the three that no entry has.
bool searchWantsEntries(const QStringList& kinds) {
  if (kinds.isEmpty()) return true;
  for (const QString& kind : kinds) {
    // The kinds "npc" and "organization" alone do not cause entries to be read; adding any other
    // kind does.
    if (kind != QLatin1String(kNpcKind) && kind != QLatin1String(kLocationKind) && kind != u"organization") return true;
  }
  return false;
}

void logSearchError(const std::string& error) {
  logDebug(QStringLiteral("Entity search error: ") + QString::fromStdString(error));
}

}  // namespace

CompendiumEntitySearch::CompendiumEntitySearch(std::string projectId, Sources sources)
    : projectId_(std::move(projectId)), sources_(std::move(sources)) {
  // Without a database there is neither a reader nor a listener, and search skips the entries by
  // the same test.
  if (!sources_.db) return;
  // A reader given by the caller is kept. The default one captures the database pointer, so the
  // database must outlive it.
  if (!sources_.readEntries) {
    database::AppDatabase* db = sources_.db;
    sources_.readEntries = [db](const std::string& projectId) {
      return CompendiumLinkService(*db).getCompendiumEntryRows(projectId);
    };
  }
  // Writes of other connections reach the list through the table's updates.
  tableUpdates_ = sources_.db->connection().tableUpdates().listen([this](const sql::TableSet& tables) {
    // Only the pointer list is dropped; decoded_ stays, so unchanged rows need no new decoding.
    // The callback uses this object, so the listening must not outlast it.
    if (tables.count("documents")) entries_.reset();
  });
}

CompendiumEntitySearch::~CompendiumEntitySearch() = default;

void CompendiumEntitySearch::answer(const QString& query, const QStringList& kinds, const EntitySearchAnswer& answer) {
  // The callback runs before this method returns.
  if (answer) answer(search(query, kinds));
}

EntitySuggestions CompendiumEntitySearch::search(const QString& query, const QStringList& kinds) {
  const QString lowered = query.toLower();
  EntitySuggestions hits;
  // A false result means a failed read, not a lack of hits, and stops the later sources.
  // Characters must go first, because searchCharacters takes an empty hit list to mean that no
  // character matched.
  if (searchWants(kinds, kNpcKind) && sources_.characters && !searchCharacters(query, lowered, hits)) return hits;
  if (searchWants(kinds, kLocationKind) && sources_.locations && !searchLocations(query, lowered, hits)) return hits;
  if (searchWantsEntries(kinds) && sources_.db) searchEntries(lowered, kinds, hits);
  return hits;
}

bool CompendiumEntitySearch::searchCharacters(const QString& query, const QString& lowered,
                                              EntitySuggestions& hits) const {
  const auto hit = [](const characters::CharacterEntity& c, const QString& id) {
    return EntitySuggestion{id, QString::fromStdString(c.name), QLatin1String(kNpcKind), QStringLiteral("person")};
  };
  auto found = sources_.characters->searchCharacters(projectId_, lowered.toStdString());
  // The comma operator logs the error and then makes false the returned value.
  if (!found) return logSearchError(found.error().message()), false;
  for (const auto& c : found.value()) hits.push_back(hit(c, QString::fromStdString(c.id)));
  // An empty query is a plain listing, so the id lookups below do not apply.
  if (query.isEmpty()) return true;
  if (hits.empty()) {
    // The id lookup takes the query as typed, not lower-cased. It is not told the project, so a
    // character of another project has to be turned away below.
    auto byId = sources_.characters->getCharacter(query.toStdString());
    if (!byId) return logSearchError(byId.error().message()), false;
    if (byId.value() && byId.value()->projectId == projectId_) {
      hits.push_back(hit(*byId.value(), QString::fromStdString(byId.value()->id)));
    }
  }
  if (searchHoldsKind(hits, kNpcKind)) return true;
  // The module id sits inside the custom fields, so finding it means going through all characters
  // of the project. This comes last, after name and id have failed. The hit then carries the
  // module id and not the character's own id, and the first match ends the scan.
  auto all = sources_.characters->getCharacters(projectId_);
  if (!all) return logSearchError(all.error().message()), false;
  for (const auto& c : all.value()) {
    const std::optional<QString> moduleId = moduleIdOf(c.customFields);
    if (moduleId && moduleId->toLower() == lowered) {
      hits.push_back(hit(c, *moduleId));
      break;
    }
  }
  return true;
}

bool CompendiumEntitySearch::searchLocations(const QString& query, const QString& lowered,
                                             EntitySuggestions& hits) const {
  const auto hit = [](const locations::LocationEntity& l, const QString& id) {
    return EntitySuggestion{id, QString::fromStdString(l.name), QLatin1String(kLocationKind), QStringLiteral("place")};
  };
  auto found = sources_.locations->searchLocations(projectId_, lowered.toStdString());
  if (!found) return logSearchError(found.error().message()), false;
  for (const auto& l : found.value()) {
    const QString id = QString::fromStdString(l.id);
    // Compares against all hits so far, characters included, so an id that is already listed is
    // not added again.
    const bool listed = std::any_of(hits.begin(), hits.end(), [&](const EntitySuggestion& h) { return h.entityId == id; });
    if (!listed) hits.push_back(hit(l, id));
  }
  // The list may already hold characters, so the test is for a location hit and not for an empty
  // list.
  if (query.isEmpty() || searchHoldsKind(hits, kLocationKind)) return true;
  auto byId = sources_.locations->getLocation(query.toStdString());
  if (!byId) return logSearchError(byId.error().message()), false;
  if (byId.value() && byId.value()->projectId == projectId_) {
    hits.push_back(hit(*byId.value(), QString::fromStdString(byId.value()->id)));
    return true;
  }
  auto all = sources_.locations->getLocations(projectId_);
  if (!all) return logSearchError(all.error().message()), false;
  for (const auto& l : all.value()) {
    const std::optional<QString> moduleId = moduleIdOf(l.customFields);
    if (moduleId && moduleId->toLower() == lowered) {
      hits.push_back(hit(l, *moduleId));
      break;
    }
  }
  return true;
}

bool CompendiumEntitySearch::searchEntries(const QString& lowered, const QStringList& kinds, EntitySuggestions& hits) {
  std::string error;
  const std::vector<const Entry*>* list = entries(&error);
  if (!list) return logSearchError(error), false;
  for (const Entry* listed : *list) {
    const Entry& entry = *listed;
    if (!kinds.isEmpty() && !kinds.contains(entry.kind)) continue;
    // A title matches on a part, an id only as a whole: "dra" finds "Red Dragon" but not an entry
    // known only by the id "dragon_1". An empty query is contained in every title, so it lists all
    // entries of the wanted kinds.
    if (!entry.titleLower.contains(lowered) && entry.hitIdLower != lowered) continue;
    hits.push_back(EntitySuggestion{entry.hitId, entry.title, entry.kind, entry.icon});
  }
  return true;
}

std::optional<std::int64_t> CompendiumEntitySearch::writesSoFar() const {
  // Rows this connection changed since it opened: a write whose update has
  // not been delivered yet still makes the list stale.
  auto row = sources_.db->connection().selectOne("SELECT total_changes()");
  // No count means that entries cannot prove its list current, so it makes the list again.
  if (!row || !row.value()) return std::nullopt;
  return row.value()->at(0).asInt();
}

const std::vector<const CompendiumEntitySearch::Entry*>* CompendiumEntitySearch::entries(std::string* error) {
  // Taken before the rows are read: a write that lands during the reading leaves an older count in
  // madeAtWrites_, and the next call remakes the list.
  const std::optional<std::int64_t> writes = writesSoFar();
  // The count itself must be tested, since two missing counts would compare equal and keep a stale
  // list.
  if (entries_ && writes && writes == madeAtWrites_) return &*entries_;
  // Dropped before decoded_ is touched, since its pointers lead there; a failed read then leaves
  // no list behind.
  entries_.reset();
  auto read = sources_.readEntries(projectId_);
  if (!read) {
    *error = read.error().message();
    return nullptr;
  }
  // The rows kept from the last making are updated in place: after a change
  // of one document only its row decodes again, and nothing else is copied.
  const std::uint64_t making = ++makings_;
  const std::size_t rows = read.value().size();
  std::vector<const Entry*> made;
  made.reserve(read.value().size());
  for (CompendiumEntryRow& row : read.value()) {
    // The pointers in made must stay good while later rows are inserted, so decoded_ needs a
    // container that does not move its elements. The row's id may be moved from here, so it is
    // read from the key afterwards.
    auto [known, added] = decoded_.try_emplace(std::move(row.documentId));
    Decoded& d = known->second;
    if (added || d.metadata != row.metadata) {
      // Metadata that no longer decodes leaves the row without an entry, and the row drops out of
      // the list.
      d.entry.reset();
      if (auto metadata = compendiumMetadataOf(std::optional<std::string>(row.metadata))) {
        Entry entry;
        entry.kind = searchViewText(compendiumTypeEntityType(metadata->ymraEntityType));
        // An entry without a module id is known by its document id.
        entry.hitId = metadata->ymraEntityId.isEmpty() ? QString::fromStdString(known->first) : metadata->ymraEntityId;
        entry.icon = searchViewText(compendiumTypeIcon(metadata->ymraEntityType));
        entry.hitIdLower = entry.hitId.toLower();
        d.entry = std::move(entry);
      }
      // Kept even when nothing was decoded, so the same text is not tried again at the next
      // making.
      d.metadata = std::move(row.metadata);
    }
    d.seenIn = making;
    // The title is compared apart from the metadata, so a rename alone decodes nothing. A newly
    // decoded entry starts with an empty title and is filled here.
    if (d.entry && d.entry->title != row.title) {
      d.entry->titleLower = row.title.toLower();
      d.entry->title = std::move(row.title);
    }
    if (d.entry) made.push_back(&*d.entry);
  }
  // With distinct document ids, equal sizes mean nothing is left over. With five rows kept and
  // four read, the one whose seenIn is from an earlier making is erased; made holds no pointer to
  // it.
  if (decoded_.size() != rows) {
    std::erase_if(decoded_, [making](const auto& kept) { return kept.second.seenIn != making; });
  }
  entries_ = std::move(made);
  madeAtWrites_ = writes;
  return &*entries_;
}

}  // namespace tellwick::ttrpg
