/*
 * Checks that timelineErrorText gives each kind of failure listed its own lead-in and then the
 * caller's detail, by comparing whole sentences.
 */
#include <gtest/gtest.h>

#include "features/timeline/presentation/screens/timeline_error_text.h"

namespace tellwick::timeline {
namespace {

TEST(TimelineErrorTextTest, EachFailureIsWordedWithItsOwnText) {
  const struct {
    TimelineFailure failure;
    const char* text;
  } cases[] = {
      {TimelineFailure::load, "Failed to load timeline: disk I/O error"},
      {TimelineFailure::add, "Failed to add event: disk I/O error"},
      {TimelineFailure::update, "Failed to update event: disk I/O error"},
      {TimelineFailure::remove, "Failed to delete event: disk I/O error"},
      {TimelineFailure::reorder, "Failed to reorder event: disk I/O error"},
      {TimelineFailure::connect, "Failed to connect events: disk I/O error"},
      {TimelineFailure::watch, "Failed to watch timeline updates: disk I/O error"},
  };
  for (const auto& c : cases) {
    // One detail string serves all cases, so only the lead-in varies: remove must give "Failed to
    // delete event: " and then "disk I/O error".
    EXPECT_EQ(timelineErrorText(TimelineError{c.failure, "disk I/O error"}), QString::fromUtf8(c.text));
  }
}

}  // namespace
}  // namespace tellwick::timeline
