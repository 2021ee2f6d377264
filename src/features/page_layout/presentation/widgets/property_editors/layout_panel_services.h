#pragma once

// What the properties panel asks of the rest of the application: the timers
// its typed fields wait on, the stored file of an image asset (for the
// thumbnail), and the image asset picker.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "features/page_layout/presentation/cubit/layout_image_cache_cubit.h"
#include "platform/time/timer_source.h"

class QWidget;

namespace tellwick::page_layout {

struct LayoutPanelServices {
  std::shared_ptr<TimerSource> timers;
  LayoutAssetFile assetFile;
  // Opens the picker for the project over `context`; `done` hears the chosen
  // asset id, or none when it was closed without a choice.
  std::function<void(QWidget* context, const QString& projectId, std::function<void(std::optional<QString>)> done)>
      pickImage;
};

// Qt's timers, the locator's AssetRepository and the picker dialog.
LayoutPanelServices defaultLayoutPanelServices();

}  // namespace tellwick::page_layout
