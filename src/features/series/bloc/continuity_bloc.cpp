/*
 * Turns events into repository calls and the results into states. LoadFacts reads the list once
 * and then opens a watch; the watch callbacks add RefreshFacts or FactsWatchFailed events instead
 * of emitting, so its reports go through handlers like other events. The filter and the search
 * text are kept in the bloc itself, and each loaded state is built in emitLoaded, which applies
 * both to the whole list. The contradiction check reads the facts, writes notes for the new
 * conflicts and emits the list it reads back.
 */
#include "features/series/bloc/continuity_bloc.h"

#include <QString>

#include <algorithm>
#include <utility>

#include "features/series/data/repositories/continuity_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick::series {

// Takes the list by value because it ends up whole in allFacts; the visible facts are copied out
// of it first.
ContinuityLoaded buildContinuityLoaded(std::vector<ContinuityFactEntity> facts,
                                       std::optional<ContinuityCategory> filter, const std::string& query) {
  ContinuityLoaded loaded;
  const QString needle = QString::fromStdString(query).toLower();
  for (const auto& fact : facts) {
    // Counted before the filter or the search can skip the fact, so narrowing the view does not
    // change the number. With five facts, two of them flagged, and a filter that matches one, the
    // count is 2 and one fact is visible.
    if (fact.hasContradiction) ++loaded.contradictionCount;
    if (filter && fact.category != *filter) continue;
    // An empty search keeps each fact the filter let through. The text is not trimmed, so spaces
    // typed around a word must match too.
    if (!needle.isEmpty() && !QString::fromStdString(fact.statement).toLower().contains(needle)) continue;
    loaded.visibleFacts.push_back(fact);
  }
  // The move has to follow the loop, which still reads the list.
  loaded.allFacts = std::move(facts);
  loaded.categoryFilter = filter;
  loaded.searchQuery = query;
  return loaded;
}

// The indexes in `pairs` must refer to `facts`, as `partner` is sized by it. For unflagged facts
// 0, 1, 2 and the pairs (0,1), (0,2), the notes come out for 0, 1, 2, and fact 0 quotes the
// statement of fact 2.
std::vector<std::pair<std::string, std::string>> contradictionNotesFor(
    const std::vector<ContinuityFactEntity>& facts, const std::vector<std::pair<std::size_t, std::size_t>>& pairs) {
  // Per fact, the partner of its last pair; in order of first mention.
  std::vector<std::optional<std::size_t>> partner(facts.size());
  std::vector<std::size_t> mentioned;
  const auto note = [&](std::size_t fact, std::size_t other) {
    if (facts[fact].hasContradiction) return;  // a flag set before the check stays as it is
    // A fact joins the list on its first pair only; later pairs just replace its partner, so it
    // gets one note.
    if (!partner[fact]) mentioned.push_back(fact);
    partner[fact] = other;
  };
  for (const auto& [a, b] : pairs) {
    // Noted in both directions. A fact flagged earlier gets no new note, but its statement can
    // still be quoted in its partner's.
    note(a, b);
    note(b, a);
  }
  std::vector<std::pair<std::string, std::string>> notes;
  notes.reserve(mentioned.size());
  for (std::size_t fact : mentioned) {
    // An index in `mentioned` has had its partner set in `note`, so the optional holds a value
    // here.
    notes.emplace_back(facts[fact].id, "Potential conflict with: \"" + facts[*partner[fact]].statement + "\"");
  }
  return notes;
}

