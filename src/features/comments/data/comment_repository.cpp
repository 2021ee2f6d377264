/*
 * Merges a document's comments from the app's own table and from an external_comments table that
 * may be absent or lack columns. The outside table is probed once, the answer is cached, and the
 * query is built from the columns found. A watch repeats the merge when the local rows change and,
 * if the outside table is usable, on a timer; it delivers a list only when its signature differs
 * from the last one. Writes go to the local table alone.
 */
#include "features/comments/data/comment_repository.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "core/database/app_database.h"
#include "core/database/operations/comment_operations.h"
#include "features/comments/data/comment_mapper.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::comments {

using database::DatabaseError;

namespace {

constexpr const char* kExternalTable = "external_comments";
// Stands in for a null or blank author. The select in externalCommentsForDocument spells the same
// text for a missing column, so change both together.
constexpr const char* kExternalReviewer = "External Reviewer";

// Trims the text, so "  Ann " gives "Ann". Null, blank and non-text values all give none, which
// lets callers fall back with value_or; it is also why the query casts the outside id to text.
std::optional<std::string> commentNonEmptyText(const sql::Value& v) {
  if (v.type() != sql::Value::Type::Text) return std::nullopt;
  const std::string& s = v.text();
  const auto first = s.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string::npos) return std::nullopt;
  const auto last = s.find_last_not_of(" \t\n\r\f\v");
  return s.substr(first, last - first + 1);
}

