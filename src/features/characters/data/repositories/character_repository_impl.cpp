/*
 * Reads, watches and writes characters on top of the database's lenient row helpers, with
 * CharacterModel converting between rows and records. One-off reads of whole records go through
 * read(), while the watched queries convert rows as the stream delivers them. Create, update and
 * delete each run the row change and the matching binder document change in one transaction, where
 * a failure in either step becomes the result of the whole call.
 */
#include "features/characters/data/repositories/character_repository_impl.h"

#include <QString>

#include <nlohmann/json.hpp>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/lenient_rows.h"
#include "core/database/operations/live_rows.h"
#include "core/database/operations/stream_transform.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/characters/data/models/character_model.h"
#include "platform/json/json.h"

namespace tellwick::characters {

namespace {

using database::CharacterRow;
using database::DatabaseError;
using database::Query;

// Creation time and id break ties, so two characters named "Anna" keep a stable order between
// reads. watchCharacters lists the same three columns for its live order; change both together.
constexpr const char* kByName = "name ASC, created_at ASC, id ASC";

// Sync can duplicate an id; the first by (createdAt, id) is taken.
Query byId(const std::string& id) {
  return Query{.where = "id = ?", .args = {id}, .orderBy = "created_at ASC, id ASC", .limit = 1};
}

// Takes the rows by value so that each can be moved into a temporary model, which selects the &&
// overload of toEntity and spares copying the texts.
std::vector<CharacterEntity> entitiesOf(std::vector<CharacterRow> rows) {
  std::vector<CharacterEntity> out;
  out.reserve(rows.size());
  for (auto& row : rows) out.push_back(CharacterModel::fromRow(std::move(row)).toEntity());
  return out;
}

Result<std::vector<CharacterEntity>, DatabaseError> read(database::AppDatabase& db, const Query& query) {
  auto rows = database::selectLeniently(db.characters(), query);
  if (!rows) return fail(rows.error());
  return entitiesOf(std::move(rows.value()));
}

// LIKE's own characters taken literally (with ESCAPE '\').
std::string likeLiteral(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The backslash is escaped as well, since it is the escape character itself: 50%_a becomes
    // 50\%\_a.
    if (c == '\\' || c == '%' || c == '_') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

// Without a given service the repository makes its own over the same database, so sync_ is set
// either way.
CharacterRepositoryImpl::CharacterRepositoryImpl(database::AppDatabase& db,
                                                 std::shared_ptr<WorldbuildingSyncService> sync)
    : db_(&db), sync_(sync ? std::move(sync) : std::make_shared<WorldbuildingSyncService>(db)) {}

Result<std::optional<CharacterEntity>, DatabaseError> CharacterRepositoryImpl::getCharacter(const std::string& id) {
  auto found = read(*db_, byId(id));
  if (!found) return fail(found.error());
  // An unknown id is a success holding an empty optional; only a database failure gives an error.
  if (found.value().empty()) return std::optional<CharacterEntity>();
  return std::optional<CharacterEntity>(std::move(found.value().front()));
}

Result<std::vector<CharacterEntity>, DatabaseError> CharacterRepositoryImpl::getCharacters(
    const std::string& projectId) {
  return read(*db_, Query{.where = "project_id = ?", .args = {projectId}, .orderBy = kByName});
}

Result<std::vector<database::EntityName>, DatabaseError> CharacterRepositoryImpl::getCharacterNames(
    const std::string& projectId) {
  return database::readEntityNames(*db_, database::NamedTable::characters, projectId);
}

Result<std::vector<CharacterEntity>, DatabaseError> CharacterRepositoryImpl::searchCharacters(
    const std::string& projectId, const std::string& query) {
  // An empty query makes "%%", which matches any text that is not null.
  const std::string pattern = "%" + QString::fromStdString(query).toLower().toStdString() + "%";
  // The compared columns are read from their index alone; only the matches'
  // whole rows are read. LIKE folds ASCII letters itself, which is all this
  // engine's lower() folds, so no column is copied to be compared.
  return read(*db_, Query{.where = "rowid IN (SELECT rowid FROM characters WHERE project_id = ? AND (name LIKE ? "
                                   "OR full_name LIKE ? OR aliases_json LIKE ? OR notes LIKE ?))",
                          .args = {projectId, pattern, pattern, pattern, pattern},
                          .orderBy = kByName});
}

Stream<std::vector<CharacterEntity>> CharacterRepositoryImpl::watchCharacters(const std::string& projectId) {
  // Kept as records: a change reads and converts only its own rows.
  const auto& table = db_->characters();
  // The row mapper holds the table by reference, so the table must live as long as the stream uses
  // the mapper.
  return database::watchLiveRows<CharacterEntity>(
      *db_, database::LiveRowOrder(table, "project_id = ?", {projectId}, {"name", "created_at", "id"}),
      [&table](const sql::Row& row) -> std::optional<CharacterEntity> {
        auto mapped = database::mapRowLeniently(table, row);
        // A row that cannot be mapped yields no record here instead of an error.
        if (!mapped) return std::nullopt;
        return CharacterModel::fromRow(std::move(*mapped)).toEntity();
      });
}

Stream<std::optional<CharacterEntity>> CharacterRepositoryImpl::watchCharacter(const std::string& id) {
  return database::mapStream<std::vector<CharacterRow>, std::optional<CharacterEntity>>(
      database::watchLeniently(db_->characters(), byId(id)),
      [](const std::vector<CharacterRow>& rows) {
        // No row for the id, as after a deletion, is reported as an empty optional.
        if (rows.empty()) return std::optional<CharacterEntity>();
        return std::optional<CharacterEntity>(CharacterModel::fromRow(rows.front()).toEntity());
      });
}

Result<std::vector<CharacterEntity>, DatabaseError> CharacterRepositoryImpl::getVariants(const std::string& parentId) {
  // The compact stored form narrows the rows; the key is then compared
  // exactly, since LIKE ignores ASCII case.
  const std::string pattern = "%\"parentCharacterId\":" + likeLiteral(dumpJson(Json(parentId))) + "%";
  auto candidates = read(*db_, Query{.where = "custom_fields_json LIKE ? ESCAPE '\\'", .args = {pattern},
                                     .orderBy = kByName});
  if (!candidates) return candidates;
  std::vector<CharacterEntity> variants;
  for (auto& c : candidates.value()) {
    const auto found = c.customFields.find("parentCharacterId");
    // The type is checked before get_ref, which throws when the value is not a string. A text
    // match elsewhere in the custom fields, such as inside a nested object, drops out here.
    if (found != c.customFields.end() && found->is_string() && found->get_ref<const std::string&>() == parentId) {
      variants.push_back(std::move(c));
    }
  }
  return variants;
}

Result<CharacterEntity, DatabaseError> CharacterRepositoryImpl::createCharacter(const CharacterEntity& character) {
  // Filled inside the transaction and read only after it has succeeded.
  std::string documentId;
  auto stored = database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    auto inserted = db_->characters().insert(CharacterModel::fromEntity(character).toCompanion());
    if (!inserted) return fail(inserted.error());
    auto twin =
        sync_->ensureBinderDocForCharacter(character.id, character.documentId, character.name, character.projectId);
    // Failing here fails the transaction, so a character row is not kept without its twin.
    if (!twin) return fail(twin.error());
    documentId = twin.value();
    return {};
  });
  if (!stored) return fail(stored.error());
  // The result is the caller's record with the twin's id put in, not a fresh read of the row.
  return character.copyWith({.documentId = std::optional<std::string>(documentId)});
}

Result<void, DatabaseError> CharacterRepositoryImpl::updateCharacter(const CharacterEntity& character) {
  // Stamped before the companion is built, so whatever updatedAt the caller passed is replaced in
  // the row.
  const CharacterEntity stamped = character.copyWith({.updatedAt = DateTime::now()});
  auto companion = CharacterModel::fromEntity(stamped).toCompanion();
  // A stale record without its link must not wipe the row's.
  if (!stamped.documentId) companion.documentId = database::Value<std::string>::absent();
  return database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    auto updated = db_->characters().update(companion, database::Where{"id = ?", {stamped.id}});
    if (!updated) return fail(updated.error());
    // The outcome of the retitling is the outcome of the transaction, so a failure here also
    // undoes the row update.
    return sync_->syncCharacterNameToDoc(stamped.documentId, stamped.name, stamped.projectId,
                                         WorldbuildingKind::character);
  });
}

Result<void, DatabaseError> CharacterRepositoryImpl::deleteCharacter(const std::string& id) {
  return database::runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // Read before the delete, because the document id and project needed to remove the twin are
    // known only from the row.
    auto found = getCharacter(id);
    if (!found) return fail(found.error());
    auto deleted = db_->characters().deleteWhere(database::Where{"id = ?", {id}});
    if (!deleted) return fail(deleted.error());
    // Deleting an id that gave no record succeeds with no twin to remove; the row delete above has
    // already run by then.
    if (!found.value()) return {};
    return sync_->deleteBinderDocForEntity(found.value()->documentId, found.value()->projectId,
                                           WorldbuildingKind::character);
  });
}

}  // namespace tellwick::characters
