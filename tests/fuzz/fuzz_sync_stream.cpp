// The download stream's line decoder on arbitrary bytes: it never crashes,
// and what it accepts is a well-formed operation (a row with a table and an
// id, a put with values, a checkpoint with its cursor), while a refusal
// always says why.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/sync/sync_stream_line.h"

using tellwick::sync::SyncStreamLine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SyncStreamLine line = tellwick::sync::decodeSyncStreamLine(text);
  switch (line.kind) {
    case SyncStreamLine::Kind::put:
      if (!line.row.data.is_object()) std::abort();
      [[fallthrough]];
    case SyncStreamLine::Kind::remove:
      if (line.row.table.empty() || line.row.id.empty()) std::abort();
      if (line.cursor && line.cursor->empty()) std::abort();
      break;
    case SyncStreamLine::Kind::checkpoint:
      if (!line.cursor || line.cursor->empty()) std::abort();
      break;
    case SyncStreamLine::Kind::keepalive:
      if (line.tokenExpiresIn && *line.tokenExpiresIn < 0) std::abort();
      break;
    case SyncStreamLine::Kind::malformed:
      if (line.problem.empty()) std::abort();
      break;
  }
  return 0;
}
