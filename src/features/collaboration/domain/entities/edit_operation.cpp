/*
 * Encodes edits as JSON, decodes them strictly and puts them in order. fromJson works through
 * three readers with one contract: false with an error that starts with the key, or true with the
 * value filled in, left empty if an optional key is absent. The operation is built only after each
 * reader has passed, so a bad message yields no partial edit. toJson leaves out what is not set,
 * which the readers take as absent.
 */
#include "features/collaboration/domain/entities/edit_operation.h"

#include <limits>

#include "platform/json/json.h"

namespace tellwick::collaboration {

namespace {

std::string keyProblem(const char* key, const char* what) { return std::string("\"") + key + "\" " + what; }

// Only JSON integers: 3.0 is a real and refused.
bool readInteger(const Json& json, const char* key, bool optional, std::optional<qint64>& out, std::string& error) {
  const auto it = json.find(key);
  // Null counts as absent for an optional key; for a required one it is a wrong type, not a
  // missing key.
  if (it == json.end() || it->is_null()) {
    if (optional) return true;
    error = keyProblem(key, it == json.end() ? "is missing" : "is not an integer");
    return false;
  }
  // Must come before the integer check, which also accepts unsigned numbers. 9223372036854775808
  // is one more than qint64 holds and would turn negative in the conversion below.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
    error = keyProblem(key, "is out of range");
    return false;
  }
  if (!it->is_number_integer()) {
    error = keyProblem(key, "is not an integer");
    return false;
  }
  out = it->get<qint64>();
  return true;
}

bool readText(const Json& json, const char* key, bool optional, std::optional<QString>& out, std::string& error) {
  const auto it = json.find(key);
  // A required key that is null passes this test and fails the string check below.
  if (it == json.end() || (optional && it->is_null())) {
    if (optional) return true;
    error = keyProblem(key, "is missing");
    return false;
  }
  if (!it->is_string()) {
    error = keyProblem(key, "is not a string");
    return false;
  }
  const std::string& value = it->get_ref<const std::string&>();
  // Of the keys read here only "text" is optional, so the limit applies to it alone. It is checked
  // on the UTF-8 bytes before the conversion to QString: 65536 bytes pass, 65537 fail.
  if (optional && value.size() > static_cast<std::size_t>(kMaxEditOperationTextBytes)) {
    error = keyProblem(key, "is longer than 64 KB");
    return false;
  }
  out = toQString(value);
  return true;
}

// The placement keys: all absent (an offset-only peer), or all well formed.
bool readPlacement(const Json& json, std::optional<CrdtPlacement>& out, std::string& error) {
  const auto client = json.find("clientId");
  // This key decides: without it the edit is taken as offset-only, and "clock", "origin" and
  // "removed" are not looked at.
  if (client == json.end() || client->is_null()) return true;
  std::optional<QString> clientId;
  std::optional<qint64> clock;
  if (!readText(json, "clientId", false, clientId, error) || !readInteger(json, "clock", false, clock, error)) return false;
  // The empty client stands for the text a node had when co-editing began, so an edit cannot name
  // it as its own session. The unit references below may name it. The length is in UTF-16 code
  // units.
  if (clientId->isEmpty() || clientId->size() > 64) {
    error = keyProblem("clientId", "is not a client id");
    return false;
  }
  CrdtPlacement placement{*clientId, *clock, std::nullopt, {}};
  const auto readUnit = [&](const Json& item, const char* key, bool run, CrdtUnitRun& unit) {
    // A single unit is ["s1", 7]; a run is ["s1", 7, 3] and covers the clocks 7, 8 and 9. The size
    // is tested before the items, so no index goes past the end.
    if (!item.is_array() || item.size() != (run ? 3u : 2u) || !item[0].is_string() || !item[1].is_number_integer() ||
        (run && !item[2].is_number_integer())) {
      error = keyProblem(key, "is not a unit reference");
      return false;
    }
    unit.client = toQString(item[0].get<std::string>());
    unit.clock = item[1].get<qint64>();
    unit.count = run ? item[2].get<qint64>() : 1;
    // An empty run is refused, so each run that is kept covers at least one unit.
    if (unit.count < 1 || unit.client.size() > 64) {
      error = keyProblem(key, "is not a unit reference");
      return false;
    }
    return true;
  };
  if (const auto origin = json.find("origin"); origin != json.end() && !origin->is_null()) {
    CrdtUnitRun unit;
    if (!readUnit(*origin, "origin", false, unit)) return false;
    placement.origin = CrdtUnitId{unit.client, unit.clock};
  }
  if (const auto removed = json.find("removed"); removed != json.end() && !removed->is_null()) {
    if (!removed->is_array()) {
      error = keyProblem("removed", "is not a list");
      return false;
    }
    for (const Json& item : *removed) {
      CrdtUnitRun unit;
      if (!readUnit(item, "removed", true, unit)) return false;
      placement.removed.push_back(std::move(unit));
    }
  }
  // Set only after the last check, so a failure on the way leaves the caller's placement empty.
  out = std::move(placement);
  return true;
}

}  // namespace

