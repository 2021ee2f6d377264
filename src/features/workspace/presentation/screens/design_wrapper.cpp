#include "features/workspace/presentation/screens/design_wrapper.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "platform/log/debug_log.h"
#include "features/workspace/data/repositories/design_theme_repository.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "features/workspace/presentation/widgets/design_panel.h"
#include "features/workspace/presentation/widgets/design_preview_viewer.h"

namespace tellwick::workspace {

DesignWrapper::DesignWrapper(QString projectId, DesignWrapperServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("designWorkspace"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const ThemeData look = currentAppTheme(services_.theme);
  bool tabletop = false;
  if (services_.isTabletop) tabletop = services_.isTabletop(projectId_);
  if (services_.themes) {
    cubit_ = std::make_unique<DesignThemeCubit>(projectId_.toStdString(), *services_.themes, tabletop,
                                                services_.timers ? services_.timers : makeQtTimerSource(),
                                                services_.clock ? services_.clock : makeSystemWallClock());
    QPointer<DesignWrapper> self(this);
    cubit_->setStoreFailureReporter([self](const QString& message) {
      if (self) showAppErrorSnackBar(self, message);
    });
    cubit_->load();
    panel_ = new DesignPanel(*cubit_, look, this);
    column->addWidget(panel_);
    if (services_.previewCompiler && services_.rasterizer) {
      preview_ = std::make_unique<DesignPreviewCubit>(projectId_, services_.previewCompiler(), services_.rasterizer,
                                                      services_.timers ? services_.timers : makeQtTimerSource());
      viewer_ = new DesignPreviewViewer(*preview_, *cubit_, look);
      panel_->setPreviewColumn(viewer_);
      panel_->setPreviewDialogContent([this, look] { return new DesignPreviewViewer(*preview_, *cubit_, look); });
      int generation = cubit_->state().previewGeneration;
      generations_ = cubit_->stream().listen([this, generation](const DesignThemeState& state) mutable {
        if (state.previewGeneration == generation) return;
        generation = state.previewGeneration;
        preview_->requestCompile();
      });
      preview_->compileNow();
    }
  }
  if (services_.readDocuments) {
    // The rows are read here and copied into a worker: a project of large
    // documents never holds up the first frame.
    auto rows = services_.readDocuments(projectId_);
    if (rows) {
      auto* watcher = new QFutureWatcher<Result<std::vector<PreviewChapter>, QString>>(this);
      connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const auto chapters = watcher->future().result();
        if (chapters) chapters_ = chapters.value();
        else logDebug(QStringLiteral("DesignWrapper: preview chapters unavailable: ") + chapters.error());
      });
      watcher->setFuture(QtConcurrent::run(&PreviewContentExtractor::extract, std::move(rows.value())));
    }
  }
  if (services_.showTutorialIfNeeded) {
    // After the first frame, over the shown workspace.
    QTimer::singleShot(0, this, [this] { services_.showTutorialIfNeeded(this); });
  }
}

DesignWrapper::~DesignWrapper() {
  // The panels listen to the holder: they go before it closes.
  generations_.cancel();
  delete panel_;
  panel_ = nullptr;
  if (preview_) preview_->close();
  if (cubit_) cubit_->close();
}

}  // namespace tellwick::workspace
