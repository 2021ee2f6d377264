#pragma once

// The editable document view: it puts together, for one editor, the edit
// context the keys and layers receive, the layout presenter with its style
// phases, the document's layers (the selection leaders first, then the
// creator's), the focus policy and the keyboard.

#include "brava_editor/presentation/caret_overlay.h"
#include "brava_editor/presentation/layout_single_column/style_phases.h"
#include "brava_editor/views/content_tap_delegate.h"
#include "brava_editor/views/document_scaffold.h"
#include "brava_editor/views/editor_selection_and_focus_policy.h"
#include "brava_editor/views/brava_editor_ime_interactor.h"
#include "brava_editor/views/hardware_key_handler.h"
#include "platform/process/target_platform.h"

#include <QWidget>

namespace tellwick::editor {

class ClipboardDocumentFormat;

class AndroidDocumentTouchInteractor;
class BravaEditorAndroidControlsController;
class BravaEditorAndroidControlsOverlayManager;
class BravaEditorIosControlsController;
class EditorFloatingCursor;
class IosDocumentTouchInteractor;
class DocumentLeaderBinder;
class DocumentMouseInteractor;
struct EditorTouchSettings;
class DragHandleAutoScroller;
class Editor;
class GestureClock;
class HapticFeedback;

enum class DocumentGestureMode { mouse, android, iOS };
QString toString(DocumentGestureMode mode);
enum class TextInputSource { keyboard, ime };
QString toString(TextInputSource source);

// The creator's handle on the mounted layout; the view binds it.
class DocumentLayoutKey {
 public:
  DocumentLayout* currentLayout() const { return layout_; }

 private:
  friend class BravaEditor;
  friend class BravaReader;
  DocumentLayout* layout_ = nullptr;
};

class BravaEditorLayerBuilder {
 public:
  virtual ~BravaEditorLayerBuilder() = default;
  virtual ContentLayerPtr build(QWidget* context, const BravaEditorContext& editContext) = 0;
};
using BravaEditorLayerBuilderPtr = std::shared_ptr<BravaEditorLayerBuilder>;

// The caret as one of the creator's layers.
class CaretOverlayLayerBuilder final : public BravaEditorLayerBuilder {
 public:
  explicit CaretOverlayLayerBuilder(DefaultCaretOverlayBuilder builder) : builder_(builder) {}
  ContentLayerPtr build(QWidget* context, const BravaEditorContext& editContext) override;
  // The overlay last built, none before.
  std::shared_ptr<CaretDocumentOverlay> lastBuilt() const { return last_.lock(); }

 private:
  DefaultCaretOverlayBuilder builder_;
  std::weak_ptr<CaretDocumentOverlay> last_;
};

struct BravaEditorSelectionPolicies {
  bool clearSelectionWhenEditorLosesFocus = true;
  bool clearSelectionWhenImeConnectionCloses = true;
  bool clearSelectionWhenImeDisconnects = true;
  bool clearComposingRegionWhenLosingFocus = false;
  bool openKeyboardWhenTappingExistingSelection = false;
  friend bool operator==(const BravaEditorSelectionPolicies&, const BravaEditorSelectionPolicies&) = default;
};

struct BravaEditorSettings {
  // Required; its edit context holds "document" and "composer". The
  // creator owns the editor, the scroll controller and the layout key.
  Editor* editor = nullptr;
  ScrollController* scrollController = nullptr;
  std::shared_ptr<DocumentLayoutKey> documentLayoutKey;
  std::shared_ptr<const Stylesheet> stylesheet;
  SelectionStyles selectionStyles;
  std::vector<ComponentBuilderPtr> componentBuilders;
  std::vector<BravaEditorLayerBuilderPtr> overlayLayerBuilders;
  // None: the default chain of the text-input source.
  std::optional<std::vector<KeyboardAction>> keyboardActions;
  // How copy and paste carry nodes on the clipboard; none: plain text only.
  std::shared_ptr<const ClipboardDocumentFormat> clipboardFormat;
  // `android`: touches of a touchscreen edit with handles, a magnifier and
  // a toolbar, while the mouse keeps its own interactor; `iOS`: taps on word
  // edges, a long press by whole words with a growing magnifier, the bubble
  // toolbar and a floating cursor moved by a two-finger drag.
  DocumentGestureMode gestureMode = DocumentGestureMode::mouse;
  // The light impact of touch drags; none: the platform's (none on the desktop).
  HapticFeedback* haptics = nullptr;
  TextInputSource inputSource = TextInputSource::keyboard;
  bool autofocus = true;
  // The input-method source's configuration and when it opens and closes.
  BravaEditorImeConfiguration imeConfiguration;
  BravaEditorImePolicies imePolicies;
  std::vector<BravaEditorLayerBuilderPtr> underlayLayerBuilders;
  std::vector<StylePhasePtr> customStylePhases;
  BravaEditorSelectionPolicies selectionPolicies;
  // Called with each new edit context; the link handler comes first in the app.
  std::vector<ContentTapDelegateFactory> contentTapDelegateFactories;
  // Whose looks the view takes (the scrollbar's); none: this build's.
  std::optional<TargetPlatform> platform;
  // What double and triple clicks are timed by; none: the system clock. It outlives the view.
  GestureClock* gestureClock = nullptr;
};

class BravaEditor final : public QWidget {
  Q_OBJECT
 public:
  // Fails (std::logic_error) for an editor without document or composer.
  explicit BravaEditor(BravaEditorSettings settings, QWidget* parent = nullptr);
  ~BravaEditor() override;

