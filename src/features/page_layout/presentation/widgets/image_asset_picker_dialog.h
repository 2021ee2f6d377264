#pragma once

// "Choose Image": the project's images in a grid of three, newest first, and
// "Import Image" for a PNG or JPEG under 2 MB. It hands back the chosen or
// imported asset's id, or none when cancelled.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/assets/domain/project_asset.h"
#include "platform/result/result.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace tellwick::page_layout {

inline constexpr qint64 kImageImportLimitBytes = 2097152;

struct ImageAssetPickerServices {
  // The project's "image" assets, newest first.
  std::function<Result<std::vector<assets::ProjectAsset>, QString>(const QString& projectId)> getAssets;
  // Copies the file into the project as an "image" asset.
  std::function<Result<assets::ProjectAsset, QString>(const QString& projectId, const QString& path)> importImage;
  // The platform's open dialog for one png, jpg or jpeg file; none when cancelled.
  std::function<std::optional<QString>(QWidget* parent)> chooseFile;
};

// The services over the locator's AssetRepository and the system's file dialog.
ImageAssetPickerServices defaultImageAssetPickerServices();

class ImageAssetPickerDialog : public QDialog {
  Q_OBJECT
 public:
  ImageAssetPickerDialog(QString projectId, ImageAssetPickerServices services, const ThemeData& theme,
                         QWidget* parent = nullptr);

  QPushButton* importButton() const { return import_; }
  QPushButton* cancelButton() const { return cancel_; }
  // One per asset, in list order; each carries its file name as tooltip.
  const std::vector<QWidget*>& thumbnails() const { return thumbnails_; }
  bool isLoading() const { return loading_; }
  bool isImporting() const { return importing_; }
  const std::optional<QString>& result() const { return result_; }

  // Starts the import (the file dialog first).
  void importImage();
  void choose(const QString& assetId);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void load();
  void showAssets(std::vector<assets::ProjectAsset> assets);
  void setImporting(bool importing);

  QString projectId_;
  ImageAssetPickerServices services_;
  ThemeData theme_;
  QPushButton* import_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QStackedWidget* area_ = nullptr;
  QGridLayout* grid_ = nullptr;
  std::vector<QWidget*> thumbnails_;
  bool loading_ = true;
  bool importing_ = false;
  std::optional<QString> result_;
};

// Shows the picker over `context`'s window; `done` hears the id, or none.
ImageAssetPickerDialog* showImageAssetPickerDialog(QWidget* context, const QString& projectId, const ThemeData& theme,
                                                   ImageAssetPickerServices services,
                                                   std::function<void(std::optional<QString>)> done);

}  // namespace tellwick::page_layout
