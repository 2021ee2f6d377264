/*
 * Translates a status to and from its stored text, and separately to a qualified name. Reading
 * back a stored name returns the same status for all three values.
 */
#include "features/documents/domain/document_status.h"

namespace tellwick::binder {

std::string documentStatusStoredName(DocumentStatus status) {
  switch (status) {
    case DocumentStatus::revised:
      return "revised";
    case DocumentStatus::finalVersion:
      return "final";
    // Draft shares the final return, which also catches a value outside the enumeration.
    case DocumentStatus::draft:
      break;
  }
  return "draft";
}

DocumentStatus documentStatusFromString(std::string_view text) {
  if (text == "revised") return DocumentStatus::revised;
  if (text == "final") return DocumentStatus::finalVersion;
  return DocumentStatus::draft;
}

std::string toString(DocumentStatus status) {
  switch (status) {
    case DocumentStatus::revised:
      return "DocumentStatus.revised";
    case DocumentStatus::finalVersion:
      return "DocumentStatus.finalVersion";
    case DocumentStatus::draft:
      break;
  }
  return "DocumentStatus.draft";
}

}  // namespace tellwick::binder
