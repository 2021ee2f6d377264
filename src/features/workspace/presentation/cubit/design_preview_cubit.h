#pragma once

// The live preview of the design workspace: it waits 500 ms after the last
// request, gathers and compiles the book through the preview compile, hands
// the PDF to the page cache and keeps the page count, the page being viewed
// and which document each page shows. The latest request wins: one arriving
// while a compile runs cancels that compile (its result is never shown), and
// a new compile starts after the wait (the previous pages stay until then).

#include <QFuture>
#include <QString>
#include <functional>
#include <optional>
#include <memory>
#include <variant>

#include "features/export/domain/usecases/preview/content_snapshot.h"
#include "features/export/data/preview/preview_compile_service.h"
#include "features/workspace/data/preview/raster_cache_manager.h"
#include "platform/state/cancel_token.h"
#include "platform/state/cubit.h"
#include "platform/time/timer_source.h"

namespace tellwick::workspace {

struct DesignPreviewInitial {
  friend bool operator==(const DesignPreviewInitial&, const DesignPreviewInitial&) = default;
};
struct DesignPreviewCompiling {
  double progress = 0;  // 0.0, 0.2, 0.5, 0.8
  friend bool operator==(const DesignPreviewCompiling&, const DesignPreviewCompiling&) = default;
};
struct DesignPreviewReady {
  int totalPages = 0;
  int currentPage = 0;
  exporting::ContentSnapshot snapshot;
  friend bool operator==(const DesignPreviewReady& a, const DesignPreviewReady& b) {
    return a.totalPages == b.totalPages && a.currentPage == b.currentPage && a.snapshot.ranges() == b.snapshot.ranges();
  }
};
struct DesignPreviewError {
  QString message;
  friend bool operator==(const DesignPreviewError&, const DesignPreviewError&) = default;
};
using DesignPreviewState = std::variant<DesignPreviewInitial, DesignPreviewCompiling, DesignPreviewReady, DesignPreviewError>;

// The two steps of the preview compile, as the preview compile service gives them.
struct DesignPreviewCompiler {
  std::function<Result<exporting::PreviewCompileBundle, exporting::PreviewCompileException>(const QString& projectId)>
      prefetch;
  // Cancelling the token stops the compile between blocks and pages.
  std::function<QFuture<exporting::PreviewCompileOutcome>(const exporting::PreviewCompileBundle&, CancelToken)> compile;
};

class DesignPreviewCubit : public Cubit<DesignPreviewState> {
 public:
  static constexpr int kDebounceMs = 500;

  DesignPreviewCubit(QString projectId, DesignPreviewCompiler compiler, std::shared_ptr<PageRasterizer> renderer,
                     std::shared_ptr<TimerSource> timers);

  const QString& projectId() const { return projectId_; }
  RasterCacheManager& rasterCache() { return cache_; }
  bool isCompiling() const { return compiling_; }

  // Compiles 500 ms after the last request.
  void requestCompile();
  // Compiles now (the workspace's first compile, the viewer's retry).
  void compileNow();
  // Stops waiting for the running compile: back to the last ready state (at
  // its page) when there was one, else the error "Preview cancelled".
  void cancelCompile();
  void goToPage(int pageIndex);
  void nextPage();
  void previousPage();
  void getPageImage(int pageIndex, std::function<void(ProofImagePtr)> done) { cache_.getPage(pageIndex, std::move(done)); }
  ProofImagePtr getCachedPageImage(int pageIndex) { return cache_.getCachedPage(pageIndex); }

 protected:
  void onClose() override;

 private:
  void failed(const QString& error, int run);
  // Stops the running compile's work, if one runs.
  void cancelRunning();

  QString projectId_;
  DesignPreviewCompiler compiler_;
  RasterCacheManager cache_;
  std::shared_ptr<TimerSource> timers_;
  std::unique_ptr<Timer> debounce_;
  bool compiling_ = false;
  std::optional<CancelToken> running_;  // the running compile's token
  std::optional<DesignPreviewReady> lastReady_;
  int run_ = 0;  // raised by every compile started; an older run's result is dropped
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tellwick::workspace
