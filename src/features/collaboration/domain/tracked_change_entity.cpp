/*
 * Turns change types and statuses into text and back, with the display form of a status built on
 * its stored form, so a changed stored word changes both.
 */
#include "features/collaboration/domain/tracked_change_entity.h"

namespace tellwick::collaboration {

std::string changeTypeText(ChangeType type) {
  return type == ChangeType::insertion ? "ChangeType.insertion" : "ChangeType.deletion";
}

std::string changeStatusText(ChangeStatus status) { return "ChangeStatus." + std::string(storedStatusText(status)); }

// The views point at string literals and stay valid after the call. Pending lies outside the
// switch, so it also answers for a value that matches no case.
std::string_view storedStatusText(ChangeStatus status) {
  switch (status) {
    case ChangeStatus::accepted: return "accepted";
    case ChangeStatus::rejected: return "rejected";
    case ChangeStatus::pending: break;
  }
  return "pending";
}

ChangeType changeTypeFromStored(std::string_view text) {
  return text == "insertion" ? ChangeType::insertion : ChangeType::deletion;
}

ChangeStatus changeStatusFromStored(std::string_view text) {
  if (text == "accepted") return ChangeStatus::accepted;
  if (text == "rejected") return ChangeStatus::rejected;
  return ChangeStatus::pending;
}

}  // namespace tellwick::collaboration
