/*
 * Snapshots are created with a fresh id and a local time, and are converted to and from JSON.
 * Reading is strict about the texts and the time and reports a problem as a message, while the
 * automatic flag falls back to false.
 */
#include "features/binder/domain/entities/snapshot_entity.h"

#include <QUuid>
#include <chrono>

#include "platform/prefs/legacy_preference_values.h"

namespace tellwick::binder {

DateTime snapshotClockNow() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return DateTime::fromMicrosecondsSinceEpoch(micros, DateTime::Kind::Local);
}

SnapshotEntity SnapshotEntity::create(std::string content, std::string documentId, std::string name, bool isAuto,
                                      DateTime at) {
  const DateTime local = at.toLocal();
  std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  // The members are filled in declaration order, with the content fourth although it is the first
  // parameter. The four texts share a type, so a swapped pair would still compile.
  return SnapshotEntity{std::move(id), std::move(documentId), std::move(name), std::move(content), local, isAuto};
}

SnapshotEntity SnapshotEntity::create(std::string content, std::string documentId, std::string name, bool isAuto) {
  return create(std::move(content), std::move(documentId), std::move(name), isAuto, snapshotClockNow());
}

Json SnapshotEntity::toJson() const {
  std::string wallTime = createdAt.toLocal().toString();
  // Index 10 is the separator after a ten-character date; putting a T there gives the ISO 8601
  // form. The size check guards the index.
  if (wallTime.size() > 10) wallTime[10] = 'T';
  Json json = Json::object();
  json["id"] = id;
  json["documentId"] = documentId;
  json["name"] = name;
  json["content"] = content;
  json["createdAt"] = wallTime;
  json["isAuto"] = isAuto;
  return json;
}

Result<SnapshotEntity, std::string> SnapshotEntity::fromJson(const Json& json) {
  if (!json.is_object()) return fail(std::string("a snapshot is not an object"));
  std::string problem;
  // Each lookup runs only if the one before succeeded, so `problem` keeps the first failure and a
  // null `createdAt` stands for a failure at any step.
  const std::string* id = legacyRequiredText(json, "id", problem);
  const std::string* documentId = id ? legacyRequiredText(json, "documentId", problem) : nullptr;
  const std::string* name = documentId ? legacyRequiredText(json, "name", problem) : nullptr;
  const std::string* content = name ? legacyRequiredText(json, "content", problem) : nullptr;
  const std::string* createdAt = content ? legacyRequiredText(json, "createdAt", problem) : nullptr;
  if (createdAt == nullptr) return fail(problem);
  auto time = legacyTime(*createdAt, "createdAt");
  if (!time) return fail(time.error().message);
  const Json* isAuto = jsonFind(json, "isAuto");
  // The pointers refer into `json`, so the texts are copied into the result. A flag that is not a
  // boolean, such as 1, reads as false.
  return SnapshotEntity{*id, *documentId, *name, *content, time->toLocal(),
                        isAuto != nullptr && isAuto->is_boolean() && isAuto->get<bool>()};
}

}  // namespace tellwick::binder
