#pragma once

// The bridge from the sync engine's upload queue to the backend's tables:
// credentials for the sync service, and each queued change sent as an
// upsert, update or delete. A change the backend can never take is skipped
// and recorded in the audit log; any other failure fails the upload, the
// whole batch stays queued and the engine sends it again later, so every
// request is one that does no harm when repeated. Runs on the UI thread.

#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/sync/sync_engine.h"

namespace tellwick {
class SupabaseClient;
class WallClock;
struct RestError;
}  // namespace tellwick

namespace tellwick::sync {

// The strict RFC 9562 form: the nil and max UUIDs, or 8-4-4-4-12 hexadecimal
// digits (any case) with a version digit 0-8 and a variant digit 8, 9, a or b.
bool isValidSyncUuid(std::string_view text);
// A whole five-character code of class 22 or 23, or exactly "42501".
bool isFatalUploadCode(const std::optional<QString>& code);

// The column (and its table, when the text names one) that a
// schema-cache rejection says is missing.
struct MissingColumn {
  std::optional<std::string> column;
  std::optional<std::string> table;
};
MissingColumn findMissingColumn(const QString& errorText);

// The fixed tables of the upload rules, by lower-cased table name.
struct UploadRules {
  std::map<std::string, std::vector<std::string>> conflictKeys;
  std::map<std::string, std::vector<std::string>> ownershipColumns;
  std::map<std::string, std::vector<std::string>> optionalColumns;

  static const UploadRules& standard();
};

inline constexpr int kMaxSchemaPrunesPerChange = 20;
inline constexpr qint64 kCredentialsRefreshMarginSeconds = 120;
// How many documents one read of the backend's content asks for (a batch of
// up to this many costs one request).
inline constexpr int kServerContentReadSlice = 100;
// The most rows one request upserts, and the most ids one delete names (its
// address must stay short).
inline constexpr std::size_t kUploadRowsAtOnce = 500;
inline constexpr std::size_t kUploadDeletesAtOnce = 100;
// The most patch requests in flight at once (the rows of consecutive patches
// are each named once, so their order per row holds).
inline constexpr std::size_t kPatchesInFlight = 8;
// The most batches of the queue on their way at once: the next batch goes
// while the one before waits for its answer.
inline constexpr std::size_t kUploadBatchesInFlight = 3;

struct SupabasePowerSyncConnectorDependencies {
  // Unset: SupabaseService's client (null without one).
  std::function<std::shared_ptr<SupabaseClient>()> client;
  // Unset: SupabaseService::powersyncUrl.
  std::function<std::optional<QString>()> powersyncUrl;
  std::shared_ptr<WallClock> clock;  // unset: the system clock
  std::optional<UploadRules> rules;  // unset: UploadRules::standard()
  int batchSize = 500;
};

class SupabasePowerSyncConnector final : public SyncConnector {
 public:
  explicit SupabasePowerSyncConnector(SupabasePowerSyncConnectorDependencies dependencies = {});
  ~SupabasePowerSyncConnector() override;

  // None without a client, a session or a sync address; a session that
  // expires within two minutes is refreshed first.
  QFuture<std::optional<SyncCredentials>> fetchCredentials() override;
  void invalidateCredentials() override;
  // `engine`'s queue in batches, in order, up to kUploadBatchesInFlight of them
  // on their way at once (a batch naming a row of one on its way waits for its
  // answer); completes each batch when every change of it and of the batches
  // before it was sent or skipped, and from a failed batch on leaves the
  // queue as it was. Consecutive puts of one table naming the same
  // columns go as one array upsert, consecutive deletes of one table as one
  // filtered delete, consecutive patches with the same values as one filtered
  // patch and other patches side by side; a group the backend refuses (a
  // change it can never take, a column it lacks) is sent again change by
  // change, so each change gets its own outcome. A session that expires within two minutes is
  // refreshed first; while none can be had the batch stays queued. A 401
  // refreshes (once for the requests sent with the same token) and sends the
  // same change again.
  QFuture<Result<void, SyncError>> uploadData(SyncEngine& engine) override;

 private:
  struct Run;
  struct Pipeline;

