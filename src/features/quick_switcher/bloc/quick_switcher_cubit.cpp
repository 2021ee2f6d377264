/*
 * Runs the searches of the quick switcher and publishes their progress as states: opening searches
 * the empty query at once, typing goes through a restarted timer. Each search takes a number from
 * a counter that dismissal also raises, so an outdated answer can be recognised and dropped.
 */
#include "features/quick_switcher/bloc/quick_switcher_cubit.h"

#include <exception>
#include <utility>

#include "features/quick_switcher/data/quick_switcher_service.h"

namespace tellwick::quick_switcher {

QuickSwitcherCubit::QuickSwitcherCubit(std::shared_ptr<QuickSwitcherService> service,
                                       std::shared_ptr<TimerSource> timers)
    : Cubit(QuickSwitcherState{}), service_(std::move(service)), timers_(std::move(timers)) {
  if (!timers_) timers_ = makeQtTimerSource();
}

QuickSwitcherCubit::~QuickSwitcherCubit() { pending_.reset(); }

void QuickSwitcherCubit::onClose() { pending_.reset(); }

void QuickSwitcherCubit::open(DocumentsSource documents, std::string projectId) {
  if (isClosed()) return;
  // A search still waiting from an earlier opening would otherwise run its old query over the new
  // list.
  pending_.reset();
  projectId_ = std::move(projectId);
  documents_ = std::move(documents);
  QuickSwitcherState opened;
  opened.isOpen = true;
  emitState(std::move(opened));
  performSearch(QString());
}

void QuickSwitcherCubit::updateQuery(const QString& query) {
  if (isClosed()) return;
  // The typed text goes out at once, the search waits: changes at 0, 30 and 60 ms lead to one
  // search, at about 110 ms.
  emitState(state().copyWith(query, std::nullopt, std::nullopt));
  pending_.reset();
  // A fired timer's handle stays until the next change replaces it: it may
  // not be destroyed from inside its own callback.
  pending_ = timers_->startSingleShot(kDebounceMs, [this, query] { performSearch(query); });
}

void QuickSwitcherCubit::performSearch(const QString& query) {
  if (!projectId_ || !documents_ || isClosed() || !state().isOpen) return;
  // Numbered before the loading state goes out: if a listener starts search 5 during search 4, the
  // check below drops 4.
  const std::uint64_t search = ++searches_;
  emitState(state().copyWith(std::nullopt, std::nullopt, true));
  std::vector<QuickSwitcherResult> results;
  bool failed = false;
  try {
    results = service_->search(documents_(), *projectId_, query);
  } catch (const std::exception&) {
    failed = true;
  }
  // A later search, a dismissal or a close has made this answer stale.
  if (isClosed() || !state().isOpen || search != searches_) return;
  emitState(state().copyWith(std::nullopt, failed ? std::vector<QuickSwitcherResult>{} : std::move(results), false));
}

void QuickSwitcherCubit::dismiss() {
  pending_.reset();
  if (service_) service_->clearCache();
  projectId_.reset();
  documents_ = nullptr;
  // Makes a search still under way outdated, even if the switcher is open again by the time it
  // returns.
  ++searches_;
  if (!isClosed()) emitState(QuickSwitcherState{});
}

}  // namespace tellwick::quick_switcher
