#pragma once

// The state holder of the project search screen: runs searches through the
// engine, replaces single matches and every match of the project.
//
// The latest search wins: an answer that arrives after a later search (or a
// clear, or a replace-all) started is dropped. After a single replacement the
// holder shows the remaining results at once and then searches again with the
// same query and options, staying in `done`, so every result shown describes
// the stored text again.

#include <functional>
#include <memory>
#include <string>

#include "features/find_replace/bloc/project_search_event.h"
#include "features/find_replace/bloc/project_search_state.h"
#include "features/find_replace/domain/repositories/document_search_repository.h"
#include "platform/state/bloc.h"

namespace tellwick {
class RunControl;
}

namespace tellwick::find_replace {

class ProjectSearchBloc : public Bloc<ProjectSearchEvent, ProjectSearchState> {
 public:
  explicit ProjectSearchBloc(std::shared_ptr<DocumentSearchRepository> repository);
  ~ProjectSearchBloc() override;

  // Hears (done, total) documents of a replace-all in progress.
  void setReplaceAllProgressListener(std::function<void(int done, int total)> listener);
  // Ends a replace-all in progress after the document in hand.
  void stopReplaceAll();

 private:
  using Emit = Emitter<ProjectSearchState>;
  void startSearch(const std::string& projectId, const QString& query, const SearchOptions& options);

  std::shared_ptr<DocumentSearchRepository> repository_;
  std::function<void(int, int)> progressListener_;
  std::shared_ptr<RunControl> replaceAllControl_;
  std::string projectId_;  // of the last search
  int searchGeneration_ = 0;
};

}  // namespace tellwick::find_replace
