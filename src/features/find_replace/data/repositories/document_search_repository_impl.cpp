/*
 * Searches a project's texts and titles and replaces matches in the stored content. Text searches
 * take a shared, constant list of documents from a cache, then match it on the calling thread when
 * the work is small and literal, or on a pool thread otherwise. Replacements read the document
 * afresh, edit its nodes or its plain text, store it with new counts and pass it to the index. A
 * replace-all treats one document per turn of the event loop, with its backup and update in one
 * transaction. The database is used on the calling thread, not in the workers.
 */
#include "features/find_replace/data/repositories/document_search_repository_impl.h"

#include <QObject>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <set>

#include "brava_editor/core/document_node.h"
#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/document_operations.h"
#include "core/database/search/search_index.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/content_counts.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/stored_document_content.h"
#include "features/find_replace/domain/usecases/plain_content_map.h"
#include "features/find_replace/domain/usecases/search_matching.h"
#include "features/find_replace/domain/usecases/text_replacement.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::find_replace {

namespace {

using editor::DocumentSerializer;

constexpr char kSearchLog[] = "DocumentSearchRepository";

void searchLog(const QString& message) { logDebug(QString::fromLatin1(kSearchLog), message); }

DocumentSearchError searchDatabaseError(const database::DatabaseError& error) {
  // The error's kind and code only: SQLite's text can quote a statement.
  const auto* sqlError = error.as<sql::SqlError>();
  // Code 5 with extended code 517 gives "SQLite error 5/517"; an error of another kind gives the
  // fixed phrase.
  return DocumentSearchError{DocumentSearchError::Kind::database,
                             sqlError ? "SQLite error " + std::to_string(sqlError->code) + "/" +
                                            std::to_string(sqlError->extendedCode)
                                      : std::string("database error")};
}

// Wraps a value that is already known in a finished future, so callers treat immediate answers and
// worker answers alike. The promise must be started before the result is added and finished after
// it.
template <class T>
SearchFuture<T> searchReady(Result<T, DocumentSearchError> value) {
  QPromise<Result<T, DocumentSearchError>> promise;
  promise.start();
  promise.addResult(std::move(value));
  promise.finish();
  return promise.future();
}

void searchLogOverLimit(int documents) {
  if (documents > 0) searchLog(QStringLiteral("%1 document(s) reached the match limit").arg(documents));
}

// How stored content is replaced in: through its nodes, or as the plain
// text it is. Content whose searchable text is not what the plain reading
// gives (an older JSON shape read as nodes) goes through its nodes too, so a
// replacement never lands inside JSON syntax.
enum class SearchContentKind { unreadable, nodes, plain };

// The order of the tests matters: content that cannot be decoded is refused first, JSON goes to
// its nodes, and what is left must pass two more tests before it may be edited as plain text.
SearchContentKind searchContentKind(const std::string& content, const QString& asText) {
  if (!projects::decodeStoredContent(content)) return SearchContentKind::unreadable;
  if (DocumentSerializer::isJsonFormat(content)) return SearchContentKind::nodes;
  // The conversion to QString must be reversible. An invalid byte would turn into a replacement
  // character, and writing the text back would then alter bytes far from the match.
  if (asText.toUtf8() != QByteArray::fromStdString(content)) return SearchContentKind::unreadable;
  if (PlainContentMap(asText).searchableText() != DocumentSerializer::extractPlainText(content)) {
    return SearchContentKind::nodes;
  }
  return SearchContentKind::plain;
}

// The text pointer looks into the object that node owns, so the two have to be kept together.
struct SearchTextNode {
  editor::NodePtr node;
  const editor::TextNode* text = nullptr;
  int start = 0;  // in the searchable text; negative while inside trimmed white space
};

// The text nodes with their starts in the searchable text: each covers its
// text and the line break after it, counted from the first character kept.
std::vector<SearchTextNode> searchTextNodes(const editor::MutableDocument& document) {
  // Nodes without text are passed over and take up no positions.
  std::vector<SearchTextNode> nodes;
  QString joined;
  for (const editor::NodePtr& node : document) {
    if (const auto* text = dynamic_cast<const editor::TextNode*>(node.get())) {
      nodes.push_back({node, text, static_cast<int>(joined.size())});
      joined += text->text().textWithPlaceholders();
      joined += QLatin1Char('\n');
    }
  }
  // Leading white space is missing from the searchable text, so all starts move back by its
  // length. Nodes "  Ab" and "cd" join to starts 0 and 5; two leading spaces make them -2 and 3,
  // and "cd" is indeed at 3 in "Ab", line break, "cd".
  int leading = 0;
  while (leading < joined.size() && joined.at(leading).isSpace()) ++leading;
  for (SearchTextNode& n : nodes) n.start -= leading;
  return nodes;
}

ContentCounts searchCountsOf(const QString& searchableText) { return countPlainText(searchableText); }

}  // namespace

