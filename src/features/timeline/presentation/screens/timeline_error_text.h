#pragma once

// The writer's words for a failed timeline state.

#include <QString>

#include "features/timeline/bloc/timeline_bloc.h"

namespace tellwick::timeline {

QString timelineErrorText(const TimelineError& error);

}  // namespace tellwick::timeline
