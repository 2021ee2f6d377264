#pragma once

// Small pieces the character and relationship tools share in their answers
// and snapshots. Named, not anonymous: the handlers are built together in one
// unit, where file-local helpers of the same name would meet.

#include <QUuid>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/database/tables/database_error.h"
#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick::ai::tooltext {

inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }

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

}  // namespace tellwick::ai::tooltext