  QFuture<void> refreshSession(const QString& reason, bool logFailures);
  bool sessionExpiresSoon(SupabaseClient& client, qint64 marginSeconds = kCredentialsRefreshMarginSeconds) const;
  static SyncError waitingForSession();
  QFuture<Result<void, SyncError>> startBatch(SyncEngine& engine, const std::shared_ptr<SupabaseClient>& client);
  // Sends the batches read so far while the window has room, completes those
  // answered in order, and settles once nothing is on its way.
  void pump(const std::shared_ptr<Pipeline>& pipeline);
  // One batch on its way; its future settles when every change was sent or skipped.
  std::shared_ptr<Run> startRun(SyncEngine& engine, const std::shared_ptr<SupabaseClient>& client, UploadBatch batch);
  // A refresh for a 401 to a request sent with `refused`: none when another
  // request's refresh replaced that token already.
  QFuture<void> refreshAfter401(const std::shared_ptr<Run>& run, const QString& refused);
  std::optional<SyncCredentials> currentCredentials() const;
  void advance(const std::shared_ptr<Run>& run);
  // Consecutive puts (or deletes) of one table from the current change on, as
  // one request; false when fewer than two changes can go together.
  bool sendGroup(const std::shared_ptr<Run>& run);
  void onGroupAnswer(const std::shared_ptr<Run>& run, const Result<void, RestError>& answer);
  void refreshAndSendAgain(const std::shared_ptr<Run>& run);
  // A 401: the session refreshed, then `sendAgain` from the current change; a
  // second refusal there (`refreshedAt` marks it) or a refresh without a new
  // token leaves the batch queued for a session. `what` names the changes in
  // the log.
  void refreshAfterRefusal(const std::shared_ptr<Run>& run, std::optional<std::size_t>& refreshedAt,
                           const QString& what, std::function<void()> sendAgain);
  // Consecutive patches of tables keyed by "id" from the current change on,
  // each row once: those with the same values as one filtered patch, the
  // others side by side; false when fewer than two changes can go so.
  bool sendPatches(const std::shared_ptr<Run>& run);
  // What a change whose upload the backend took leaves behind here.
  void noteSent(const std::shared_ptr<Run>& run, const UploadChange& change, const std::optional<Json>& payload);
  // noteSent for the rows of a group that landed, in one write.
  void noteGroupSent(const std::shared_ptr<Run>& run);
  // The current change's request: a document's content goes after a read of
  // the backend's, which is kept when it changed since this device read it.
  std::optional<QFuture<Result<void, RestError>>> sendChange(const std::shared_ptr<Run>& run);
  // Before the batch's first upload: the backend's content of every document
  // the batch uploads and this device has read, in one request; then advance.
  void readServerContents(const std::shared_ptr<Run>& run);
  // Keeps `theirs` when it changed since this device read it, then sends the change.
  std::optional<QFuture<Result<void, RestError>>> keepTheirsThenWrite(const std::shared_ptr<Run>& run,
                                                                     const std::optional<std::string>& theirs,
                                                                     const std::string& ours);
  void send(const std::shared_ptr<Run>& run, std::optional<QFuture<Result<void, RestError>>> request);
  void onAnswer(const std::shared_ptr<Run>& run, const Result<void, RestError>& answer);
  bool pruneAndRetry(const std::shared_ptr<Run>& run, const RestError& error);
  void finish(const std::shared_ptr<Run>& run, std::optional<SyncError> failure);
  std::optional<Json> preparePayload(const UploadChange& change, const std::optional<QString>& userId) const;
  bool hasInvalidOwnership(const UploadChange& change, const std::optional<Json>& payload) const;
  std::optional<QFuture<Result<void, RestError>>> execute(SupabaseClient& client, const UploadChange& change,
                                                          const std::optional<Json>& payload) const;
  void logSchemaHint(const std::string& table, const RestError& error);

  SupabasePowerSyncConnectorDependencies deps_;
  UploadRules rules_;
  std::optional<QFuture<void>> refreshing_;
  std::set<std::string> hintedTables_;
  std::unique_ptr<QObject> context_;  // continuations die with the connector
};

}  // namespace tellwick::sync