// The state of one replace-all between its steps. Each queued step holds a shared pointer to it,
// so it lives until the last step has run. The ids are fixed at the start, which means documents
// created later are not touched, and next is both the index of the next document and the number
// already taken.
struct DocumentSearchRepositoryImpl::ReplaceAllRun {
  std::string projectId;
  QRegularExpression pattern;
  QString replacement;
  std::shared_ptr<RunControl> control;
  std::vector<std::string> ids;
  std::size_t next = 0;
  QString backupName;
  ReplaceAllOutcome outcome;
  int documentsOverLimit = 0;
  QPromise<Result<ReplaceAllOutcome, DocumentSearchError>> promise;

  // To be called once for a run, with no further step queued after it: the promise takes a single
  // result.
  void finish(Result<ReplaceAllOutcome, DocumentSearchError> result) {
    promise.addResult(std::move(result));
    promise.finish();
  }
};

// The searchable texts of one project, kept between searches. The stamp covers writes to the whole
// database, the project stamp only those that concern this project, so a moved stamp does not by
// itself make the texts stale.
struct DocumentSearchRepositoryImpl::TextCache {
  std::string projectId;
  std::pair<std::int64_t, std::int64_t> stamp;
  SharedDocuments documents;
  // The index's entries behind the texts: after a write only changed ones are read again.
  database::SearchIndex::KnownTexts known;
  // Each kept text's UTF-16 check, by document id, with the generation it was made for.
  std::unordered_map<std::string, std::pair<std::int64_t, bool>> checked;
  // The index's stamp of the project when the texts were read (none: not known).
  std::optional<std::int64_t> projectStamp;
};

// A clock can be passed in to fix the time used in backup names; without one the current time is
// used. The context object is the anchor of the timers started here.
DocumentSearchRepositoryImpl::DocumentSearchRepositoryImpl(database::AppDatabase& db,
                                                           std::shared_ptr<binder::SnapshotRepository> snapshots,
                                                           std::shared_ptr<database::SearchIndex> index,
                                                           std::function<DateTime()> localNow)
    : db_(&db),
      snapshots_(std::move(snapshots)),
      index_(std::move(index)),
      localNow_(localNow ? std::move(localNow) : [] { return DateTime::now(); }),
      context_(std::make_unique<QObject>()) {}

// Once the context object is destroyed, timers bound to it no longer fire, so no queued callback
// runs with a dangling this. A replace-all still waiting for its next step loses its promise, and
// its future ends cancelled.
DocumentSearchRepositoryImpl::~DocumentSearchRepositoryImpl() = default;

// The fields are padded with zeros and run from year to second, so names sort by time. Two runs
// within the same second get the same name.
QString DocumentSearchRepositoryImpl::backupSnapshotName(const DateTime& localTime) {
  const DateTime t = localTime.toLocal();
  return QString::fromLatin1(kBackupSnapshotPrefix) +
         QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", t.year(), t.month(), t.day(), t.hour(), t.minute(),
                           t.second());
}

// The numbers mean nothing by themselves: only equality with an earlier stamp from the same
// connection says that nothing was written. Without a value the callers can neither trust the
// cached texts nor keep new ones.
std::optional<std::pair<std::int64_t, std::int64_t>> DocumentSearchRepositoryImpl::writeStamp() {
  // total_changes() counts every row this connection wrote (triggers too);
  // data_version changes with every commit of another connection.
  sql::Database& c = db_->connection();
  auto changes = c.selectOne("SELECT total_changes()");
  auto version = c.selectOne("PRAGMA data_version");
  if (!changes || !changes.value() || !version || !version.value()) return std::nullopt;
  return std::pair{(*changes.value()).at(0).asInt(), (*version.value()).at(0).asInt()};
}

