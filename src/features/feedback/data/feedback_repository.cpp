/*
 * Takes a note to the backend or, failing that, into a JSON list in the store, and later works
 * that list off from the front. Both ways build the row with the entry's `backendRow` and insert
 * it through the same `FeedbackBackend` functions. The list is read afresh before each change and
 * written back whole, so no copy of it is held between asynchronous steps. `sending_` allows one
 * run over the list at a time.
 */
#include "features/feedback/data/feedback_repository.h"

#include <QPromise>

#include "core/backend/supabase_service.h"
#include "features/feedback/data/feedback_store.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"

namespace tellwick::feedback {

namespace {

QString logText(const std::string& text) { return QString::fromStdString(text); }

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

}  // namespace

// What one pass over the stored list carries from step to step. It is shared because each
// asynchronous continuation has to keep it alive until the promise is finished.
struct SendRun {
  std::string userId;
  int sent = 0;
  QPromise<int> promise;
};

FeedbackBackend FeedbackBackend::standard() {
  FeedbackBackend backend;
  backend.isAvailable = [] { return SupabaseService::isAvailable(); };
  backend.currentUserId = []() -> std::optional<std::string> {
    auto user = SupabaseService::currentUser();
    // An empty id counts as nobody signed in, so no row is sent without an owner.
    if (!user || user->id.isEmpty()) return std::nullopt;
    return user->id.toStdString();
  };
  backend.insert = [](const Json& row) -> QFuture<Result<void, std::string>> {
    auto client = SupabaseService::requireClient();
    if (!client) return QtFuture::makeReadyFuture(Result<void, std::string>(fail(std::string("no backend client"))));
    return client.value()->rest().insert(QStringLiteral("feedback"), row).then([](const Result<void, RestError>& done) {
      if (done) return Result<void, std::string>();
      const RestError& error = done.error();
      // The status and the code only: a backend's message may quote the row.
      std::string text = error.kind == RestErrorKind::network   ? "no answer"
                         : error.kind == RestErrorKind::timeout ? "no answer in time"
                         : error.kind == RestErrorKind::refused ? "refused before sending"
                                                                : "HTTP " + std::to_string(error.status);
      // With a status of 403 and a code of 42501 the text becomes "HTTP 403 42501".
      if (error.code) text += " " + error.code->toStdString();
      return Result<void, std::string>(fail(text));
    });
  };
  return backend;
}

// `context_` is the object the asynchronous continuations run in. It belongs to the repository,
// whose `this` they capture.
FeedbackRepository::FeedbackRepository(std::shared_ptr<FeedbackStore> store, FeedbackBackend backend,
                                       std::function<DateTime()> now)
    : store_(std::move(store)), backend_(std::move(backend)), now_(std::move(now)), context_(std::make_unique<QObject>()) {}

FeedbackRepository::~FeedbackRepository() = default;

QFuture<Result<FeedbackSubmission, std::string>> FeedbackRepository::submitFeedback(FeedbackCategory category,
                                                                                    const DeviceInfo& extraDeviceInfo,
                                                                                    const std::string& message) {
  using Answer = Result<FeedbackSubmission, std::string>;
  FeedbackEntry entry;
  entry.deviceInfo = collectDeviceInfo();
  // Added after the collected facts, so a caller's value wins where both use the same key.
  for (const auto& [key, value] : extraDeviceInfo) entry.deviceInfo[key] = value;
  // Asked once, so the entry's `userId`, the choice between sending and keeping, and the row's
  // owner all rest on the same answer.
  const std::optional<std::string> user = backend_.currentUserId ? backend_.currentUserId() : std::nullopt;
  entry.userId = user.value_or(kLocalUserId);
  entry.id = generateFeedbackId();
  entry.createdAt = now_ ? now_() : DateTime::now();
  entry.message = trimmed(message);
  entry.category = category;

  // The shared fallback, for being offline and for a refused insert. An error from here means the
  // note was neither sent nor stored.
  const auto keep = [this](const FeedbackEntry& kept) -> Answer {
    if (auto saved = saveLocally(kept); !saved) return fail(saved.error());
    return FeedbackSubmission{kept, false};
  };
  // The function members may be empty, so each is tested before it is called; an empty one means
  // offline.
  const bool online = user && backend_.isAvailable && backend_.isAvailable() && backend_.insert;
  if (!online) return QtFuture::makeReadyFuture(keep(entry));
  return continueIn(context_.get(), backend_.insert(entry.backendRow(*user)),
                    [keep, entry](const Result<void, std::string>& inserted) -> Answer {
                      if (inserted) return FeedbackSubmission{entry, true};
                      logDebug(QStringLiteral("FeedbackRepository: backend insert failed, saving locally: ") +
                               logText(inserted.error()));
                      return keep(entry);
                    });
}

// Nothing stored gives an empty list, not an error. `raw` is filled as soon as the store has
// answered, before parsing, so on an error the caller can tell the two causes apart: `raw` without
// a text means the store failed, `raw` with one means the text could not be understood.
Result<std::vector<FeedbackEntry>, std::string> FeedbackRepository::readStored(std::optional<std::string>* raw) {
  auto stored = store_->read(kFeedbackEntriesKey);
  if (!stored) return fail(stored.error());
  if (raw) *raw = stored.value();
  if (!stored.value() || stored.value()->empty()) return std::vector<FeedbackEntry>();
  auto parsed = parseJson(std::string_view(*stored.value()));
  // The parser's message would quote the stored text.
  if (!parsed) return fail(std::string("the stored feedback is not JSON"));
  if (!parsed.value().is_array()) return fail(std::string("the stored feedback is not a list"));
  std::vector<FeedbackEntry> entries;
  for (const Json& element : parsed.value()) {
    auto entry = FeedbackEntry::fromJson(element);
    // One bad entry fails the whole list. Skipping it would lose it the next time the shortened
    // list was written back.
    if (!entry) return fail(entry.error());
    entries.push_back(std::move(entry).value());
  }
  return entries;
}

std::vector<FeedbackEntry> FeedbackRepository::getLocalEntries() {
  auto entries = readStored(nullptr);
  if (!entries) {
    logDebug(QStringLiteral("FeedbackRepository: stored feedback unreadable: ") + logText(entries.error()));
    return {};
  }
  return std::move(entries).value();
}

// Reads the list, appends the entry and writes everything back. When the old text is unreadable it
// is copied to the second key first, because the last write here replaces it.
Result<void, std::string> FeedbackRepository::saveLocally(const FeedbackEntry& entry) {
  std::optional<std::string> raw;
  auto entries = readStored(&raw);
  std::vector<FeedbackEntry> list;
  if (entries) {
    list = std::move(entries).value();
  } else {
    if (!raw) return fail(entries.error());  // the store itself failed
    // Set the unreadable text aside, after whatever an earlier one left there.
    auto earlier = store_->read(kFeedbackEntriesUnreadableKey);
    if (!earlier) return fail(earlier.error());
    // An earlier text "A" and a new one "B" are kept as "A", a line break and "B".
    std::string kept = earlier.value() && !earlier.value()->empty() ? *earlier.value() + "\n" + *raw : *raw;
    // A failure here returns before the main key is touched, so the unreadable text is still where
    // it was.
    if (auto aside = store_->write(kFeedbackEntriesUnreadableKey, kept); !aside) return fail(aside.error());
    logDebug(QStringLiteral("FeedbackRepository: an unreadable stored list was set aside (%1 bytes)").arg(raw->size()));
  }
  // Added at the end, which keeps the oldest entry at the front, where `sendNext` takes it.
  list.push_back(entry);
  Json all = Json::array();
  for (const FeedbackEntry& e : list) all.push_back(e.toJson());
  return store_->write(kFeedbackEntriesKey, dumpJson(all));
}

// Reads the list again instead of using the one the sender saw, so entries saved while the insert
// was on its way stay in it. An id that is not found leaves the entries as they are.
Result<void, std::string> FeedbackRepository::removeStored(const std::string& id) {
  auto entries = readStored(nullptr);
  if (!entries) return fail(entries.error());
  Json rest = Json::array();
  for (const FeedbackEntry& e : entries.value()) {
    if (e.id != id) rest.push_back(e.toJson());
  }
  return store_->write(kFeedbackEntriesKey, dumpJson(rest));
}

QFuture<int> FeedbackRepository::sendStoredEntries() {
  const std::optional<std::string> user = backend_.currentUserId ? backend_.currentUserId() : std::nullopt;
  // A second run beside the first would read the same front entry and insert it twice; it answers
  // 0 at once instead.
  if (sending_ || !user || !backend_.isAvailable || !backend_.isAvailable() || !backend_.insert) {
    return QtFuture::makeReadyFuture(0);
  }
  auto run = std::make_shared<SendRun>();
  run->userId = *user;
  run->promise.start();
  QFuture<int> done = run->promise.future();
  // Must be set before `sendNext`, which can finish within the call when the list is empty or
  // unreadable. Set afterwards, it would stay true and block later runs.
  sending_ = true;
  sendNext(run);
  return done;
}

// One step of the run: insert the front entry, remove it once the backend has it, then start the
// next step. With two entries waiting, the third step finds an empty list and finishes with 2.
void FeedbackRepository::sendNext(std::shared_ptr<SendRun> run) {
  const auto finish = [this, run] {
    // Cleared before the promise finishes, so whoever waits on the future can start another run
    // straight away.
    sending_ = false;
    if (run->sent > 0) logDebug(QStringLiteral("FeedbackRepository: sent %1 stored entries").arg(run->sent));
    run->promise.addResult(run->sent);
    run->promise.finish();
  };
  auto entries = readStored(nullptr);
  if (!entries || entries.value().empty()) return finish();
  const FeedbackEntry next = entries.value().front();
  // The row is the signed-in writer's, whoever was signed in when it was written.
  (void)continueIn(context_.get(), backend_.insert(next.backendRow(run->userId)),
                   [this, run, next, finish](const Result<void, std::string>& inserted) {
                     if (!inserted) {
                       logDebug(QStringLiteral("FeedbackRepository: sending stored feedback stopped: ") +
                                logText(inserted.error()));
                       return finish();
                     }
                     // Counted before the removal, since the backend has the entry even if the
                     // list cannot be rewritten.
                     ++run->sent;
                     if (auto removed = removeStored(next.id); !removed) {
                       logDebug(QStringLiteral("FeedbackRepository: a sent entry could not be removed: ") +
                                logText(removed.error()));
                       // Going on would find the same entry at the front and insert it again,
                       // without end.
                       return finish();
                     }
                     sendNext(run);
                   });
}

}  // namespace tellwick::feedback
