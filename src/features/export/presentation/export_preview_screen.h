#pragma once

// The device preview: a full page over the studio on which the writer leafs
// through the page simulator's estimate of the compile on one of four device
// shapes, turning pages with the buttons, the arrow keys or a swipe. It never
// changes the settings; "Export" hands them on as they were given.

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/usecases/preview/page_simulator.h"

class QBuffer;
class QComboBox;
class QLabel;
class QPdfDocument;
class QPushButton;

namespace tellwick {
class CoveringFocus;
class IconButton;
class SegmentedButton;
}
namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::exporting {

// White, device-shaped, as large as the area allows, with a soft shadow; the
// content is clipped to its rounded corners.
class DeviceFrame : public QWidget {
  Q_OBJECT

 public:
  DeviceFrame(DevicePreset device, QWidget* content, QWidget* parent = nullptr);
  void setDevice(DevicePreset device);
  // A page of this shape (width by height) in place of the device's; none:
  // the device's again.
  void setPageShape(std::optional<QSizeF> shape);
  // The page's rectangle inside the frame widget.
  QRect pageRect() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  DevicePreset device_;
  std::optional<QSizeF> shape_;
  QWidget* content_;
};

// One simulated page drawn by its element types, with the page number and the
// running head laid over it.
class PageRenderer : public QWidget {
  Q_OBJECT

 public:
  PageRenderer(const CompileSettings& settings, QWidget* parent = nullptr);
  void setPage(const SimulatedPage& page);
  const SimulatedPage& page() const { return page_; }
  // A page of the real compile, drawn as it is (no overlays); a null image:
  // the simulated page again.
  void setCompiledPage(const QImage& image, int pageNumber);
  bool showsCompiledPage() const { return !compiled_.isNull(); }
  // What the overlays draw now; empty when they are not drawn.
  QString pageNumberText() const;
  QString runningHead() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CompileSettings settings_;
  SimulatedPage page_;
  QImage compiled_;
};

// The horizontal velocity, in logical pixels per second, of a drag from its
// last moves (time in milliseconds, x); none with fewer than two samples or
// no time between them.
struct DragSample {
  qint64 time;
  double x;
};
std::optional<double> horizontalDragVelocity(const std::vector<DragSample>& samples);

// The real compile of the settings to a PDF, reported to `done` on the UI
// thread: the file's bytes, or none when the compile failed.
using PreviewPdfCompile =
    std::function<void(const CompileSettings& settings, std::function<void(std::optional<QByteArray> pdf)> done)>;

struct ExportPreviewArgs {
  CompileSettings settings;
  std::vector<binder::DocumentEntity> documents;
  // Set: a PDF export is previewed as the pages of the file it writes, not
  // as a device's estimate.
  PreviewPdfCompile compilePdf;
  std::function<void(const CompileSettings&)> onExport;
  // Null: the preview tutorial never shows by itself.
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
};

class ExportPreviewScreen : public QWidget {
  Q_OBJECT

 public:
  explicit ExportPreviewScreen(ExportPreviewArgs args, QWidget* parent = nullptr);
  ~ExportPreviewScreen() override;

  // Shown as a full page over the window holding `context`; back, Escape and
  // closePage take it away again and hand the focus back.
  static ExportPreviewScreen* push(QWidget* context, ExportPreviewArgs args);
  void closePage();

  const ExportPreviewState& state() const { return state_; }
  void nextPage();
  void previousPage();
  void selectDevice(DevicePreset device);

  QLabel* pageLabel() const { return pageLabel_; }
  // Whether the pages shown are the real compile's; the page count then is the file's.
  bool showsCompiledPages() const { return pdf_ != nullptr; }
  int pageCount() const;
  // Shown while the compile runs or when it failed.
  QLabel* compileStatus() const { return compileStatus_; }
  IconButton* firstButton() const { return first_; }
  IconButton* previousButton() const { return previous_; }
  IconButton* nextButton() const { return next_; }
  IconButton* lastButton() const { return last_; }
  QPushButton* exportButton() const { return export_; }
  SegmentedButton* deviceButtons() const { return deviceButtons_; }
  QComboBox* deviceList() const { return deviceList_; }
  PageRenderer* renderer() const { return renderer_; }
  QWidget* pageArea() const { return area_; }

 signals:
  void closed();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void refresh();
  void goToPage(int index);
  void startCompile();
  void showCompiled(std::optional<QByteArray> pdf);
  QImage renderCompiledPage(int index) const;

  ExportPreviewArgs args_;
  ExportPreviewState state_;
  bool started_ = false;
  std::vector<DragSample> dragSamples_;
  bool dragging_ = false;
  QPointer<QWidget> window_;
  QPointer<QWidget> previousFocus_;
  CoveringFocus* cover_ = nullptr;

  QPushButton* export_ = nullptr;
  SegmentedButton* deviceButtons_ = nullptr;
  QComboBox* deviceList_ = nullptr;
  QWidget* area_ = nullptr;
  DeviceFrame* frame_ = nullptr;
  PageRenderer* renderer_ = nullptr;
  IconButton* first_ = nullptr;
  IconButton* previous_ = nullptr;
  IconButton* next_ = nullptr;
  IconButton* last_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QLabel* compileStatus_ = nullptr;
  QWidget* devices_ = nullptr;
  // The real compile's file and the page shown, while compiled pages show.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QBuffer* pdfBytes_ = nullptr;
  QPdfDocument* pdf_ = nullptr;
  int compiledPage_ = 0;
};

}  // namespace tellwick::exporting