// Tries the cheapest answer first: the cached list if nothing was written at all, then the cached
// list if the writes left this project alone, and last a new read that reuses the unchanged index
// entries. The caller gets a shared pointer to constant data, so a worker can go on reading a list
// that the cache has meanwhile dropped.
Result<DocumentSearchRepositoryImpl::SharedDocuments, DocumentSearchError>
DocumentSearchRepositoryImpl::searchableDocuments(const std::string& projectId) {
  // Each call starts its own idle timer, and only the timer of the latest call may clear the
  // cache. After calls 1 and 2, the first timer finds the counter at 2 and does nothing, and the
  // second drops the texts.
  const std::uint64_t use = ++cacheUses_;
  QTimer::singleShot(kTextCacheIdleMs, context_.get(), [this, use] {
    if (use == cacheUses_) cache_.reset();
  });
  if (cache_ && cache_->projectId == projectId) {
    const auto stamp = writeStamp();
    if (stamp && *stamp == cache_->stamp) return cache_->documents;
    // A write elsewhere in the file (another project, a setting, the
    // binder's state) leaves the project's stamp as it was: the texts and
    // their listing stand, and a large project is not listed again.
    if (stamp && index_ && cache_->projectStamp) {
      auto project = index_->projectStamp(projectId);
      if (project && *project == *cache_->projectStamp) {
        // Taking over the new stamp lets the next search stop at the first comparison. Inside a
        // transaction the old stamp stays, and the next search asks for the project stamp again.
        if (!db_->connection().inTransaction()) cache_->stamp = *stamp;
        return cache_->documents;
      }
    }
  }
  database::SearchIndex::KnownTexts known;
  std::unordered_map<std::string, std::pair<std::int64_t, bool>> checked;
  if (cache_ && cache_->projectId == projectId) {
    // Saved before the cache is dropped, so that a change to one document does not cost a new read
    // of the others. For another project both maps start empty.
    known = std::move(cache_->known);
    checked = std::move(cache_->checked);
  }
  // From here on a failed read leaves no cache, and the next search starts from nothing.
  cache_.reset();
  // Taken around the read (which writes the entries it had to read): only a
  // stamp that did not move meanwhile stands for these texts.
  std::optional<std::int64_t> projectBefore;
  if (index_) {
    if (auto p = index_->projectStamp(projectId)) projectBefore = *p;
  }
  auto read = readSearchableDocuments(projectId, known);
  if (!read) return fail(read.error());
  std::optional<std::int64_t> projectStamp;
  if (index_ && projectBefore) {
    if (auto p = index_->projectStamp(projectId); p && *p == *projectBefore) projectStamp = *p;
  }
  // Each text is checked once while it is kept, not by every search.
  std::unordered_map<std::string, std::pair<std::int64_t, bool>> nowChecked;
  for (SearchableDocument& d : read->first) {
    const auto entry = read->second.find(d.id);
    // Zero stands for a text with no index entry behind it. Such a text is checked on every read
    // and its result is not kept, because nothing could tell later whether the text had changed.
    const std::int64_t generation = entry == read->second.end() ? 0 : entry->second.first;
    const auto held = checked.find(d.id);
    // A result made for generation 7 is used again while the entry is still at 7; at 8 the text is
    // checked anew.
    d.validUtf16 = generation != 0 && held != checked.end() && held->second.first == generation
                       ? held->second.second
                       : QStringView(d.text).isValidUtf16();
    if (generation != 0) nowChecked.emplace(d.id, std::pair{generation, *d.validUtf16});
  }
  auto documents = std::make_shared<const std::vector<SearchableDocument>>(std::move(read->first));
  // Taken after the read: the index writes the entries it had to read. Not
  // inside a transaction, whose rollback would leave the stamp unchanged.
  if (!db_->connection().inTransaction()) {
    if (const auto stamp = writeStamp())
      cache_.reset(new TextCache{projectId, *stamp, documents, std::move(read->second), std::move(nowChecked),
                                 projectStamp});
  }
  // The documents are returned even when they could not be cached; the next search then reads them
  // again.
  return SharedDocuments(documents);
}

