#pragma once

// The one shape every game-system sample takes: an antagonist, a place, seven
// compendium entries, a chapter in Markdown, the antagonist's stat block and,
// for some systems, a demo page. Each system's builder fills this and hands it
// to writeSystemSample, which writes the rows in that order.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "features/samples/data/sample_writers.h"
#include "platform/json/json.h"

namespace tellwick::samples {

struct SampleAntagonist {
  const char* key;
  const char* name;
  const char* occupation;
  const char* physicalDescription;
  const char* fullName = nullptr;
};

struct SamplePlace {
  const char* key;
  const char* name;
  const char* type;
  const char* description;
  const char* atmosphere = nullptr;
};

struct SampleEntry {
  const char* entityId;
  const char* type;
  const char* document;
  const char* title;
  Json fields;
};

struct SampleChapter {
  const char* key;
  const char* title;
  const char* markdown;
};

struct SampleReference {
  const char* title;
  const char* nodeId;
  const char* heading;
  Json fields;  // "name" and "_system" first, then the template's keys
};

struct SystemSampleContent {
  std::string system;
  SampleAntagonist antagonist;
  SamplePlace place;
  std::vector<SampleEntry> entries;  // spell, hazard, feat, encounter, item, quest, table
  SampleChapter chapter;
  SampleReference reference;
  bool demoLayout = false;
};

// Writes the sample's rows in order; any failed write ends it with that error.
Result<void, DatabaseError> writeSystemSample(const SeedWriter& writer, const std::string& projectId,
                                              const std::string& slug, const DateTime& time,
                                              const SystemSampleContent& content);

// An object whose members keep the given order.
Json object(std::initializer_list<std::pair<const char*, Json>> members);
// A list of texts.
Json texts(std::initializer_list<const char*> items);
// A quest's tasks: {"order": n, "description"} counting from 1.
Json questTasks(std::initializer_list<const char*> descriptions);
// A d6 table's six entries: entry n has both bounds n.
Json d6Entries(std::initializer_list<const char*> results);
// The stat block's fields in its system's template order: "name", "_system",
// then the template's keys, the separate ability scores ("STR": "16") joined
// into the template's scores field ("STR 16, DEX 11"); keys the template
// lacks stay, at the end.
Json templateOrderedStatFields(const std::string& system, const Json& fields);
// A stat block's fields: "name", "_system", then the given ones.
Json statFields(const char* name, const std::string& system,
                std::initializer_list<std::pair<const char*, const char*>> fields);

}  // namespace tellwick::samples
