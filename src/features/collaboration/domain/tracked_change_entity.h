#pragma once

// A reviewer's mark on one span of one text node: inserted or deleted by a
// named author in a numbered revision pass, and whether the writer has
// decided it yet. Deciding changes only the status, never the text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::collaboration {

enum class ChangeType { insertion, deletion };
enum class ChangeStatus { pending, accepted, rejected };

// "ChangeType.insertion", "ChangeStatus.pending": the values' text forms.
std::string changeTypeText(ChangeType type);
std::string changeStatusText(ChangeStatus status);
// "pending", "accepted", "rejected": the stored form.
std::string_view storedStatusText(ChangeStatus status);
// "insertion" gives insertion, any other text deletion.
ChangeType changeTypeFromStored(std::string_view text);
// "accepted" and "rejected" give theirs, any other text pending.
ChangeStatus changeStatusFromStored(std::string_view text);

struct TrackedChangeEntity {
  std::string id{};
  std::string documentId{};
  ChangeType changeType = ChangeType::deletion;
  std::string nodeId{};
  std::int64_t offset = 0;  // UTF-16 code units into the node's text
  std::int64_t length = 0;
  std::optional<std::string> oldText{};
  std::optional<std::string> newText{};
  std::string authorId{};
  std::string authorName{};
  std::int64_t revisionPass = 1;
  ChangeStatus status = ChangeStatus::pending;
  DateTime createdAt{};

  TrackedChangeEntity copyWith(ChangeStatus newStatus) const {
    TrackedChangeEntity copy = *this;
    copy.status = newStatus;
    return copy;
  }

  friend bool operator==(const TrackedChangeEntity&, const TrackedChangeEntity&) = default;
};

}  // namespace tellwick::collaboration
