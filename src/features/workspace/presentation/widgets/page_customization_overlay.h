#pragma once

// A customized preview page: its picture with the hand-laid page's frames
// over it, each moved by dragging and resized by its corners within the
// page's margins. A gesture moves the frame on screen as the pointer goes and
// stores it once, when it ends; each stored gesture is one step to undo. A
// page without a layout page shows only its picture. The strip above pages
// through the preview and closes the overlay.

#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/page_layout/domain/entities/layout_element.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"
#include "features/workspace/presentation/widgets/design_preview_viewer.h"
#include "platform/time/date_time.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVariantAnimation;

namespace tellwick::page_layout {
class LayoutHistoryCubit;
class LayoutRepository;
}  // namespace tellwick::page_layout

namespace tellwick::workspace {

class CustomizationToolbar;

// The page and its margins in points; the left margin is the theme's
// inside margin on every page.
struct PageDimensions {
  double width = 0;
  double height = 0;
  double marginLeft = 0;
  double marginRight = 0;
  double marginTop = 0;
  double marginBottom = 0;
  static PageDimensions fromGeometry(const DesignPageGeometry& g) {
    return {g.width, g.height, g.inside, g.outside, g.top, g.bottom};
  }
};

enum class FrameCorner { topLeft, topRight, bottomLeft, bottomRight };

inline constexpr double kMinimumFrameSize = 18;

// x kept from the left margin to the last place the frame fits; a frame
// wider than the text block sits at the left margin.
double clampFrameX(const PageDimensions& d, double x, double width);
double clampFrameY(const PageDimensions& d, double y, double height);
// The frame with `corner` moved by (dx, dy) points: never below 18 × 18,
// never past a margin, and the corner opposite the moved one stays put.
QRectF resizedFrame(const PageDimensions& d, const QRectF& frame, FrameCorner corner, double dx, double dy);

// One frame on the page: its body, and when selected and not locked four
// corner handles (48 × 48 to hit, 12 × 12 drawn).
class DraggableElement : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHandleHitSize = 48;
  static constexpr int kHandleDrawnSize = 12;

  explicit DraggableElement(page_layout::LayoutElement element, QWidget* parent = nullptr);

  const page_layout::LayoutElement& element() const { return element_; }
  void setElement(const page_layout::LayoutElement& element) { element_ = element; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);
  // Places the widget for the frame at `scale` view pixels per point, the page's corner at `origin`.
  void place(QPointF origin, double scale, const PageDimensions& dimensions);
  // The body's rectangle in the widget's own coordinates.
  QRect bodyRect() const;
  // The hit area of a corner's handle in the widget's own coordinates.
  QRect handleRect(FrameCorner corner) const;
  bool showsHandles() const { return selected_ && !element_.locked; }
  // The body's label: "Text", "Flow Content", ...
  static QString typeLabel(page_layout::LayoutElementType type);
  // Where the label is drawn: a chip across the body's top edge, so it covers
  // neither the page's text inside the frame nor the running head above it.
  QRect labelRect() const;

  std::function<void()> onSelect;
  std::function<void(double x, double y)> onMove;
  std::function<void(double x, double y, double width, double height)> onResize;
  std::function<void()> onGestureEnd;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::optional<FrameCorner> cornerAt(QPoint point) const;
  void updateMask();

  page_layout::LayoutElement element_;
  bool selected_ = false;
  double scale_ = 0;
  PageDimensions dimensions_;
  // The gesture under way: where the pointer started, the frame then, and the corner held.
  bool pressed_ = false;
  QPointF pressAt_;
  QRectF startFrame_;
  std::optional<FrameCorner> corner_;
};

class PageCustomizationOverlay : public QWidget {
  Q_OBJECT

 public:
  struct Services {
    DesignPreviewCubit* preview = nullptr;
    DesignThemeCubit* theme = nullptr;
    std::shared_ptr<const page_layout::LayoutRepository> layouts;
    std::function<DateTime()> now;  // null: the local time
  };

  PageCustomizationOverlay(Services services, const ThemeData& look, int pageIndex, QString layoutPageId,
                           int totalPages, std::function<void()> onDone,
                           std::function<void(const QString& layoutPageId)> onResetToAuto, QWidget* parent = nullptr);
  ~PageCustomizationOverlay() override;

  int pageIndex() const { return pageIndex_; }
  bool isLoading() const { return loading_; }
  std::optional<QString> errorText() const { return error_; }
  const std::optional<QString>& shownLayoutPageId() const { return shownLayoutPage_; }
  const std::vector<page_layout::LayoutElement>& elements() const { return elements_; }
  std::optional<QString> selectedId() const { return selected_; }
  PageDimensions pageDimensions() const;

  QLabel* titleLabel() const { return title_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QToolButton* closeButton() const { return close_; }
  QPushButton* retryButton() const { return retry_; }
  PageFrame* pageCanvas() const;
  // Null while the page has no layout page.
  CustomizationToolbar* toolbar() const { return toolbar_; }
  DraggableElement* draggable(const QString& elementId) const;
  const page_layout::LayoutHistoryCubit& history() const { return *history_; }
  // Runs to its end at once (tests).
  void finishEnterAnimation();

  void undo();
  void redo();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void loadDataForPage(int pageIndex);
  void showLoaded();
  void clearSelection();
  void select(const QString& id);
  void updateElementFrame(const QString& id, double x, double y, std::optional<QSizeF> size);
  void finishGesture(const QString& id);
  // Stores the element's current copy; false (with the snack bar) when that failed.
  bool persistElement(const page_layout::LayoutElement& element);
  void applyFrame(const QString& id, const QRectF& frame);
  void rebuildElements();
  void placeElements();
  void placeToolbar();
  void refreshHistoryButtons();
  page_layout::LayoutElement* find(const QString& id);

  Services services_;
  ThemeData look_;
  int pageIndex_ = 0;
  int loadingPage_ = -1;
  int totalPages_ = 1;
  std::function<void()> onDone_;
  std::function<void(const QString&)> onResetToAuto_;
  std::optional<QString> shownLayoutPage_;
  QImage image_;
  std::vector<page_layout::LayoutElement> elements_;
  // Each element as it was last stored: a failed store goes back to it.
  std::map<QString, page_layout::LayoutElement> stored_;
  std::optional<QString> selected_;
  bool loading_ = true;
  std::optional<QString> error_;
  std::unique_ptr<page_layout::LayoutHistoryCubit> history_;

  QLabel* title_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QToolButton* close_ = nullptr;
  QStackedLayout* content_ = nullptr;
  QWidget* loadingView_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QPushButton* retry_ = nullptr;
  class Canvas;
  Canvas* canvas_ = nullptr;
  CustomizationToolbar* toolbar_ = nullptr;
  std::vector<DraggableElement*> draggables_;
  QVariantAnimation* enter_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tellwick::workspace
