/*
 * Turns socket text into checked frames and back. Decoding goes from cheap to costly checks: size,
 * JSON syntax, then the type of each field, and the first failure ends it with a reason.
 * broadcastOf then looks one level deeper, into the payload of a decoded frame.
 */
#include "core/backend/realtime_frame.h"

namespace tellwick {

namespace {

// A ref is a string; null or absent means none.
bool readRef(const Json& json, const char* key, std::optional<QString>& out) {
  // Returns false only for a wrong type: "7" is stored, the number 7 is refused, and a null or
  // absent ref leaves out untouched.
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = toQString(it->get_ref<const std::string&>());
  return true;
}

}  // namespace

Result<RealtimeFrame, QString> decodeRealtimeFrame(const QByteArray& text) {
  // Exactly 262144 bytes still pass; one more is refused.
  if (text.size() > kMaxRealtimeFrameBytes) return fail(QStringLiteral("the frame is larger than 256 KB"));
  auto parsed = parseJson(text);
  if (!parsed) return fail(QStringLiteral("the frame is not JSON"));
  const Json& json = *parsed;
  if (!json.is_object()) return fail(QStringLiteral("the frame is not an object"));
  const Json* topic = jsonFind(json, "topic");
  const Json* event = jsonFind(json, "event");
  if (!topic || !topic->is_string() || !event || !event->is_string())
    return fail(QStringLiteral("the frame has no topic or event"));
  RealtimeFrame frame;
  frame.topic = toQString(topic->get_ref<const std::string&>());
  frame.event = toQString(event->get_ref<const std::string&>());
  // An absent or null payload leaves the frame's default empty object, so later lookups in it
  // always have an object to search.
  if (const Json* payload = jsonFind(json, "payload"); payload && !payload->is_null()) {
    if (!payload->is_object()) return fail(QStringLiteral("the frame's payload is not an object"));
    frame.payload = *payload;
  }
  if (!readRef(json, "ref", frame.ref) || !readRef(json, "join_ref", frame.joinRef))
    return fail(QStringLiteral("the frame's ref is not a string"));
  return frame;
}

QByteArray encodeRealtimeFrame(const RealtimeFrame& frame) {
  Json json = Json::object();
  json["topic"] = frame.topic.toStdString();
  json["event"] = frame.event.toStdString();
  json["payload"] = frame.payload;
  // A missing ref is written as null, which readRef reads back as none.
  json["ref"] = frame.ref ? Json(frame.ref->toStdString()) : Json();
  json["join_ref"] = frame.joinRef ? Json(frame.joinRef->toStdString()) : Json();
  return QByteArray::fromStdString(dumpJson(json));
}

std::optional<RealtimeBroadcast> broadcastOf(const RealtimeFrame& frame) {
  if (frame.event != QLatin1String("broadcast")) return std::nullopt;
  const Json* event = jsonFind(frame.payload, "event");
  const Json* inner = jsonFind(frame.payload, "payload");
  // An inner payload must be an object; a string, list or null there yields no broadcast.
  if (!event || !event->is_string() || !inner || !inner->is_object()) return std::nullopt;
  // The envelope's "type" stays out: the inner payload is the message as sent.
  return RealtimeBroadcast{toQString(event->get_ref<const std::string&>()), *inner};
}

}  // namespace tellwick
