/*
 * Runs text and title searches over a project through the repository, and replaces one result or
 * all of them. Replies arrive later: a search's reply comes back as an internal event, while the
 * replace handlers continue directly on theirs. Each search takes a new number from
 * searchGeneration_, and clearing or replacing all raises it too, so an answer with an older
 * number is dropped. A replace-all shares a RunControl with the repository, through which it
 * reports progress and can be stopped.
 */
#include "features/find_replace/bloc/project_search_bloc.h"

#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"
#include "platform/state/run_control.h"

namespace tellwick::find_replace {

namespace {

// A search's answer, handed back as an event so it is applied in turn.
struct ProjectSearchAnswered : ProjectSearchEvent {
  ProjectSearchAnswered(int generation, Result<SearchResultSet, DocumentSearchError> answer,
                        std::vector<TitleMatch> titles = {})
      : generation(generation), answer(std::move(answer)), titles(std::move(titles)) {}
  // The number the search was started under, compared with the current one when the answer is
  // applied.
  int generation;
  Result<SearchResultSet, DocumentSearchError> answer;
  std::vector<TitleMatch> titles;
};

void projectSearchLog(const QString& line) { logDebug(QStringLiteral("ProjectSearchBloc"), line); }

// The copy of `results` without the result at (documentId, start, length);
// a document left without results goes.
SearchResultSet withoutResult(const SearchResultSet& results, const std::string& documentId, int start, int length) {
  SearchResultSet out;
  out.reserve(results.size());
  for (const DocumentSearchResults& d : results) {
    if (d.documentId != documentId) {
      out.push_back(d);
      continue;
    }
    DocumentSearchResults kept{d.documentId, {}};
    for (const SearchResult& r : d.results) {
      // A result goes only if both start and length agree; one that shares just the start is kept.
      if (r.matchStart() != start || r.matchLength() != length) kept.results.push_back(r);
    }
    if (!kept.results.empty()) out.push_back(std::move(kept));
  }
  return out;
}

// The pointer leads into `results`, so it holds only as long as that set does. Null when no result
// has exactly this place.
const SearchResult* findResult(const SearchResultSet& results, const std::string& documentId, int start, int length) {
  for (const DocumentSearchResults& d : results) {
    if (d.documentId != documentId) continue;
    for (const SearchResult& r : d.results) {
      if (r.matchStart() == start && r.matchLength() == length) return &r;
    }
  }
  return nullptr;
}

}  // namespace

ProjectSearchBloc::ProjectSearchBloc(std::shared_ptr<DocumentSearchRepository> repository)
    : Bloc(ProjectSearchState{}), repository_(std::move(repository)) {
  on<ProjectSearchStarted>([this](const ProjectSearchStarted& e, Emit& emitter) {
    if (e.query.isEmpty()) {
      // No new search starts here, so the number is raised by hand; otherwise the answer of a
      // search still running would fill the emptied state again.
      ++searchGeneration_;
      emitter(ProjectSearchState{});
      return;
    }
    emitter(state().copyWith({.status = ProjectSearchStatus::searching,
                              .query = e.query,
                              .caseSensitive = e.caseSensitive,
                              .wholeWord = e.wholeWord,
                              .useRegex = e.useRegex}));
    startSearch(e.projectId, e.query, {e.caseSensitive, e.wholeWord, e.useRegex});
  });
  on<ProjectSearchAnswered>([this](const ProjectSearchAnswered& e, Emit& emitter) {
    if (e.generation != searchGeneration_) return;  // a later search, clear or replace-all came first
    if (!e.answer) {
      emitter(state().copyWith({.status = ProjectSearchStatus::error, .errorMessage = QStringLiteral("Search failed")}));
      return;
    }
    const SearchResultSet& results = e.answer.value();
    emitter(state().copyWith({.status = ProjectSearchStatus::done,
                              .resultsByDocument = results,
                              .totalMatchCount = countSearchResults(results),
                              .titleMatches = e.titles}));
  });
  on<ProjectSearchCleared>([this](const ProjectSearchCleared&, Emit& emitter) {
    ++searchGeneration_;
    emitter(ProjectSearchState{});
  });
  on<ProjectReplaceRequested>([this](const ProjectReplaceRequested& e, Emit& emitter) -> QFuture<void> {
    // The engine replaces only where the stored text is still what was found.
    const SearchResult* found = findResult(state().resultsByDocument, e.documentId, e.matchStart, e.matchLength);
    // Copied now, because the results may have changed by the time the reply comes. A place that
    // is not in the results gives an empty expected text.
    const QString expected = found ? found->matchedText() : QString();
    auto reply = repository_->replaceInDocument(e.documentId, e.matchStart, e.matchLength, expected, e.replacement);
    // The lambda runs after this handler has returned, so it takes the event and the emitter by
    // value.
    return continueIn(context(), reply, [this, e, emitter](QFuture<Result<bool, DocumentSearchError>> done) {
      const Result<bool, DocumentSearchError> replaced = done.takeResult();
      if (!replaced) {
        projectSearchLog(QStringLiteral("ProjectSearchBloc ProjectReplaceRequested error: ") +
                         QString::fromStdString(replaced.error().message));
        emitter(state().copyWith({.status = ProjectSearchStatus::error, .errorMessage = QStringLiteral("Replace failed")}));
        return;
      }
      // A reply of false is not an error: the results and the status stay as they are.
      if (!replaced.value()) return;
      // The replaced result leaves the list at once, taken from the state as it is now, before the
      // new search answers.
      SearchResultSet rest = withoutResult(state().resultsByDocument, e.documentId, e.matchStart, e.matchLength);
      const int count = countSearchResults(rest);
      emitter(state().copyWith({.resultsByDocument = std::move(rest), .totalMatchCount = count}));
      // The other results may have moved: found again, without "Searching...".
      if (!state().query.isEmpty()) startSearch(projectId_, state().query, state().options());
    });
  });
  on<ProjectReplaceAllRequested>([this](const ProjectReplaceAllRequested& e, Emit& emitter) -> QFuture<void> {
    if (state().resultsByDocument.empty()) return QtFuture::makeReadyFuture();
    // A search still under way must not put its results over the replacing status.
    ++searchGeneration_;
    emitter(state().copyWith({.status = ProjectSearchStatus::replacing}));
    auto control = std::make_shared<RunControl>();
    control->onProgress = [this](int done, int total) {
      // The listener is looked up at each report, so one set during a run gets the reports that
      // follow.
      if (progressListener_) progressListener_(done, total);
    };
    // Kept so that stopReplaceAll and the destructor can reach the run.
    replaceAllControl_ = control;
    auto reply = repository_->replaceAllInProject(e.projectId, e.query, e.replacement,
                                                  {e.caseSensitive, e.wholeWord, e.useRegex}, control);
    return continueIn(context(), reply, [this, emitter, control](QFuture<Result<ReplaceAllOutcome, DocumentSearchError>> done) {
      control->onProgress = nullptr;
      // A later replace-all may have put its own control here, and that one must stay.
      if (replaceAllControl_ == control) replaceAllControl_.reset();
      const Result<ReplaceAllOutcome, DocumentSearchError> outcome = done.takeResult();
      if (!outcome) {
        projectSearchLog(QStringLiteral("ProjectSearchBloc ProjectReplaceAllRequested error: ") +
                         QString::fromStdString(outcome.error().message));
        emitter(state().copyWith(
            {.status = ProjectSearchStatus::error, .errorMessage = QStringLiteral("Replace all in project failed")}));
        return;
      }
      auto result = std::make_shared<ReplaceAllResult>();
      result->totalReplacements = outcome.value().totalReplacements();
      result->documentsAffected = static_cast<int>(outcome.value().counts.size());
      result->skippedDocumentIds = outcome.value().skippedDocumentIds;
      // Built from the defaults, so the old results, count and title matches go, as their places
      // may no longer hold after the edits. Only the query and its switches are carried over.
      ProjectSearchState next;
      next.status = ProjectSearchStatus::done;
      next.query = state().query;
      next.caseSensitive = state().caseSensitive;
      next.wholeWord = state().wholeWord;
      next.useRegex = state().useRegex;
      next.replaceAllResult = std::move(result);
      emitter(std::move(next));
    });
  });
}

ProjectSearchBloc::~ProjectSearchBloc() {
  // A replace-all in progress ends after its current document.
  if (replaceAllControl_) {
    // The callback captures this object, so it is taken off before the run is told to stop; the
    // run may hold the control for longer.
    replaceAllControl_->onProgress = nullptr;
    replaceAllControl_->stop();
  }
}

void ProjectSearchBloc::setReplaceAllProgressListener(std::function<void(int, int)> listener) {
  progressListener_ = std::move(listener);
}

void ProjectSearchBloc::stopReplaceAll() {
  // This only asks the run to stop. The status changes when its reply arrives; without a run the
  // call does nothing.
  if (replaceAllControl_) replaceAllControl_->stop();
}

void ProjectSearchBloc::startSearch(const std::string& projectId, const QString& query, const SearchOptions& options) {
  // If search 5 is still running when 6 starts, the answer marked 5 no longer equals the current
  // number and is dropped.
  const int generation = ++searchGeneration_;
  projectId_ = projectId;
  // Titles are few: their search is done by the time the text's is.
  auto titles = repository_->searchTitles(projectId, query, options);
  auto reply = repository_->searchProject(projectId, query, options);
  (void)continueIn(context(), reply,
                   [this, generation, titles](QFuture<Result<SearchResultSet, DocumentSearchError>> done) mutable {
    if (isClosed()) return;
    // A future without a result has nothing to take. It becomes an error answer, so the state does
    // not stay at searching.
    if (done.isCanceled() || done.resultCount() == 0) {
      add(ProjectSearchAnswered(generation, fail(DocumentSearchError{DocumentSearchError::Kind::worker, "no answer"})));
      return;
    }
    std::vector<TitleMatch> named;
    // Taking a result from an unfinished future would block, so titles that are not ready are left
    // out. A failed title search also leaves the list empty and does not fail the text search.
    if (titles.isFinished() && titles.resultCount() > 0) {
      auto answer = titles.takeResult();
      if (answer) named = std::move(answer).value();
    }
    add(ProjectSearchAnswered(generation, done.takeResult(), std::move(named)));
  });
}

}  // namespace tellwick::find_replace
