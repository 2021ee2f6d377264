#pragma once

// The preview of a reader that always gives one: a failure or none fails the
// test (and gives an empty preview).

#include <gtest/gtest.h>

#include "features/import/domain/entities/import_entities.h"

namespace tellwick::testing {

inline importing::ImportPreview previewOf(const importing::ImportRead& read) {
  EXPECT_TRUE(read.ok() && read.value().has_value());
  return read.ok() && read.value() ? *read.value() : importing::ImportPreview();
}

}  // namespace tellwick::testing
