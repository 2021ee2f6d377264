/*
 * Turns share-link calls into queries and writes on the share_links table and maps rows back to
 * entities. Listing and watching share one query and one row mapping, so both show the same links
 * in the same order. The database is kept as a pointer and must outlive the repository. Query and
 * write failures come back as error results, while the watch hands back a stream.
 */
#include "features/collaboration/data/share_repository.h"

#include <QUuid>

#include <algorithm>
#include <utility>

#include "core/database/app_database.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/share_links_table.h"
#include "features/collaboration/data/mappers/share_link_mapper.h"

namespace tellwick::collaboration {

namespace {

constexpr char kLocalCreator[] = "local_user";

std::vector<ShareLinkEntity> linksFromRows(const std::vector<database::ShareLinkEntry>& rows) {
  std::vector<ShareLinkEntity> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(ShareLinkMapper::fromEntry(row));
  return out;
}

database::Query projectLinksQuery(const std::string& projectId) {
  // createLink writes created_at in UTC, so descending order is newest first whatever zone the
  // clock was in. Links with the same time have no fixed order among themselves.
  return database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "created_at DESC"};
}

}  // namespace

ShareRepository::ShareRepository(database::AppDatabase& db, Clock clock, UuidMaker newUuid)
    : db_(&db), clock_(std::move(clock)), newUuid_(std::move(newUuid)) {
  // Calling an empty std::function throws, so the defaults are filled in here and the methods can
  // call both members unchecked.
  if (!clock_) clock_ = [] { return DateTime::now(); };
  if (!newUuid_) newUuid_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); };
}

Result<ShareLinkEntity, database::DatabaseError> ShareRepository::createLink(
    const std::string& projectId, const std::optional<std::string>& documentId, SharePermission permission,
    const std::optional<DateTime>& expiresAt) {
  ShareLinkEntity link;
  link.id = newUuid_();
  link.token = newUuid_();
  // A UUID text has 36 characters; without its 4 hyphens, 32 are left. The id keeps its hyphens.
  std::erase(link.token, '-');
  link.projectId = projectId;
  link.documentId = documentId;
  link.permission = permission;
  link.expiresAt = expiresAt;
  link.createdBy = kLocalCreator;
  link.createdAt = clock_();
  link.isRevoked = false;

  // Stored in UTC, so stored times sort as texts.
  auto row = database::ShareLinksTableCompanion::insert(
      link.id, link.projectId, std::string(storedPermissionText(permission)), link.token, link.createdBy,
      link.createdAt.toUtc(),
      documentId ? database::Value<std::string>(*documentId) : database::Value<std::string>::null(),
      expiresAt ? database::Value<DateTime>(expiresAt->toUtc()) : database::Value<DateTime>::null(),
      database::Value<bool>(false));
  if (auto inserted = db_->shareLinksTable().insert(row); !inserted) return fail(inserted.error());
  // The returned entity holds both times as the clock and the caller gave them; only the row got
  // the UTC copies.
  return link;
}

Result<std::vector<ShareLinkEntity>, database::DatabaseError> ShareRepository::getLinksForProject(
    const std::string& projectId) {
  auto rows = db_->shareLinksTable().select(projectLinksQuery(projectId));
  if (!rows) return fail(rows.error());
  return linksFromRows(rows.value());
}

Stream<std::vector<ShareLinkEntity>> ShareRepository::watchLinksForProject(const std::string& projectId) {
  return database::mapStream<std::vector<database::ShareLinkEntry>, std::vector<ShareLinkEntity>>(
      db_->shareLinksTable().watch(projectLinksQuery(projectId)), linksFromRows);
}

// The row stays in the table, which lets loadSharedView find it by its token later and answer
// "revoked" instead of "invalid".
Result<void, database::DatabaseError> ShareRepository::revokeLink(const std::string& linkId) {
  database::ShareLinksTableCompanion revoked;
  revoked.isRevoked = true;
  if (auto updated = db_->shareLinksTable().update(revoked, database::Where{"id = ?", {linkId}}); !updated) {
    return fail(updated.error());
  }
  return {};
}

Result<std::optional<ShareLinkEntity>, database::DatabaseError> ShareRepository::validateToken(
    const std::string& token) {
  // `=` on text compares bytes, so case and blanks count.
  // Rows that sync doubled are taken oldest first.
  auto rows = db_->shareLinksTable().select(
      database::Query{.where = "token = ?", .args = {token}, .orderBy = "created_at ASC, id ASC", .limit = 1});
  if (!rows) return fail(rows.error());
  // An unknown token and a link that is no longer active give the same empty optional. A caller
  // that needs the reason has to read the row again, as loadSharedView does.
  if (rows.value().empty()) return std::optional<ShareLinkEntity>();
  auto link = ShareLinkMapper::fromEntry(rows.value().front());
  // Checked after the query has picked its one row: if the oldest of doubled rows is revoked, the
  // token is refused even when a younger one is active.
  if (!link.isActiveAt(clock_())) return std::optional<ShareLinkEntity>();
  return std::optional<ShareLinkEntity>(std::move(link));
}

}  // namespace tellwick::collaboration
