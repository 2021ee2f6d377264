#pragma once

// The project's named styles as the toolbar's style list and the editor
// views follow them. Loaded once when the screen opens and again after the
// styles are edited; it holds no subscription.

#include <QString>

#include <vector>

#include "features/documents/domain/style_definition.h"
#include "platform/state/cubit.h"

namespace tellwick::editing {

class NamedStylesRepository;

class NamedStylesCubit : public Cubit<std::vector<StyleDefinition>> {
 public:
  explicit NamedStylesCubit(NamedStylesRepository& repository);

  // The stored styles in list order; an empty list when they cannot be read.
  void load(const QString& projectId);

 private:
  NamedStylesRepository* repository_;
};

}  // namespace tellwick::editing