// SQLite columns can hold values of other types than declared, so numbers are accepted in three
// forms: 12, 12.9 and "12" all give 12.
std::optional<std::int64_t> commentInt(const sql::Value& v) {
  switch (v.type()) {
    case sql::Value::Type::Integer:
      return v.asInt();
    case sql::Value::Type::Real:
      return static_cast<std::int64_t>(std::trunc(v.asDouble()));
    case sql::Value::Type::Text: {
      const std::string& s = v.text();
      std::size_t used = 0;
      try {
        const long long n = std::stoll(s, &used);
        // The whole text must be used up, so "12px" gives none. stoll throws on an empty or
        // overflowing text, and the catch turns that into none too.
        if (used == s.size()) return n;
      } catch (...) {
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// A text without a zone is UTC: the database's datetime('now') writes one.
std::optional<DateTime> commentDateTime(const sql::Value& v) {
  if (v.type() == sql::Value::Type::Text) {
    const std::string& s = v.text();
    auto parsed = DateTime::parseIso8601(s);
    if (!parsed) return std::nullopt;
    if (!parsed->isUtc()) {
      // Wall time read as local: take the same wall time in UTC instead.
      parsed = DateTime::utc(parsed->year(), parsed->month(), parsed->day(), parsed->hour(), parsed->minute(),
                             parsed->second(), parsed->millisecond(), parsed->microsecond());
    }
    // With a machine at UTC+2, "2024-05-01 10:00:00" is taken as 10:00 UTC and comes out as 12:00
    // local.
    return parsed->toLocal();
  }
  // Integers count as milliseconds since the start of 1970, UTC.
  if (v.type() == sql::Value::Type::Integer) return DateTime::utc(1970).addMilliseconds(v.asInt()).toLocal();
  return std::nullopt;
}

const sql::Value& commentColumn(const sql::Row& row, const char* name) {
  // Static because a reference to it is returned. A missing column then reads like an empty value,
  // and the callers need no check of their own.
  static const sql::Value kNull;
  return row.has(name) ? row[name] : kNull;
}

}  // namespace

// State of one watch, shared by its callbacks. The hooks stored in out keep the run alive and the
// run owns out, a cycle that ends when out is closed; the inner callbacks therefore hold weak
// pointers.
struct CommentRepositoryImpl::WatchRun {
  std::string documentId;
  // Starts empty, while a real signature begins with the count, so the first list is delivered
  // even when it has no comments ("0").
  std::string lastSignature;
  bool running = false;
  // Set when a merge is asked for while one is running; the running loop then goes round once
  // more.
  bool pending = false;
  bool cancelled = false;
  // Receiver of the queued start and of the timer's signal. Destroying it drops both, so neither
  // fires after a cancel.
  std::unique_ptr<QObject> context;
  QTimer* timer = nullptr;  // owned by the context
  Subscription local;
  StreamController<std::vector<CommentEntity>> out;
};

CommentRepositoryImpl::CommentRepositoryImpl(database::AppDatabase& db, int pollIntervalMs, Clock clock)
    : db_(&db), pollIntervalMs_(pollIntervalMs), clock_(std::move(clock)) {
  // Calling an empty std::function throws, so a missing clock is replaced by the real time.
  if (!clock_) clock_ = [] { return DateTime::now(); };
}

CommentRepositoryImpl::~CommentRepositoryImpl() = default;

const CommentRepositoryImpl::ExternalSupport& CommentRepositoryImpl::externalSupport() {
  if (support_) return *support_;
  // Stored before the query, so a failed probe is remembered as unsupported and not repeated.
  support_ = ExternalSupport{};
  auto rows = db_->connection().select("PRAGMA table_info('external_comments')");
  if (!rows) return *support_;
  for (const auto& row : rows.value()) {
    if (auto name = commentNonEmptyText(commentColumn(row, "name"))) {
      std::string lower = *name;
      // SQLite ignores case in column names, so they are kept in lower case to match the names
      // looked up later.
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      support_->columns.insert(lower);
    }
  }
  // Only document_id is required; other columns have substitutes. A missing table yields no rows
  // here and so counts as unsupported.
  support_->supported = support_->columns.count("document_id") > 0;
  return *support_;
}

bool CommentRepositoryImpl::externalCommentsSupported() { return externalSupport().supported; }

std::vector<CommentEntity> CommentRepositoryImpl::externalCommentsForDocument(const std::string& documentId) {
  const ExternalSupport& support = externalSupport();
  if (!support.supported) return {};
  const auto has = [&](const char* column) { return support.columns.count(column) > 0; };
  // Gives every result column a fixed name whether or not the table has it. For author_name it
  // yields "author_name AS author_name" or "'External Reviewer' AS author_name", so
  // externalRowToEntity can read both alike.
  const auto pick = [&](const char* column, const char* present, const char* missing) {
    return std::string(has(column) ? present : missing) + " AS " + column;
  };
  // Every expression is one of our own texts; only the document id is bound.
  const std::string offsetExpr = has("anchor_offset") ? "anchor_offset" : "0";
  const std::string createdExpr = has("created_at") ? "created_at" : "datetime('now')";
  // A text column wins over a body column; with neither, the body is empty.
  std::string body = "''";
  if (has("text")) body = "text";
  else if (has("body")) body = "body";
  // Without an id column the id is made from the document id and rowid, such as external_doc1_7.
  // It stays the same between polls, which the duplicate check and the signature depend on.
  const std::string sqlText =
      "SELECT " + pick("id", "CAST(id AS TEXT)", "printf('external_%s_%lld', document_id, rowid)") +
      ", document_id, " + pick("anchor_node_id", "anchor_node_id", "''") + ", " + offsetExpr +
      " AS anchor_offset, " + pick("anchor_length", "anchor_length", "0") + ", " + body + " AS body, " +
      pick("author_name", "author_name", "'External Reviewer'") + ", " + createdExpr + " AS created_at, " +
      pick("resolved_at", "resolved_at", "NULL") + ", " + pick("is_external", "is_external", "1") + " FROM " +
      kExternalTable + " WHERE document_id = ? ORDER BY COALESCE(" + offsetExpr + ", 0) ASC, " + createdExpr +
      " ASC";
  auto rows = db_->connection().select(sqlText, {documentId});
  if (!rows) {
    // The local comments still come through; the outside table is left
    // alone for the rest of the session.
    logDebug(QStringLiteral("CommentRepository"),
             QStringLiteral("Outside comments unreadable, switched off: ") +
                 QString::fromStdString(rows.error().message));
    // This alters the cached probe, so externalCommentsSupported also answers false from here on.
    support_->supported = false;
    return {};
  }
  std::vector<CommentEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(externalRowToEntity(row));
  return out;
}

// Every field has a fallback, so a malformed value never costs the whole row. The clock is read
// once, so a made id and a substituted creation time agree.
CommentEntity CommentRepositoryImpl::externalRowToEntity(const sql::Row& row) {
  CommentEntity c;
  const DateTime now = clock_();
  if (auto id = commentNonEmptyText(commentColumn(row, "id"))) {
    c.id = *id;
  } else {
    // The counter keeps two rows of one read apart.
    c.id = "external-" + std::to_string(now.microsecondsSinceEpoch()) + "-" + std::to_string(++madeIds_);
  }
  c.documentId = commentNonEmptyText(commentColumn(row, "document_id")).value_or("");
  c.anchorNodeId = commentNonEmptyText(commentColumn(row, "anchor_node_id")).value_or("");
  c.anchorStartOffset = commentInt(commentColumn(row, "anchor_offset")).value_or(0);
  // A negative length counts as 0, so the end never precedes the start: offset 12 with length 5
  // ends at 17, with length -3 at 12.
  c.anchorEndOffset = c.anchorStartOffset + std::max<std::int64_t>(0, commentInt(commentColumn(row, "anchor_length")).value_or(0));
  c.body = commentNonEmptyText(commentColumn(row, "body")).value_or("");
  c.authorName = commentNonEmptyText(commentColumn(row, "author_name")).value_or(kExternalReviewer);
  c.createdAt = commentDateTime(commentColumn(row, "created_at")).value_or(now);
  // An unreadable time leaves this unset, unlike createdAt, which falls back to now.
  c.resolvedAt = commentDateTime(commentColumn(row, "resolved_at"));
  // Outside rows are never the writer's own, whatever the column says.
  c.isExternal = true;
  return c;
}

Result<std::vector<CommentEntity>, DatabaseError> CommentRepositoryImpl::getCommentsForDocument(
    const std::string& documentId) {
  auto local = database::CommentOperations(*db_).getCommentsForDocument(documentId);
  // A failed local read fails the whole call, whereas an outside failure only leaves those
  // comments out.
  if (!local) return fail(local.error());
  std::vector<CommentEntity> merged;
  std::set<std::string> seen;
  for (const auto& row : local.value()) {
    if (seen.insert(row.id).second) merged.push_back(CommentMapper::fromRow(row));
  }
  // A local comment wins over an outside one with its id.
  for (auto& outside : externalCommentsForDocument(documentId)) {
    if (seen.insert(outside.id).second) merged.push_back(std::move(outside));
  }
  // The id as last key: an unchanged list keeps its order and signature.
  std::stable_sort(merged.begin(), merged.end(), [](const CommentEntity& a, const CommentEntity& b) {
    // Ordered by position in the text first, then by age, oldest first.
    const auto ka = std::make_tuple(a.anchorStartOffset, a.createdAt.microsecondsSinceEpoch());
    const auto kb = std::make_tuple(b.anchorStartOffset, b.createdAt.microsecondsSinceEpoch());
    if (ka != kb) return ka < kb;
    return a.id < b.id;
  });
  return merged;
}

// Two comments a and b at offsets 5 and 9, both unresolved, give "2a|0|5;b|0|9;". Creation time is
// left out: an outside row without a usable one gets the current time on each read and would
// otherwise look changed at every poll.
std::string CommentRepositoryImpl::commentSignature(const std::vector<CommentEntity>& comments) {
  std::string s = std::to_string(comments.size());
  for (const auto& c : comments) {
    s += c.id;
    s += '|';
    s += std::to_string(c.resolvedAt ? c.resolvedAt->millisecondsSinceEpoch() : 0);
    s += '|';
    s += std::to_string(c.anchorStartOffset);
    s += ';';
  }
  return s;
}

void CommentRepositoryImpl::emitMerged(const std::shared_ptr<WatchRun>& run) {
  // A delivery below can lead back here, for instance when a listener writes a comment. Such a
  // call only leaves a request, so merges never nest and lists go out in order.
  if (run->running) {
    run->pending = true;
    return;
  }
  run->running = true;
  do {
    // Cleared before the read, so a request that arrives during the read or the delivery still
    // causes another round.
    run->pending = false;
    auto merged = getCommentsForDocument(run->documentId);
    // The read may have outlasted the listener, in which case the result is dropped.
    if (run->cancelled) break;
    if (!merged) {
      run->out.addError(merged.error().message());
      break;
    }
    auto signature = commentSignature(merged.value());
    if (signature != run->lastSignature) {
      run->lastSignature = std::move(signature);
      run->out.add(merged.value());
    }
  } while (run->pending && !run->cancelled);
  run->running = false;
}

Stream<std::vector<CommentEntity>> CommentRepositoryImpl::watchCommentsForDocument(const std::string& documentId) {
  auto run = std::make_shared<WatchRun>();
  run->documentId = documentId;
  std::weak_ptr<WatchRun> weak = run;
  // The hooks hold the run; closing the output drops them with it.
  run->out = StreamController<std::vector<CommentEntity>>(StreamController<std::vector<CommentEntity>>::Hooks{
      .onFirstListen =
          [this, run, weak] {
            // Nothing is read until someone listens; the local watch and the timer both start
            // here.
            run->cancelled = false;
            run->context = std::make_unique<QObject>();
            run->local = database::CommentOperations(*db_)
                             .watchCommentsForDocument(run->documentId)
                             .listen(
                                 [this, weak](const std::vector<database::CommentRow>&) {
                                   if (auto r = weak.lock()) emitMerged(r);
                                 },
                                 [weak](const std::string& error) {
                                   if (auto r = weak.lock()) r->out.addError(error);
                                 });
            // Runs on a later turn of the event loop, so probing the outside table does not hold
            // up the listen call.
            QTimer::singleShot(0, run->context.get(), [this, weak] {
              auto r = weak.lock();
              if (!r || r->cancelled) return;
              if (externalCommentsSupported() && !r->out.isClosed()) {
                // The local table reports its own changes through the watch above; the outside one
                // is polled, and only when it is usable.
                r->timer = new QTimer(r->context.get());
                QObject::connect(r->timer, &QTimer::timeout, r->context.get(), [this, weak] {
                  if (auto rr = weak.lock()) emitMerged(rr);
                });
                r->timer->start(pollIntervalMs_);
              }
              // Covers the first list with outside rows. If the local watch has already delivered
              // the same list, the equal signature keeps it from going out twice.
              emitMerged(r);
            });
          },
      .onLastCancel =
          [weak] {
            auto r = weak.lock();
            if (!r) return;
            // Set first, so that a merge still in progress stops at its next check.
            r->cancelled = true;
            r->local.cancel();
            // The context deletes the timer, so the plain pointer is cleared before it would
            // dangle.
            r->timer = nullptr;
            r->context.reset();
            // A run serves one listener: closing drops the hooks that hold
            // it, later, outside the hook that is running now.
            QTimer::singleShot(0, [r] { r->out.close(); });
          }});
  return run->out.stream();
}

// Returns the comment as passed in, without reading it back, so the caller must have filled in its
// id and times.
Result<CommentEntity, DatabaseError> CommentRepositoryImpl::addComment(const CommentEntity& comment) {
  auto inserted = database::CommentOperations(*db_).insertComment(CommentMapper::toCompanion(comment));
  if (!inserted) return fail(inserted.error());
  return comment;
}

// Sends nothing to watchers itself; they learn of the change through the local table's watch.
Result<void, DatabaseError> CommentRepositoryImpl::resolveComment(const std::string& id) {
  auto done = database::CommentOperations(*db_).resolveComment(id);
  if (!done) return fail(done.error());
  return {};
}

Result<void, DatabaseError> CommentRepositoryImpl::unresolveComment(const std::string& id) {
  auto done = database::CommentOperations(*db_).unresolveComment(id);
  if (!done) return fail(done.error());
  return {};
}

// Passes on this one id and does not look for replies; CommentsCubit deletes those before it asks
// for the parent.
Result<void, DatabaseError> CommentRepositoryImpl::deleteComment(const std::string& id) {
  auto done = database::CommentOperations(*db_).deleteCommentById(id);
  if (!done) return fail(done.error());
  return {};
}

}  // namespace tellwick::comments
