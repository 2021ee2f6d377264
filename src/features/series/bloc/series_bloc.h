#pragma once

// The state holder of the series detail page: one series with its books and
// shared characters, and the page's changes to them. It also follows the
// books table of the open series, so a book added, removed or reordered
// anywhere reloads the detail. Every failure becomes a SeriesError with the
// operation's fixed text and the failure's own text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/series/bloc/series_state.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick::series {

class SeriesRepository;

class SeriesBloc final : public Bloc<SeriesBlocEvent, SeriesState> {
 public:
  explicit SeriesBloc(std::shared_ptr<SeriesRepository> repository);
  ~SeriesBloc() override;

  // Whether a books watch runs, for tests.
  bool isWatchingBooks() const { return booksSubscription_.active(); }

 protected:
  void onClose() override;

 private:
  using Emit = Emitter<SeriesState>;

  void onLoadSeriesDetail(const LoadSeriesDetail& event, Emit& emitter);
  void onLoadSeriesList(Emit& emitter);
  void watchBooks(const std::string& seriesId);
  // Runs one repository call; on success reloads the detail.
  template <class Event, class Operation>
  void registerChange(const char* failureText, Operation operation);

  std::shared_ptr<SeriesRepository> repository_;
  Subscription seriesListSubscription_;
  Subscription booksSubscription_;
  std::optional<std::string> currentSeriesId_;
  // The books of the last detail shown, so the watch's report of that same
  // list (its first result, or the echo of this holder's own change) does
  // not reload again.
  std::optional<std::vector<SeriesBookEntity>> shownBooks_;
};

}  // namespace tellwick::series