  // The view rebuilt with new settings.
  void setSettings(BravaEditorSettings settings);
  const BravaEditorSettings& settings() const { return settings_; }
  DocumentGestureMode gestureMode() const { return settings_.gestureMode; }
  TextInputSource inputSource() const { return settings_.inputSource; }
  const BravaEditorContext& editContext() const { return *editContext_; }

  void requestFocus() { setFocus(Qt::OtherFocusReason); }
  // After the next frame, the selection's extent scrolled into view by the
  // least that shows it, as the caret follows the keys; focus stays put.
  void revealSelection();
  // Where `position` is once what lies between the view, where it is headed
  // and the position (and a view's height around it) is laid out: estimated
  // heights replaced later would move it from where a scroll aimed. Nothing
  // when the layout does not hold it.
  std::optional<QRectF> rectLaidOutForAim(const DocumentPosition& position);
  // The editor itself has focus, not a widget inside a component.
  bool hasPrimaryFocus() const;

  SingleColumnLayoutPresenter& presenter() const { return *presenter_; }
  SingleColumnLayoutSelectionStyler& selectionStyler() const { return *selectionStyler_; }
  SingleColumnDocumentLayout& layout() const { return scaffold_->layout(); }
  ContentLayers& layers() const { return scaffold_->layers(); }
  DocumentScrollable& view() const { return *scaffold_->scrollView(); }
  DocumentScroller& scroller() const { return *scroller_; }
  const std::vector<ContentLayerPtr>& overlays() const { return overlays_; }
  BravaEditorHardwareKeyHandler& keyHandler() { return keyHandler_; }
  EditorSelectionAndFocusPolicy& focusPolicy() const { return *policy_; }
  int presentersBuilt() const { return presentersBuilt_; }
  DocumentMouseInteractor& mouseInteractor() const { return *mouseInteractor_; }
  AutoScrollController& autoScrollController() { return autoScroll_; }
  // The Android touch pieces; none in the other modes (the overlay until the view shows in its window).
  BravaEditorAndroidControlsController* androidControlsController() const { return androidController_.get(); }
  AndroidDocumentTouchInteractor* androidTouchInteractor() const { return androidInteractor_.get(); }
  BravaEditorAndroidControlsOverlayManager* androidControlsOverlay() const;
  // The iOS touch pieces; none in the other modes (the overlays until the view shows in its window).
  BravaEditorIosControlsController* iosControlsController() const { return iosController_.get(); }
  IosDocumentTouchInteractor* iosTouchInteractor() const { return iosInteractor_.get(); }
  EditorFloatingCursor* floatingCursor() const { return floatingCursor_.get(); }
  QObject* iosToolbarOverlay() const { return iosToolbarOverlay_.data(); }
  QObject* iosMagnifierOverlay() const { return iosMagnifierOverlay_.data(); }
  const std::vector<ContentTapDelegatePtr>& contentTapDelegates() const { return contentTapDelegates_; }

