#pragma once

// How both hosts of the scratchpad (the editor's side panel and the
// scratchpad screen, which builds on the editor's screens) create its items:
// one CreateDocumentEvent to the project's binder (which picks the folder for
// the type), answered once the binder has inserted the item or failed to.

#include <QFuture>
#include <string>

#include "features/scratchpad/domain/scratchpad_conversion_service.h"

namespace tellwick::binder {
class BinderBloc;
}

namespace tellwick::editor {

// A null or closed binder answers with the binder's failure text.
QFuture<scratchpad::ConversionOutcome> convertThroughBinder(binder::BinderBloc* binder, const std::string& projectId,
                                                            const scratchpad::ConversionPreparation& item);

}  // namespace tellwick::editor
