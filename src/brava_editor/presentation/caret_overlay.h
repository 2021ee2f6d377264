#pragma once

// The caret drawn over the document at the selection's extent, blinking,
// and the selection leaders: rectangles at the caret, at both ends of an
// expanded selection and around it, computed only while something follows
// them (touch controls; nothing with the mouse).

#include "brava_editor/core/document_composer.h"
#include "brava_editor/presentation/content_layers.h"
#include "brava_editor/presentation/repeating_timer.h"

#include <QColor>
#include <functional>
#include <memory>

namespace tellwick::editor {

struct CaretStyle {
  QColor color = Qt::black;
  double width = 2;
  double borderRadius = 0;
};

enum class BlinkTimingMode { ticker, timer };

// Toggles a visible flag every flash period while blinking; visible while
// stopped; tells its listeners of every change.
class CaretBlinker {
 public:
  static constexpr int kFlashPeriodMs = 500;
  explicit CaretBlinker(std::unique_ptr<RepeatingTimer> timer, int flashPeriodMs = kFlashPeriodMs);

  void startBlinking();
  void stopBlinking();
  bool isBlinking() const { return blinking_; }
  bool isVisible() const { return visible_; }
  // While paused (the window hidden) the blink holds, visible.
  void setPaused(bool paused);
  std::function<void()> onChange;

 private:
  void setVisible(bool visible);

  std::unique_ptr<RepeatingTimer> timer_;
  int period_;
  bool blinking_ = false;
  bool paused_ = false;
  bool visible_ = true;
};

class CaretDocumentOverlay final : public DocumentLayoutStatefulLayer<QRectF> {
 public:
  bool paintsBesideColumn() const override { return false; }
  // `timer` none: a QTimer.
  CaretDocumentOverlay(MutableDocumentComposer& composer, CaretStyle style, BlinkTimingMode mode,
                       std::unique_ptr<RepeatingTimer> timer = nullptr);
  ~CaretDocumentOverlay() override;

  // The caret in document coordinates; none without a selection or without
  // a component for the extent's node.
  std::optional<QRectF> caretRect() const;
  // Whether the caret shows at this moment (a rectangle, and the blink on).
  bool isCaretShown() const;
  const CaretBlinker& blinker() const { return blinker_; }
  // The window hidden or minimised: in ticker mode the blink stops.
  void setWindowVisible(bool visible);

  void paint(QPainter& painter, const QRectF& exposed) const override;
  void computeLayout(const DocumentLayout* layout, const QSizeF& size) override;

 protected:
  std::optional<QRectF> computeLayoutDataWithDocumentLayout(const DocumentLayout& layout) const override;

 private:
  void onSelectionChange();
  void startOrStopBlinking();

  MutableDocumentComposer& composer_;
  CaretStyle style_;
  BlinkTimingMode mode_;
  CaretBlinker blinker_;
  int listener_ = 0;
};

// What the editor's creator adds to draw the caret: a style and a blink
// mode, made into an overlay for the editor's composer.
struct DefaultCaretOverlayBuilder {
  CaretStyle caretStyle;
  BlinkTimingMode blinkTimingMode = BlinkTimingMode::ticker;
  std::shared_ptr<CaretDocumentOverlay> build(MutableDocumentComposer& composer) const {
    return std::make_shared<CaretDocumentOverlay>(composer, caretStyle, blinkTimingMode);
  }
};

struct DocumentSelectionLayout {
  std::optional<QRectF> caret;
  std::optional<QRectF> upstream;
  std::optional<QRectF> downstream;
  std::optional<QRectF> expandedSelectionBounds;
};

// Where each leader stands; followers read them.
struct SelectionLayerLinks {
  struct Link {
    std::optional<QRectF> leader;
  };
  std::shared_ptr<Link> caretLink = std::make_shared<Link>();
  std::shared_ptr<Link> upstreamLink = std::make_shared<Link>();
  std::shared_ptr<Link> downstreamLink = std::make_shared<Link>();
  std::shared_ptr<Link> expandedSelectionBoundsLink = std::make_shared<Link>();
};

class SelectionLeadersDocumentLayer final : public DocumentLayoutStatefulLayer<DocumentSelectionLayout> {
 public:
  bool paintsBesideColumn() const override { return false; }
  // Unfollowed (no touch controls read the links), the layer keeps the links
  // empty and measures nothing on a selection change.
  SelectionLeadersDocumentLayer(const MutableDocument& document, MutableDocumentComposer& composer,
                                SelectionLayerLinks links, bool followed = true);
  ~SelectionLeadersDocumentLayer() override;

  void computeLayout(const DocumentLayout* layout, const QSizeF& size) override;
  void paint(QPainter&, const QRectF&) const override {}
  const SelectionLayerLinks& links() const { return links_; }
  bool isFollowed() const { return followed_; }

 protected:
  std::optional<DocumentSelectionLayout> computeLayoutDataWithDocumentLayout(const DocumentLayout& layout) const override;

 private:
  const MutableDocument& document_;
  MutableDocumentComposer& composer_;
  SelectionLayerLinks links_;
  bool followed_ = true;
  int listener_ = 0;
};

}  // namespace tellwick::editor
