#pragma once

// One transaction (a savepoint inside an open one) around a body that
// reports DatabaseError: the body's first error rolls this level back and is
// what the caller gets, unchanged.

#include <functional>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

Result<void, DatabaseError> runInTransaction(AppDatabase& db, const std::function<Result<void, DatabaseError>()>& body);

}  // namespace tellwick::database