// With an index, the texts come from its entries, and the known ones are passed in to spare
// reading them again. Without one, each document's content is parsed here, and the returned map
// stays empty because there are no generations to record.
Result<DocumentSearchRepositoryImpl::ReadTexts, DocumentSearchError> DocumentSearchRepositoryImpl::readSearchableDocuments(
    const std::string& projectId, const database::SearchIndex::KnownTexts& known) {
  std::vector<SearchableDocument> documents;
  database::SearchIndex::KnownTexts held;
  if (index_) {
    auto rows = index_->searchableDocuments(projectId, &known);
    if (!rows) return fail(searchDatabaseError(rows.error()));
    documents.reserve(rows->size());
    for (database::SearchableRow& row : rows.value()) {
      // Must come before the next line, which moves the id and the text out of the row.
      if (row.generation != 0) held.emplace(row.id, std::pair{row.generation, row.searchableText});
      documents.push_back({std::move(row.id), std::move(row.title), std::move(row.searchableText)});
    }
    return ReadTexts{std::move(documents), std::move(held)};
  }
  auto rows = database::DocumentOperations(*db_).getDocumentsByProject(projectId);
  if (!rows) return fail(searchDatabaseError(rows.error()));
  for (const database::DocumentEntry& row : rows.value()) {
    if (row.isFolder || row.content.empty()) continue;
    QString text = DocumentSerializer::extractPlainText(row.content);
    // Documents without searchable text are left out, so a project of blank documents gives an
    // empty list and runSearch answers at once.
    if (text.isEmpty()) continue;
    documents.push_back({row.id, QString::fromStdString(row.title), std::move(text)});
  }
  return ReadTexts{std::move(documents), std::move(held)};
}

// Shared frame of the text searches: it fetches the documents, picks the thread and builds the
// pattern, and the match callable turns both into the answer. The callable may run on a pool
// thread after the caller has returned, so it has to own what it captures.
template <class Out, class Match>
SearchFuture<Out> DocumentSearchRepositoryImpl::runSearch(const std::string& projectId, const QString& query,
                                                          const SearchOptions& options, Match match) {
  auto read = searchableDocuments(projectId);
  if (!read) return searchReady<Out>(fail(read.error()));
  SharedDocuments documents = std::move(read).value();
  if (documents->empty()) return searchReady<Out>(Out{});
  // Copied here because the worker must not read members of the repository, which may be gone by
  // the time it runs.
  std::function<void()> observer = matchingObserver_;
  // A writer's regular expression may backtrack for long: never on this thread.
  if (!options.useRegex && static_cast<int>(documents->size()) <= kInlineMatchLimit) {
    const auto pattern = buildSearchPattern(query, options);
    // A query that gives no pattern is answered with an empty result, not with an error.
    if (!pattern) return searchReady<Out>(Out{});
    if (observer) observer();
    return searchReady<Out>(match(*documents, *pattern));
  }
  // All database work is finished at this point. The lambda captures no this; it holds the shared
  // document list and its own copies of the query and the options.
  return QtConcurrent::run(
      [documents = std::move(documents), query, options, observer, match]() -> Result<Out, DocumentSearchError> {
        // An exception that left the lambda would be thrown again at whoever takes the future's
        // result. Turned into an error value, it arrives the way other search failures do.
        try {
          if (observer) observer();
          const auto pattern = buildSearchPattern(query, options);
          if (!pattern) return Out{};
          return match(*documents, *pattern);
        } catch (const std::exception&) {
          return fail(DocumentSearchError{DocumentSearchError::Kind::worker, "the search worker failed"});
        }
      });
}

SearchFuture<SearchResultSet> DocumentSearchRepositoryImpl::searchProject(const std::string& projectId,
                                                                          const QString& query,
                                                                          const SearchOptions& options) {
  // The optional literal is worked out once and stored in the lambda by value. The pointer handed
  // to the matching refers to that copy and is good only during the call.
  return runSearch<SearchResultSet>(projectId, query, options,
                                    [ascii = asciiLiteralOf(query, options)](const std::vector<SearchableDocument>& documents,
                                                                             const QRegularExpression& pattern) {
                                      DocumentMatching matched = matchDocuments(documents, pattern, ascii ? &*ascii : nullptr);
                                      searchLogOverLimit(matched.documentsOverLimit);
                                      return std::move(matched.results);
                                    });
}

