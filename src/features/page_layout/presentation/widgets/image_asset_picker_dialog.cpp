/*
 * Builds the dialog that picks one of a project's images or imports a new one. The constructor
 * stacks three pages (loading, empty, grid) and queues the first load, which fetches the list
 * through the injected services and fills the grid. Tapping a thumbnail and finishing an import
 * both end by storing the asset's id and accepting the dialog. The opener reads that id when the
 * dialog finishes, so a cancelled dialog reports none. The service calls run synchronously in the
 * dialog's own thread.
 */
#include "features/page_layout/presentation/widgets/image_asset_picker_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/widgets/image_file_dialog.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/assets/data/repositories/asset_repository.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"
#include "platform/di/service_locator.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::page_layout {

namespace {

// Three cells and two gaps fill this width exactly: (400 - 2 * 8) / 3 = 128 per cell.
constexpr int kContentWidth = 400;
constexpr int kContentHeight = 350;
constexpr int kGridSpacing = 8;
// Megabytes a thumbnail's decoded picture may take.
constexpr int kThumbnailAllocationLimitMb = 64;

QColor withAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

// One asset: its picture covering a rounded square cell; a tap chooses it.
class AssetThumbnail final : public QWidget {
 public:
  AssetThumbnail(const assets::ProjectAsset& asset, const ColorScheme& scheme, std::function<void()> onTap,
                 QWidget* parent)
      : QWidget(parent), scheme_(scheme), onTap_(std::move(onTap)) {
    QImageReader reader(QString::fromStdString(asset.localPath));
    // The bytes decide the format, so a picture with the wrong file extension still decodes.
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kThumbnailAllocationLimitMb);
    // The picture is decoded here, at its full size. A missing, damaged or too large file leaves a
    // null image, and paintEvent then draws the broken-image icon.
    image_ = reader.read();
    // Escaped inside a rich-text tooltip, so a file name is shown as written.
    setToolTip(QStringLiteral("<qt>") + QString::fromStdString(asset.fileName).toHtmlEscaped() + QStringLiteral("</qt>"));
    setAccessibleName(QString::fromStdString(asset.fileName));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override { return w; }
  QSize sizeHint() const override { return QSize(128, 128); }

 protected:
  // Keeps the cell square. The height set here may cause one more resize event, which finds the
  // height already right and ends the chain.
  void resizeEvent(QResizeEvent*) override { setFixedHeight(width()); }
  // Acts on release, and only inside the cell, so a press can be abandoned by dragging off. The
  // tap closes the dialog, so nothing follows it here.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    // A theme may leave the container colour unset, which shows as an invalid QColor.
    const QColor background = scheme_.surfaceContainerHighest.isValid() ? scheme_.surfaceContainerHighest : scheme_.surface;
    painter.fillRect(rect(), background);
    if (image_.isNull()) {
      painter.setPen(withAlpha(scheme_.onSurfaceVariant, 100));
      fonts::paintIcon(painter, QRectF(width() / 2.0 - 16, height() / 2.0 - 16, 32, 32), QStringLiteral("broken_image"), true);
      return;
    }
    const QSizeF cell = size();
    // The larger ratio makes the picture cover the cell. A 400 by 200 picture in a 128 cell scales
    // by 0.64 to 256 by 128, is drawn from x = -64, and loses 64 on each side to the clip.
    const double s = std::max(cell.width() / image_.width(), cell.height() / image_.height());
    const QSizeF drawn(image_.width() * s, image_.height() * s);
    painter.drawImage(QRectF(QPointF((cell.width() - drawn.width()) / 2, (cell.height() - drawn.height()) / 2), drawn),
                      image_);
  }

 private:
  ColorScheme scheme_;
  QImage image_;
  std::function<void()> onTap_;
};

}  // namespace

