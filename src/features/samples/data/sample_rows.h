#pragma once

// The planning rows of the samples' casts, places, organizations, ties and events, built from their
// seed tables: one mapping of a seed's fields to a row, whatever sample the
// seed comes from. Ids and references stay seed keys (the row writers map
// them); a field the seed leaves out stays absent, so the table's sample
// default fills it.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "features/samples/data/sample_writers.h"
#include "platform/json/json.h"

namespace tellwick::samples {

// The value when one is given, else absent.
Value<std::string> optionalText(const std::optional<std::string>& text);
Value<std::int64_t> optionalNumber(std::optional<int> value);
// A JSON list of texts: absent for an empty list, or for JSON that is no list.
Value<std::string> optionalList(const std::vector<std::string>& texts);
Value<std::string> optionalList(const Json& texts);

// A row of `Row`'s table for a seed: its key, the project and the time.
template <class Row, class Seed>
Row seededRow(const Seed& s, const std::string& projectId, const DateTime& time) {
  Row c;
  c.id = std::string(s.key);
  c.projectId = projectId;
  c.createdAt = time;
  c.updatedAt = time;
  return c;
}

// A character of a seed with the fields every sample's cast has; the
// caller sets the ones its seeds add (age, gender and occupation among them).
template <class Seed>
database::CharactersCompanion sampleCharacterRow(const Seed& s, const std::string& projectId, const DateTime& time) {
  auto c = seededRow<database::CharactersCompanion>(s, projectId, time);
  c.documentId = Value<std::string>::null();
  c.name = std::string(s.name);
  c.fullName = optionalText(s.fullName);
  c.role = std::string(s.role);
  c.aliases = optionalList(s.aliases);
  c.personalityTraits = optionalList(s.traits);
  c.catchphrases = optionalList(s.catchphrases);
  c.tags = optionalList(s.tags);
  c.physicalDescription = optionalText(s.physical);
  c.backstory = optionalText(s.backstory);
  c.motivation = optionalText(s.motivation);
  c.flaw = optionalText(s.flaw);
  c.fear = optionalText(s.fear);
  c.speechPattern = optionalText(s.speech);
  c.notes = optionalText(s.notes);
  return c;
}

// A location of a seed with the fields every sample's places have; a place
// without a parent stands at the top.
template <class Seed>
database::LocationsCompanion sampleLocationRow(const Seed& s, const std::string& projectId, const DateTime& time) {
  auto c = seededRow<database::LocationsCompanion>(s, projectId, time);
  c.documentId = Value<std::string>::null();
  c.parentLocationId = s.parent ? Value<std::string>(*s.parent) : Value<std::string>::null();
  c.name = std::string(s.name);
  c.type = std::string(s.type);
  c.connectedLocationIds = optionalList(s.connected);
  c.characterIds = optionalList(s.characters);
  c.tags = optionalList(s.tags);
  c.description = optionalText(s.description);
  c.history = optionalText(s.history);
  c.significance = optionalText(s.significance);
  c.atmosphere = optionalText(s.atmosphere);
  c.geography = optionalText(s.geography);
  c.culture = optionalText(s.culture);
  c.secrets = optionalText(s.secrets);
  return c;
}

// An organization of a seed with the fields every sample's organizations
// have: its people, its seats and its rivals; the caller sets its texts.
template <class Seed>
database::OrganizationsCompanion sampleOrganizationRow(const Seed& s, const std::string& projectId,
                                                       const DateTime& time) {
  auto c = seededRow<database::OrganizationsCompanion>(s, projectId, time);
  c.documentId = Value<std::string>::null();
  c.name = std::string(s.name);
  c.type = std::string(s.type);
  c.leaderIds = optionalList(s.leaders);
  c.memberIds = optionalList(s.members);
  c.headquarterIds = optionalList(s.headquarters);
  c.rivalOrganizationIds = optionalList(s.rivals);
  return c;
}

// A timeline event of a seed with the fields every sample's events have, on
// no plotline; the caller sets the ones its seeds add.
template <class Seed>
database::TimelineEventsTableCompanion sampleEventRow(const Seed& s, const std::string& projectId,
                                                      const DateTime& time) {
  auto c = seededRow<database::TimelineEventsTableCompanion>(s, projectId, time);
  c.title = std::string(s.title);
  c.description = std::string(s.description);
  c.sortOrder = std::int64_t{s.sortOrder};
  c.plotlineId = Value<std::string>::null();
  c.characterIds = optionalList(s.characters);
  c.locationIds = optionalList(s.locations);
  c.year = std::int64_t{s.year};
  c.month = optionalNumber(s.month);
  c.day = optionalNumber(s.day);
  return c;
}

// A tie between two of the cast.
struct SampleTie {
  const char* key;
  const char* source;
  const char* target;
  const char* type;
  std::optional<std::string> label;
  bool bidirectional;
  int strength;
  const char* description;
};
database::RelationshipsCompanion sampleTieRow(const SampleTie& t, const std::string& projectId, const DateTime& time);

// The cast, places and ties of the short samples, written in their order.
struct SampleCharacter {
  const char* key;
  const char* name;
  std::optional<std::string> fullName;
  const char* role;
  int age;
  const char* gender;
  const char* occupation;
  std::vector<std::string> traits, tags;
  std::optional<std::string> physical, backstory, motivation, flaw, fear, arc;
  std::vector<std::string> aliases = {}, catchphrases = {};
  std::optional<std::string> speech = std::nullopt, notes = std::nullopt;
};
struct SampleLocation {
  const char* key;
  const char* name;
  const char* type;
  std::vector<std::string> characters, tags;
  std::optional<std::string> description, atmosphere;
  std::optional<std::string> parent = std::nullopt;
  std::vector<std::string> connected = {};
  std::optional<std::string> history = std::nullopt, significance = std::nullopt, geography = std::nullopt,
                             culture = std::nullopt, secrets = std::nullopt;
};
Result<void, DatabaseError> writeSampleCharacters(const SeedWriter& writer, const std::string& projectId,
                                              const DateTime& time, std::span<const SampleCharacter> people);
Result<void, DatabaseError> writeSampleLocations(const SeedWriter& writer, const std::string& projectId,
                                              const DateTime& time, std::span<const SampleLocation> places);
Result<void, DatabaseError> writeSampleTies(const SeedWriter& writer, const std::string& projectId,
                                            const DateTime& time, std::span<const SampleTie> ties);

}  // namespace tellwick::samples