SearchFuture<LimitedSearchResults> DocumentSearchRepositoryImpl::searchProjectUpTo(const std::string& projectId,
                                                                                   const QString& query,
                                                                                   const SearchOptions& options,
                                                                                   std::size_t matchLimit) {
  // Taken as a value because options is a reference that may end with this call, while the lambda
  // can still be waiting for a pool thread.
  const bool literal = !options.useRegex;
  return runSearch<LimitedSearchResults>(
      projectId, query, options,
      [literal, matchLimit, ascii = asciiLiteralOf(query, options)](const std::vector<SearchableDocument>& documents,
                                                                     const QRegularExpression& pattern) {
        LimitedDocumentMatching matched =
            matchDocumentsUpTo(documents, pattern, literal, matchLimit, ascii ? &*ascii : nullptr);
        searchLogOverLimit(matched.documentsOverLimit);
        return LimitedSearchResults{std::move(matched.results), matched.documentsWithMatches};
      });
}

SearchFuture<std::vector<TitleMatch>> DocumentSearchRepositoryImpl::searchTitles(const std::string& projectId,
                                                                                const QString& query,
                                                                                const SearchOptions& options) {
  using Kind = TitleMatch::Kind;
  // Unlike the text searches, this one refuses an empty query itself, before any table is read.
  const auto pattern = buildSearchPattern(query, options);
  if (!pattern || query.isEmpty()) return searchReady<std::vector<TitleMatch>>(std::vector<TitleMatch>{});
  // Titles are short and few: read and matched here, with the text search's own rules.
  static const struct {
    Kind kind;
    const char* sql;
  } sources[] = {
      {Kind::document, "SELECT id, title FROM documents WHERE project_id = ? AND is_deleted = 0 ORDER BY title, id"},
      {Kind::character, "SELECT id, name, document_id FROM characters WHERE project_id = ? ORDER BY name, id"},
      {Kind::location, "SELECT id, name, document_id FROM locations WHERE project_id = ? ORDER BY name, id"},
      {Kind::organization, "SELECT id, name, document_id FROM organizations WHERE project_id = ? ORDER BY name, id"},
      {Kind::event, "SELECT id, title FROM timeline_events WHERE project_id = ? ORDER BY title, id"},
  };
  // Filled table by table, so the kinds stay grouped in the order of the sources and sorted by
  // title within each kind.
  std::vector<TitleMatch> found;
  // The binder sheets of the records found: the record stands for its sheet, so each is listed once.
  std::set<std::string> sheetsOfFound;
  sql::Database& c = db_->connection();
  for (const auto& source : sources) {
    auto read = c.selectEach(source.sql, {projectId}, [&](const sql::Row& row) {
      const QString title = QString::fromStdString(row.at(1).asText());
      // An untitled row is passed over before matching, so a pattern that matches empty text does
      // not list it.
      if (title.isEmpty()) return;
      const auto matches = findTextMatches(*pattern, title);
      if (!matches || matches->empty()) return;
      found.push_back({source.kind, row.at(0).asText(), title});
      // The queries for documents and events select two columns, so the size has to be tested
      // before the third is read. A record without a sheet holds null there.
      if (row.size() > 2 && !row.at(2).isNull()) sheetsOfFound.insert(row.at(2).asText());
    });
    // A table this library does not hold (an older file) gives no titles, not a failed search.
    if (!read) searchLog(QStringLiteral("title search skipped a table: kind ") + QString::number(int(source.kind)));
  }
  // Has to wait until all tables are read, because the documents come first and their records
  // later. If document d1 and a character whose sheet is d1 both match, only the character
  // remains.
  std::erase_if(found, [&](const TitleMatch& m) { return m.kind == Kind::document && sheetsOfFound.count(m.id) != 0; });
  return searchReady<std::vector<TitleMatch>>(std::move(found));
}

// The replacement is done and stored before this returns; the future is already finished.
SearchFuture<bool> DocumentSearchRepositoryImpl::replaceInDocument(const std::string& documentId, int matchStart,
                                                                   int matchLength, const QString& expectedText,
                                                                   const QString& replacement) {
  return searchReady<bool>(replaceOne(documentId, matchStart, matchLength, expectedText, replacement));
}

