/*
 * Turns load, add and remove events into one state holding a document's bookmarks and backlinks. A
 * load reads both lists, emits them, then starts two watches whose deliveries come back as events,
 * so state changes run through the handlers. Each load has a number, and whatever carries an older
 * one is dropped. Adding and removing write through the repository and then load the current
 * document again.
 */
#include "features/bookmarks/bloc/bookmarks_bloc.h"

#include <QString>

#include <utility>

#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick::bookmarks {

BookmarksBloc::BookmarksBloc(std::shared_ptr<BookmarkRepository> repository)
    : Bloc(BookmarksInitial{}), repository_(std::move(repository)) {
  on<LoadBookmarks>([this](const LoadBookmarks& e, Emit& emitter) { onLoad(e.documentId, emitter); });
  on<AddBookmark>([this](const AddBookmark& e, Emit& emitter) { onAdd(e, emitter); });
  on<RemoveBookmark>([this](const RemoveBookmark& e, Emit& emitter) { onRemove(e, emitter); });
  // A delivery during a load, after an error or of an older load changes nothing.
  on<BookmarksStreamUpdated>([this](const BookmarksStreamUpdated& e, Emit& emitter) {
    const auto* loaded = std::get_if<BookmarksLoaded>(&state());
    // If load 1 is followed by load 2, an event of load 1 still waiting in the queue finds load_
    // at 2 and is dropped, so one document's rows cannot appear under another.
    if (!loaded || e.load != load_) return;
    // A delivery brings one list only, so the other is carried over from the present state.
    emitter(BookmarksLoaded{loaded->documentId, e.bookmarks, loaded->backlinks});
  });
  on<BacklinksStreamUpdated>([this](const BacklinksStreamUpdated& e, Emit& emitter) {
    const auto* loaded = std::get_if<BookmarksLoaded>(&state());
    if (!loaded || e.load != load_) return;
    emitter(BookmarksLoaded{loaded->documentId, loaded->bookmarks, e.backlinks});
  });
  on<BookmarksWatchFailed>([this](const BookmarksWatchFailed& e, Emit& emitter) {
    // Only the number is checked here, not the state. Once the error is emitted, deliveries of
    // this load are ignored until the next load.
    if (e.load != load_) return;
    logDebug(QStringLiteral("BookmarksBloc::onLoad"), QStringLiteral("watch error: %1").arg(QString::fromStdString(e.error)));
    emitter(BookmarksError{"Failed to load bookmarks: " + e.error});
  });
}

BookmarksBloc::~BookmarksBloc() { cancelWatches(); }

void BookmarksBloc::onClose() { cancelWatches(); }

void BookmarksBloc::cancelWatches() {
  bookmarksWatch_.cancel();
  backlinksWatch_.cancel();
}

// The id is stored before the reads, so an add or remove after a failed load tries that document
// again. Those two pass the stored id itself, in which case the assignment changes nothing. If
// either read fails, the error is the final state and no watch is started.
void BookmarksBloc::onLoad(const std::string& documentId, Emit& emitter) {
  documentId_ = documentId;
  const std::uint64_t load = ++load_;
  emitter(BookmarksLoading{});
  cancelWatches();
  const auto failed = [&](const BookmarkError& error) {
    emitter(BookmarksError{"Failed to load bookmarks: " + error.message()});
  };
  auto bookmarks = repository_->getBookmarks(documentId);
  if (!bookmarks) return failed(bookmarks.error());
  auto backlinks = repository_->getBacklinks(documentId);
  if (!backlinks) return failed(backlinks.error());
  // Must come before the watches start, because their deliveries count only while the state is
  // loaded.
  emitter(BookmarksLoaded{documentId, std::move(bookmarks).value(), std::move(backlinks).value()});

  // Tested when a delivery arrives, so that nothing is added to a closed bloc. The handlers
  // compare the number again, as a new load may begin before the event is handled.
  const auto current = [this, load] { return !isClosed() && load == load_; };
  bookmarksWatch_ = repository_->watchBookmarks(documentId).listen(
      [this, load, current](const std::vector<BookmarkEntity>& delivered) {
        if (current()) add(BookmarksStreamUpdated(load, delivered));
      },
      [this, load, current](const std::string& error) {
        if (current()) add(BookmarksWatchFailed(load, error));
      });
  backlinksWatch_ = repository_->watchBacklinks(documentId).listen(
      [this, load, current](const std::vector<BookmarkEntity>& delivered) {
        if (current()) add(BacklinksStreamUpdated(load, delivered));
      },
      [this, load, current](const std::string& error) {
        if (current()) add(BookmarksWatchFailed(load, error));
      });
}

// A pair that already exists ends here with no new state. Only this direction is looked up, so a
// link from target to source does not stop the add.
void BookmarksBloc::onAdd(const AddBookmark& event, Emit& emitter) {
  const auto failed = [&](const BookmarkError& error) {
    emitter(BookmarksError{"Failed to add bookmark: " + error.message()});
  };
  auto exists = repository_->bookmarkExists(event.sourceDocId, event.targetDocId);
  if (!exists) return failed(exists.error());
  if (exists.value()) return;
  auto created = repository_->createBookmark(event.label, event.sourceDocId, event.targetDocId, event.projectId);
  if (!created) return failed(created.error());
  // Reloads the document on show, which need not be the bookmark's source. Before any load there
  // is none, and nothing is emitted.
  if (documentId_) onLoad(*documentId_, emitter);
}

void BookmarksBloc::onRemove(const RemoveBookmark& event, Emit& emitter) {
  if (auto deleted = repository_->deleteBookmark(event.bookmarkId); !deleted) {
    // The error takes the place of the lists, and they return with the next load.
    emitter(BookmarksError{"Failed to remove bookmark: " + deleted.error().message()});
    return;
  }
  if (documentId_) onLoad(*documentId_, emitter);
}

}  // namespace tellwick::bookmarks
