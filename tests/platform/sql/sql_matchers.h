#pragma once

// Short assertions on the SQL layer's results; a failure prints SQLite's error.

#include <gmock/gmock.h>

#include "platform/sql/sql_error.h"

namespace tellwick::sql {

MATCHER(IsOk, "succeeds") {
  if (arg.ok()) return true;
  *result_listener << "failed with " << arg.error().describe();
  return false;
}

MATCHER_P(FailsWithCode, code, "fails with SQLite code " + ::testing::PrintToString(code)) {
  if (arg.ok()) {
    *result_listener << "succeeded";
    return false;
  }
  *result_listener << "failed with " << arg.error().describe();
  return arg.error().code == code;
}

}  // namespace tellwick::sql