// Replaces one match, given by its place in the searchable text, not in the stored content. The
// result is false when the document is gone, cannot be edited or no longer holds the expected text
// at that place; nothing is written in those cases. An error means that the database failed or a
// formatting span could not be carried over.
Result<bool, DocumentSearchError> DocumentSearchRepositoryImpl::replaceOne(const std::string& documentId,
                                                                           int matchStart, int matchLength,
                                                                           const QString& expectedText,
                                                                           const QString& replacement) {
  database::DocumentOperations documents(*db_);
  auto row = documents.getDocumentById(documentId);
  if (!row) return fail(searchDatabaseError(row.error()));
  if (!row.value() || matchStart < 0 || matchLength < 0) return false;
  const database::DocumentEntry& entry = *row.value();
  if (entry.content.empty()) return false;
  const QString asText = QString::fromStdString(entry.content);
  const SearchContentKind kind = searchContentKind(entry.content, asText);
  if (kind == SearchContentKind::unreadable) return false;

  if (kind == SearchContentKind::plain) {
    const PlainContentMap map(asText);
    // The document may have changed since the search, so the text at the place is compared again
    // before anything is cut.
    if (map.searchableText().mid(matchStart, matchLength) != expectedText) return false;
    const std::optional<StoredRange> range = map.storedRange(matchStart, matchLength);
    if (!range) return false;
    // The range counts in the stored text and its end is exclusive. For 6 to 9, the first 6
    // characters stay, the replacement follows and the old text goes on from index 9.
    const QString updated = asText.left(range->start) + replacement + asText.mid(range->end);
    const std::string content = updated.toStdString();
    // Counted from the searchable text of the new content, so the stored counts leave out what a
    // reader does not see.
    const ContentCounts counts = searchCountsOf(DocumentSerializer::extractPlainText(content));
    auto written = documents.updateDocumentContent(documentId, content, std::nullopt, counts.words, counts.characters);
    if (!written) return fail(searchDatabaseError(written.error()));
    rememberEntry(documentId, entry.projectId, content);
    // No row updated, for example because the document no longer exists, is reported as false.
    return written.value() > 0;
  }

  auto read = DocumentSerializer::fromJsonFlexible(entry.content);
  if (!read) return false;
  editor::MutableDocument& document = *read.value();
  const std::vector<SearchTextNode> nodes = searchTextNodes(document);
  const SearchTextNode* target = nullptr;
  for (const SearchTextNode& n : nodes) {
    // The extra 1 is the line break after the node. A node at 0 with 5 characters covers 0 to 5
    // and the next one starts at 6. A match of length 1 at 5 therefore finds this node, but its
    // local end of 6 lies past the text and the bounds test below refuses it.
    if (matchStart >= n.start && matchStart < n.start + n.text->text().length() + 1) {
      target = &n;
      break;
    }
  }
  if (!target) return false;
  const int localStart = matchStart - target->start;
  const int localEnd = localStart + matchLength;
  const SpannedText& old = target->text->text();
  if (localStart < 0 || localEnd > old.length()) return false;  // runs past its node
  // The same check as for plain text, made on the node's own text with its placeholders, which is
  // what the starts were counted in.
  if (old.textWithPlaceholders().mid(localStart, matchLength) != expectedText) return false;
  // The document is a parsed copy, so leaving through the handler changes nothing in the database.
  try {
    SpannedText updated = replaceTextRange(old, localStart, localEnd, replacement);
    document.replaceNode(*target->node, target->text->copyTextNodeWith({.text = std::move(updated), .metadata = std::nullopt}));
  } catch (const IncompatibleOverlappingAttributions&) {
    return fail(DocumentSearchError{DocumentSearchError::Kind::formatting, "a carried span could not be added"});
  }
  const std::string content = DocumentSerializer::toJson(document);
  const ContentCounts counts = searchCountsOf(DocumentSerializer::documentToPlainText(document));
  // Node content is always written back in the current JSON form, with version 1, even if it was
  // read from an older shape.
  auto written = documents.updateDocumentContent(documentId, content, 1, counts.words, counts.characters);
  if (!written) return fail(searchDatabaseError(written.error()));
  rememberEntry(documentId, entry.projectId, content);
  return written.value() > 0;
}

// Brings the index up to date right after a document is written, which spares the next search that
// work. A failure is logged and not returned, since the replacement itself is already stored.
void DocumentSearchRepositoryImpl::rememberEntry(const std::string& documentId, const std::string& projectId,
                                                 const std::string& content) {
  if (!index_) return;
  // A missed entry only means the next search reads this document again.
  if (auto written = index_->writeEntry(documentId, projectId, content); !written) {
    searchLog(QStringLiteral("the index entry of %1 waits for the next search").arg(QString::fromStdString(documentId)));
  }
}

