#include "features/collaboration/domain/entities/edit_operation.h"

#include <limits>

#include "platform/json/json.h"

namespace tellwick::collaboration {

namespace {

std::string keyProblem(const char* key, const char* what) { return std::string("\"") + key + "\" " + what; }

// Only JSON integers: 3.0 is a real and refused.
bool readInteger(const Json& json, const char* key, bool optional, std::optional<qint64>& out, std::string& error) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) {
    if (optional) return true;
    error = keyProblem(key, it == json.end() ? "is missing" : "is not an integer");
    return false;
  }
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
  if (optional && value.size() > static_cast<std::size_t>(kMaxEditOperationTextBytes)) {
    error = keyProblem(key, "is longer than 64 KB");
    return false;
  }
  out = toQString(value);
  return true;
}

}  // namespace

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
  return json;
}

Result<EditOperation, QString> EditOperation::fromJson(const Json& json) {
  if (!json.is_object()) return fail(QStringLiteral("the message is not an object"));
  std::string error;
  std::optional<QString> id, userId, documentId, type, nodeId, text;
  std::optional<qint64> timestamp, offset, count;
  const bool ok = readText(json, "id", false, id, error) && readText(json, "userId", false, userId, error) &&
                  readText(json, "documentId", false, documentId, error) &&
                  readInteger(json, "hlcTimestamp", false, timestamp, error) &&
                  readText(json, "type", false, type, error) && readText(json, "nodeId", false, nodeId, error) &&
                  readInteger(json, "offset", false, offset, error) && readText(json, "text", true, text, error) &&
                  readInteger(json, "deleteCount", true, count, error);
  if (!ok) return fail(toQString(error));
  EditOperation op;
  op.id = *id;
  op.userId = *userId;
  op.documentId = *documentId;
  op.hlcTimestamp = *timestamp;
  op.type = *type;
  op.nodeId = *nodeId;
  op.offset = *offset;
  op.text = text;
  op.deleteCount = count;
  return op;
}

int EditOperation::compareByCausalOrder(const EditOperation& a, const EditOperation& b) {
  if (a.hlcTimestamp != b.hlcTimestamp) return a.hlcTimestamp < b.hlcTimestamp ? -1 : 1;
  // QString::compare orders by UTF-16 code units.
  if (const int byUser = a.userId.compare(b.userId); byUser != 0) return byUser < 0 ? -1 : 1;
  const int byId = a.id.compare(b.id);
  return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
}

QString editChannelName(const QString& documentId) { return QStringLiteral("doc:") + documentId; }

}  // namespace tellwick::collaboration
