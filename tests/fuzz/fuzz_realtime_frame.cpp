// The realtime socket's frame decoder and the co-editing edit inside a
// broadcast, on arbitrary bytes: whatever decodes writes back to a text that
// decodes to the same frame and the same edit.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/backend/realtime_frame.h"
#include "features/collaboration/domain/entities/edit_operation.h"

using namespace tellwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  auto frame = decodeRealtimeFrame(text);
  if (!frame) return 0;
  auto again = decodeRealtimeFrame(encodeRealtimeFrame(*frame));
  if (!again || again->topic != frame->topic || again->event != frame->event || again->ref != frame->ref ||
      again->joinRef != frame->joinRef)
    std::abort();
  const std::optional<RealtimeBroadcast> broadcast = broadcastOf(*frame);
  if (!broadcast) return 0;
  auto operation = collaboration::EditOperation::fromJson(broadcast->payload);
  if (!operation) return 0;
  auto back = collaboration::EditOperation::fromJson(operation->toJson());
  if (!back || !(*back == *operation)) std::abort();
  return 0;
}