// Prepares the run and queues its first step; no document is changed before this returns. A query
// without a pattern ends at once with an outcome of zero replacements.
SearchFuture<ReplaceAllOutcome> DocumentSearchRepositoryImpl::replaceAllInProject(
    const std::string& projectId, const QString& query, const QString& replacement, const SearchOptions& options,
    std::shared_ptr<RunControl> control) {
  auto run = std::make_shared<ReplaceAllRun>();
  run->projectId = projectId;
  run->replacement = replacement;
  // A run always has a control, so the steps can ask it without testing for null.
  run->control = control ? std::move(control) : std::make_shared<RunControl>();
  run->promise.start();
  // Taken before the early exits below, which finish the promise and still have to return its
  // future.
  SearchFuture<ReplaceAllOutcome> future = run->promise.future();
  const auto pattern = buildSearchPattern(query, options);
  if (!pattern) {
    run->finish(ReplaceAllOutcome{});
    return future;
  }
  run->pattern = *pattern;
  auto rows = database::DocumentOperations(*db_).getDocumentsByProject(projectId);
  if (!rows) {
    run->finish(fail(searchDatabaseError(rows.error())));
    return future;
  }
  for (const database::DocumentEntry& row : rows.value()) {
    // Only the ids are kept. The contents are read again one at a time, so edits made while the
    // run is under way are not overwritten with old text.
    if (!row.isFolder && !row.content.empty()) run->ids.push_back(row.id);
  }
  // Made once, so all backups of one run carry the same name.
  run->backupName = backupSnapshotName(localNow_());
  // Zero delay puts the step behind the events already waiting. The caller gets its future first,
  // and the interface can react between documents.
  QTimer::singleShot(0, context_.get(), [this, run] { replaceAllStep(run); });
  return future;
}

// Handles one document and queues itself for the next, or finishes the run. Just one of the two
// happens in a call, so the promise is finished once.
void DocumentSearchRepositoryImpl::replaceAllStep(const std::shared_ptr<ReplaceAllRun>& run) {
  const int total = static_cast<int>(run->ids.size());
  // A stop counts only while documents are left. With 3 ids and next at 3, a late request does not
  // mark a complete run as stopped.
  if (run->next < run->ids.size() && run->control->stopRequested()) run->outcome.stopped = true;
  if (run->outcome.stopped || run->next >= run->ids.size()) {
    searchLogOverLimit(run->documentsOverLimit);
    searchLog(QStringLiteral("replace-all: %1 replacement(s) in %2 document(s), %3 skipped%4")
                  .arg(run->outcome.totalReplacements())
                  .arg(run->outcome.counts.size())
                  .arg(run->outcome.skippedDocumentIds.size())
                  .arg(run->outcome.stopped ? QStringLiteral(", stopped") : QString()));
    run->finish(run->outcome);
    return;
  }
  // Advanced before the work, so the report below gives the number of documents handled: after the
  // third of 10 it says 3 and 10. Documents without a match and skipped ones count as well.
  const std::string id = run->ids[run->next++];
  // An error ends the run, and its future then holds the error instead of the counts. Documents
  // changed in earlier steps stay changed, since each was written in its own transaction.
  if (auto handled = replaceAllInDocument(*run, id); !handled) {
    run->finish(fail(handled.error()));
    return;
  }
  run->control->report(static_cast<int>(run->next), total);
  QTimer::singleShot(0, context_.get(), [this, run] { replaceAllStep(run); });
}

