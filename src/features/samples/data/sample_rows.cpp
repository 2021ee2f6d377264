/*
 * Turns seeds into table rows and hands them to a SeedWriter one at a time. The optional helpers
 * choose between a set value and an absent one, and setColumns reaches them through seedColumn.
 * The write loops keep the order of their span and stop at the first error, leaving earlier rows
 * written.
 */
#include "features/samples/data/sample_rows.h"

namespace tellwick::samples {

Value<std::string> optionalText(const std::optional<std::string>& text) {
  return text ? Value<std::string>(*text) : Value<std::string>();
}

Value<std::int64_t> optionalNumber(std::optional<int> value) {
  return value ? Value<std::int64_t>(std::int64_t{*value}) : Value<std::int64_t>();
}

// An empty list gives an absent value and not "[]"; for columns such as tags, the writer then
// fills in "[]".
Value<std::string> optionalList(const std::vector<std::string>& texts) {
  return texts.empty() ? Value<std::string>() : Value<std::string>(jsonTexts(texts));
}

// Unlike the overload above, an empty JSON array counts as given and is written as "[]".
Value<std::string> optionalList(const Json& texts) {
  return texts.is_array() ? Value<std::string>(dumpJson(texts)) : Value<std::string>();
}

database::RelationshipsCompanion sampleTieRow(const SampleTie& t, const std::string& projectId, const DateTime& time) {
  using R = database::RelationshipsCompanion;
  using S = SampleTie;
  auto c = seededRow<R>(t, projectId, time);
  // Type, strength and direction are set for each tie, so the defaults in upsertRelationship don't
  // apply to them.
  setColumns(c, t, col(&R::sourceCharacterId, &S::source), col(&R::targetCharacterId, &S::target),
             col(&R::type, &S::type), col(&R::customLabel, &S::label), col(&R::description, &S::description),
             col(&R::isBidirectional, &S::bidirectional), col(&R::strength, &S::strength));
  return c;
}

Result<void, DatabaseError> writeSampleCharacters(const SeedWriter& writer, const std::string& projectId,
                                              const DateTime& time, std::span<const SampleCharacter> people) {
  for (const SampleCharacter& p : people) {
    database::CharactersCompanion c = sampleCharacterRow(p, projectId, time);
    // Set here because the shared sampleCharacterRow leaves arc out.
    c.arc = optionalText(p.arc);
    if (auto done = writer.upsertCharacter(c); !done) return done;
  }
  return {};
}

Result<void, DatabaseError> writeSampleLocations(const SeedWriter& writer, const std::string& projectId,
                                              const DateTime& time, std::span<const SampleLocation> places) {
  for (const SampleLocation& p : places) {
    if (auto done = writer.upsertLocation(sampleLocationRow(p, projectId, time)); !done) return done;
  }
  return {};
}

Result<void, DatabaseError> writeSampleTies(const SeedWriter& writer, const std::string& projectId,
                                            const DateTime& time, std::span<const SampleTie> ties) {
  for (const SampleTie& t : ties) {
    if (auto done = writer.upsertRelationship(sampleTieRow(t, projectId, time)); !done) return done;
  }
  return {};
}

}  // namespace tellwick::samples
