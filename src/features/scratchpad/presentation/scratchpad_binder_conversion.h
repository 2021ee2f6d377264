#pragma once

// How both hosts of the scratchpad create its items: one CreateDocumentEvent
// to the project's binder (which picks the folder for the type), answered
// once the binder has inserted the item or failed to.

#include <QFuture>
#include <string>

#include "features/scratchpad/domain/scratchpad_conversion_service.h"

namespace tellwick::binder {
class BinderBloc;
}

namespace tellwick::scratchpad {

// A null or closed binder answers with the binder's failure text.
QFuture<ConversionOutcome> convertThroughBinder(binder::BinderBloc* binder, const std::string& projectId,
                                                const ConversionPreparation& item);

}  // namespace tellwick::scratchpad
