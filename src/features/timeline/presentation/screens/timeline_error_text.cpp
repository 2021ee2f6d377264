/*
 * Turns a failed timeline state into one line of text: a phrase naming the operation that failed,
 * followed by the error's own detail.
 */
#include "features/timeline/presentation/screens/timeline_error_text.h"

namespace tellwick::timeline {

QString timelineErrorText(const TimelineError& error) {
  // The load wording is the starting value, so a failure the switch has no case for gets it too.
  const char* prefix = "Failed to load timeline: ";
  switch (error.failure) {
    case TimelineFailure::load: break;
    case TimelineFailure::add: prefix = "Failed to add event: "; break;
    case TimelineFailure::update: prefix = "Failed to update event: "; break;
    case TimelineFailure::remove: prefix = "Failed to delete event: "; break;
    case TimelineFailure::reorder: prefix = "Failed to reorder event: "; break;
    case TimelineFailure::connect: prefix = "Failed to connect events: "; break;
    case TimelineFailure::watch: prefix = "Failed to watch timeline updates: "; break;
  }
  return QString::fromUtf8(prefix) + QString::fromStdString(error.detail);
}

}  // namespace tellwick::timeline
