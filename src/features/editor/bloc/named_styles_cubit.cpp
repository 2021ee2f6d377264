/*
 * Replaces the held style list with what the repository returns for a project, so a failed read
 * also drops the styles held before.
 */
#include "features/editor/bloc/named_styles_cubit.h"

#include "features/documents/data/named_styles_repository.h"

namespace tellwick::editing {

NamedStylesCubit::NamedStylesCubit(NamedStylesRepository& repository)
    : Cubit(std::vector<StyleDefinition>{}), repository_(&repository) {}

void NamedStylesCubit::load(const QString& projectId) {
  auto styles = repository_->getStyles(projectId);
  emitState(styles ? std::move(styles.value()) : std::vector<StyleDefinition>{});
}

}  // namespace tellwick::editing
