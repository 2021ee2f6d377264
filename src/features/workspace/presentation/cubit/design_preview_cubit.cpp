/*
 * Takes a preview from request to viewable pages: a request arms a timer, the compile gathers its
 * input on the calling thread, and the rest arrives through a future watcher that fills the page
 * cache and emits the ready state. Abandoning a compile raises run_, and each later step compares
 * its own number with it, so a stale result changes nothing. lastReady_ follows the page being
 * viewed and is what a cancelled compile returns to.
 */
#include "features/workspace/presentation/cubit/design_preview_cubit.h"

#include <QFutureWatcher>
#include <algorithm>

#include "platform/log/debug_log.h"

namespace tellwick::workspace {

DesignPreviewCubit::DesignPreviewCubit(QString projectId, DesignPreviewCompiler compiler,
                                       std::shared_ptr<PageRasterizer> renderer, std::shared_ptr<TimerSource> timers)
    : Cubit(DesignPreviewInitial{}),
      projectId_(std::move(projectId)),
      compiler_(std::move(compiler)),
      cache_(std::move(renderer)),
      timers_(std::move(timers)) {}

void DesignPreviewCubit::requestCompile() {
  if (isClosed()) return;
  // The running compile is of an older look: it stops, its result is never shown.
  if (compiling_) {
    // Cancelling alone is not enough, as the compile may already have finished with its signal
    // still to come; the raised number drops that result too.
    ++run_;
    cancelRunning();
  }
  // Replaces the timer of an earlier request: two requests 300 ms apart lead to one compile, 500
  // ms after the second.
  debounce_ = timers_->startSingleShot(kDebounceMs, [this] { compileNow(); });
}

void DesignPreviewCubit::compileNow() {
  if (isClosed()) return;
  // A newer compile wins: the running one stops and its result is dropped.
  const int run = ++run_;
  cancelRunning();
  compiling_ = true;
  emitState(DesignPreviewCompiling{0.0});
  emitState(DesignPreviewCompiling{0.2});
  if (!compiler_.prefetch || !compiler_.compile) {
    failed(QStringLiteral("no preview compile"), run);
    return;
  }
  auto bundle = compiler_.prefetch(projectId_);
  // The states emitted above and the prefetch run outside code, which may close the cubit or start
  // a newer run; this one then goes no further.
  if (isClosed() || run != run_) return;
  if (!bundle) {
    failed(bundle.error().message, run);
    return;
  }
  emitState(DesignPreviewCompiling{0.5});
  std::weak_ptr<bool> alive = alive_;
  // A watcher owned by the holder: it goes with it, and so does its answer
  // (a continuation bound to a context that is gone first trips over it).
  auto* watcher = new QFutureWatcher<exporting::PreviewCompileOutcome>(context());
  QObject::connect(watcher, &QFutureWatcherBase::finished, context(), [this, alive, run, watcher] {
    // Comes before the checks so that a dropped run frees its watcher as well; deferred because
    // the watcher is still emitting its signal.
    watcher->deleteLater();
    // The weak pointer is tested first because the other checks read members of the cubit. A
    // cancelled future can finish without a result, and takeResult() needs one.
    if (alive.expired() || isClosed() || run != run_ || !watcher->future().isValid() ||
        watcher->future().resultCount() == 0)
      return;
    // Taken, not copied: a long book's documents and page map are large.
    exporting::PreviewCompileOutcome outcome = watcher->future().takeResult();
    running_.reset();
    if (!outcome) {
      failed(outcome.error().message, run);
      return;
    }
    exporting::PreviewCompileResult& result = outcome.value();
    // Each compile gets a buffer of its own, and ThreadedPdfRasterizer opens a document anew when
    // the pointer differs.
    cache_.setPdfBytes(std::make_shared<const QByteArray>(result.pdfBytes));
    emitState(DesignPreviewCompiling{0.8});
    const int pages = std::max(0, result.pageCount);
    cache_.preRenderAround(0, pages);
    exporting::ContentSnapshot snapshot =
        result.snapshot ? std::move(*result.snapshot)
                        : exporting::ContentSnapshotService::buildSnapshot(result.compiledDocuments, pages,
                                                                           result.titlePageRendered, result.pageNodes);
    logDebug(QStringLiteral("DesignPreviewCubit: compiled %1 bytes, %2 pages, %3 chapters")
                 .arg(result.pdfBytes.size())
                 .arg(pages)
                 .arg(snapshot.chapters().size()));
    // Cleared before the ready state goes out, so listeners that ask isCompiling() get false.
    // Viewing starts again at the first page.
    compiling_ = false;
    lastReady_ = DesignPreviewReady{pages, 0, std::move(snapshot)};
    emitState(*lastReady_);
  });
  running_ = CancelToken();
  // Set after the connection is made, so a future that is already finished still reports to the
  // handler.
  watcher->setFuture(compiler_.compile(bundle.value(), *running_));
}

void DesignPreviewCubit::cancelRunning() {
  if (running_) running_->cancel();
  running_.reset();
}

void DesignPreviewCubit::failed(const QString& error, int run) {
  if (run != run_) return;
  compiling_ = false;
  logDebug(QStringLiteral("DesignPreviewCubit compile error: ") + error);
  if (!isClosed()) emitState(DesignPreviewError{QStringLiteral("Failed to compile preview: ") + error});
}

void DesignPreviewCubit::cancelCompile() {
  // Acts only while the compiling state is shown; a request still waiting over ready pages goes
  // on.
  if (isClosed() || !std::holds_alternative<DesignPreviewCompiling>(state())) return;
  debounce_.reset();
  ++run_;
  cancelRunning();
  compiling_ = false;
  if (lastReady_) {
    emitState(*lastReady_);
  } else {
    emitState(DesignPreviewError{QStringLiteral("Preview cancelled")});
  }
}

void DesignPreviewCubit::goToPage(int pageIndex) {
  const auto* ready = std::get_if<DesignPreviewReady>(&state());
  if (!ready || ready->totalPages <= 0) return;
  // With 10 pages, 12 becomes 9 and -3 becomes 0, so stepping past either end lands on the current
  // page and returns below.
  const int target = std::clamp(pageIndex, 0, ready->totalPages - 1);
  if (target == ready->currentPage) return;
  // Copied because `ready` points into the state that emitState() replaces; the total is read out
  // before the copy is moved away.
  DesignPreviewReady next = *ready;
  next.currentPage = target;
  const int total = next.totalPages;
  lastReady_ = next;
  emitState(std::move(next));
  cache_.preRenderAround(target, total);
}

void DesignPreviewCubit::nextPage() {
  if (const auto* ready = std::get_if<DesignPreviewReady>(&state())) goToPage(ready->currentPage + 1);
}

void DesignPreviewCubit::previousPage() {
  if (const auto* ready = std::get_if<DesignPreviewReady>(&state())) goToPage(ready->currentPage - 1);
}

void DesignPreviewCubit::onClose() {
  // The timer and the run are stopped before the cache is disposed, so no late compile hands it a
  // new PDF.
  debounce_.reset();
  ++run_;
  cancelRunning();
  compiling_ = false;
  cache_.dispose();
}

}  // namespace tellwick::workspace
