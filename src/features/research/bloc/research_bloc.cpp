/*
 * Passes renames and deletes to the repository and turns a failed one into a ResearchError that
 * carries the repository's own reason. A success emits nothing, so the state stays what it was,
 * even when that is an earlier error.
 */
#include "features/research/bloc/research_bloc.h"

#include "features/research/data/research_repository.h"

namespace tellwick::research {

// The repository must not be null, since the rename and delete handlers call it without a check.
ResearchBloc::ResearchBloc(std::shared_ptr<ResearchRepository> repository)
    : Bloc(ResearchState{ResearchInitial{}}), repository_(std::move(repository)) {
  // Loads and imports go through the binder and the import dialogs; these hold nothing.
  on<LoadResearchItems>([](const LoadResearchItems&, Emitter<ResearchState>) {});
  on<ImportResearchFile>([](const ImportResearchFile&, Emitter<ResearchState>) {});
  on<ImportWebPage>([](const ImportWebPage&, Emitter<ResearchState>) {});
  on<RenameResearchItem>([this](const RenameResearchItem& event, Emitter<ResearchState> emitter) {
    auto renamed = repository_->renameItem(event.id, event.title);
    if (!renamed) emitter(ResearchError{QStringLiteral("Failed to rename research item: ") + renamed.error()});
  });
  on<DeleteResearchItem>([this](const DeleteResearchItem& event, Emitter<ResearchState> emitter) {
    auto deleted = repository_->deleteItem(event.id);
    if (!deleted) emitter(ResearchError{QStringLiteral("Failed to delete research item: ") + deleted.error()});
  });
}

}  // namespace tellwick::research
