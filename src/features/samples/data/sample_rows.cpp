#include "features/samples/data/sample_rows.h"

namespace tellwick::samples {

Value<std::string> optionalText(const std::optional<std::string>& text) {
  return text ? Value<std::string>(*text) : Value<std::string>();
}

Value<std::int64_t> optionalNumber(std::optional<int> value) {
  return value ? Value<std::int64_t>(std::int64_t{*value}) : Value<std::int64_t>();
}

Value<std::string> optionalList(const std::vector<std::string>& texts) {
  return texts.empty() ? Value<std::string>() : Value<std::string>(jsonTexts(texts));
}

Value<std::string> optionalList(const Json& texts) {
  return texts.is_array() ? Value<std::string>(dumpJson(texts)) : Value<std::string>();
}

database::RelationshipsCompanion sampleTieRow(const SampleTie& t, const std::string& projectId, const DateTime& time) {
  auto c = seededRow<database::RelationshipsCompanion>(t, projectId, time);
  c.sourceCharacterId = std::string(t.source);
  c.targetCharacterId = std::string(t.target);
  c.type = std::string(t.type);
  c.customLabel = optionalText(t.label);
  c.description = std::string(t.description);
  c.isBidirectional = t.bidirectional;
  c.strength = std::int64_t{t.strength};
  return c;
}

Result<void, DatabaseError> writeSampleCharacters(const SeedWriter& writer, const std::string& projectId,
                                              const DateTime& time, std::span<const SampleCharacter> people) {
  for (const SampleCharacter& p : people) {
    database::CharactersCompanion c = sampleCharacterRow(p, projectId, time);
    c.age = std::int64_t{p.age};
    c.gender = std::string(p.gender);
    c.occupation = std::string(p.occupation);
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
