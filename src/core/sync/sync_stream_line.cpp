/*
 * Turns one line of download text into a SyncStreamLine, checking each part before it is used. The
 * decoder looks for the keys put, remove, checkpoint_complete and keepalive in that order, and the
 * first one found decides the kind. Both row kinds share rowLine, and a failed check returns a
 * fresh malformed line, so half-filled fields do not reach the caller.
 */
#include "core/sync/sync_stream_line.h"

namespace tellwick::sync {

namespace {

SyncStreamLine malformed(std::string problem) {
  SyncStreamLine line;
  line.problem = std::move(problem);
  return line;
}

// A cursor is the backend's position text; a whole number is taken as its text.
std::optional<std::string> cursorOf(const Json& value) {
  // The text "a7" stays as it is and the number 42 becomes "42"; an empty text, 4.5 or an object
  // gives no cursor.
  if (value.is_string() && !value.get<std::string>().empty()) return value.get<std::string>();
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  return std::nullopt;
}

bool isName(const Json* value) { return value && value->is_string() && !value->get<std::string>().empty(); }

SyncStreamLine rowLine(const Json& body, const Json& object, SyncStreamLine::Kind kind) {
  if (!body.is_object()) return malformed("row is not an object");
  const Json* table = jsonFind(body, "table");
  const Json* id = jsonFind(body, "id");
  if (!isName(table) || !isName(id)) return malformed("row without table or id");
  SyncStreamLine line;
  line.kind = kind;
  line.row.kind = kind == SyncStreamLine::Kind::put ? DownloadedRow::Kind::put : DownloadedRow::Kind::remove;
  line.row.table = table->get<std::string>();
  line.row.id = id->get<std::string>();
  if (kind == SyncStreamLine::Kind::put) {
    const Json* data = jsonFind(body, "data");
    if (!data || !data->is_object()) return malformed("put without data");
    line.row.data = *data;
  }
  // The cursor sits beside the row object, not inside it, and may be absent; one that is present
  // but unusable spoils the whole line.
  if (const Json* cursor = jsonFind(object, "cursor")) {
    line.cursor = cursorOf(*cursor);
    if (!line.cursor) return malformed("cursor is neither a text nor a whole number");
  }
  return line;
}

}  // namespace

SyncStreamLine decodeSyncStreamLine(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return malformed("empty line");
  auto parsed = parseJson(text);
  if (!parsed) return malformed("not JSON");
  const Json& object = parsed.value();
  if (!object.is_object()) return malformed("not an object");
  if (const Json* put = jsonFind(object, "put")) return rowLine(*put, object, SyncStreamLine::Kind::put);
  if (const Json* remove = jsonFind(object, "remove")) return rowLine(*remove, object, SyncStreamLine::Kind::remove);
  if (const Json* checkpoint = jsonFind(object, "checkpoint_complete")) {
    if (!checkpoint->is_object()) return malformed("checkpoint is not an object");
    const Json* cursor = jsonFind(*checkpoint, "cursor");
    SyncStreamLine line;
    line.kind = SyncStreamLine::Kind::checkpoint;
    if (cursor) line.cursor = cursorOf(*cursor);
    // Unlike a row, a checkpoint must have a cursor, so a missing one and an unusable one end the
    // same way.
    if (!line.cursor) return malformed("checkpoint without cursor");
    // Only a literal true counts; a value such as 1 or "true" leaves full false.
    if (const Json* full = jsonFind(*checkpoint, "full")) line.full = full->is_boolean() && full->get<bool>();
    return line;
  }
  if (const Json* keepalive = jsonFind(object, "keepalive")) {
    if (!keepalive->is_object()) return malformed("keepalive is not an object");
    SyncStreamLine line;
    line.kind = SyncStreamLine::Kind::keepalive;
    if (const Json* expires = jsonFind(*keepalive, "token_expires_in")) {
      if (!expires->is_number()) return malformed("token_expires_in is not a number");
      // Clamped, so a huge or fractional figure cannot overflow.
      const double seconds = expires->get<double>();
      // For example -5 gives 0, 90.7 gives 90 and 1e300 gives 1000000000000. The bounds are
      // checked before the cast because converting a double outside the integer's range is
      // undefined.
      line.tokenExpiresIn = seconds <= 0 ? 0 : seconds >= 1e12 ? std::int64_t{1000000000000} : static_cast<std::int64_t>(seconds);
    }
    return line;
  }
  return malformed("unknown line kind");
}

}  // namespace tellwick::sync