  // Whether the editor takes this key before the application's shortcuts.
  bool claimsKey(const QKeyEvent& event) const;
  // The input-method source's interactor, none with the keyboard source.
  BravaEditorImeInteractor* imeInteractor() const { return ime_.get(); }
  SoftwareKeyboardController& softwareKeyboardController() { return softwareKeyboard_; }
  // An open input-method composition is committed first: before an edit
  // that does not come from the input method (undo, redo, a click, a command).
  void commitComposition();
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 signals:
  void focusChanged(bool hasFocus);
  void scrollChanged();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void createEditContext();
  void createLayoutPresenter();
  void buildView();
  void dropView();
  void makeFocusPolicy();
  void recomputeIfLayoutShouldShowCaret();
  void registerLayoutEditable();
  void unregisterLayoutEditable();
  void handleKey(QKeyEvent* event);
  void onFocusChange();
  void makeContentTapDelegates();
  void disposeContentTapDelegates();
  void buildMouseInteractor();
  // In the android mode: the controller, the interactor and, in the view's window, the overlay.
  void buildTouchControls();
  void placeTouchOverlay();
  void dropTouchControls();
  void hideTouchControls();
  void enterTouchScope(QWidget* scope);
  // What both touch profiles' interactors take from the view.
  void fillTouchSettings(EditorTouchSettings& settings, DocumentScrollable* view);
  std::vector<KeyboardAction> keyboardActions() const;
  // Made for the input-method source, dropped for the keyboard one.
  void rebuildIme();
  // The part of the scroll view a software keyboard covers stays out of its viewport.
  void applyViewInsets();
  void ensureExtentVisible();
  DocumentImeInputClient::Geometry imeGeometry();

  BravaEditorSettings settings_;
  std::shared_ptr<MutableDocument> document_;
  MutableDocumentComposer* composer_ = nullptr;
  AutoScrollController autoScroll_;
  SelectionLayerLinks selectionLinks_;
  std::shared_ptr<DocumentLayoutEditable> layoutEditable_;
  Editor* layoutEditableOwner_ = nullptr;
  std::shared_ptr<CustomUnderlineStyler> underlineStyler_ = std::make_shared<CustomUnderlineStyler>();
  std::unique_ptr<DocumentScroller> scroller_;
  std::unique_ptr<CommonEditorOperations> commonOps_;
  std::unique_ptr<BravaEditorContext> editContext_;
  std::shared_ptr<SingleColumnLayoutSelectionStyler> selectionStyler_;
  std::unique_ptr<SingleColumnLayoutPresenter> presenter_;
  std::vector<ContentLayerPtr> overlays_;
  std::unique_ptr<DocumentScaffold> scaffold_;
  std::unique_ptr<EditorSelectionAndFocusPolicy> policy_;
  BravaEditorHardwareKeyHandler keyHandler_{nullptr, {}};
  std::vector<std::function<void()>> afterLayout_;
  std::vector<ContentTapDelegatePtr> contentTapDelegates_;
  std::unique_ptr<DocumentMouseInteractor> mouseInteractor_;
  std::unique_ptr<BravaEditorAndroidControlsController> androidController_;
  std::unique_ptr<ValueNotifier<DragHandleAutoScroller*>> dragHandleAutoScroller_;
  std::unique_ptr<SignalNotifier> scrollChangeSignal_;
  std::unique_ptr<AndroidDocumentTouchInteractor> androidInteractor_;
  // Owned by the window it lies over; gone with it.
  QPointer<QObject> androidOverlay_;
  std::unique_ptr<DocumentLeaderBinder> leaderBinder_;
  std::unique_ptr<BravaEditorIosControlsController> iosController_;
  std::unique_ptr<IosDocumentTouchInteractor> iosInteractor_;
  std::unique_ptr<EditorFloatingCursor> floatingCursor_;
  std::shared_ptr<SelectionLayerLinks::Link> iosToolbarLink_;
  QPointer<QObject> iosToolbarOverlay_;
  QPointer<QObject> iosMagnifierOverlay_;
  void buildIosTouchControls();
  void placeIosTouchOverlay();
  QWidget* touchScope_ = nullptr;
  SoftwareKeyboardController softwareKeyboard_;
  std::unique_ptr<BravaEditorImeInteractor> ime_;
  const BravaEditorContext* imeContext_ = nullptr;
  int imeSelectionListener_ = 0;
  int imeInsetsListener_ = 0;
  bool shownOnce_ = false;
  int presentersBuilt_ = 0;
};

}  // namespace tellwick::editor
