#pragma once

// A project's own statuses and colour labels, loaded once and then watched,
// and the colours binder rows draw for a status or a label. Colours are
// 0xAARRGGBB values; the views make them into colours of the toolkit.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/project_labels_table.h"
#include "core/database/tables/project_statuses_table.h"
#include "platform/state/cubit.h"

namespace tellwick::database {
class ProjectStatusOperations;
class ProjectLabelOperations;
}

namespace tellwick::binder {

inline constexpr std::uint32_t kStatusOrange = 0xFFFF9800;
inline constexpr std::uint32_t kStatusBlue = 0xFF2196F3;
inline constexpr std::uint32_t kStatusGreen = 0xFF4CAF50;
inline constexpr std::uint32_t kStatusGrey = 0xFF9E9E9E;

struct StatusLabelState {
  std::vector<database::ProjectStatusEntry> statuses;  // by sort order
  std::vector<database::ProjectLabelEntry> labels;     // by sort order
  std::optional<std::string> projectId;
  bool isLoading = false;
  std::optional<std::string> error;

  struct Changes {
    std::optional<std::vector<database::ProjectStatusEntry>> statuses{};
    std::optional<std::vector<database::ProjectLabelEntry>> labels{};
    std::optional<std::string> projectId{};
    std::optional<bool> isLoading{};
    std::optional<std::string> error{};
    bool clearError = false;
  };
  StatusLabelState copyWith(const Changes& changes) const;

  // A custom status with that id, else orange for draft (and the empty key),
  // blue for revised, green for final and grey for anything else.
  std::uint32_t resolveStatusColor(const std::string& key) const;
  // A custom label with that id (exactly), else the legacy colour names
  // (compared lower-cased); none for no label and unknown names.
  std::optional<std::uint32_t> resolveLabelColor(const std::optional<std::string>& value) const;
  // Every "#" removed; six hex digits are opaque, eight carry their alpha;
  // anything else is grey.
  static std::uint32_t parseColor(const std::string& text);

  // Every emitted state is new: no two states compare equal.
  friend bool operator==(const StatusLabelState&, const StatusLabelState&) { return false; }
};

class StatusLabelCubit : public Cubit<StatusLabelState> {
 public:
  StatusLabelCubit(std::shared_ptr<database::ProjectStatusOperations> statuses,
                   std::shared_ptr<database::ProjectLabelOperations> labels);
  ~StatusLabelCubit() override;

  void loadForProject(const std::string& projectId);

 private:
  void onClose() override;

  std::shared_ptr<database::ProjectStatusOperations> statusOps_;
  std::shared_ptr<database::ProjectLabelOperations> labelOps_;
  Subscription statusWatch_;
  Subscription labelWatch_;
};

}  // namespace tellwick::binder
