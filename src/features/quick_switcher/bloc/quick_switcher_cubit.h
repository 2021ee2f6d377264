#pragma once

// The quick switcher's state: open or closed, the typed query and the hits
// shown for it. A typed change is searched 50 ms after the last one; the
// list shown always belongs to the latest query.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/binder/domain/document_tree_node.h"
#include "features/quick_switcher/bloc/quick_switcher_state.h"
#include "platform/state/cubit.h"
#include "platform/time/timer_source.h"

namespace tellwick::quick_switcher {

class QuickSwitcherService;

class QuickSwitcherCubit : public Cubit<QuickSwitcherState> {
 public:
  static constexpr int kDebounceMs = 50;
  // The binder's documents at the moment of asking; null when it has none loaded.
  using DocumentsSource = std::function<const binder::DocumentList*()>;

  // `timers` unset: Qt's.
  explicit QuickSwitcherCubit(std::shared_ptr<QuickSwitcherService> service,
                              std::shared_ptr<TimerSource> timers = nullptr);
  ~QuickSwitcherCubit() override;

  // Opens over the project and lists everything at once.
  void open(DocumentsSource documents, std::string projectId);
  void updateQuery(const QString& query);
  // Closes and forgets the project, the binder and the entity cache.
  void dismiss();

 protected:
  void onClose() override;

 private:
  void performSearch(const QString& query);

  std::shared_ptr<QuickSwitcherService> service_;
  std::shared_ptr<TimerSource> timers_;
  std::unique_ptr<Timer> pending_;
  std::optional<std::string> projectId_;
  DocumentsSource documents_;
  std::uint64_t searches_ = 0;
};

}  // namespace tellwick::quick_switcher