// An empty argument means "keep", so this cannot clear a deleteCount. The remaining fields, the id
// among them, are copied unchanged even when the user id is replaced.
EditOperation EditOperation::copyWith(std::optional<qint64> newOffset, std::optional<qint64> newDeleteCount,
                                      std::optional<QString> newUserId) const {
  EditOperation copy = *this;
  if (newOffset) copy.offset = *newOffset;
  if (newDeleteCount) copy.deleteCount = newDeleteCount;
  if (newUserId) copy.userId = *newUserId;
  return copy;
}

Json EditOperation::toJson() const {
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["userId"] = userId.toStdString();
  json["documentId"] = documentId.toStdString();
  json["hlcTimestamp"] = hlcTimestamp;
  json["type"] = type.toStdString();
  json["nodeId"] = nodeId.toStdString();
  json["offset"] = offset;
  if (text) json["text"] = text->toStdString();
  if (deleteCount) json["deleteCount"] = *deleteCount;
  if (placement) {
    json["clientId"] = placement->clientId.toStdString();
    json["clock"] = placement->clock;
    // Without an origin the key is left out, and the decoding reads that as an insertion at the
    // start.
    if (placement->origin) {
      json["origin"] = Json::array({placement->origin->client.toStdString(), placement->origin->clock});
    }
    if (!placement->removed.empty()) {
      Json runs = Json::array();
      // The item order must match what readPlacement expects: client, first clock, count.
      for (const CrdtUnitRun& run : placement->removed) runs.push_back(Json::array({run.client.toStdString(), run.clock, run.count}));
      json["removed"] = std::move(runs);
    }
  }
  return json;
}

Result<EditOperation, QString> EditOperation::fromJson(const Json& json) {
  if (!json.is_object()) return fail(QStringLiteral("the message is not an object"));
  std::string error;
  std::optional<QString> id, userId, documentId, type, nodeId, text;
  std::optional<qint64> timestamp, offset, count;
  // The chain stops at the first key that fails, so the error names the first bad key in this
  // order. Only "text" and "deleteCount" may be absent.
  const bool ok = readText(json, "id", false, id, error) && readText(json, "userId", false, userId, error) &&
                  readText(json, "documentId", false, documentId, error) &&
                  readInteger(json, "hlcTimestamp", false, timestamp, error) &&
                  readText(json, "type", false, type, error) && readText(json, "nodeId", false, nodeId, error) &&
                  readInteger(json, "offset", false, offset, error) && readText(json, "text", true, text, error) &&
                  readInteger(json, "deleteCount", true, count, error);
  std::optional<CrdtPlacement> placement;
  if (!ok || !readPlacement(json, placement, error)) return fail(toQString(error));
  EditOperation op;
  // The required optionals are filled once the chain has passed; before that check, reading them
  // would be undefined.
  op.id = *id;
  op.userId = *userId;
  op.documentId = *documentId;
  op.hlcTimestamp = *timestamp;
  op.type = *type;
  op.nodeId = *nodeId;
  op.offset = *offset;
  op.text = text;
  op.deleteCount = count;
  op.placement = std::move(placement);
  return op;
}

// Two edits stamped 5 by users "a" and "b" are ordered by user, "a" first; with the same user as
// well, the id decides. 0 means that these three fields are equal, not that the edits are.
int EditOperation::compareByCausalOrder(const EditOperation& a, const EditOperation& b) {
  // Compared rather than subtracted, because the difference of two distant timestamps can
  // overflow.
  if (a.hlcTimestamp != b.hlcTimestamp) return a.hlcTimestamp < b.hlcTimestamp ? -1 : 1;
  // QString::compare orders by UTF-16 code units.
  if (const int byUser = a.userId.compare(b.userId); byUser != 0) return byUser < 0 ? -1 : 1;
  const int byId = a.id.compare(b.id);
  return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
}

QString editChannelName(const QString& documentId) { return QStringLiteral("doc:") + documentId; }

}  // namespace tellwick::collaboration
