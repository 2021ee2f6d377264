#pragma once

// The events and states of the continuity tracker's state holder. Every
// event and state compares by value.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/series/domain/entities/continuity_fact_entity.h"

namespace tellwick::series {

struct ContinuityEvent {
  virtual ~ContinuityEvent() = default;
};

struct LoadFacts final : ContinuityEvent {
  explicit LoadFacts(std::string seriesId) : seriesId(std::move(seriesId)) {}
  std::string seriesId;
  bool operator==(const LoadFacts&) const = default;
};

struct AddFact final : ContinuityEvent {
  AddFact(std::string seriesId, std::string statement, ContinuityCategory category)
      : seriesId(std::move(seriesId)), statement(std::move(statement)), category(category) {}
  std::string seriesId;
  std::string statement;
  ContinuityCategory category;
  bool operator==(const AddFact&) const = default;
};

struct UpdateFact final : ContinuityEvent {
  explicit UpdateFact(ContinuityFactEntity fact) : fact(std::move(fact)) {}
  ContinuityFactEntity fact;
  bool operator==(const UpdateFact&) const = default;
};

struct DeleteFact final : ContinuityEvent {
  DeleteFact(std::string factId, std::string seriesId) : factId(std::move(factId)), seriesId(std::move(seriesId)) {}
  std::string factId;
  std::string seriesId;
  bool operator==(const DeleteFact&) const = default;
};

// None shows every category.
struct FilterByCategory final : ContinuityEvent {
  explicit FilterByCategory(std::optional<ContinuityCategory> category) : category(category) {}
  std::optional<ContinuityCategory> category;
  bool operator==(const FilterByCategory&) const = default;
};

struct SearchFacts final : ContinuityEvent {
  explicit SearchFacts(std::string query) : query(std::move(query)) {}
  std::string query;
  bool operator==(const SearchFacts&) const = default;
};

struct RunContradictionCheck final : ContinuityEvent {
  explicit RunContradictionCheck(std::string seriesId) : seriesId(std::move(seriesId)) {}
  std::string seriesId;
  bool operator==(const RunContradictionCheck&) const = default;
};

struct FlagContradiction final : ContinuityEvent {
  FlagContradiction(std::string factId, std::string note, std::string seriesId)
      : factId(std::move(factId)), note(std::move(note)), seriesId(std::move(seriesId)) {}
  std::string factId;
  std::string note;
  std::string seriesId;
  bool operator==(const FlagContradiction&) const = default;
};

struct ClearContradiction final : ContinuityEvent {
  ClearContradiction(std::string factId, std::string seriesId)
      : factId(std::move(factId)), seriesId(std::move(seriesId)) {}
  std::string factId;
  std::string seriesId;
  bool operator==(const ClearContradiction&) const = default;
};

// Sent by the facts watch.
struct RefreshFacts final : ContinuityEvent {
  explicit RefreshFacts(std::vector<ContinuityFactEntity> facts) : facts(std::move(facts)) {}
  std::vector<ContinuityFactEntity> facts;
  bool operator==(const RefreshFacts&) const = default;
};

// Sent by the facts watch when its read failed.
struct FactsWatchFailed final : ContinuityEvent {
  explicit FactsWatchFailed(std::string error) : error(std::move(error)) {}
  std::string error;
  bool operator==(const FactsWatchFailed&) const = default;
};

struct ContinuityInitial {
  friend bool operator==(const ContinuityInitial&, const ContinuityInitial&) = default;
};

struct ContinuityLoading {
  friend bool operator==(const ContinuityLoading&, const ContinuityLoading&) = default;
};

struct ContinuityLoaded {
  std::vector<ContinuityFactEntity> allFacts;      // every fact of the series, repository order
  std::vector<ContinuityFactEntity> visibleFacts;  // after filter and search, same order
  int contradictionCount = 0;                      // flagged facts of allFacts
  std::optional<ContinuityCategory> categoryFilter;
  std::string searchQuery;
  friend bool operator==(const ContinuityLoaded&, const ContinuityLoaded&) = default;
};

struct ContinuityError {
  std::string message;
  friend bool operator==(const ContinuityError&, const ContinuityError&) = default;
};

using ContinuityState = std::variant<ContinuityInitial, ContinuityLoading, ContinuityLoaded, ContinuityError>;

// Filter by category, then keep statements containing the search text
// (both lower-cased); the count is over the whole list.
ContinuityLoaded buildContinuityLoaded(std::vector<ContinuityFactEntity> facts,
                                       std::optional<ContinuityCategory> filter, const std::string& query);

// What the check writes: for each pair whose fact was not flagged before,
// "Potential conflict with: " and the partner's statement in double quotes;
// a fact in several pairs keeps the note of its last pair. In order of
// first mention.
std::vector<std::pair<std::string, std::string>> contradictionNotesFor(
    const std::vector<ContinuityFactEntity>& facts, const std::vector<std::pair<std::size_t, std::size_t>>& pairs);

}  // namespace tellwick::series