ContinuityBloc::ContinuityBloc(std::shared_ptr<ContinuityRepository> repository)
    : Bloc(ContinuityInitial{}), repository_(std::move(repository)) {
  on<LoadFacts>([this](const LoadFacts& e, Emit& emitter) { onLoad(e, emitter); });
  on<RefreshFacts>([this](const RefreshFacts& e, Emit& emitter) { emitLoaded(e.facts, emitter); });
  on<FactsWatchFailed>([](const FactsWatchFailed& e, Emit& emitter) {
    logDebug(QStringLiteral("ContinuityBloc::onLoad"), QStringLiteral("watch error: %1").arg(QString::fromStdString(e.error)));
    emitter(ContinuityError{"Failed to load facts: " + e.error});
  });
  on<FilterByCategory>([this](const FilterByCategory& e, Emit& emitter) {
    // Stored even when no list is loaded, so the next RefreshFacts applies it. Filtering restarts
    // from allFacts, so widening the filter brings hidden facts back.
    filter_ = e.category;
    if (const auto* loaded = std::get_if<ContinuityLoaded>(&state())) emitLoaded(loaded->allFacts, emitter);
  });
  on<SearchFacts>([this](const SearchFacts& e, Emit& emitter) {
    query_ = e.query;
    if (const auto* loaded = std::get_if<ContinuityLoaded>(&state())) emitLoaded(loaded->allFacts, emitter);
  });
  on<RunContradictionCheck>([this](const RunContradictionCheck& e, Emit& emitter) { onRunCheck(e, emitter); });

  registerChange<AddFact>("Failed to add fact: ", [this](const AddFact& e) {
    // The new fact is dropped here: registerChange needs only success or an error.
    auto added = repository_->addFact(e.seriesId, e.statement, e.category);
    return added ? Result<void, database::DatabaseError>() : fail(added.error());
  });
  registerChange<UpdateFact>("Failed to update fact: ",
                             [this](const UpdateFact& e) { return repository_->updateFact(e.fact); });
  registerChange<DeleteFact>("Failed to delete fact: ",
                             [this](const DeleteFact& e) { return repository_->deleteFact(e.factId); });
  registerChange<FlagContradiction>("Failed to flag contradiction: ", [this](const FlagContradiction& e) {
    return repository_->flagContradiction(e.factId, e.note);
  });
  registerChange<ClearContradiction>("Failed to clear contradiction: ", [this](const ClearContradiction& e) {
    return repository_->clearContradiction(e.factId);
  });
}

ContinuityBloc::~ContinuityBloc() = default;

void ContinuityBloc::onClose() { factsSubscription_.cancel(); }

template <class Event, class Operation>
void ContinuityBloc::registerChange(const char* failureText, Operation operation) {
  // The handler outlives this call, so it owns the operation, but it keeps only the pointer to the
  // text. Pass a string literal.
  on<Event>([failureText, operation = std::move(operation)](const Event& event, Emit& emitter) {
    if (auto done = operation(event); !done) emitter(ContinuityError{failureText + done.error().message()});
  });
}

void ContinuityBloc::emitLoaded(std::vector<ContinuityFactEntity> facts, Emit& emitter) {
  emitter(buildContinuityLoaded(std::move(facts), filter_, query_));
}

void ContinuityBloc::onLoad(const LoadFacts& event, Emit& emitter) {
  // Each load starts without a filter or search, a reload of the same series included.
  filter_.reset();
  query_.clear();
  emitter(ContinuityLoading{});
  auto facts = repository_->getFacts(event.seriesId);
  if (!facts) {
    emitter(ContinuityError{"Failed to load facts: " + facts.error().message()});
    return;
  }
  emitLoaded(std::move(facts).value(), emitter);
  factsSubscription_.cancel();
  factsSubscription_ = repository_->watchFacts(event.seriesId)
                           .listen(
                               [this](const std::vector<ContinuityFactEntity>& list) {
                                 // A callback can still run once the bloc is closed, so it checks
                                 // before adding an event.
                                 if (!isClosed()) add(RefreshFacts{list});
                               },
                               [this](const std::string& error) {
                                 if (!isClosed()) add(FactsWatchFailed{error});
                               });
}

void ContinuityBloc::onRunCheck(const RunContradictionCheck& event, Emit& emitter) {
  const auto failed = [&emitter](const std::string& error) {
    emitter(ContinuityError{"Contradiction check failed: " + error});
  };
  // Read from the repository and not from the state, so facts hidden by the filter or the search
  // are checked as well.
  auto before = repository_->getFacts(event.seriesId);
  if (!before) return failed(before.error().message());
  // The pairs are positions in this very list, so the notes must be built from the same one.
  const auto pairs = findContinuityContradictionIndexes(before.value());
  if (auto flagged = repository_->flagContradictions(contradictionNotesFor(before.value(), pairs)); !flagged) {
    return failed(flagged.error().message());
  }
  // Read again because `before` lacks the flags and notes just written. The current filter and
  // search still apply to the result.
  auto facts = repository_->getFacts(event.seriesId);
  if (!facts) return failed(facts.error().message());
  emitLoaded(std::move(facts).value(), emitter);
}

}  // namespace tellwick::series
