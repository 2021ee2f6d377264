/*
 * Loads either the list of all series or one series with its books and shared characters, and
 * follows both through watches whose callbacks add events instead of emitting. A successful change
 * adds LoadSeriesDetail, so the page is read again as a whole and not patched. Two fields tie
 * these paths together: currentSeriesId_ tells reports about another series apart, and shownBooks_
 * keeps a book list that is already shown from causing another load.
 */
#include "features/series/bloc/series_bloc.h"

#include <QString>

#include <utility>

#include "features/series/data/repositories/series_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick::series {

SeriesBloc::SeriesBloc(std::shared_ptr<SeriesRepository> repository)
    : Bloc(SeriesInitial{}), repository_(std::move(repository)) {
  on<LoadSeriesDetail>([this](const LoadSeriesDetail& e, Emit& emitter) { onLoadSeriesDetail(e, emitter); });
  on<LoadSeriesList>([this](const LoadSeriesList&, Emit& emitter) { onLoadSeriesList(emitter); });
  on<RefreshSeriesList>([this](const RefreshSeriesList& e, Emit& emitter) {
    // Taken only while the list is the current state; otherwise a change to some series would
    // replace the open detail with the list.
    if (std::holds_alternative<SeriesListLoaded>(state())) emitter(SeriesListLoaded{e.series});
  });
  on<SeriesWatchFailed>([this](const SeriesWatchFailed& e, Emit& emitter) {
    if (e.seriesId) {
      logDebug(QStringLiteral("SeriesBloc::watchBooks"), QStringLiteral("watch error for series %1: %2")
                                                             .arg(QString::fromStdString(*e.seriesId), QString::fromStdString(e.error)));
      // The watch may belong to a series that is no longer the current one; its failure is then
      // logged but not shown.
      if (currentSeriesId_ == *e.seriesId) emitter(SeriesError{"Failed to load series detail: " + e.error});
      return;
    }
    logDebug(QStringLiteral("SeriesBloc::onLoadSeriesList"), QStringLiteral("watch error: %1").arg(QString::fromStdString(e.error)));
    // As with the refresh, a failed list watch must not replace a detail that is being shown.
    if (std::holds_alternative<SeriesListLoaded>(state())) emitter(SeriesError{"Failed to load series: " + e.error});
  });

  registerChange<AddBookToSeries>("Failed to add book: ", [this](const AddBookToSeries& e) {
    // The repository takes the project first, the event's constructor the series first. Both are
    // strings, so a swap would compile.
    auto added = repository_->addBookToSeries(e.projectId, e.seriesId);
    return added ? Result<void, database::DatabaseError>() : fail(added.error());
  });
  registerChange<RemoveBookFromSeries>("Failed to remove book: ", [this](const RemoveBookFromSeries& e) {
    return repository_->removeBookFromSeries(e.bookId);
  });
  registerChange<ReorderBook>("Failed to reorder books: ", [this](const ReorderBook& e) {
    return repository_->batchReorderBooks(e.orderedBookIds);
  });
  registerChange<PromoteCharacter>("Failed to promote character: ", [this](const PromoteCharacter& e) {
    auto promoted = repository_->promoteCharacterToSeries(e.baseData, e.name, e.seriesId, e.sourceCharacterId);
    return promoted ? Result<void, database::DatabaseError>() : fail(promoted.error());
  });
  registerChange<RemoveSharedCharacter>("Failed to remove shared character: ", [this](const RemoveSharedCharacter& e) {
    return repository_->removeSharedCharacter(e.sharedCharacterId);
  });
}

SeriesBloc::~SeriesBloc() = default;

void SeriesBloc::onClose() {
  seriesListSubscription_.cancel();
  booksSubscription_.cancel();
}

template <class Event, class Operation>
void SeriesBloc::registerChange(const char* failureText, Operation operation) {
  // The handler reads event.seriesId, so an event registered this way needs that field even if its
  // operation has no use for it.
  on<Event>([this, failureText, operation = std::move(operation)](const Event& event, Emit& emitter) {
    if (auto done = operation(event); !done) {
      emitter(SeriesError{failureText + done.error().message()});
      return;
    }
    // Added as an event, so the reload runs through the same handler as a load asked for by the
    // page.
    add(LoadSeriesDetail{event.seriesId});
  });
}

void SeriesBloc::onLoadSeriesDetail(const LoadSeriesDetail& event, Emit& emitter) {
  // Must be worked out before the next line stores the id, or it would always be false.
  const bool isNewId = currentSeriesId_ != event.seriesId;
  currentSeriesId_ = event.seriesId;
  emitter(SeriesLoading{});
  const auto failed = [&emitter](const std::string& error) {
    emitter(SeriesError{"Failed to load series detail: " + error});
  };

  auto series = repository_->getSeriesById(event.seriesId);
  if (!series) return failed(series.error().message());
  // The read can succeed and still hold no series. The remembered books are dropped too, so a
  // later report is not taken for a list already shown.
  if (!series.value()) {
    shownBooks_.reset();
    emitter(SeriesError{"Series not found"});
    return;
  }
  auto books = repository_->getBooksInSeries(event.seriesId);
  if (!books) return failed(books.error().message());
  auto shared = repository_->getSharedCharacters(event.seriesId);
  if (!shared) return failed(shared.error().message());

  // Copied before the next statement moves the books away, and set before watchBooks runs, whose
  // callback compares against it.
  shownBooks_ = books.value();
  emitter(SeriesDetailLoaded{*series.value(), std::move(books).value(), std::move(shared).value()});
  // A reload of the same series keeps its running watch; opening a new one on each reload would
  // bring a new first report each time.
  if (isNewId) watchBooks(event.seriesId);
}

void SeriesBloc::watchBooks(const std::string& seriesId) {
  booksSubscription_.cancel();
  booksSubscription_ = repository_->watchBooksInSeries(seriesId).listen(
      [this, seriesId](const std::vector<SeriesBookEntity>& books) {
        if (isClosed() || currentSeriesId_ != seriesId) return;
        // Compares the books in order, so the same books reordered from A, B to B, A do cause a
        // reload.
        if (shownBooks_ && *shownBooks_ == books) return;
        add(LoadSeriesDetail{seriesId});
      },
      [this, seriesId](const std::string& error) {
        if (!isClosed()) add(SeriesWatchFailed(seriesId, error));
      });
}

void SeriesBloc::onLoadSeriesList(Emit& emitter) {
  emitter(SeriesLoading{});
  // Cancelled before the read, so the old watch adds no refresh beside the new list. If the read
  // fails, no list watch runs until the next load.
  seriesListSubscription_.cancel();
  auto series = repository_->getAllSeries();
  if (!series) {
    emitter(SeriesError{"Failed to load series: " + series.error().message()});
    return;
  }
  emitter(SeriesListLoaded{std::move(series).value()});
  seriesListSubscription_ = repository_->watchAllSeries().listen(
      [this](const std::vector<SeriesEntity>& list) {
        if (!isClosed()) add(RefreshSeriesList{list});
      },
      [this](const std::string& error) {
        // The missing id marks this as the list's failure; the handler chooses its branch by it.
        if (!isClosed()) add(SeriesWatchFailed(std::nullopt, error));
      });
}

}  // namespace tellwick::series
