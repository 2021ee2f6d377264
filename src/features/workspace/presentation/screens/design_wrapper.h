#pragma once

// The design route's page: it reads whether the project is a tabletop
// module, makes the workspace's theme state holder for this opening (closed
// when the page goes) and shows the design panel over it. Nothing that fails
// while setting up keeps the workspace from opening: an unreadable project
// counts as prose. Each new preview generation of the theme asks the live
// preview for a compile; the first compile starts at once.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/workspace/domain/usecases/preview_content_extractor.h"
#include "features/workspace/presentation/cubit/design_preview_cubit.h"
#include "features/workspace/presentation/widgets/chapter_heading_panel.h"
#include "platform/stream/stream.h"
#include "platform/time/timer_source.h"

class QAbstractButton;

namespace tellwick::page_layout {
class LayoutRepository;
}

namespace tellwick::workspace {

class DesignPanel;
class DesignPreviewViewer;
class DesktopPreviewColumn;
class DesignThemeCubit;
class DesignThemeRepository;

struct DesignWrapperServices {
  std::shared_ptr<DesignThemeRepository> themes;
  // Whether the project is a tabletop module; any failure answers false.
  std::function<bool(const QString& projectId)> isTabletop;
  std::shared_ptr<TimerSource> timers;  // null: Qt's timers
  std::shared_ptr<WallClock> clock;     // null: the system's
  // Shows the design workspace's tutorial the first time; may be null.
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  std::function<ThemeData()> theme;  // null: the application's look
  // The live preview's compile and page renderer; without either the
  // workspace has no preview.
  std::function<DesignPreviewCompiler()> previewCompiler;
  std::shared_ptr<PageRasterizer> rasterizer;
  // The project's document rows for the preview chapters; null: none.
  std::function<Result<std::vector<PreviewSourceDocument>, QString>(const QString& projectId)> readDocuments;
  // The document focused in the project's binder, if any.
  std::function<std::optional<QString>(const QWidget* screen)> focusedDocument;
  // Opens the page layout editor of a document; null: no "Advanced Layout".
  std::function<void(const QString& projectId, const QString& documentId)> openLayoutEditor;
  // The chapter image and custom ornament pickers' file dialog and asset store.
  ThemeImageServices images;
  // The hand-laid pages a preview page is customized into; null: no "Customize Page".
  std::shared_ptr<const page_layout::LayoutRepository> layouts;
  // Given each compiled preview's PDF; may be null.
  std::function<void(const QByteArray& pdf)> previewCompiled;
};

class DesignWrapper : public QWidget {
  Q_OBJECT

 public:
  DesignWrapper(QString projectId, DesignWrapperServices services, QWidget* parent = nullptr);
  ~DesignWrapper() override;

  const QString& projectId() const { return projectId_; }
  DesignThemeCubit* themeCubit() const { return cubit_.get(); }
  DesignPanel* panel() const { return panel_; }
  DesignPreviewCubit* previewCubit() const { return preview_.get(); }
  DesignPreviewViewer* previewViewer() const { return viewer_; }
  // Made off the UI thread once the workspace opens; empty until then and
  // when anything fails.
  const std::vector<PreviewChapter>& previewChapters() const { return chapters_; }
  QAbstractButton* advancedLayoutButton() const { return advanced_; }
  DesktopPreviewColumn* previewColumn() const { return previewColumn_; }
  // The focused document's layout editor, else the document picker.
  void openLayoutForCurrentPage();

 private:
  QString projectId_;
  DesignWrapperServices services_;
  std::unique_ptr<DesignThemeCubit> cubit_;
  std::unique_ptr<DesignPreviewCubit> preview_;
  DesignPanel* panel_ = nullptr;
  DesignPreviewViewer* viewer_ = nullptr;
  Subscription generations_;
  std::vector<PreviewChapter> chapters_;
  QAbstractButton* advanced_ = nullptr;
  DesktopPreviewColumn* previewColumn_ = nullptr;
  Subscription previewStates_;
};

}  // namespace tellwick::workspace
