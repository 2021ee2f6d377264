// Any bytes as a document's stored content and as a compendium entry's
// metadata: the module content writer and the entity serializer must finish
// without a crash, and every entity file they write must be JSON again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/ymra_content_exporter.h"
#include "features/export/data/ymra/ymra_entity_serializer.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "platform/json/json.h"

using namespace tellwick;
using namespace tellwick::exporting::ymra;

namespace {

void serializeEntry(const Json& metadata) {
  binder::DocumentEntity entry;
  entry.id = "doc-1";
  entry.title = "Entry";
  entry.metadata = metadata;
  characters::CharacterEntity npc;
  npc.id = "c-1";
  npc.name = "Old Tom";
  YmraEntitySerializer serializer;
  const auto files = serializer.serializeAll(std::nullopt, std::nullopt, {npc}, {}, {}, {}, {}, {entry});
  if (!files) return;
  for (const auto& [path, text] : *files) {
    if (!parseJson(std::string_view(text))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  (void)YmraContentExporter::toYmraMarkdown(bytes);

  auto parsed = parseJson(std::string_view(bytes));
  if (!parsed) return 0;
  if (parsed->is_object()) serializeEntry(*parsed);
  // The same value as the entry's own fields, so every key's treatment runs.
  serializeEntry(Json{{"ymraEntityType", "quest"}, {"customFields", *parsed}});
  return 0;
}
