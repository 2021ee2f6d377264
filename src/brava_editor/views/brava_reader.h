#pragma once

// The read-only document view: laid out and painted exactly like the
// editor, without a caret or any editing. The writer selects (Shift+click,
// double and triple click, drag, Shift with the arrows, select all), copies,
// scrolls with the arrow keys and opens links with a plain click; in a
// touch mode a finger selects, copies, follows links and scrolls. It owns
// its scrolling, its layout handle and its selection links.

#include "brava_editor/presentation/caret_overlay.h"
#include "brava_editor/presentation/layout_single_column/style_phases.h"
#include "brava_editor/views/brava_editor.h"
#include "brava_editor/views/read_only_document_keyboard.h"
#include "brava_editor/views/reader_ios_controls.h"

#include <QPointer>
#include <QWidget>

namespace tellwick::editor {

class DocumentLeaderBinder;
class GestureClock;
class HapticFeedback;
class LeaderLink;
class BravaReaderIosDocumentTouchInteractor;
class BravaReaderIosMagnifierOverlayManager;
class BravaReaderIosToolbarOverlayManager;
class ReadOnlyAndroidDocumentTouchInteractor;
class ReadOnlyDocumentMouseInteractor;

ContentTapDelegatePtr bravaReaderLaunchLinkTapHandlerFactory(const BravaReaderContext& context);

struct BravaReaderSettings {
  // Required; its edit context holds "document" and "composer".
  Editor* editor = nullptr;
  std::vector<ComponentBuilderPtr> componentBuilders;
  DocumentGestureMode gestureMode = DocumentGestureMode::mouse;
  SelectionStyles selectionStyles;
  std::shared_ptr<const Stylesheet> stylesheet;
  // None: `bravaReaderDefaultKeyboardActions`.
  std::optional<std::vector<ReaderKeyboardAction>> keyboardActions;
  // How a copy puts the nodes on the clipboard; none: plain text only.
  std::shared_ptr<const ClipboardDocumentFormat> clipboardFormat;
  // Whose looks the view takes (the scrollbar's); none: this build's.
  std::optional<TargetPlatform> platform;
  // The touch modes' hold timer and haptics; none: the system's.
  GestureClock* gestureClock = nullptr;
  HapticFeedback* haptics = nullptr;
  // The Android toolbar holds "Copy"; else it is empty, so none shows.
  bool androidToolbarCopies = false;
  // The Android handles' colour; none: the selection colour made opaque.
  QColor handleColor;
};

class BravaReader final : public QWidget {
  Q_OBJECT
 public:
  // Fails (std::logic_error) for an editor without document or composer.
  explicit BravaReader(BravaReaderSettings settings, QWidget* parent = nullptr);
  ~BravaReader() override;

  // A new editor brings a new context, link handler and presenter; a new
  // stylesheet object a new presenter.
  void setSettings(BravaReaderSettings settings);
  const BravaReaderSettings& settings() const { return settings_; }
  DocumentGestureMode gestureMode() const { return settings_.gestureMode; }
  const BravaReaderContext& readerContext() const { return *context_; }
  MutableDocument& document() const { return context_->document(); }

  void requestFocus() { setFocus(Qt::OtherFocusReason); }
  bool hasPrimaryFocus() const;

  SingleColumnLayoutPresenter& presenter() const { return *presenter_; }
  SingleColumnLayoutSelectionStyler& selectionStyler() const { return *selectionStyler_; }
  SingleColumnDocumentLayout& layout() const { return scaffold_->layout(); }
  ContentLayers& layers() const { return scaffold_->layers(); }
  DocumentScrollable& view() const { return *scaffold_->scrollView(); }
  DocumentScroller& scroller() const { return *scroller_; }
  ScrollController& scrollController() { return scrollController_; }
  AutoScrollController& autoScrollController() { return autoScroll_; }
  const std::vector<ContentLayerPtr>& overlays() const { return overlays_; }
  ReadOnlyDocumentMouseInteractor& mouseInteractor() const { return *mouseInteractor_; }
  // In every mode: the scope around the scroll view, and its controller.
  BravaReaderIosControlsScope& iosControlsScope() const { return *iosScope_; }
  BravaReaderIosControlsController& iosControlsController() { return iosController_; }
  // Only in the android mode.
  ReadOnlyAndroidDocumentTouchInteractor* androidTouchInteractor() const { return androidInteractor_.get(); }
  // Only in the iOS mode; the two overlays once the view is in its window.
  BravaReaderIosDocumentTouchInteractor* iosTouchInteractor() const { return iosInteractor_.get(); }
  BravaReaderIosToolbarOverlayManager* iosToolbarOverlay() const;
  BravaReaderIosMagnifierOverlayManager* iosMagnifierOverlay() const;
  const ContentTapDelegatePtr& contentTapDelegate() const { return tapDelegate_; }
  int presentersBuilt() const { return presentersBuilt_; }

  // Only the keys the reader's actions bind.
  bool claimsKey(const QKeyEvent& event) const;

 signals:
  void focusChanged(bool hasFocus);
  void scrollChanged();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void createReaderContext();
  void createLayoutPresenter();
  void buildView();
  void recomputeIfLayoutShouldShowCaret();
  void handleKey(QKeyEvent* event);
  void buildTouchInteractor();
  void dropTouchInteractor();
  void placeTouchControls();

  BravaReaderSettings settings_;
  std::unique_ptr<DocumentScroller> scroller_ = std::make_unique<DocumentScroller>();
  ScrollController scrollController_;
  AutoScrollController autoScroll_;
  SelectionLayerLinks selectionLinks_;
  std::shared_ptr<DocumentLayoutKey> layoutKey_ = std::make_shared<DocumentLayoutKey>();
  std::unique_ptr<BravaReaderContext> context_;
  ContentTapDelegatePtr tapDelegate_;
  std::shared_ptr<CustomUnderlineStyler> underlineStyler_ = std::make_shared<CustomUnderlineStyler>();
  std::shared_ptr<SingleColumnLayoutSelectionStyler> selectionStyler_;
  std::unique_ptr<SingleColumnLayoutPresenter> presenter_;
  std::vector<ContentLayerPtr> overlays_;
  std::unique_ptr<DocumentScaffold> scaffold_;
  std::unique_ptr<ReadOnlyDocumentMouseInteractor> mouseInteractor_;
  std::unique_ptr<ReadOnlyAndroidDocumentTouchInteractor> androidInteractor_;
  // The selection ends in the window's coordinates, for the touch handles.
  std::unique_ptr<LeaderLink> upstreamLeader_;
  std::unique_ptr<LeaderLink> downstreamLeader_;
  std::unique_ptr<DocumentLeaderBinder> leaderBinder_;
  BravaReaderIosControlsController iosController_;
  BravaReaderIosControlsScope* iosScope_ = nullptr;
  // The iOS toolbar's focal point at the selection's bounds, in every mode.
  std::unique_ptr<DocumentLeaderBinder> iosLeaderBinder_;
  std::unique_ptr<BravaReaderIosDocumentTouchInteractor> iosInteractor_;
  QPointer<QObject> iosToolbar_;
  QPointer<QObject> iosMagnifier_;
  ReadOnlyDocumentKeyboardInteractor keys_{nullptr, {}};
  int presentersBuilt_ = 0;
};

}  // namespace tellwick::editor
