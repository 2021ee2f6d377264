#pragma once

// The middle column of the desktop design workspace: the live preview with
// "Customize Page" and "Advanced Layout" under a compiled page, or, while a
// page is customized, the customization overlay in its place. "Customize
// Page" reuses the layout page anchored where the preview page starts, else
// promotes the page; leaving the overlay asks for a new preview.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/workspace/presentation/cubit/design_preview_cubit.h"
#include "platform/stream/stream.h"
#include "platform/time/date_time.h"

class QPushButton;
class QStackedLayout;

namespace tellwick {
class LoadingSpinner;
}
namespace tellwick::page_layout {
class LayoutRepository;
}

namespace tellwick::workspace {

class DesignPreviewViewer;
class DesignThemeCubit;
class PageCustomizationOverlay;

class DesktopPreviewColumn : public QWidget {
  Q_OBJECT

 public:
  struct Services {
    // Null: no "Customize Page".
    std::shared_ptr<const page_layout::LayoutRepository> layouts;
    // Null: no "Advanced Layout".
    std::function<void()> openLayoutEditor;
    std::function<DateTime()> now;  // null: the local time
  };

  DesktopPreviewColumn(DesignPreviewCubit& preview, DesignThemeCubit& theme, const ThemeData& look, Services services,
                       QWidget* parent = nullptr);
  ~DesktopPreviewColumn() override;

  DesignPreviewViewer* viewer() const { return viewer_; }
  QPushButton* customizeButton() const { return customize_; }
  QPushButton* advancedLayoutButton() const { return advanced_; }
  // While a page is customized; null otherwise.
  PageCustomizationOverlay* overlay() const { return overlay_; }
  bool isBusy() const { return busy_; }
  const std::optional<QString>& customizedLayoutPage() const { return layoutPageId_; }

  void startCustomizing();
  void finishCustomizing();
  void resetToAuto(const QString& layoutPageId);

 private:
  void showState(const DesignPreviewState& state);
  void setBusy(bool busy);
  void openOverlay();

  DesignPreviewCubit& preview_;
  DesignThemeCubit& theme_;
  ThemeData look_;
  Services services_;
  QStackedLayout* stack_ = nullptr;
  QWidget* previewPage_ = nullptr;
  DesignPreviewViewer* viewer_ = nullptr;
  QPushButton* customize_ = nullptr;
  QPushButton* advanced_ = nullptr;
  LoadingSpinner* spinner_ = nullptr;
  PageCustomizationOverlay* overlay_ = nullptr;
  std::optional<QString> layoutPageId_;
  std::optional<int> customizedPage_;
  bool busy_ = false;
  Subscription states_;
};

}  // namespace tellwick::workspace
