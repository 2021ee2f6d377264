#pragma once

// Small pieces the character and relationship tools share in their answers
// and snapshots. Named, not anonymous: the handlers are built together in one
// unit, where file-local helpers of the same name would meet.

#include <QUuid>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/database/tables/database_error.h"
#include "platform/json/json.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::ai::tooltext {

// The values one after another, with ", " between.
inline std::string joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& value : values) out += (out.empty() ? "" : ", ") + value;
  return out;
}

// A new random (version 4) id without braces.
inline std::string newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

inline Json optionalJson(const std::optional<std::string>& value) { return value ? Json(*value) : Json(); }

// A database failure becomes the executor's "Error executing <tool>: <error>".
template <class T>
T orThrow(Result<T, database::DatabaseError> result) {
  if (!result) throw std::runtime_error(result.error().message());
  return std::move(result).value();
}

inline void orThrow(const Result<void, database::DatabaseError>& result) {
  if (!result) throw std::runtime_error(result.error().message());
}

// A snapshot's reader: each key's kind is tested, the first mismatch is the reason.
class SnapshotReader {
 public:
  explicit SnapshotReader(const Json& json) : json_(json) {}

  bool ok() const { return !error_; }
  const std::string& error() const { return *error_; }

  std::string required(const char* key) {
    auto found = json_.find(key);
    if (found == json_.end() || !found->is_string()) {
      failWith(std::string("\"") + key + "\" must be a text");
      return {};
    }
    return found->get<std::string>();
  }
  DateTime time(const char* key) {
    const std::string text = required(key);
    if (!ok()) return {};
    auto parsed = DateTime::parseIso8601(text);
    if (!parsed) failWith(std::string("\"") + key + "\" is not an ISO-8601 time");
    return parsed.value_or(DateTime());
  }
  std::optional<std::string> text(const char* key) {
    auto found = json_.find(key);
    if (found == json_.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
      failWith(std::string("\"") + key + "\" must be a text or null");
      return std::nullopt;
    }
    return found->get<std::string>();
  }
  std::optional<std::int64_t> integer(const char* key) {
    auto found = json_.find(key);
    if (found == json_.end() || found->is_null()) return std::nullopt;
    if (!found->is_number_integer()) {
      failWith(std::string("\"") + key + "\" must be an integer or null");
      return std::nullopt;
    }
    return found->get<std::int64_t>();
  }
  std::vector<std::string> list(const char* key) {
    std::vector<std::string> out;
    auto found = json_.find(key);
    if (found == json_.end() || found->is_null()) return out;
    if (!found->is_array()) {
      failWith(std::string("\"") + key + "\" must be a list of texts");
      return out;
    }
    for (const Json& element : *found) {
      if (!element.is_string()) {
        failWith(std::string("\"") + key + "\" must be a list of texts");
        return {};
      }
      out.push_back(element.get<std::string>());
    }
    return out;
  }

 private:
  void failWith(std::string reason) {
    if (!error_) error_ = std::move(reason);
  }
  const Json& json_;
  std::optional<std::string> error_;
};

}  // namespace tellwick::ai::tooltext
