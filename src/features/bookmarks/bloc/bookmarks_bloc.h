#pragma once

// The bookmarks and backlinks of one document, kept current through two
// watches of the bookmarks table, so rows that sync or the assistant write
// show at once. A load for another document drops the previous watches
// before it reads; closing drops them too.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "features/bookmarks/bloc/bookmarks_event.h"
#include "features/bookmarks/bloc/bookmarks_state.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick::bookmarks {

class BookmarkRepository;

class BookmarksBloc : public Bloc<BookmarksEvent, BookmarksState> {
 public:
  explicit BookmarksBloc(std::shared_ptr<BookmarkRepository> repository);
  ~BookmarksBloc() override;

 protected:
  void onClose() override;

 private:
  using Emit = Emitter<BookmarksState>;

  void onLoad(const std::string& documentId, Emit& emitter);
  void onAdd(const AddBookmark& event, Emit& emitter);
  void onRemove(const RemoveBookmark& event, Emit& emitter);
  void cancelWatches();

  std::shared_ptr<BookmarkRepository> repository_;
  std::optional<std::string> documentId_;
  std::uint64_t load_ = 0;
  Subscription bookmarksWatch_;
  Subscription backlinksWatch_;
};

}  // namespace tellwick::bookmarks