// Each service looks the repository up when it is called, so building the services does not need
// it. Repository errors are reduced to their message text.
ImageAssetPickerServices defaultImageAssetPickerServices() {
  ImageAssetPickerServices services;
  services.getAssets = [](const QString& projectId) -> Result<std::vector<assets::ProjectAsset>, QString> {
    auto found = getIt.get<assets::AssetRepository>()->getAssets(projectId.toStdString());
    if (!found) return fail(QString::fromStdString(found.error().message));
    return std::move(*found);
  };
  services.importImage = [](const QString& projectId, const QString& path) -> Result<assets::ProjectAsset, QString> {
    auto imported = getIt.get<assets::AssetRepository>()->importImage(projectId.toStdString(), path,
                                                                     assets::kImageAssetType);
    if (!imported) return fail(QString::fromStdString(imported.error().message));
    return std::move(*imported);
  };
  services.chooseFile = [](QWidget* parent) -> std::optional<QString> {
    return pickImageFile(parent, QStringLiteral("Import Image"), QStringLiteral("Images (*.png *.jpg *.jpeg)"));
  };
  return services;
}

ImageAssetPickerDialog::ImageAssetPickerDialog(QString projectId, ImageAssetPickerServices services,
                                               const ThemeData& theme, QWidget* parent)
    : QDialog(parent), projectId_(std::move(projectId)), services_(std::move(services)), theme_(theme) {
  // Leaves the dialog without a background of its own; paintEvent draws the panel.
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Choose Image"));
  const ColorScheme scheme = projects::schemeOf(theme);
  auto* outer = projects::dialogColumn(this);
  outer->addWidget(projects::dialogTitle(QStringLiteral("Choose Image"), theme, this));

  auto* content = new QWidget(this);
  // A fixed size keeps the dialog from jumping when the area switches pages.
  content->setFixedSize(kContentWidth, kContentHeight);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  import_ = projects::dialogButton(QStringLiteral("Import Image"), projects::ButtonLook::filled, theme, content);
  import_->setIcon(formIcon(QStringLiteral("upload_file"), scheme.onPrimary, 18));
  import_->setIconSize(QSize(18, 18));
  // Push buttons in a QDialog are auto-default, so without this the Enter key could start an
  // import.
  import_->setAutoDefault(false);
  column->addWidget(import_, 0, Qt::AlignLeft);
  auto* divider = new QFrame(content);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(scheme.outlineVariant.name()));
  column->addWidget(divider);

  // showAssets selects pages by index, so the order of the addWidget calls matters. The first page
  // added is the one shown until the list arrives.
  area_ = new QStackedWidget(content);
  // 0: loading
  auto* loading = new QWidget(area_);
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new LoadingSpinner(scheme.primary, loading, 32), 0, Qt::AlignCenter);
  area_->addWidget(loading);
  // 1: no images
  auto* empty = new QWidget(area_);
  auto* emptyLayout = new QVBoxLayout(empty);
  emptyLayout->addStretch(1);
  auto* icon = formIconLabel(QStringLiteral("image"), 48, empty, true);
  icon->setStyleSheet(QStringLiteral("color: %1;").arg(withAlpha(scheme.onSurfaceVariant, 100).name(QColor::HexArgb)));
  emptyLayout->addWidget(icon, 0, Qt::AlignHCenter);
  auto* none = new QLabel(QStringLiteral("No images in this project"), empty);
  projects::styleLabel(none, theme.textTheme.bodyMedium, scheme.onSurfaceVariant);
  emptyLayout->addWidget(none, 0, Qt::AlignHCenter);
  auto* hint = new QLabel(QStringLiteral("Import an image to get started"), empty);
  projects::styleLabel(hint, theme.textTheme.bodySmall, withAlpha(scheme.onSurfaceVariant, 150));
  emptyLayout->addWidget(hint, 0, Qt::AlignHCenter);
  emptyLayout->addStretch(1);
  area_->addWidget(empty);
  // 2: the grid
  auto* scroll = new QScrollArea(area_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* gridHost = new QWidget(scroll);
  grid_ = new QGridLayout(gridHost);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(kGridSpacing);
  // Keeps a few rows together at the top instead of spreading them over the height.
  grid_->setAlignment(Qt::AlignTop);
  scroll->setWidget(gridHost);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  area_->addWidget(scroll);
  column->addWidget(area_, 1);
  outer->addWidget(content);

  auto* actions = projects::dialogActions(outer);
  cancel_ = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  cancel_->setAutoDefault(false);
  actions->addWidget(cancel_);
  // Rejecting leaves result_ unset, which the opener receives as no choice.
  connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(import_, &QAbstractButton::clicked, this, &ImageAssetPickerDialog::importImage);
  // Loaded once the dialog is up, so the progress circle shows meanwhile.
  QTimer::singleShot(0, this, &ImageAssetPickerDialog::load);
}

