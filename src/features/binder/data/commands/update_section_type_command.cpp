/*
 * Changes one key of a document's metadata by reading the stored object, editing it and writing it
 * back, so the other keys stay as they were. Execute and undo share apply and differ in the value
 * they pass.
 */
#include "features/binder/data/commands/update_section_type_command.h"

#include <nlohmann/json.hpp>

#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/section_type.h"
#include "platform/json/json.h"

namespace tellwick::binder {

namespace {

// A missing name, or one that gives no section type, is shown as a chapter. This affects the
// description alone; apply stores the text as given.
std::string sectionLabelOrChapter(const std::optional<std::string>& name) {
  const auto type = sectionTypeFromString(name ? std::optional<std::string_view>(*name) : std::nullopt);
  return sectionTypeLabel(type.value_or(SectionType::chapter));
}

}  // namespace

DbResult<void> UpdateSectionTypeCommand::apply(BinderDocumentQueries& db,
                                               const std::optional<std::string>& sectionType) const {
  auto row = db.getDocumentById(documentId_);
  if (!row) return fail(row.error());
  // A document that no longer exists is a success with nothing written.
  if (!row.value()) return {};
  auto metadata = editableDocumentMetadata(row.value()->metadata);
  if (!metadata) return fail(database::FormatError{"the document's metadata is not a JSON object"});
  // No section type removes the key instead of storing null, so undoing the first choice on a
  // document leaves it without the key, as before.
  if (sectionType) (*metadata)["sectionType"] = *sectionType;
  else metadata->erase("sectionType");
  auto written = db.updateDocumentMetadata(documentId_, *metadata);
  if (!written) return fail(written.error());
  return {};
}

DbResult<void> UpdateSectionTypeCommand::execute(BinderDocumentQueries& db, WorldbuildingSyncService&) {
  return apply(db, newSectionType_);
}

DbResult<void> UpdateSectionTypeCommand::undo(BinderDocumentQueries& db, WorldbuildingSyncService&) {
  return apply(db, oldSectionType_);
}

std::string UpdateSectionTypeCommand::description() const {
  return "Change '" + title_ + "' type from " + sectionLabelOrChapter(oldSectionType_) + " to " +
         sectionLabelOrChapter(newSectionType_);
}

}  // namespace tellwick::binder
