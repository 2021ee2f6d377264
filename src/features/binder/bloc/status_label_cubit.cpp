/*
 * Loads a project's statuses and labels, publishes them in one state and then follows both through
 * streams, where each update replaces only its own list. Colours are resolved from that state
 * alone, with the project's own entries matched by id before the built-in names. The watches start
 * only after both first reads have succeeded.
 */
#include "features/binder/bloc/status_label_cubit.h"

#include <QString>

#include <cctype>

#include "core/database/operations/project_label_operations.h"
#include "core/database/operations/project_status_operations.h"
#include "platform/log/debug_log.h"

namespace tellwick::binder {

namespace {

// The whole text must match after lower-casing, so "Red" gives 0xFFF44336 and "dark red" gives
// none.
std::optional<std::uint32_t> legacyLabelColor(const std::string& value) {
  const std::string lower = QString::fromStdString(value).toLower().toStdString();
  if (lower == "red") return 0xFFF44336u;
  if (lower == "orange") return 0xFFFF9800u;
  if (lower == "yellow") return 0xFFFFC107u;
  if (lower == "green") return 0xFF4CAF50u;
  if (lower == "blue") return 0xFF2196F3u;
  if (lower == "purple") return 0xFF9C27B0u;
  return std::nullopt;
}

}  // namespace

StatusLabelState StatusLabelState::copyWith(const Changes& changes) const {
  StatusLabelState next = *this;
  if (changes.statuses) next.statuses = *changes.statuses;
  if (changes.labels) next.labels = *changes.labels;
  if (changes.projectId) next.projectId = changes.projectId;
  if (changes.isLoading) next.isLoading = *changes.isLoading;
  // An absent error keeps the old one, so removing it needs the flag, which wins when both are
  // given.
  if (changes.clearError) next.error.reset();
  else if (changes.error) next.error = changes.error;
  return next;
}

std::uint32_t StatusLabelState::parseColor(const std::string& text) {
  std::string hex;
  for (char c : text) {
    if (c != '#') hex.push_back(c);
  }
  // The length is checked after the "#" signs are gone, so the short form "#abc" is grey.
  if (hex.size() != 6 && hex.size() != 8) return kStatusGrey;
  for (char c : hex) {
    // With only hex digits left, at most eight, std::stoul cannot throw and the value fits 32
    // bits. The cast matters because std::isxdigit is undefined for negative char values.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return kStatusGrey;
  }
  const auto value = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
  // "#2196F3" becomes 0xFF2196F3, while "802196F3" keeps its alpha of 0x80.
  return hex.size() == 6 ? (0xFF000000u | value) : value;
}

std::uint32_t StatusLabelState::resolveStatusColor(const std::string& key) const {
  if (key.empty()) return kStatusOrange;
  for (const auto& status : statuses) {
    // The project's own statuses come first, so one with the id "draft" overrides the built-in
    // orange. If its colour cannot be read the result is grey, without trying the built-in names.
    if (status.id == key) return parseColor(status.color);
  }
  if (key == "draft") return kStatusOrange;
  if (key == "revised") return kStatusBlue;
  if (key == "final") return kStatusGreen;
  return kStatusGrey;
}

std::optional<std::uint32_t> StatusLabelState::resolveLabelColor(const std::optional<std::string>& value) const {
  if (!value || value->empty()) return std::nullopt;
  for (const auto& label : labels) {
    if (label.id == *value) return parseColor(label.color);
  }
  return legacyLabelColor(*value);
}

StatusLabelCubit::StatusLabelCubit(std::shared_ptr<database::ProjectStatusOperations> statuses,
                                   std::shared_ptr<database::ProjectLabelOperations> labels)
    : Cubit(StatusLabelState{}), statusOps_(std::move(statuses)), labelOps_(std::move(labels)) {}

StatusLabelCubit::~StatusLabelCubit() = default;

void StatusLabelCubit::onClose() {
  statusWatch_.cancel();
  labelWatch_.cancel();
}

void StatusLabelCubit::loadForProject(const std::string& projectId) {
  // Only the project, the loading flag and the error change here; the lists held so far stay until
  // both reads are done.
  emitState(state().copyWith({.projectId = projectId, .isLoading = true, .clearError = true}));
  const auto failed = [this] {
    emitState(state().copyWith({.isLoading = false, .error = std::string("Failed to load statuses and labels")}));
  };
  auto statuses = statusOps_->getStatusesByProject(projectId);
  if (!statuses) return failed();
  auto labels = labelOps_->getLabelsByProject(projectId);
  if (!labels) return failed();
  // Both lists go out in one state, so listeners do not see new statuses beside old labels.
  emitState(state().copyWith({.statuses = statuses.value(), .labels = labels.value(), .isLoading = false}));

  // The earlier watch is cancelled first, so rows of a project loaded before cannot land in this
  // state.
  statusWatch_.cancel();
  statusWatch_ = statusOps_->watchStatusesByProject(projectId).listen(
      [this](const std::vector<database::ProjectStatusEntry>& rows) {
        if (!isClosed()) emitState(state().copyWith({.statuses = rows}));
      },
      [this](const std::string& error) {
        logDebug(QStringLiteral("StatusLabelCubit: status stream error: ") + QString::fromStdString(error));
        // The stream's own text goes only to the log; the state gets a fixed message and keeps its
        // last rows.
        if (!isClosed()) emitState(state().copyWith({.error = std::string("Failed to watch statuses")}));
      });
  labelWatch_.cancel();
  labelWatch_ = labelOps_->watchLabelsByProject(projectId).listen(
      [this](const std::vector<database::ProjectLabelEntry>& rows) {
        if (!isClosed()) emitState(state().copyWith({.labels = rows}));
      },
      [this](const std::string& error) {
        logDebug(QStringLiteral("StatusLabelCubit: label stream error: ") + QString::fromStdString(error));
        if (!isClosed()) emitState(state().copyWith({.error = std::string("Failed to watch labels")}));
      });
}

}  // namespace tellwick::binder
