#pragma once

// The realtime socket's frames: JSON texts {"topic", "event", "payload",
// "ref", "join_ref"}. They come from the backend and from peers, so the
// decoding refuses anything but that shape (Qt Core only).

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick {

// A larger frame is refused before it is parsed.
inline constexpr int kMaxRealtimeFrameBytes = 256 * 1024;

struct RealtimeFrame {
  QString topic;
  QString event;
  Json payload = Json::object();
  std::optional<QString> ref;
  std::optional<QString> joinRef;
};

// A broadcast's own event name and the payload it carries.
struct RealtimeBroadcast {
  QString event;
  Json payload;
};

[[nodiscard]] Result<RealtimeFrame, QString> decodeRealtimeFrame(const QByteArray& text);
QByteArray encodeRealtimeFrame(const RealtimeFrame& frame);

// The inner message of a "broadcast" frame: {"type": "broadcast", "event",
// "payload": {…}}; none for another event or another shape.
std::optional<RealtimeBroadcast> broadcastOf(const RealtimeFrame& frame);

}  // namespace tellwick
