/*
 * Holds the data that goes into and comes out of the series state holder: events derive from one
 * base, while the states are separate structs joined in a variant. Load events start a read, the
 * watch events carry what a watch reported, and the rest ask for one change each. A change event
 * carries the series id beside its own data, because the detail of that series is loaded again
 * once the change succeeds.
 */
#pragma once

// The events and states of the series detail page's state holder. Every
// event and state compares by value.

#include <optional>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "features/series/domain/entities/series_book_entity.h"
#include "features/series/domain/entities/series_entity.h"
#include "features/series/domain/entities/shared_character_entity.h"
#include "platform/json/json_fwd.h"

namespace tellwick::series {

// The virtual destructor lets an event be destroyed through a pointer to this base.
struct SeriesBlocEvent {
  virtual ~SeriesBlocEvent() = default;
};

struct LoadSeriesList final : SeriesBlocEvent {
  bool operator==(const LoadSeriesList&) const = default;
};

// Sent by the series-list watch.
struct RefreshSeriesList final : SeriesBlocEvent {
  // Inside the parentheses the name means the parameter, not the member, so the caller's list is
  // moved in. The other constructors here work the same way.
  explicit RefreshSeriesList(std::vector<SeriesEntity> series) : series(std::move(series)) {}
  std::vector<SeriesEntity> series;
  bool operator==(const RefreshSeriesList&) const = default;
};

// Sent by a watch that failed: the series list's (no series id) or the open
// series' books'.
struct SeriesWatchFailed final : SeriesBlocEvent {
  SeriesWatchFailed(std::optional<std::string> seriesId, std::string error)
      : seriesId(std::move(seriesId)), error(std::move(error)) {}
  std::optional<std::string> seriesId;
  std::string error;
  bool operator==(const SeriesWatchFailed&) const = default;
};

// Besides the page, the bloc adds this itself: after a successful change, and when the books watch
// reports a list other than the one shown.
struct LoadSeriesDetail final : SeriesBlocEvent {
  explicit LoadSeriesDetail(std::string seriesId) : seriesId(std::move(seriesId)) {}
  std::string seriesId;
  bool operator==(const LoadSeriesDetail&) const = default;
};

struct AddBookToSeries final : SeriesBlocEvent {
  AddBookToSeries(std::string seriesId, std::string projectId)
      : seriesId(std::move(seriesId)), projectId(std::move(projectId)) {}
  std::string seriesId;
  std::string projectId;
  bool operator==(const AddBookToSeries&) const = default;
};

// The link id alone picks what is removed; the series id serves only the reload. Mind the order:
// here the series comes last, in AddBookToSeries first.
struct RemoveBookFromSeries final : SeriesBlocEvent {
  RemoveBookFromSeries(std::string bookId, std::string seriesId)
      : bookId(std::move(bookId)), seriesId(std::move(seriesId)) {}
  std::string bookId;  // the link id
  std::string seriesId;
  bool operator==(const RemoveBookFromSeries&) const = default;
};

// The repository gets only the ids, whose sequence is the new order; the series id is for the
// reload.
struct ReorderBook final : SeriesBlocEvent {
  ReorderBook(std::string seriesId, std::vector<std::string> orderedBookIds)
      : seriesId(std::move(seriesId)), orderedBookIds(std::move(orderedBookIds)) {}
  std::string seriesId;
  std::vector<std::string> orderedBookIds;  // link ids in the new order
  bool operator==(const ReorderBook&) const = default;
};

struct PromoteCharacter final : SeriesBlocEvent {
  PromoteCharacter(std::string seriesId, std::string sourceCharacterId, std::string name, Json baseData)
      : seriesId(std::move(seriesId)),
        sourceCharacterId(std::move(sourceCharacterId)),
        name(std::move(name)),
        baseData(std::move(baseData)) {}
  std::string seriesId;
  std::string sourceCharacterId;
  std::string name;
  Json baseData;
  bool operator==(const PromoteCharacter&) const = default;
};

// The shared character's id is enough for the removal, and the series id names the detail to load
// afterwards.
struct RemoveSharedCharacter final : SeriesBlocEvent {
  RemoveSharedCharacter(std::string sharedCharacterId, std::string seriesId)
      : sharedCharacterId(std::move(sharedCharacterId)), seriesId(std::move(seriesId)) {}
  std::string sharedCharacterId;
  std::string seriesId;
  bool operator==(const RemoveSharedCharacter&) const = default;
};

// The state the bloc is constructed with, before any load.
struct SeriesInitial {
  friend bool operator==(const SeriesInitial&, const SeriesInitial&) = default;
};

// Emitted at the start of both the list and the detail load, so it replaces what was shown, also
// on the reload after a change.
struct SeriesLoading {
  friend bool operator==(const SeriesLoading&, const SeriesLoading&) = default;
};

// A RefreshSeriesList event takes effect only while this is the current state.
struct SeriesListLoaded {
  std::vector<SeriesEntity> series;
  friend bool operator==(const SeriesListLoaded&, const SeriesListLoaded&) = default;
};

// Put together from three separate reads and emitted only when all of them succeeded, so no part
// is missing because of a failure.
struct SeriesDetailLoaded {
  SeriesEntity series;
  std::vector<SeriesBookEntity> books;                  // by book order
  std::vector<SharedCharacterEntity> sharedCharacters;  // by name
  friend bool operator==(const SeriesDetailLoaded&, const SeriesDetailLoaded&) = default;
};

// Replaces the list or detail instead of standing beside it, so showing either again takes another
// load.
struct SeriesError {
  std::string message;
  friend bool operator==(const SeriesError&, const SeriesError&) = default;
};

using SeriesState = std::variant<SeriesInitial, SeriesLoading, SeriesListLoaded, SeriesDetailLoaded, SeriesError>;

}  // namespace tellwick::series
