#pragma once

// The novel sample's parts, shared between its files.

#include <string>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::samples {
struct SeedWriter;
}

namespace tellwick::samples::novel {

using database::DatabaseError;

// Characters, locations, organizations, relationships and timeline events.
Result<void, DatabaseError> writeStoryBible(const SeedWriter& writer, const std::string& projectId,
                                            const DateTime& time);

// The Markdown of each document with content, by seed key (empty for an
// unknown key).
const char* documentMarkdown(const std::string& key);

}  // namespace tellwick::samples::novel
