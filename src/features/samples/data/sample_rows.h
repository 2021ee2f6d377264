#pragma once

// The planning rows of the samples' casts, places, organizations, ties and events, built from their
// seed tables: one mapping of a seed's fields to a row, whatever sample the
// seed comes from. Ids and references stay seed keys (the row writers map
// them); a field the seed leaves out stays absent, so the table's sample
// default fills it.

#include <optional>
#include <span>
#include <string>
#include <utility>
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

// A seed's field as its column's value: a text as it is, a count as a
// 64-bit number, an optional text or number and a list absent when missing.
inline Value<std::string> seedColumn(const char* text) { return std::string(text); }
inline Value<std::string> seedColumn(const std::optional<std::string>& text) { return optionalText(text); }
inline Value<std::int64_t> seedColumn(int value) { return std::int64_t{value}; }
inline Value<std::int64_t> seedColumn(std::optional<int> value) { return optionalNumber(value); }
inline Value<bool> seedColumn(bool value) { return value; }
inline Value<std::string> seedColumn(const std::vector<std::string>& texts) { return optionalList(texts); }
inline Value<std::string> seedColumn(const Json& texts) { return optionalList(texts); }

// A row's column and the seed's field it is made from.
template <class RowMember, class SeedMember>
constexpr std::pair<RowMember, SeedMember> col(RowMember row, SeedMember seed) {
  return {row, seed};
}

// Sets each listed column of the row from its seed field.
template <class Row, class Seed, class... Columns>
void setColumns(Row& row, const Seed& seed, const Columns&... columns) {
  ((row.*columns.first = seedColumn(seed.*columns.second)), ...);
}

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
// caller sets the ones its seeds add.
template <class S>
database::CharactersCompanion sampleCharacterRow(const S& s, const std::string& projectId, const DateTime& time) {
  using R = database::CharactersCompanion;
  auto c = seededRow<R>(s, projectId, time);
  c.documentId = Value<std::string>::null();
  setColumns(c, s, col(&R::name, &S::name), col(&R::fullName, &S::fullName), col(&R::role, &S::role),
             col(&R::age, &S::age), col(&R::gender, &S::gender), col(&R::occupation, &S::occupation),
             col(&R::aliases, &S::aliases), col(&R::personalityTraits, &S::traits),
             col(&R::catchphrases, &S::catchphrases), col(&R::tags, &S::tags),
             col(&R::physicalDescription, &S::physical), col(&R::backstory, &S::backstory),
             col(&R::motivation, &S::motivation), col(&R::flaw, &S::flaw), col(&R::fear, &S::fear),
             col(&R::speechPattern, &S::speech), col(&R::notes, &S::notes));
  return c;
}

// A location of a seed with the fields every sample's places have; a place
// without a parent stands at the top.
template <class S>
database::LocationsCompanion sampleLocationRow(const S& s, const std::string& projectId, const DateTime& time) {
  using R = database::LocationsCompanion;
  auto c = seededRow<R>(s, projectId, time);
  c.documentId = Value<std::string>::null();
  c.parentLocationId = s.parent ? Value<std::string>(*s.parent) : Value<std::string>::null();
  setColumns(c, s, col(&R::name, &S::name), col(&R::type, &S::type), col(&R::connectedLocationIds, &S::connected),
             col(&R::characterIds, &S::characters), col(&R::tags, &S::tags), col(&R::description, &S::description),
             col(&R::history, &S::history), col(&R::significance, &S::significance),
             col(&R::atmosphere, &S::atmosphere), col(&R::geography, &S::geography), col(&R::culture, &S::culture),
             col(&R::secrets, &S::secrets));
  return c;
}

// An organization of a seed with the fields every sample's organizations
// have: its people, its seats and its rivals; the caller sets its texts.
template <class S>
database::OrganizationsCompanion sampleOrganizationRow(const S& s, const std::string& projectId, const DateTime& time) {
  using R = database::OrganizationsCompanion;
  auto c = seededRow<R>(s, projectId, time);
  c.documentId = Value<std::string>::null();
  setColumns(c, s, col(&R::name, &S::name), col(&R::type, &S::type), col(&R::leaderIds, &S::leaders),
             col(&R::memberIds, &S::members), col(&R::headquarterIds, &S::headquarters),
             col(&R::rivalOrganizationIds, &S::rivals));
  return c;
}

// A timeline event of a seed with the fields every sample's events have, on
// no plotline; the caller sets the ones its seeds add.
template <class S>
database::TimelineEventsTableCompanion sampleEventRow(const S& s, const std::string& projectId, const DateTime& time) {
  using R = database::TimelineEventsTableCompanion;
  auto c = seededRow<R>(s, projectId, time);
  c.plotlineId = Value<std::string>::null();
  setColumns(c, s, col(&R::title, &S::title), col(&R::description, &S::description),
             col(&R::sortOrder, &S::sortOrder), col(&R::characterIds, &S::characters),
             col(&R::locationIds, &S::locations), col(&R::year, &S::year), col(&R::month, &S::month),
             col(&R::day, &S::day));
  return c;
}

// The row of a long sample's event (its seed starts with a `SampleDatedEvent`);
// the caller sets the ones its seeds add.
template <class S>
database::TimelineEventsTableCompanion sampleDatedEventRow(const S& s, const std::string& projectId,
                                                           const DateTime& time) {
  using R = database::TimelineEventsTableCompanion;
  auto c = sampleEventRow(s, projectId, time);
  setColumns(c, s, col(&R::storyDate, &S::storyDate), col(&R::isRequired, &S::required), col(&R::hour, &S::hour),
             col(&R::endYear, &S::endYear), col(&R::endMonth, &S::endMonth));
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

// The head of a long sample's event: what every event has, with its story
// date, hour and end, and whether the story needs it.
struct SampleDatedEvent {
  const char* key;
  const char* title;
  const char* storyDate;
  int sortOrder, year;
  std::optional<int> month, day, hour, endYear, endMonth;
  bool required;
};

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