// Replaces every match in one document and records the result in the run. Success also covers
// documents with nothing to do and those skipped for want of a backup, so the run goes on after
// them; only database and formatting errors are returned.
Result<void, DocumentSearchError> DocumentSearchRepositoryImpl::replaceAllInDocument(ReplaceAllRun& run,
                                                                                   const std::string& documentId) {
  database::DocumentOperations documents(*db_);
  // Read at its turn, after the document before it was written.
  auto row = documents.getDocumentById(documentId);
  if (!row) return fail(searchDatabaseError(row.error()));
  if (!row.value()) return {};
  const database::DocumentEntry& entry = *row.value();
  // Tested again because the document may have been deleted or emptied since the ids were listed.
  if (entry.isDeleted || entry.isFolder || entry.content.empty()) return {};
  const QString asText = QString::fromStdString(entry.content);
  const SearchContentKind kind = searchContentKind(entry.content, asText);
  if (kind == SearchContentKind::unreadable) return {};

  std::string content;
  std::optional<std::int64_t> contentVersion;
  int count = 0;
  if (kind == SearchContentKind::plain) {
    const auto matches = findTextMatches(run.pattern, asText);
    // No value means that the match limit was reached. The document is counted for the log and
    // left unchanged, not replaced in part.
    if (!matches) ++run.documentsOverLimit;
    if (!matches || matches->empty()) return {};
    QString updated;
    // End of the old text already dealt with; the matches must come in ascending order without
    // overlap. For "a cat, a cat" and the replacement "dog", the matches at 2 and 9 copy "a ",
    // then ", a " from 5, and leave copied at 12, the end of the text.
    int copied = 0;
    for (const TextMatch& m : *matches) {
      updated += QStringView(asText).mid(copied, m.start - copied);
      updated += run.replacement;
      copied = m.start + m.length;
    }
    updated += QStringView(asText).mid(copied);
    content = updated.toStdString();
    count = static_cast<int>(matches->size());
  } else {
    auto read = DocumentSerializer::fromJsonFlexible(entry.content);
    if (!read) return {};
    editor::MutableDocument& document = *read.value();
    // The whole text is tried first, which turns away documents over the limit or without a match
    // before any node is rebuilt.
    const auto anywhere = findTextMatches(run.pattern, DocumentSerializer::documentToPlainText(document));
    if (!anywhere) ++run.documentsOverLimit;
    if (!anywhere || anywhere->empty()) return {};
    // Each node by itself: matches never span nodes, and "^" and "$" anchor
    // at every node's ends.
    std::vector<std::pair<editor::NodePtr, editor::NodePtr>> replaced;
    try {
      // The new nodes are only collected here. Replacing them at once would change the document
      // while the loop walks through it.
      for (const editor::NodePtr& node : document) {
        const auto* text = dynamic_cast<const editor::TextNode*>(node.get());
        if (!text) continue;
        const auto matches = findTextMatches(run.pattern, text->text().textWithPlaceholders());
        if (!matches || matches->empty()) continue;
        replaced.emplace_back(node, text->copyTextNodeWith(
                                        {.text = replaceTextMatches(text->text(), *matches, run.replacement), .metadata = std::nullopt}));
        count += static_cast<int>(matches->size());
      }
    } catch (const IncompatibleOverlappingAttributions&) {
      return fail(DocumentSearchError{DocumentSearchError::Kind::formatting, "a carried span could not be added"});
    }
    for (const auto& [old, updated] : replaced) document.replaceNode(*old, updated);
    content = DocumentSerializer::toJson(document);
    contentVersion = 1;
  }

  bool skipped = false;
  // The backup and the update share one transaction, so they are stored together or not at all.
  auto written = database::runInTransaction(*db_, [&]() -> Result<void, database::DatabaseError> {
    if (snapshots_) {
      // Takes the content as it was read, before the replacement.
      auto backup = snapshots_->createSnapshot(entry.content, documentId, run.backupName.toStdString(), true);
      if (!backup) {
        // Never changed without its backup.
        searchLog(QStringLiteral("replaceAllInProject: snapshot failed for %1: %2")
                      .arg(QString::fromStdString(documentId), QString::fromStdString(searchDatabaseError(backup.error()).message)));
        // Leaves the transaction without an error, so the run records the document as skipped and
        // carries on with the next.
        skipped = true;
        return {};
      }
    }
    if (count == 0) return {};
    const ContentCounts counts = searchCountsOf(DocumentSerializer::extractPlainText(content));
    auto update = documents.updateDocumentContent(documentId, content, contentVersion, counts.words, counts.characters);
    if (!update) return fail(update.error());
    return {};
  });
  if (!written) return fail(searchDatabaseError(written.error()));
  if (skipped) {
    run.outcome.skippedDocumentIds.push_back(documentId);
    return {};
  }
  // Counted and indexed only after the transaction has succeeded, so a change that was not stored
  // is neither reported nor found by a search.
  if (count > 0) {
    run.outcome.counts.push_back({documentId, count});
    rememberEntry(documentId, entry.projectId, content);
  }
  return {};
}

}  // namespace tellwick::find_replace
