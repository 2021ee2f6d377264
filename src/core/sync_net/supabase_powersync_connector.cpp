/*
 * Supplies the sync engine with credentials from the Supabase session and carries the queued local
 * changes to the backend over REST. An upload reads batches from the queue into a pipeline that
 * has several on their way at once but completes them in the queue's order; each batch is a run
 * that walks its changes by index, sending them as a group, as patches side by side, or one by
 * one. Every answer leads back into advance, the pump or finish, so the steps are continuations
 * rather than waits. What a run's steps share, such as its position, the payload in hand and the
 * backend's document contents, lives in the run and is kept alive by those continuations. A run
 * that fails leaves its batch in the queue, so a change may be sent more than once.
 */
#include "core/sync_net/supabase_powersync_connector.h"

#include <QPromise>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <deque>

#include "core/backend/supabase_service.h"
#include "core/sync/document_sync_payload_adapter.h"
#include "core/sync/download_apply.h"
#include "core/sync/sync_audit_log.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/time/timer_source.h"
#include "platform/state/continue_in.h"

namespace tellwick::sync {

namespace {

using RestAnswer = Result<void, RestError>;

void uploadLog(const QString& line) { logDebug(line); }

// Takes each character as unsigned char, since std::tolower is undefined for negative values,
// which the bytes of UTF-8 text can be where char is signed.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) { return lowered(a) == lowered(b); }

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// These words go into the log, the audit entries and the skipped changes kept by the engine; note
// that remove is told as "delete".
const char* operationName(UploadOperation operation) {
  switch (operation) {
    case UploadOperation::put: return "put";
    case UploadOperation::patch: return "patch";
    case UploadOperation::remove: return "delete";
  }
  return "put";
}

// The key of `object` that names `column`: the exact name first, then any case.
std::optional<std::string> findKey(const Json& object, const std::string& column) {
  // The exact name is tried first so that an object holding both "user_id" and "USER_ID" gives the
  // one asked for. Callers must use the returned spelling to read or erase, as JSON keys are
  // case-sensitive.
  if (!object.is_object()) return std::nullopt;
  if (object.contains(column)) return column;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (equalsIgnoringCase(it.key(), column)) return it.key();
  }
  return std::nullopt;
}

// Only the names of the columns are logged, so that a writer's text does not reach the log with
// them.
QString keyList(const Json& object) {
  QStringList keys;
  if (object.is_object()) {
    for (auto it = object.begin(); it != object.end(); ++it) keys << QString::fromStdString(it.key());
  }
  return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A string goes into the filter bare, as dumping it would put JSON quotes around it and match
// nothing; the number 5 becomes 5 and true becomes true.
QString filterValue(const Json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(dumpJson(value));
}


// Class 22 messages carry the refused value itself, so only the code is told.
bool messageIsLoggable(const RestError& error) { return !error.code || !error.code->startsWith(QLatin1String("22")); }

// This is the text that may be logged and put in the audit log. An error with code 22P02 gives
// just "22P02", while one with code 23505 gives the code followed by its message.
QString codeAndMessage(const RestError& error) {
  QStringList parts;
  if (error.code && !error.code->isEmpty()) parts << *error.code;
  if (messageIsLoggable(error) && !error.message.isEmpty()) parts << error.message;
  return parts.join(QLatin1Char(' '));
}

// Joins all three parts because the missing column may be named in any of them. The result is
// meant for findMissingColumn and text searches, not for the log, as it skips the check
// messageIsLoggable makes.
QString fullErrorText(const RestError& error) {
  QStringList parts;
  for (const QString& part : {error.message, error.details, error.hint}) {
    if (!part.isEmpty()) parts << part;
  }
  return parts.join(QLatin1Char(' '));
}

// Reduces a quoted or qualified name to its last part: "public.documents" gives documents. Text
// made of nothing but quotes, blanks and dots gives an empty string, which nonEmpty then turns
// into none.
std::string cleanName(const QString& raw) {
  QString text = raw.trimmed();
  text.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
  const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  return parts.isEmpty() ? std::string() : parts.last().trimmed().toStdString();
}

std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// An answer that is there already, so that branches which send nothing can return the same future
// type as those that do.
template <class T>
QFuture<T> ready(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

// The content a document change puts on the backend, when it puts any.
std::optional<std::string> uploadedContent(const UploadChange& change, const std::optional<Json>& payload) {
  if (change.table != "documents" || change.operation == UploadOperation::remove || !payload) return std::nullopt;
  const auto content = payload->find("content");
  if (content == payload->end() || !content->is_string()) return std::nullopt;
  return content->get<std::string>();
}

// Empty without a session. Comparing tokens alone would therefore take a lost session for a new
// token, which is why the 401 handling also checks that a session exists.
QString tokenOf(SupabaseClient& client) {
  const auto& session = client.auth().currentSession();
  return session ? session->accessToken : QString();
}

// Whether an upload of `ours` over the backend's `theirs` replaces a version
// this device keeps as replaced: the row then names it for its writer's device.
bool replacesKeptVersion(SyncEngine& engine, const UploadChange& change, const std::optional<std::string>& theirs,
                         const std::string& ours) {
  // The cheap tests come first: with no row on the backend, or the same content there, the engine
  // is not asked.
  return theirs && *theirs != ours && engine.keepsReplacedVersion(change.rowId, *theirs);
}

}  // namespace

// Accepts the 36-character hyphenated form with a version digit from 0 to 8 at position 14 and a
// variant of 8, 9, a or b at position 19. In 123e4567-e89b-12d3-a456-426614174000 these are 1 and
// a, so it passes. The all-zero and all-f ids are let through by name because they fail those
// digit checks.
bool isValidSyncUuid(std::string_view text) {
  if (text == "00000000-0000-0000-0000-000000000000" || text == "ffffffff-ffff-ffff-ffff-ffffffffffff") return true;
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    // A hyphen is required at its four places and refused at the others, where only hex digits may
    // stand.
    if (hyphen ? text[i] != '-' : !isHexDigit(text[i])) return false;
  }
  const char version = text[14];
  const char variant = static_cast<char>(std::tolower(static_cast<unsigned char>(text[19])));
  return version >= '0' && version <= '8' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

// Tells the errors that sending again cannot cure, so the change is skipped instead of holding up
// the queue. 42501 and five-character codes of classes 22 and 23 count, such as 23505; PGRST204
// does not, nor does an error without a code, and those are left for another try.
bool isFatalUploadCode(const std::optional<QString>& code) {
  if (!code) return false;
  if (*code == QLatin1String("42501")) return true;
  return code->size() == 5 && (code->startsWith(QLatin1String("22")) || code->startsWith(QLatin1String("23")));
}

// Reads a column and, if it can, its table out of an error's wording. From "Could not find the
// 'icon' column of 'documents' in the schema cache" the first pattern takes icon and documents.
// The result may have a column without a table, or neither, so callers check both.
MissingColumn findMissingColumn(const QString& errorText) {
  // The backreferences \1 and \3 make each name close with the quote it opened with; the names
  // themselves are captures 2 and 4.
  static const QRegularExpression columnOf(
      QStringLiteral(R"((['"])([^'"]+)\1\s+column\s+of\s+(['"])([^'"]+)\3)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression columnNamed(QStringLiteral(R"(column\s+(['"])([^'"]+)\1)"),
                                              QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tableNamed(QStringLiteral(R"(table\s+(['"])([^'"]+)\1)"),
                                             QRegularExpression::CaseInsensitiveOption);
  MissingColumn found;
  if (const auto match = columnOf.match(errorText); match.hasMatch()) {
    const QStringList parts = match.captured(2).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    found.column = nonEmpty(cleanName(match.captured(2)));
    // A qualified column names its own table, which is preferred: 'projects.author' gives projects
    // from the part before the last, and only an unqualified name falls back on the table after
    // "column of".
    found.table = nonEmpty(cleanName(parts.size() > 1 ? parts[parts.size() - 2] : match.captured(4)));
    return found;
  }
  // The looser wording, tried only when the first pattern found nothing: the table then comes from
  // the qualified column name or from a separate "table '...'" elsewhere in the text.
  if (const auto match = columnNamed.match(errorText); match.hasMatch()) {
    const QStringList parts = match.captured(2).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    found.column = nonEmpty(cleanName(match.captured(2)));
    if (parts.size() > 1) {
      found.table = nonEmpty(cleanName(parts[parts.size() - 2]));
    } else if (const auto table = tableNamed.match(errorText); table.hasMatch()) {
      found.table = nonEmpty(cleanName(table.captured(2)));
    }
  }
  return found;
}

// The tables' names are written in lower case because the lookups lower the change's table first.
// A table with conflict keys is addressed by those columns instead of id, and only the columns
// listed as optional may be dropped when the backend's schema lacks them, so a column left out of
// that list makes the upload wait instead.
const UploadRules& UploadRules::standard() {
  static const UploadRules rules{
      {
          {"scratchpad_entries", {"project_id"}},
          {"chat_messages", {"row_id"}},
          {"document_tags", {"document_id", "tag_id"}},
      },
      {
          {"idea_boards", {"project_id"}},
          {"idea_board_pins", {"board_id"}},
          {"idea_board_links", {"board_id"}},
          {"canvas_drawings", {"board_id"}},
          {"scratchpad_entries", {"project_id"}},
          {"chat_messages", {"project_id"}},
          {"comments", {"document_id"}},
          {"document_snapshots", {"document_id"}},
          {"bookmarks", {"source_doc_id"}},
          {"tracked_changes", {"document_id"}},
          {"external_comments", {"document_id"}},
      },
      {
          {"documents", {"icon", "depth", "is_expanded", "is_folder", "include_in_compile", "word_count",
                         "character_count", "target_word_count", "folder_type", "deleted_at", kReplacedContentColumn}},
          {"projects", {"description", "project_type", "author", "target_word_count", "current_word_count", "status",
                        "color_label", "cover_image_path", "metadata", "last_opened_at", "sort_order"}},
          {"plotlines", {"plotline_type", "is_visible"}},
          {"locations", {"geography", "secrets", "primary_image_path", "scene_ids"}},
          {"timeline_events", {"location_ids", "is_required", "metadata", "connections_json", "year", "month", "day",
                               "hour", "calendar_system_id", "end_year", "end_month", "end_day"}},
          {"plot_points", {"notes", "color_override", "is_key_moment", "sort_order"}},
          {"goals", {"metric"}},
          {"notifications", {"actor_name"}},
          {"series", {"sort_order", "cover_image_path"}},
          {"series_books", {"book_order"}},
          {"shared_characters", {"base_data"}},
          {"continuity_facts",
           {"category", "source_project_id", "source_document_id", "has_contradiction", "contradiction_note"}},
          {"idea_board_pins", {"project_id"}},
          {"idea_board_links", {"project_id"}},
          {"canvas_drawings", {"project_id"}},
          {"comments", {"project_id"}},
          {"document_snapshots", {"project_id", "is_auto"}},
          {"document_tags", {"project_id"}},
          {"tracked_changes", {"project_id"}},
          {"external_comments", {"project_id"}},
          {"bookmarks", {"project_id"}},
      },
  };
  return rules;
}

// One batch on its way: the change being sent, with the columns the
// backend's schema lacked so far.
struct SupabasePowerSyncConnector::Run {
  // Not owned: the engine must outlive the run, whose continuations call it after each answer.
  SyncEngine* engine = nullptr;
  std::shared_ptr<SupabaseClient> client;
  std::optional<QString> userId;
  UploadBatch batch;
  // The change to settle next. Everything before it was taken by the backend or skipped; a retry
  // leaves it where it is, or at the first change of a refused request.
  std::size_t index = 0;
  // What is sent for the current change when it goes alone. Pruning takes columns out of it, so a
  // retry sends this and not the change's original values.
  std::optional<Json> payload;
  // Lower-case names, emptied when the next change is taken up on its own.
  std::set<std::string> pruned;
  std::optional<std::size_t> refreshedFor401;  // the change a 401 already refreshed for
  // The backend's content of the batch's documents, read once before the
  // first upload (none: no row there) and kept up as this run uploads.
  std::map<std::string, std::optional<std::string>> serverContents;
  // Answered once, by finish; the pipeline listens to it through its slot.
  QPromise<Result<void, SyncError>> promise;
  // The group in flight from `index` on, with its payloads; the changes
  // before `singleUntil` go one by one (their group was refused).
  std::size_t groupSize = 0;
  // Parallel to the changes from index on. After a group of rows was sent, only the content is
  // still whole in here, the other values having moved into the request.
  std::vector<std::optional<Json>> groupPayloads;
  std::size_t singleUntil = 0;
  // Kept apart from the single change's mark, so that a group refused with a 401 does not use up
  // the refresh of a change later sent alone at the same index.
  std::optional<std::size_t> refreshedGroupFor401;
  // Compared with the session's token after a 401, to tell whether a newer one is there already.
  QString sentWith;  // the token of the latest requests

  const UploadChange& change() const { return batch.changes[index]; }
};

// The batches of one upload: those on their way (or answered, waiting for an
// earlier one) in the queue's order, and the next one read.
struct SupabasePowerSyncConnector::Pipeline {
  // The outcome stays empty while the run is on its way; once set, the slot waits in the queue
  // until those before it are settled.
  struct Slot {
    std::shared_ptr<Run> run;
    std::optional<Result<void, SyncError>> outcome;
  };
  // Not owned, as in the run: the engine must outlive the whole upload.
  SyncEngine* engine = nullptr;
  std::shared_ptr<SupabaseClient> client;
  QPromise<Result<void, SyncError>> promise;
  std::deque<std::shared_ptr<Slot>> inFlight;
  // A batch that was read but not sent yet, kept over from one pump to the next while it waits for
  // a row on its way.
  std::optional<UploadBatch> next;
  std::int64_t lastEntryId = 0;  // the last entry read
  std::size_t sent = 0;          // batches sent
  bool exhausted = false;        // no more to read
  bool settled = false;
  std::optional<SyncError> failure;  // from here on nothing is completed or sent
};

SupabasePowerSyncConnector::SupabasePowerSyncConnector(SupabasePowerSyncConnectorDependencies dependencies)
    : deps_(std::move(dependencies)), context_(std::make_unique<QObject>()) {
  if (!deps_.client) {
    // The client is looked up on each call instead of once, so one that becomes available after
    // the connector was made is found. Null means there is none, and the callers test for it.
    deps_.client = []() -> std::shared_ptr<SupabaseClient> {
      auto client = SupabaseService::requireClient();
      return client.ok() ? client.value() : nullptr;
    };
  }
  if (!deps_.powersyncUrl) deps_.powersyncUrl = [] { return SupabaseService::powersyncUrl(); };
  if (!deps_.clock) deps_.clock = makeSystemWallClock();
  rules_ = deps_.rules ? *deps_.rules : UploadRules::standard();
}

SupabasePowerSyncConnector::~SupabasePowerSyncConnector() = default;

// ---- credentials ----

std::optional<SyncCredentials> SupabasePowerSyncConnector::currentCredentials() const {
  const std::shared_ptr<SupabaseClient> client = deps_.client();
  // None is returned when the client, the session or the service's address is missing, which
  // leaves the caller with nothing to connect with.
  if (!client || !client->auth().currentSession()) return std::nullopt;
  const std::optional<QString> url = deps_.powersyncUrl();
  if (!url || url->isEmpty()) return std::nullopt;
  const AuthSession& session = *client->auth().currentSession();
  SyncCredentials credentials{url->toStdString(), session.accessToken.toStdString(), std::nullopt};
  // The session counts its expiry in seconds and DateTime takes microseconds: 1700000000 becomes
  // 1700000000000000. A session without an expiry gives credentials without one.
  if (session.expiresAt) credentials.expiresAt = DateTime::fromMicrosecondsSinceEpoch(*session.expiresAt * 1000000);
  return credentials;
}

// Hands out the current token, or refreshes first when it would expire within the margin. A
// session with no known expiry is handed out as it is.
QFuture<std::optional<SyncCredentials>> SupabasePowerSyncConnector::fetchCredentials() {
  const std::shared_ptr<SupabaseClient> client = deps_.client();
  if (!client || !client->auth().currentSession()) return ready(std::optional<SyncCredentials>());
  const std::optional<qint64> expiresAt = client->auth().currentSession()->expiresAt;
  const qint64 nowSeconds = deps_.clock->nowUs() / 1000000;
  if (expiresAt && *expiresAt < nowSeconds + kCredentialsRefreshMarginSeconds) {
    // Whether the refresh worked is not asked: the session is read afresh afterwards, so a failed
    // refresh gives the old token if the session still stands, and none if it is gone.
    return continueIn(context_.get(), refreshSession(QStringLiteral("token expiring soon"), true), [this] {
      return currentCredentials();
    });
  }
  return ready(currentCredentials());
}

void SupabasePowerSyncConnector::invalidateCredentials() {
  // Nothing is cached here; the engine asks again after this.
  (void)refreshSession(QStringLiteral("PowerSync invalid credentials callback"), false);
}

QFuture<void> SupabasePowerSyncConnector::refreshSession(const QString& reason, bool logFailures) {
  // One refresh serves everybody who asks while it runs, such as several batches refused with a
  // 401 together. The reason and the wish to log failures are those of the caller that started it.
  if (refreshing_ && !refreshing_->isFinished()) return *refreshing_;
  const std::shared_ptr<SupabaseClient> client = deps_.client();
  if (!client) return QtFuture::makeReadyFuture();
  // The future finishes the same way whether the refresh worked or not. Callers must look at the
  // session or its token afterwards to know.
  QFuture<void> flight =
      continueIn(context_.get(), client->auth().refreshSession(), [reason, logFailures](const Result<AuthSession, AuthClientError>& r) {
        if (!r.ok() && logFailures) {
          uploadLog(QStringLiteral("[PowerSync] Auth refresh failed (%1): %2").arg(reason, r.error().message));
        }
      });
  refreshing_ = flight;
  return flight;
}

// ---- upload ----

QFuture<Result<void, SyncError>> SupabasePowerSyncConnector::uploadData(SyncEngine& engine) {
  using Outcome = Result<void, SyncError>;
  const std::shared_ptr<SupabaseClient> client = deps_.client();
  // These refusals leave the queue untouched, as no batch has been read from it yet.
  if (!client) {
    const SyncError error{"UploadError", "Supabase client not available"};
    uploadLog(QStringLiteral("[PowerSync] Upload error: %1").arg(QString::fromStdString(error.message)));
    return ready(Outcome(fail(error)));
  }
  // Without a session every request would go as the anonymous role, and the
  // refusals (42501) would skip the writer's changes for good: wait instead.
  if (!client->auth().currentSession()) {
    const SyncError error{"UploadError", "no signed-in session"};
    uploadLog(QStringLiteral("[PowerSync] Upload error: %1").arg(QString::fromStdString(error.message)));
    return ready(Outcome(fail(error)));
  }
  // An expired token reads as the anonymous user on some backends: a new row
  // would be refused for good and an edit changed nothing. Refresh first; while
  // no valid session can be had, the batch waits in the queue.
  if (sessionExpiresSoon(*client)) {
    // The caller gets one future for two steps, the refresh and the upload after it, so this
    // promise passes on the outcome of the second. It is shared because both continuations need
    // it.
    auto waiting = std::make_shared<QPromise<Outcome>>();
    waiting->start();
    QFuture<Outcome> result = waiting->future();
    SyncEngine* target = &engine;
    continueIn(context_.get(), refreshSession(QStringLiteral("token expired before an upload"), true),
               [this, waiting, target, client] {
                 // With a margin of 0 only a token that has really run out is turned away: after a
                 // failed refresh, one with some seconds left can still carry the upload.
                 if (!client->auth().currentSession() || sessionExpiresSoon(*client, 0)) {
                   const SyncError error = waitingForSession();
                   uploadLog(QStringLiteral("[PowerSync] Upload error: %1").arg(QString::fromStdString(error.message)));
                   waiting->addResult(Outcome(fail(error)));
                   waiting->finish();
                   return;
                 }
                 continueIn(context_.get(), startBatch(*target, client), [waiting](const Outcome& outcome) {
                   waiting->addResult(outcome);
                   waiting->finish();
                 });
               });
    return result;
  }
  return startBatch(engine, client);
}

// True when the expiry lies before now plus the margin. With an expiry at 1000 s and the clock at
// 950 s, a margin of 60 gives 1000 < 1010 and so true, while 0 gives false. No session or no
// expiry gives false, so callers check for the session themselves.
bool SupabasePowerSyncConnector::sessionExpiresSoon(SupabaseClient& client, qint64 marginSeconds) const {
  const auto& session = client.auth().currentSession();
  if (!session || !session->expiresAt) return false;
  return *session->expiresAt < deps_.clock->nowUs() / 1000000 + marginSeconds;
}

// One fixed message for every case in which the batch only waits for a token, whether before the
// upload or after a 401.
SyncError SupabasePowerSyncConnector::waitingForSession() {
  return SyncError{"UploadError", kUploadWaitsForSession};
}

QFuture<Result<void, SyncError>> SupabasePowerSyncConnector::startBatch(SyncEngine& engine,
                                                                         const std::shared_ptr<SupabaseClient>& client) {
  using Outcome = Result<void, SyncError>;
  // The first batch is read before a pipeline exists, so that a read error or an empty queue is
  // answered directly; an empty queue is a success.
  auto batch = engine.nextUploadBatch(deps_.batchSize);
  if (!batch) {
    uploadLog(QStringLiteral("[PowerSync] Upload error: %1").arg(QString::fromStdString(batch.error().describe())));
    return ready(Outcome(fail(batch.error())));
  }
  if (batch.value().empty()) return ready(Outcome());
  auto pipeline = std::make_shared<Pipeline>();
  pipeline->engine = &engine;
  pipeline->client = client;
  pipeline->promise.start();
  QFuture<Outcome> result = pipeline->promise.future();
  // The batch read above is handed over as the next one, so the pump sends it without reading the
  // queue again.
  pipeline->next = std::move(batch).value();
  pump(pipeline);
  return result;
}

// Moves the upload on as far as it can go: settles the batches answered at the front, fills the
// free places, and answers the upload once nothing is left. It runs at the start and again after
// each batch's answer. If the second of two batches answers first, its outcome waits in its slot,
// and the first one's answer then completes both in order.
void SupabasePowerSyncConnector::pump(const std::shared_ptr<Pipeline>& pipeline) {
  Pipeline& p = *pipeline;
  if (p.settled) return;
  // In the queue's order: a batch is completed once it and every batch before
  // it went through; from a failed one on, the rest stays queued as it was.
  while (!p.inFlight.empty() && p.inFlight.front()->outcome) {
    const std::shared_ptr<Pipeline::Slot> slot = p.inFlight.front();
    p.inFlight.pop_front();
    // After a failure the slots are only emptied. A later batch that the backend did take is not
    // completed either, so its changes stay queued and are sent again.
    if (p.failure) continue;
    if (!*slot->outcome) {
      p.failure = slot->outcome->error();
      continue;
    }
    // A batch that was sent but could not be marked complete fails the upload as well, which keeps
    // later batches from being completed past it.
    if (auto completed = p.engine->completeUploadBatch(slot->run->batch); !completed) p.failure = completed.error();
  }
  while (!p.failure && p.inFlight.size() < kUploadBatchesInFlight) {
    // A session about to expire is refreshed before more goes (an expired one
    // reads as no user on some backends): the rest waits for the next upload,
    // which refreshes first.
    if (p.sent > 0 && sessionExpiresSoon(*p.client)) {
      // Marking the queue as read to its end lets the upload settle as a success once the batches
      // on their way are answered. The batch dropped here was not completed, so its entries are
      // still queued for the next upload. The first batch is exempt, or a token within the margin
      // could hold back every upload.
      p.exhausted = true;
      p.next.reset();
      break;
    }
    if (!p.next) {
      if (p.exhausted) break;
      // Batches on their way are still in the queue until they are completed, so the read has to
      // start behind the last entry taken; reading from the front would send them twice.
      auto read = p.engine->nextUploadBatchAfter(deps_.batchSize, p.lastEntryId);
      if (!read) {
        uploadLog(QStringLiteral("[PowerSync] Upload error: %1").arg(QString::fromStdString(read.error().describe())));
        // The batches already sent are still waited for: the upload settles with this error only
        // when none is in flight.
        p.failure = read.error();
        break;
      }
      if (read.value().empty()) {
        p.exhausted = true;
        break;
      }
      p.next = std::move(read).value();
    }
    // A row on its way is never sent again before its answer: its next change waits.
    std::set<std::pair<std::string, std::string>> onTheirWay;
    for (const auto& slot : p.inFlight) {
      // An answered batch no longer holds its rows back, even if it still waits for an earlier one
      // to be completed.
      if (slot->outcome) continue;
      for (const UploadChange& change : slot->run->batch.changes) onTheirWay.emplace(change.table, change.rowId);
    }
    const bool waits = std::any_of(p.next->changes.begin(), p.next->changes.end(), [&](const UploadChange& change) {
      return onTheirWay.contains({change.table, change.rowId});
    });
    // The batch stays in next. Waiting means that some batch has not been answered, and its answer
    // runs the pump again, which makes this check anew. If the batch on its way changes row A and
    // the next one does too, the next one goes only after that answer.
    if (waits) break;
    // Takes the highest id in the batch, and only ever moves forward, so the next read begins
    // behind all of it.
    for (const UploadChange& change : p.next->changes) p.lastEntryId = std::max(p.lastEntryId, change.entryId);
    auto slot = std::make_shared<Pipeline::Slot>();
    // The slot takes its place before the run starts, so that the order of the slots is the order
    // in which the batches were read.
    p.inFlight.push_back(slot);
    ++p.sent;
    slot->run = startRun(*p.engine, p.client, std::move(*p.next));
    // Emptied before the continuation is attached: should the run be over already, the pump may be
    // entered again from there and must not find the batch that was just moved out.
    p.next.reset();
    continueIn(context_.get(), slot->run->promise.future(), [this, pipeline, slot](const Result<void, SyncError>& outcome) {
      slot->outcome = outcome;
      pump(pipeline);
    });
    if (p.settled) return;  // the batch went through at once and the pump settled the upload
  }
  // Settles only with nothing in flight, and then only after a failure or when no batch is held
  // and the queue is read to its end.
  if (!p.inFlight.empty() || (!p.failure && (p.next || !p.exhausted))) return;
  p.settled = true;
  p.promise.addResult(p.failure ? Result<void, SyncError>(fail(*p.failure)) : Result<void, SyncError>());
  p.promise.finish();
}

std::shared_ptr<SupabasePowerSyncConnector::Run> SupabasePowerSyncConnector::startRun(
    SyncEngine& engine, const std::shared_ptr<SupabaseClient>& client, UploadBatch batch) {
  // Sets up the run for one batch and starts it. The run may be finished by the time it is
  // returned, for example when all its changes were skipped, so the caller attaches to its future
  // instead of expecting a later call.
  auto run = std::make_shared<Run>();
  run->engine = &engine;
  run->client = client;
  // The writer's id is taken once for the batch and later fills in missing owners; without one
  // those columns are left as they are.
  if (const auto& session = client->auth().currentSession(); session && !session->user.id.isEmpty()) {
    run->userId = session->user.id;
  }
  run->batch = std::move(batch);
  // A list instead of a map keeps the tables in the order in which the batch first names them, for
  // the log line.
  std::vector<std::pair<std::string, int>> perTable;
  for (const UploadChange& change : run->batch.changes) {
    auto it = std::find_if(perTable.begin(), perTable.end(), [&](const auto& p) { return p.first == change.table; });
    if (it == perTable.end()) perTable.emplace_back(change.table, 1); else ++it->second;
  }
  QStringList counts;
  for (const auto& [table, n] : perTable) counts << QStringLiteral("%1: %2").arg(QString::fromStdString(table)).arg(n);
  uploadLog(QStringLiteral("[PowerSync] Upload batch: %1 ops — %2").arg(run->batch.changes.size()).arg(counts.join(QStringLiteral(", "))));

  // Started before the first step, because that step can run through to finish without any
  // request.
  run->promise.start();
  readServerContents(run);
  return run;
}

QFuture<void> SupabasePowerSyncConnector::refreshAfter401(const std::shared_ptr<Run>& run, const QString& refused) {
  // Another run may have refreshed while this one's answer was on its way. A token that differs
  // from the refused one is then new enough, and a second refresh would be wasted.
  if (run->client->auth().currentSession() && tokenOf(*run->client) != refused) return QtFuture::makeReadyFuture();
  return refreshSession(QStringLiteral("the backend refused the token"), true);
}

// Fetches the backend's content of the documents this batch is about to overwrite, before anything
// is sent, so that a version changed elsewhere can be kept first. Only puts and patches that carry
// a text content and a valid id count, each document once; if the engine needs none of them the
// run goes straight on.
void SupabasePowerSyncConnector::readServerContents(const std::shared_ptr<Run>& run) {
  std::vector<std::string> documents;
  std::set<std::string> seen;
  for (const UploadChange& change : run->batch.changes) {
    if (change.table != "documents" || change.operation == UploadOperation::remove || !isValidSyncUuid(change.rowId)) continue;
    const auto content = change.values.is_object() ? change.values.find("content") : change.values.end();
    if (!change.values.is_object() || content == change.values.end() || !content->is_string()) continue;
    if (seen.insert(change.rowId).second) documents.push_back(change.rowId);
  }
  // Which of them to read, asked once for the batch.
  const std::set<std::string> reads = documents.empty() ? std::set<std::string>()
                                                        : run->engine->readsServerVersionsBeforeUpload(documents);
  QStringList ids;
  for (const std::string& id : documents) {
    if (reads.contains(id)) ids << QString::fromStdString(id);
  }
  if (ids.isEmpty()) return advance(run);
  // One request for a batch's documents, in slices short enough for an address, all at once.
  auto slices = std::make_shared<std::vector<QStringList>>();
  // With a slice of 100, for instance, 250 ids would go as 100, 100 and 50; the last slice takes
  // what is left.
  for (qsizetype at = 0; at < ids.size(); at += kServerContentReadSlice) slices->push_back(ids.mid(at, kServerContentReadSlice));
  // One more than the reads until they are all sent: an answer at once cannot end the wait early.
  auto waiting = std::make_shared<std::size_t>(slices->size() + 1);
  auto failed = std::make_shared<bool>(false);
  const auto done = [this, run, waiting, failed] {
    if (--*waiting > 0) return;
    // Failing here sends nothing at all: writing without having seen the backend's versions could
    // replace one that was not kept. All reads are awaited first, so finish is called once.
    if (*failed) return finish(run, SyncError{"UploadError", "the backend's documents could not be read"});
    advance(run);
  };
  for (const QStringList& slice : *slices) {
    // Every document asked for gets an entry, empty at first. That keeps two cases apart for the
    // later steps: an empty entry means the backend had no content to keep, no entry means it was
    // not read.
    for (const QString& id : slice) run->serverContents.emplace(id.toStdString(), std::nullopt);
    auto read = run->client->rest().selectIn(QStringLiteral("documents"), {QStringLiteral("id"), QStringLiteral("content")},
                                             QStringLiteral("id"), slice);
    continueIn(context_.get(), read, [run, failed, done](const Result<std::vector<Json>, RestError>& answer) {
      // Only the first failure is logged; the others only count down.
      if (!answer.ok() && !*failed) {
        *failed = true;
        uploadLog(QStringLiteral("[PowerSync] Upload error: the backend's documents could not be read: %1")
                      .arg(redactSecrets(answer.error().message)));
      }
      if (answer.ok()) {
        for (const Json& row : answer.value()) {
          if (!row.is_object()) continue;
          const auto id = row.find("id");
          const auto content = row.find("content");
          if (id == row.end() || !id->is_string() || content == row.end() || !content->is_string()) continue;
          // The answer fills entries that exist and adds none, so a row that was not asked for
          // does not pass as read.
          if (auto it = run->serverContents.find(id->get<std::string>()); it != run->serverContents.end()) {
            it->second = content->get<std::string>();
          }
        }
      }
      done();
    });
  }
  // Takes off the extra count from above, and so runs the next step itself if all the answers are
  // there.
  done();
}

// Walks the batch from the current index until a request is on its way, whose answer calls this
// again. Changes that need no request are passed over in the loop, which keeps a long row of them
// from nesting calls. Past the last change the run finishes as a success.
void SupabasePowerSyncConnector::advance(const std::shared_ptr<Run>& run) {
  while (run->index < run->batch.changes.size()) {
    // Asked before each request, as the session can end between two answers. Failing the run keeps
    // the whole batch queued.
    if (!run->client->auth().currentSession()) {
      uploadLog(QStringLiteral("[PowerSync] Upload error: the session ended during the upload"));
      finish(run, SyncError{"UploadError", "the session ended during the upload"});
      return;
    }
    // Noted before anything is sent, so a 401 can be matched with the token that caused it.
    run->sentWith = tokenOf(*run->client);
    // The cheapest ways come first; each returns false, with nothing sent, when fewer than two
    // changes fit or the current one must go alone.
    if (sendGroup(run) || sendPatches(run)) return;
    const UploadChange& change = run->change();
    const std::string op = operationName(change.operation);
    const QString head = QStringLiteral("[PowerSync] SKIP %1 %2 %3")
                             .arg(QString::fromLatin1(op.c_str()), QString::fromStdString(change.table),
                                  QString::fromStdString(change.rowId));
    const std::string table = lowered(change.table);
    // Tables with conflict keys are spared the UUID check, since their rows are found by those key
    // columns and the row id may be something else.
    const bool customKeys = rules_.conflictKeys.count(table) > 0;
    if (!customKeys && !isValidSyncUuid(change.rowId)) {
      // Such a row was never sent, so the backend has nothing to delete: no
      // failure to tell (older snapshots, pruned later, have such ids).
      if (change.operation == UploadOperation::remove) {
        uploadLog(head + QStringLiteral(": non-UUID id, never uploaded"));
        ++run->index;
        continue;
      }
      uploadLog(head + QStringLiteral(": non-UUID id"));
      // Unlike the delete above, this loses a change the writer made, so it goes into the audit
      // log. The batch goes on and is completed without it.
      SyncAuditLog::instance().recordSkip(change.rowId, op, "Non-UUID id; expected UUID for Supabase sync",
                                          change.table);
      ++run->index;
      continue;
    }
    std::optional<Json> payload = preparePayload(change, run->userId);
    if (hasInvalidOwnership(change, payload)) {
      uploadLog(head + QStringLiteral(": invalid ownership UUID"));
      SyncAuditLog::instance().recordSkip(change.rowId, op, "Invalid ownership reference(s)", change.table);
      ++run->index;
      continue;
    }
    uploadLog(QStringLiteral("[PowerSync] UPLOAD %1 %2 %3 data_keys=%4")
                  .arg(QString::fromLatin1(op.c_str()), QString::fromStdString(change.table),
                       QString::fromStdString(change.rowId), keyList(payload.value_or(Json::object()))));
    run->payload = std::move(payload);
    // A column dropped for the previous change says nothing about this one, which may belong to
    // another table, so each change starts with its full payload.
    run->pruned.clear();
    auto request = sendChange(run);
    // No request means that execute found nothing it could send; the change counts as done and the
    // walk goes on.
    if (!request) {
      ++run->index;
      continue;
    }
    send(run, std::move(request));
    return;
  }
  uploadLog(QStringLiteral("[PowerSync] Batch complete: %1 ops processed").arg(run->batch.changes.size()));
  finish(run, std::nullopt);
}

// Sends the longest stretch of puts or of deletes on one table, from the current change on, as a
// single request, and returns true once it is on its way. Patches and tables with conflict keys
// are left to the other ways. For documents it first keeps the versions the group replaces, which
// may shorten it.
bool SupabasePowerSyncConnector::sendGroup(const std::shared_ptr<Run>& run) {
  // Changes before this mark were part of a refused request and must go alone; grouping them again
  // would only repeat the refusal.
  if (run->index < run->singleUntil) return false;
  const UploadChange& first = run->change();
  const UploadOperation operation = first.operation;
  if (operation == UploadOperation::patch || rules_.conflictKeys.count(lowered(first.table))) return false;
  const std::size_t most = operation == UploadOperation::remove ? kUploadDeletesAtOnce : kUploadRowsAtOnce;
  std::vector<std::optional<Json>> payloads;
  std::set<std::string> ids;
  std::optional<std::vector<std::string>> columns;
  for (std::size_t at = run->index; at < run->batch.changes.size() && payloads.size() < most; ++at) {
    const UploadChange& change = run->batch.changes[at];
    // Each row once, so that its changes land in the order they were made.
    if (change.table != first.table || change.operation != operation || !isValidSyncUuid(change.rowId) ||
        !ids.insert(change.rowId).second) {
      break;
    }
    std::optional<Json> payload = preparePayload(change, run->userId);
    // The stretch ends before a change that has to be skipped; when its turn comes, advance logs
    // it and passes over it.
    if (hasInvalidOwnership(change, payload)) break;
    if (operation == UploadOperation::put) {
      if (!payload) break;
      std::vector<std::string> names;
      // Sorted, so that two rows compare equal by the columns they name and not by the order of
      // the names.
      for (auto it = payload->begin(); it != payload->end(); ++it) names.push_back(it.key());
      std::sort(names.begin(), names.end());
      if (columns && names != *columns) break;  // an array's rows name the same columns
      columns = std::move(names);
      // A document whose backend content must be weighed first goes alone
      // unless that content was read with the batch's (which asked which ones).
      if (uploadedContent(change, payload) && !run->serverContents.contains(change.rowId) &&
          run->engine->readsServerVersionBeforeUpload(change.rowId)) {
        break;
      }
    }
    payloads.push_back(std::move(payload));
  }
  // Nothing in the run has been altered up to here, so the change can still take the single way.
  if (payloads.size() < 2) return false;
  const std::size_t count = payloads.size();
  // The other versions the group replaces, kept before it goes.
  for (std::size_t i = 0; i < count && operation == UploadOperation::put; ++i) {
    const UploadChange& change = run->batch.changes[run->index + i];
    const auto ours = uploadedContent(change, payloads[i]);
    const auto known = ours ? run->serverContents.find(change.rowId) : run->serverContents.end();
    // Skipped when the change carries no content, when its document was not read, or when the
    // backend had none: there is nothing to keep.
    if (known == run->serverContents.end() || !known->second) continue;
    auto kept = run->engine->keepServerVersionBeforeUpload(change.rowId, *known->second, *ours);
    if (!kept) {
      // This change goes alone, where the failure is its own.
      if (i < 2) return false;
      // If the fourth of five rows fails here, the first three go as the group. The fourth then
      // leads the next attempt, fails at place 0 and is sent alone.
      payloads.resize(i);
      break;
    }
    if (kept.value()) {
      uploadLog(QStringLiteral("[PowerSync] documents %1 changed on the backend since it was read here: kept as a snapshot")
                    .arg(QString::fromStdString(change.rowId)));
    }
  }
  // A row that replaces a version kept here names it, so it goes alone (its
  // columns differ from the group's).
  for (std::size_t i = 0; i < payloads.size() && operation == UploadOperation::put; ++i) {
    const UploadChange& change = run->batch.changes[run->index + i];
    const auto ours = uploadedContent(change, payloads[i]);
    const auto known = ours ? run->serverContents.find(change.rowId) : run->serverContents.end();
    if (known == run->serverContents.end() || !replacesKeptVersion(*run->engine, change, known->second, *ours)) continue;
    if (i < 2) return false;
    payloads.resize(i);
    break;
  }
  // Set before the request goes, because its answer uses both the size and the payloads.
  run->groupSize = payloads.size();
  run->groupPayloads = std::move(payloads);
  const QString table = QString::fromStdString(first.table);
  uploadLog(QStringLiteral("[PowerSync] UPLOAD %1 %2: %3 rows in one request")
                .arg(QString::fromLatin1(operationName(operation)), table)
                .arg(run->groupSize));
  QFuture<RestAnswer> request;
  if (operation == UploadOperation::remove) {
    QStringList removed;
    for (std::size_t i = 0; i < run->groupSize; ++i) removed << QString::fromStdString(run->batch.changes[run->index + i].rowId);
    request = run->client->rest().removeIn(table, QStringLiteral("id"), removed);
  } else {
    Json rows = Json::array();
    for (std::size_t i = 0; i < run->groupSize; ++i) {
      Json row = Json::object();
      // The id comes from the change itself, and one inside the payload is passed over below, so
      // the row written is the one the queue entry names.
      row["id"] = run->batch.changes[run->index + i].rowId;
      // The values move into the body; only the content stays, for the notes once it landed.
      for (auto it = run->groupPayloads[i]->begin(); it != run->groupPayloads[i]->end(); ++it) {
        if (it.key() == "id") continue;
        row[it.key()] = it.key() == "content" ? *it : std::move(*it);
      }
      rows.push_back(std::move(row));
    }
    request = run->client->rest().upsert(table, rows);
  }
  continueIn(context_.get(), request, [this, run](const RestAnswer& answer) { onGroupAnswer(run, answer); });
  return true;
}

// Records, after the backend took a change, which content it holds now, both for the rest of this
// run and with the engine. A change without document content has nothing to record.
void SupabasePowerSyncConnector::noteSent(const std::shared_ptr<Run>& run, const UploadChange& change,
                                          const std::optional<Json>& payload) {
  const auto sent = uploadedContent(change, payload);
  if (!sent) return;
  // The backend now holds this content: a later change of the same document in this batch is read against it.
  if (auto known = run->serverContents.find(change.rowId); known != run->serverContents.end()) known->second = *sent;
  // A note that fails is logged and no more: the change itself has landed, and failing the run
  // would send it again.
  if (auto noted = run->engine->noteUploadedContent(change.rowId, *sent); !noted) {
    uploadLog(QStringLiteral("[PowerSync] Could not note the uploaded content of documents %1: %2")
                  .arg(QString::fromStdString(change.rowId), QString::fromStdString(noted.error().describe())));
  }
}

// Must run before the index and the group size change, since both are used to find the group's
// rows. It passes all notes to the engine in one call.
void SupabasePowerSyncConnector::noteGroupSent(const std::shared_ptr<Run>& run) {
  std::vector<std::pair<std::string, std::string>> sent;
  for (std::size_t i = 0; i < run->groupSize; ++i) {
    const UploadChange& change = run->batch.changes[run->index + i];
    auto content = uploadedContent(change, run->groupPayloads[i]);
    if (!content) continue;
    if (auto known = run->serverContents.find(change.rowId); known != run->serverContents.end()) known->second = *content;
    sent.emplace_back(change.rowId, std::move(*content));
  }
  if (sent.empty() || run->engine->noteUploadedContents(sent)) return;
  // The request's notes failed together: each row is noted on its own, so one bad row costs only its own note.
  for (std::size_t i = 0; i < run->groupSize; ++i) noteSent(run, run->batch.changes[run->index + i], run->groupPayloads[i]);
}

// Sends a stretch of patches as several requests at once and returns true when they are on their
// way. Neighbours on the same table with equal payloads share a request: payloads P, P, Q, P
// become three requests, with starts 0, 2, 3 and counts 2, 1, 1. Each row appears once in the
// stretch, so the order in which the requests land makes no difference.
bool SupabasePowerSyncConnector::sendPatches(const std::shared_ptr<Run>& run) {
  if (run->index < run->singleUntil) return false;
  // One request: `count` consecutive changes from `start` with the same payload.
  struct Request {
    std::size_t start = 0;
    std::size_t count = 0;
    Json payload;
  };
  auto requests = std::make_shared<std::vector<Request>>();
  std::set<std::pair<std::string, std::string>> rows;
  std::size_t at = run->index;
  for (; at < run->batch.changes.size(); ++at) {
    const UploadChange& change = run->batch.changes[at];
    if (change.operation != UploadOperation::patch || rules_.conflictKeys.count(lowered(change.table)) ||
        !isValidSyncUuid(change.rowId) || !rows.emplace(change.table, change.rowId).second) {
      break;
    }
    std::optional<Json> payload = preparePayload(change, run->userId);
    // A patch with nothing to send or an owner it cannot have ends the stretch, and advance deals
    // with it alone.
    if (!payload || payload->empty() || hasInvalidOwnership(change, payload)) break;
    if (const auto ours = uploadedContent(change, payload); ours && run->engine->readsServerVersionBeforeUpload(change.rowId)) {
      // As for a put: the backend's content, read with the batch's, is kept when it changed since.
      const auto known = run->serverContents.find(change.rowId);
      // Not read with the batch, so it goes alone, where sendChange reads the backend's content
      // itself.
      if (known == run->serverContents.end()) break;
      if (known->second) {
        auto kept = run->engine->keepServerVersionBeforeUpload(change.rowId, *known->second, *ours);
        if (!kept) break;  // this change goes alone, where the failure is its own
        if (kept.value()) {
          uploadLog(QStringLiteral("[PowerSync] documents %1 changed on the backend since it was read here: kept as a snapshot")
                        .arg(QString::fromStdString(change.rowId)));
        }
      }
      // A match here implies that the backend's content exists, as replacesKeptVersion is false
      // without it; the mark can therefore be built from it. The extra column also makes the
      // payload differ, so such a row seldom shares a request.
      if (replacesKeptVersion(*run->engine, change, known->second, *ours)) {
        (*payload)[kReplacedContentColumn] = replacedContentMark(*known->second, *ours);
      }
    }
    Request* last = requests->empty() ? nullptr : &requests->back();
    // Extending only the last request keeps its changes consecutive, which start and count rely
    // on. The tables are compared too, as equal payloads can belong to different ones.
    if (last && last->count < kUploadDeletesAtOnce && run->batch.changes[last->start].table == change.table &&
        last->payload == *payload) {
      ++last->count;
      continue;
    }
    // The change stays outside the stretch, since at is not moved past it; the next round begins
    // with it.
    if (requests->size() == kPatchesInFlight) break;
    requests->push_back(Request{at, 1, std::move(*payload)});
  }
  if (at - run->index < 2) return false;
  // The end is fixed now, as the continuation may no longer count on the loop's position.
  const std::size_t end = at;
  uploadLog(QStringLiteral("[PowerSync] UPLOAD patch: %1 changes in %2 requests side by side")
                .arg(end - run->index)
                .arg(requests->size()));
  // One place per request, filled as the answers come in whatever order; they are judged only when
  // all are there.
  auto answers = std::make_shared<std::vector<std::optional<RestAnswer>>>(requests->size());
  // One more than the requests until they are all sent: an answer at once cannot end the wait early.
  auto waiting = std::make_shared<std::size_t>(requests->size() + 1);
  const auto done = [this, run, requests, answers, waiting, end] {
    if (--*waiting > 0) return;
    // In the queue's order: what the backend took is done; from the first
    // request it did not take on, the changes go one by one, each to its own
    // outcome (a patch sent again does no harm).
    for (std::size_t i = 0; i < requests->size(); ++i) {
      const Request& request = (*requests)[i];
      if (!(*answers)[i]->ok()) {
        // Requests before this one have been noted as sent, so the run can go on from here and
        // forget about them.
        run->index = request.start;
        if ((*answers)[i]->error().status == 401) return refreshAndSendAgain(run);
        // Only this request's changes go one by one; those behind it are tried side by side again,
        // including any the backend had already taken. With starts 0, 2 and 3, a refusal of the
        // second sets the index to 2 and this mark to 3, so change 3 is sent once more.
        run->singleUntil = request.start + request.count;
        return advance(run);
      }
      for (std::size_t c = 0; c < request.count; ++c) noteSent(run, run->batch.changes[request.start + c], request.payload);
    }
    run->index = end;
    advance(run);
  };
  for (std::size_t r = 0; r < requests->size(); ++r) {
    const Request& request = (*requests)[r];
    const QString table = QString::fromStdString(run->batch.changes[request.start].table);
    QFuture<RestAnswer> sent;
    // A request for one row filters by its id; several rows with the same payload are named in a
    // list of ids.
    if (request.count == 1) {
      sent = run->client->rest().update(table, request.payload,
                                        {{QStringLiteral("id"), QString::fromStdString(run->batch.changes[request.start].rowId)}});
    } else {
      QStringList ids;
      for (std::size_t i = 0; i < request.count; ++i) ids << QString::fromStdString(run->batch.changes[request.start + i].rowId);
      sent = run->client->rest().updateIn(table, request.payload, QStringLiteral("id"), ids);
    }
    continueIn(context_.get(), sent, [answers, done, r](const RestAnswer& answer) {
      (*answers)[r] = answer;
      done();
    });
  }
  done();
  return true;
}

// A 401 under a request of many changes: refresh, then the same changes from
// the current one once more; a second refusal leaves the batch queued.
void SupabasePowerSyncConnector::refreshAndSendAgain(const std::shared_ptr<Run>& run) {
  // Going back through advance builds the requests anew from the current index and notes the new
  // token as the one they are sent with.
  refreshAfterRefusal(run, run->refreshedGroupFor401, QStringLiteral("the changes"), [this, run] { advance(run); });
}

// Allows one refresh per position in the batch. A first 401 at change 4 sets the mark to 4,
// refreshes and sends again; a second one at 4 ends the run, while one at change 7 may refresh
// afresh. The mark is the caller's, so groups and single changes are counted separately.
void SupabasePowerSyncConnector::refreshAfterRefusal(const std::shared_ptr<Run>& run,
                                                     std::optional<std::size_t>& refreshedAt, const QString& what,
                                                     std::function<void()> sendAgain) {
  if (refreshedAt == run->index) {
    uploadLog(QStringLiteral("[PowerSync] Upload error: the session was refused after a refresh"));
    finish(run, waitingForSession());
    return;
  }
  // Set before the refresh, so that the answer to the repeated request finds it.
  refreshedAt = run->index;
  uploadLog(QStringLiteral("[PowerSync] 401 from the backend: refreshing the session and sending %1 again").arg(what));
  const QString refused = run->sentWith;
  continueIn(context_.get(), refreshAfter401(run, refused), [this, run, refused, sendAgain = std::move(sendAgain)] {
    // No new token: the refresh failed, and the batch waits for one.
    if (!run->client->auth().currentSession() || tokenOf(*run->client) == refused) {
      finish(run, waitingForSession());
      return;
    }
    sendAgain();
  });
}

// Takes the group's answer in one of four ways: on success the index moves past the group, a 401
// refreshes and repeats it, a refusal that may concern one row splits it up, and any other failure
// ends the run with the batch still queued.
void SupabasePowerSyncConnector::onGroupAnswer(const std::shared_ptr<Run>& run, const RestAnswer& answer) {
  if (answer.ok()) {
    // Comes before the index moves, since the notes look up the rows from it.
    noteGroupSent(run);
    run->index += run->groupSize;
    run->groupSize = 0;
    advance(run);
    return;
  }
  const RestError& error = answer.error();
  if (error.status == 401) {
    refreshAndSendAgain(run);
    return;
  }
  // A change of the group the backend can never take (or a column it lacks)
  // refuses the whole request: each change goes alone for its own outcome.
  const bool perChange = error.kind == RestErrorKind::refused ||
                         (error.kind == RestErrorKind::server && isFatalUploadCode(error.code)) ||
                         (error.code && error.code->startsWith(QLatin1String("PGRST")));
  if (perChange) {
    uploadLog(QStringLiteral("[PowerSync] The backend refused a group of %1 %2 changes (%3): sending them one by one")
                  .arg(run->groupSize)
                  .arg(QString::fromStdString(run->change().table), error.code.value_or(QStringLiteral("no code"))));
    // With index 10 and four changes the mark is 14: changes 10 to 13 go alone, and from 14 on
    // groups are formed again. The index itself stays, as nothing of the group was taken.
    run->singleUntil = run->index + run->groupSize;
    run->groupSize = 0;
    advance(run);
    return;
  }
  logSchemaHint(run->change().table, error);
  const QString described = codeAndMessage(error);
  uploadLog(QStringLiteral("[PowerSync] Retryable upload error: %1 (table: %2)")
                .arg(described, QString::fromStdString(run->change().table)));
  uploadLog(QStringLiteral("[PowerSync] Upload error: %1").arg(described));
  // The error ends this run only; the batch is not completed, so a later upload reads it again.
  finish(run, SyncError{"RestError", described.toStdString()});
}

// The request must be set; callers deal with an empty one themselves by moving on to the next
// change.
void SupabasePowerSyncConnector::send(const std::shared_ptr<Run>& run,
                                      std::optional<QFuture<Result<void, RestError>>> request) {
  continueIn(context_.get(), *request, [this, run](const RestAnswer& answer) { onAnswer(run, answer); });
}

// Sends the current change alone, reading the backend's version of a document first when the
// engine asks for it. An empty result means there is nothing to send. Retries come through here as
// well, so they use the payload as pruned so far.
std::optional<QFuture<Result<void, RestError>>> SupabasePowerSyncConnector::sendChange(const std::shared_ptr<Run>& run) {
  const UploadChange& change = run->change();
  const std::optional<std::string> ours = uploadedContent(change, run->payload);
  if (!ours || !run->engine->readsServerVersionBeforeUpload(change.rowId)) {
    return execute(*run->client, change, run->payload);
  }
  // Last write wins, so the backend's content is read first: changed there
  // since this device read it, it is kept here before this upload replaces it.
  if (auto known = run->serverContents.find(change.rowId); known != run->serverContents.end()) {
    // The content read with the batch, or last sent by this run, saves a read of its own.
    return keepTheirsThenWrite(run, known->second, *ours);
  }
  // Read and write are two requests but answer as one, so that onAnswer need not know there was a
  // read.
  auto promise = std::make_shared<QPromise<RestAnswer>>();
  promise->start();
  QFuture<RestAnswer> result = promise->future();
  auto read = run->client->rest().selectSingle(QStringLiteral("documents"),
                                               {{QStringLiteral("id"), QString::fromStdString(change.rowId)}});
  // The own content is copied into the continuation, because the local it came from is gone when
  // the read answers.
  continueIn(context_.get(), read, [this, run, promise, ours = *ours](const Result<std::optional<Json>, RestError>& answer) {
    const auto settle = [promise](const RestAnswer& outcome) {
      promise->addResult(outcome);
      promise->finish();
    };
    if (!answer.ok()) {
      // A failed read is passed on as if the write had failed: a 401 then refreshes and repeats,
      // and the document is not overwritten unseen.
      settle(RestAnswer(fail(answer.error())));
      return;
    }
    std::optional<std::string> theirs;
    if (const std::optional<Json>& row = answer.value(); row && row->is_object()) {
      const auto content = row->find("content");
      if (content != row->end() && content->is_string()) theirs = content->get<std::string>();
    }
    auto write = keepTheirsThenWrite(run, theirs, ours);
    if (!write) {
      settle(RestAnswer());
      return;
    }
    continueIn(context_.get(), *write, settle);
  });
  return result;
}

// Has the engine keep the backend's version if need be, and only then writes over it. The order
// matters: once the write has landed, the old content can no longer be read from the row.
std::optional<QFuture<Result<void, RestError>>> SupabasePowerSyncConnector::keepTheirsThenWrite(
    const std::shared_ptr<Run>& run, const std::optional<std::string>& theirs, const std::string& ours) {
  const UploadChange& current = run->change();
  if (theirs) {
    auto kept = run->engine->keepServerVersionBeforeUpload(current.rowId, *theirs, ours);
    if (!kept) {
      // Made up locally, with no code and status 0. In onAnswer it is thus neither a 401 nor a
      // missing column nor a fatal error, so it ends the run and the change stays queued instead
      // of replacing a version that was not kept.
      return ready(RestAnswer(fail(RestError{RestErrorKind::refused, std::nullopt,
                                             QStringLiteral("the other version could not be kept: ") +
                                                 QString::fromStdString(kept.error().describe()),
                                             {}, {}, 0})));
    }
    if (kept.value()) {
      uploadLog(QStringLiteral("[PowerSync] documents %1 changed on the backend since it was read here: kept as a snapshot")
                    .arg(QString::fromStdString(current.rowId)));
    }
  }
  // A retry after pruning passes here again. Without the check for the pruned name, the column the
  // backend has just refused would be put back into the payload.
  if (run->payload && !run->pruned.contains(kReplacedContentColumn) &&
      replacesKeptVersion(*run->engine, current, theirs, ours)) {
    (*run->payload)[kReplacedContentColumn] = replacedContentMark(*theirs, ours);
  }
  return execute(*run->client, current, run->payload);
}

// Decides what becomes of a change sent alone. Success moves on, a 401 refreshes and repeats, a
// missing optional column is dropped and the rest sent again, and a fatal code skips the change
// for good. Whatever is left ends the run, so the batch waits for the next upload.
void SupabasePowerSyncConnector::onAnswer(const std::shared_ptr<Run>& run, const RestAnswer& answer) {
  if (answer.ok()) {
    noteSent(run, run->change(), run->payload);
    ++run->index;
    advance(run);
    return;
  }
  const RestError& error = answer.error();
  if (error.status == 401) {
    // The backend no longer takes the token: the same change once more.
    refreshAfterRefusal(run, run->refreshedFor401, QStringLiteral("the change"), [this, run] {
      // This path does not pass through advance, so the new token has to be noted here; otherwise
      // a second 401 would be compared with the older one.
      run->sentWith = tokenOf(*run->client);
      auto request = sendChange(run);
      if (!request) {
        ++run->index;
        advance(run);
      } else {
        send(run, std::move(request));
      }
    });
    return;
  }
  if (pruneAndRetry(run, error)) return;
  const UploadChange& change = run->change();
  const QString table = QString::fromStdString(change.table);
  if (error.kind == RestErrorKind::server && isFatalUploadCode(error.code)) {
    const QString op = QString::fromLatin1(operationName(change.operation));
    QString line = QStringLiteral("[PowerSync] FATAL upload error — skipping operation. Table: %1, Op: %2, Id: %3, Code: %4")
                       .arg(table, op, QString::fromStdString(change.rowId), *error.code);
    // The message is left out for class 22, where it can quote the writer's own value.
    if (messageIsLoggable(error)) line += QStringLiteral(", Message: ") + error.message;
    uploadLog(line);
    SyncAuditLog::instance().recordSkip(change.rowId, operationName(change.operation),
                                        ("Fatal RestError: " + codeAndMessage(error)).toStdString(), change.table);
    if (*error.code == QLatin1String("42501")) {
      // Refused for access with a valid session (an expired one answers 401):
      // kept for the writer to send again or let go, never forgotten.
      // A member's delete of a project, or its move to the deleted ones: only its owner may.
      const auto deletedAt = change.values.is_object() ? change.values.find("deleted_at") : change.values.end();
      // Only a deleted_at with a value counts as a delete; a null one takes the project out of the
      // deleted ones.
      const bool softDelete = change.values.is_object() && deletedAt != change.values.end() && !deletedAt->is_null();
      const bool ownersOnly =
          table == QLatin1String("projects") && (change.operation == UploadOperation::remove || softDelete);
      const SkippedChange skipped{change.table, change.rowId, operationName(change.operation),
                                  ownersOnly ? kOwnerDeletesReason : kNotAllowedReason, {}};
      if (auto kept = run->engine->recordSkippedChange(skipped); !kept) {
        uploadLog(QStringLiteral("[PowerSync] Upload error: the refused change could not be kept: %1")
                      .arg(QString::fromStdString(kept.error().describe())));
        // The batch must not be completed while the refused change is recorded nowhere, so the run
        // fails and the change stays in the queue.
        finish(run, kept.error());
        return;
      }
    }
    // Passing over it lets the changes behind it through; the batch will be completed without this
    // one.
    ++run->index;
    advance(run);
    return;
  }
  logSchemaHint(change.table, error);
  const QString described = codeAndMessage(error);
  uploadLog(QStringLiteral("[PowerSync] Retryable upload error: %1 (table: %2)").arg(described, table));
  uploadLog(QStringLiteral("[PowerSync] Upload error: %1").arg(described));
  finish(run, SyncError{"RestError", described.toStdString()});
}

// Returns true when it has taken the change over, by sending it again without the column the
// backend lacks. For a documents change refused over 'icon', a listed optional column, the payload
// goes again without icon. Every other case returns false and leaves the error to onAnswer.
bool SupabasePowerSyncConnector::pruneAndRetry(const std::shared_ptr<Run>& run, const RestError& error) {
  // An error without a code also differs from PGRST204 and is left alone. The limit bounds how
  // many requests one change can cost, as each retry may reveal only one more missing column.
  if (error.code != QStringLiteral("PGRST204") || run->pruned.size() >= kMaxSchemaPrunesPerChange) return false;
  const UploadChange& change = run->change();
  const MissingColumn missing = findMissingColumn(fullErrorText(error));
  if (!missing.column) return false;
  // An error about another table must not cost this payload a column of the same name; if the text
  // names no table, the current one is assumed.
  if (missing.table && !equalsIgnoringCase(*missing.table, change.table)) return false;
  if (!run->payload || run->payload->empty()) return false;
  const std::optional<std::string> key = findKey(*run->payload, *missing.column);
  // The id is what identifies the row, so it stays even if the error names it.
  if (!key || lowered(*missing.column) == "id") return false;
  const auto optional = rules_.optionalColumns.find(lowered(change.table));
  if (optional == rules_.optionalColumns.end()) return false;
  const std::string column = lowered(*missing.column);
  const bool listed = std::any_of(optional->second.begin(), optional->second.end(),
                                  [&](const std::string& c) { return lowered(c) == column; });
  // A column pruned once and named again would mean that dropping it did not help, so there is no
  // further retry.
  if (!listed || run->pruned.count(column)) return false;
  run->pruned.insert(column);
  // Erased under the payload's own spelling, which can differ in case from the one in the error.
  run->payload->erase(*key);
  uploadLog(QStringLiteral("[PowerSync] Schema-prune retry: removed `%1` from `%2` payload.")
                .arg(QString::fromStdString(*missing.column), QString::fromStdString(change.table)));
  auto request = sendChange(run);
  if (!request) {
    ++run->index;
    advance(run);
  } else {
    send(run, std::move(request));
  }
  return true;
}

// The last step of a run, called once on each path that ends it: the promise takes a single
// outcome, and the pump acts on it. No failure means that every change was sent or skipped, and so
// that the batch may be completed.
void SupabasePowerSyncConnector::finish(const std::shared_ptr<Run>& run, std::optional<SyncError> failure) {
  if (failure) {
    run->promise.addResult(Result<void, SyncError>(fail(*failure)));
  } else {
    run->promise.addResult(Result<void, SyncError>());
  }
  run->promise.finish();
}

void SupabasePowerSyncConnector::logSchemaHint(const std::string& table, const RestError& error) {
  if (error.code != QStringLiteral("PGRST204")) return;
  // At most one hint per table for as long as the connector lives, since the same mismatch would
  // come back with each retry.
  if (!hintedTables_.insert(table).second) return;
  const QString text = fullErrorText(error);
  const MissingColumn missing = findMissingColumn(text);
  const QString lower = text.toLower();
  // If no column could be read from the text, the hint is given only where the wording still
  // points to the schema.
  if (!missing.column && !lower.contains(QLatin1String("projects")) && !lower.contains(QLatin1String("schema cache"))) return;
  QString line = QStringLiteral("[PowerSync] Schema mismatch hint");
  if (missing.column && missing.table) {
    line += QStringLiteral(" (missing `%1.%2`)").arg(QString::fromStdString(*missing.table), QString::fromStdString(*missing.column));
  } else if (missing.column) {
    line += QStringLiteral(" (missing column `%1`)").arg(QString::fromStdString(*missing.column));
  }
  line += QStringLiteral(": run `NOTIFY pgrst, 'reload schema';` in the Supabase SQL editor, or restart PostgREST from "
                         "the Supabase dashboard.");
  uploadLog(line);
}

// ---- one change ----

std::optional<Json> SupabasePowerSyncConnector::preparePayload(const UploadChange& change,
                                                               const std::optional<QString>& userId) const {
  const std::string table = change.table;
  // A delete by id needs no values. Tables with conflict keys do need them, as execute looks for
  // the key columns in the payload.
  if (change.operation == UploadOperation::remove && !rules_.conflictKeys.count(lowered(table))) return std::nullopt;
  // Works on a copy, so the change keeps its original values for a later attempt; values that are
  // not an object count as empty.
  Json payload = change.values.is_object() ? change.values : Json::object();
  if (table == "documents") {
    payload = *DocumentSyncPayloadAdapter::prepareForWrite(payload);
    // The replacement is the two-character text {} and not a JSON object.
    if (auto it = payload.find("metadata_json"); it != payload.end() && it->is_null()) *it = "{}";
  }
  if ((table == "projects" || table == "series" || table == "goals") && userId && !userId->isEmpty()) {
    const std::optional<std::string> key = findKey(payload, "user_id");
    // An owner already named is kept; only a missing or null one is filled in, under the spelling
    // the payload uses or else as user_id.
    if (!key || payload[*key].is_null()) payload[key.value_or("user_id")] = userId->toStdString();
  }
  // An upsert that merges into an existing row changes only the columns it names. Naming
  // deleted_at as null makes a put bring back a project the backend still holds as deleted; a
  // patch is left as it is.
  if (table == "projects" && change.operation == UploadOperation::put && !payload.contains("deleted_at")) {
    payload["deleted_at"] = nullptr;
  }
  if (payload.empty()) return std::nullopt;
  return payload;
}

// True when the row's id or one of the columns tying it to its parent holds an id the backend
// cannot know: one beginning with legacy_ or one that is no UUID. A bookmarks row whose
// source_doc_id is legacy_12 is refused this way. The grouped ways stop before such a change, and
// advance skips it.
bool SupabasePowerSyncConnector::hasInvalidOwnership(const UploadChange& change, const std::optional<Json>& payload) const {
  if (change.rowId.rfind("legacy_", 0) == 0) return true;
  const auto columns = rules_.ownershipColumns.find(lowered(change.table));
  if (columns == rules_.ownershipColumns.end() || !payload || payload->empty()) return false;
  for (const std::string& column : columns->second) {
    for (auto it = payload->begin(); it != payload->end(); ++it) {
      // Null and other values that are not text pass, as does an empty text below: only an id that
      // is there and malformed counts.
      if (!equalsIgnoringCase(it.key(), column) || !it->is_string()) continue;
      const std::string value = it->get<std::string>();
      if (value.empty()) continue;
      if (value.rfind("legacy_", 0) == 0 || !isValidSyncUuid(value)) return true;
    }
  }
  return false;
}

// Turns one change into its request. Tables without conflict keys are addressed by id; the others
// by their key columns, taken from the payload or, with a single key, from the row id. Empty means
// nothing could be sent, which callers count as done.
std::optional<QFuture<Result<void, RestError>>> SupabasePowerSyncConnector::execute(
    SupabaseClient& client, const UploadChange& change, const std::optional<Json>& payload) const {
  RestClient& rest = client.rest();
  const QString table = QString::fromStdString(change.table);
  const QString id = QString::fromStdString(change.rowId);
  const auto keys = rules_.conflictKeys.find(lowered(change.table));
  if (keys == rules_.conflictKeys.end()) {
    switch (change.operation) {
      case UploadOperation::put: {
        Json row = Json::object();
        row["id"] = change.rowId;
        if (payload) {
          for (auto it = payload->begin(); it != payload->end(); ++it) {
            // An id inside the payload is passed over, so that the change's own id stands.
            if (it.key() != "id") row[it.key()] = *it;
          }
        }
        return rest.upsert(table, row);
      }
      case UploadOperation::patch:
        return rest.update(table, payload.value_or(Json::object()), {{QStringLiteral("id"), id}});
      case UploadOperation::remove:
        return rest.remove(table, {{QStringLiteral("id"), id}});
    }
  }

  Json data = payload.value_or(Json::object());
  // These rows are identified by their key columns, so the local id is not sent along.
  data.erase("id");
  const std::vector<std::string>& keyColumns = keys->second;
  QStringList target;
  for (const std::string& key : keyColumns) target << QString::fromStdString(key);
  // The keys as the data names them, with their values; unset where missing or empty.
  std::vector<std::optional<std::pair<std::string, Json>>> found;
  for (const std::string& key : keyColumns) {
    const std::optional<std::string> name = findKey(data, key);
    // Keeps one entry per key column, empty where there is no value, so that places in found and
    // keyColumns match; the checks and messages below index both alike.
    if (name && !data[*name].is_null()) found.emplace_back(std::make_pair(*name, data[*name]));
    else found.emplace_back(std::nullopt);
  }
  const bool allFound = std::all_of(found.begin(), found.end(), [](const auto& f) { return f.has_value(); });

  switch (change.operation) {
    case UploadOperation::remove: {
      if (allFound) {
        RestFilters filters;
        for (std::size_t i = 0; i < keyColumns.size(); ++i) {
          // The filter uses the rule's own column name and takes only the value from the data,
          // whose spelling may differ in case.
          filters.append({QString::fromStdString(keyColumns[i]), filterValue(found[i]->second)});
        }
        return rest.remove(table, filters);
      }
      // With one key column the row id stands in for its value: a scratchpad_entries delete with
      // id P and no project_id removes the rows where project_id is P.
      if (keyColumns.size() == 1) {
        uploadLog(QStringLiteral("[PowerSync] DELETE %1: conflict keys not in data, falling back to custom-key delete (%2: %3)")
                      .arg(table, target.first(), id));
        return rest.remove(table, {{target.first(), id}});
      }
      // One row id cannot give two values, so a document_tags delete lacking document_id or tag_id
      // is only logged; a delete with too few filters could reach other rows.
      uploadLog(QStringLiteral("[PowerSync] DELETE %1: conflict keys not in data and cannot resolve multi-key fallback (id: %2)")
                    .arg(table, id));
      return std::nullopt;
    }
    case UploadOperation::patch: {
      if (data.empty()) {
        uploadLog(QStringLiteral("[PowerSync] SKIP PATCH %1 %2: empty data").arg(table, id));
        return std::nullopt;
      }
      if (!allFound) {
        if (keyColumns.size() != 1) {
          uploadLog(QStringLiteral("[PowerSync] PATCH %1: conflict keys not in opData and cannot resolve multi-key fallback (id: %2)")
                        .arg(table, id));
          return std::nullopt;
        }
        uploadLog(QStringLiteral("[PowerSync] PATCH %1: conflict keys not in opData, falling back to custom-key update (%2: %3)")
                      .arg(table, target.first(), id));
        // As for the delete, a single key takes the row id as its value, which the upsert then
        // matches on.
        data[keyColumns.front()] = change.rowId;
      }
      // An upsert on the key columns, not an update: a row the backend does not have yet is
      // created from the patch's data.
      return rest.upsert(table, data, target);
    }
    case UploadOperation::put: {
      if (data.empty()) {
        uploadLog(QStringLiteral("[PowerSync] SKIP PUT %1 %2: empty data").arg(table, id));
        return std::nullopt;
      }
      // Missing keys are only warned about here; the row is still sent, and the backend's answer
      // decides what becomes of it.
      if (!allFound) {
        QStringList missing;
        for (std::size_t i = 0; i < keyColumns.size(); ++i) {
          if (!found[i]) missing << target[static_cast<int>(i)];
        }
        uploadLog(QStringLiteral("[PowerSync] WARN PUT %1 %2: missing conflict keys %3. Data keys: %4")
                      .arg(table, id, QLatin1Char('[') + missing.join(QStringLiteral(", ")) + QLatin1Char(']'), keyList(data)));
      }
      return rest.upsert(table, data, target);
    }
  }
  return std::nullopt;
}

}  // namespace tellwick::sync
