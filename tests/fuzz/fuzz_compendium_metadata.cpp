// A compendium entry's metadata column on arbitrary bytes: the column
// decoder, the entry's reading, its full write over the decoded object and
// the field bridge both ways, and the entry forms' readers of older stored
// shapes. Nothing may crash, and the fields keep their keys in order through
// the block texts and back. The same bytes as a document's stored content:
// the link index's reading of the text holds every link a decode finds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "features/ttrpg/domain/compendium_field_bridge.h"
#include "features/ttrpg/data/services/compendium_link_text.h"
#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "features/ttrpg/domain/encounter_quest_values.h"
#include "features/ttrpg/domain/table_recipe_values.h"

using namespace tellwick;
using namespace tellwick::ttrpg;

namespace {

// Keys that are not valid UTF-8 may meet as one text, so only valid ones are compared.
void requireSameKeys(const Json& object, const BlockFields& fields) {
  if (!object.is_object()) std::abort();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (toQString(it.key()).toStdString() != it.key()) return;
  }
  if (static_cast<qsizetype>(object.size()) != fields.size()) std::abort();
  qsizetype i = 0;
  for (auto it = object.begin(); it != object.end(); ++it, ++i) {
    if (toQString(it.key()) != fields.keys().at(i)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string column(reinterpret_cast<const char*>(data), size);
  const std::set<std::string> scanned = linkedEntryIdsInText(column);
  for (const std::string& id : decodedLinkedEntryIds(column)) {
    if (!scanned.contains(id)) std::abort();
  }
  const std::optional<Json> decoded = parseCompendiumMetadataJson(std::optional<std::string>(column));
  if (decoded && !decoded->is_object()) std::abort();

  // Any object's fields, the entry's or not, go through the bridge.
  const Json fieldsValue = decoded ? jsonObject(*decoded, "customFields") : Json::object();
  const BlockFields texts = customFieldsToFields(fieldsValue);
  requireSameKeys(fieldsValue, texts);
  const Json back = fieldsToCustomFields(texts);
  requireSameKeys(back, texts);

  // What the forms read when an entry opens, over any stored values.
  const std::vector<TableRow> rows = tableRowsFromFields(&fieldsValue);
  if (const auto entries = fieldsValue.find("entries");
      entries != fieldsValue.end() && entries->is_array() && rows.size() != entries->size()) {
    std::abort();
  }
  for (const Json& ingredient : recipeIngredientsFromText(jsonString(fieldsValue, "ingredients_text"))) {
    if (!ingredient["quantity"].is_number_integer()) std::abort();
  }
  for (const char* key : {"terrain_hazards", "treasure", "tags", "connects_to"}) {
    const auto found = fieldsValue.find(key);
    ttrpgCommaList(found == fieldsValue.end() ? nullptr : &*found);
  }
  questTasks(&fieldsValue);
  questAffiliationChanges(questRewards(&fieldsValue));

  const auto metadata = CompendiumDocumentMetadata::tryParse(decoded);
  if (!metadata) return 0;
  const Json stored = metadata->copyWith(back).toMetadata(decoded);
  if (!stored.is_object() || jsonString(stored, "ymraSource") != QStringLiteral("tellwick")) std::abort();
  const auto reread = CompendiumDocumentMetadata::tryParse(parseCompendiumMetadataJson(dumpJson(stored)));
  if (!reread || reread->ymraEntityType != metadata->ymraEntityType) std::abort();
  return 0;
}
