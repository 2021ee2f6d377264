#pragma once

// The one place that creates, lists, watches, revokes and resolves share
// links. A link is only a row of the local share_links table: the sync
// engine carries it to the author's other devices like any synced row, so a
// token resolves only in a database that holds it. No operation catches a
// database failure; each hands it to the caller.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/collaboration/domain/share_link_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::collaboration {

class ShareRepository {
 public:
  using Clock = std::function<DateTime()>;          // local now
  using UuidMaker = std::function<std::string()>;  // a hyphenated UUID v4

  explicit ShareRepository(database::AppDatabase& db, Clock clock = {}, UuidMaker newUuid = {});
  virtual ~ShareRepository() = default;

  // The row key and the token come from two separate draws; the token is the
  // second UUID without its hyphens.
  virtual Result<ShareLinkEntity, database::DatabaseError> createLink(const std::string& projectId,
                                                                      const std::optional<std::string>& documentId,
                                                                      SharePermission permission,
                                                                      const std::optional<DateTime>& expiresAt);
  // Every link of the project, revoked and expired ones too, newest first.
  virtual Result<std::vector<ShareLinkEntity>, database::DatabaseError> getLinksForProject(
      const std::string& projectId);
  virtual Stream<std::vector<ShareLinkEntity>> watchLinksForProject(const std::string& projectId);
  // Sets only the revoked flag; an unknown id changes nothing.
  virtual Result<void, database::DatabaseError> revokeLink(const std::string& linkId);
  // The link of exactly this token (no trimming, no case folding) while it is
  // active; none otherwise.
  virtual Result<std::optional<ShareLinkEntity>, database::DatabaseError> validateToken(const std::string& token);

  DateTime now() const { return clock_(); }

 private:
  database::AppDatabase* db_;
  Clock clock_;
  UuidMaker newUuid_;
};

}  // namespace tellwick::collaboration
