#pragma once

// One line of the sync service's download stream (NDJSON, one JSON object a
// line): a row put or removed, a checkpoint, or a keepalive. The bytes come
// from the network, so anything else is a malformed line whose reason never
// quotes the line itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/sync/download_apply.h"

namespace tellwick::sync {

struct SyncStreamLine {
  enum class Kind { put, remove, checkpoint, keepalive, malformed };
  Kind kind = Kind::malformed;
  DownloadedRow row;                          // put and remove
  std::optional<std::string> cursor;          // put, remove and checkpoint
  std::optional<std::int64_t> tokenExpiresIn;  // keepalive, in seconds
  bool full = false;                          // checkpoint: it ends the whole set of rows again
  std::string problem;                        // malformed: what was wrong, for the log
};

// Never throws; a blank line is malformed ("empty line").
SyncStreamLine decodeSyncStreamLine(std::string_view line);

}  // namespace tellwick::sync
