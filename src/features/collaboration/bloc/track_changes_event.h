#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tellwick::collaboration {

struct TrackChangesEvent {
  virtual ~TrackChangesEvent() = default;
};

struct ToggleTrackChanges : TrackChangesEvent {};

struct SetRevisionPass : TrackChangesEvent {
  explicit SetRevisionPass(std::int64_t p) : pass(p) {}
  std::int64_t pass;
};

// Declared for recording the writer's own edits; nothing sends it yet.
struct RecordChange : TrackChangesEvent {};

struct AcceptChange : TrackChangesEvent {
  explicit AcceptChange(std::string id) : changeId(std::move(id)) {}
  std::string changeId;
};

struct RejectChange : TrackChangesEvent {
  explicit RejectChange(std::string id) : changeId(std::move(id)) {}
  std::string changeId;
};

struct AcceptAllChanges : TrackChangesEvent {};
struct RejectAllChanges : TrackChangesEvent {};

struct LoadChangesForDocument : TrackChangesEvent {
  explicit LoadChangesForDocument(std::string id) : documentId(std::move(id)) {}
  std::string documentId;
};

struct ClearChanges : TrackChangesEvent {};

// Sent by the state holder itself on each notification of its watch.
struct InternalRefreshChanges : TrackChangesEvent {};

}  // namespace tellwick::collaboration