// Runs once from the event loop. An unset service and a failed fetch both give an empty list, so
// either one shows the "No images" page and the error text is dropped.
void ImageAssetPickerDialog::load() {
  auto found = services_.getAssets ? services_.getAssets(projectId_)
                                   : Result<std::vector<assets::ProjectAsset>, QString>(std::vector<assets::ProjectAsset>{});
  showAssets(found ? std::move(*found) : std::vector<assets::ProjectAsset>{});
}

void ImageAssetPickerDialog::showAssets(std::vector<assets::ProjectAsset> list) {
  // Cleared before the early return below, so an empty list also ends the loading state.
  loading_ = false;
  for (QWidget* w : thumbnails_) w->deleteLater();
  thumbnails_.clear();
  if (list.empty()) {
    area_->setCurrentIndex(1);
    return;
  }
  const ColorScheme scheme = projects::schemeOf(theme_);
  const int cell = (kContentWidth - 2 * kGridSpacing) / 3;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The closure takes its own copy of the id, because the list is gone once this method returns.
    const QString id = QString::fromStdString(list[i].id);
    auto* thumb = new AssetThumbnail(list[i], scheme, [this, id] { choose(id); }, grid_->parentWidget());
    thumb->setFixedSize(cell, cell);
    // Filled row by row: the fifth asset, index 4, goes to row 1, column 1.
    grid_->addWidget(thumb, int(i / 3), int(i % 3));
    thumbnails_.push_back(thumb);
  }
  area_->setCurrentIndex(2);
}

// The flag and the button change together. importImage checks the flag as well, since it is public
// and can be called without the button.
void ImageAssetPickerDialog::setImporting(bool importing) {
  importing_ = importing;
  import_->setEnabled(!importing);
}

void ImageAssetPickerDialog::choose(const QString& assetId) {
  // Set before accept, which emits finished, where the opener reads it.
  result_ = assetId;
  accept();
}

// Chooses a file, checks its size, imports it and closes with the new id. Each way out that leaves
// the dialog open calls setImporting(false), or the button would stay disabled.
void ImageAssetPickerDialog::importImage() {
  if (importing_) return;
  setImporting(true);
  QPointer<ImageAssetPickerDialog> guard(this);
  const std::optional<QString> path = services_.chooseFile ? services_.chooseFile(this) : std::nullopt;
  // The file dialog can run its own event loop, during which this dialog may be destroyed. No
  // member may be touched before this check.
  if (!guard) return;
  if (!path) return setImporting(false);
  // A file of exactly 2097152 bytes still passes. QFileInfo gives 0 for a file that does not
  // exist, so that case is left to the import itself.
  if (QFileInfo(*path).size() > kImageImportLimitBytes) {
    showAppSnackBar(this, QStringLiteral("Image must be under 2 MB"), SnackBarLevel::error);
    return setImporting(false);
  }
  auto imported = services_.importImage ? services_.importImage(projectId_, *path)
                                        : Result<assets::ProjectAsset, QString>(fail(QStringLiteral("no asset store")));
  if (!guard) return;
  if (!imported) {
    showAppErrorSnackBar(this, QStringLiteral("Failed to import image"));
    return setImporting(false);
  }
  // importing_ stays true here, which stops a second import while the dialog closes.
  choose(QString::fromStdString(imported->id));
}

void ImageAssetPickerDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

// Returns null, and never calls done, when there is no context widget.
ImageAssetPickerDialog* showImageAssetPickerDialog(QWidget* context, const QString& projectId, const ThemeData& theme,
                                                   ImageAssetPickerServices services,
                                                   std::function<void(std::optional<QString>)> done) {
  if (!context) return nullptr;
  auto* dialog = new ImageAssetPickerDialog(projectId, std::move(services), theme);
  QPointer<ImageAssetPickerDialog> guard(dialog);
  // Connected before the dialog is shown, so an early close is heard too. The result code is
  // ignored because the stored id already tells a choice from a cancel.
  QObject::connect(dialog, &QDialog::finished, dialog, [guard, done = std::move(done)](int) {
    if (done) done(guard ? guard->result() : std::nullopt);
  });
  showInWindowDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::page_layout
