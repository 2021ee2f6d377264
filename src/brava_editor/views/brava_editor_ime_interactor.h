#pragma once

// What the editor view puts around its document when the input method is
// its text-input source: the delta editor, the input client and its
// decorator, the policies that open and close the input method as focus and
// selection change, and the software keyboard's controller. Geometry goes to
// the input method when it changes (selection, scroll, layout), never on a
// timer.

#include "brava_editor/default_editor/document_ime/text_deltas_document_editor.h"
#include "brava_editor/views/brava_ime.h"
#include "brava_editor/views/document_ime_input_client.h"

#include <QMarginsF>
#include <QPointer>
#include <QWidget>
#include <memory>

class QInputMethodEvent;

namespace tellwick::editor {

struct BravaEditorContext;

struct BravaEditorImeConfiguration {
  bool autocorrect = true;
  bool suggestions = true;
  bool darkKeyboard = false;  // the keyboard's appearance; no Qt hint carries it
  ImeInputAction inputAction = ImeInputAction::newline;
  friend bool operator==(const BravaEditorImeConfiguration&, const BravaEditorImeConfiguration&) = default;
};

struct BravaEditorImePolicies {
  bool openOnPrimaryFocus = true;
  bool closeOnPrimaryFocusLoss = false;
  bool openOnNonPrimaryFocus = true;
  bool closeOnAllFocusLoss = true;
  bool openOnSelection = true;
  bool closeOnSelectionCleared = true;
  friend bool operator==(const BravaEditorImePolicies&, const BravaEditorImePolicies&) = default;
};

class SoftwareKeyboardOpener;

// Lets others (the touch interactors) bring up the software keyboard.
class SoftwareKeyboardController {
 public:
  void attach(SoftwareKeyboardOpener* opener);
  void detach(SoftwareKeyboardOpener* opener);
  void open();
  bool isConnectedToIme() const;

 private:
  SoftwareKeyboardOpener* opener_ = nullptr;
};

class SoftwareKeyboardOpener {
 public:
  SoftwareKeyboardOpener(SoftwareKeyboardController* controller, BravaImeInputId id);
  ~SoftwareKeyboardOpener();
  void open();
  bool isConnectedToIme() const;

 private:
  SoftwareKeyboardController* controller_;
  BravaImeInputId id_;
};

// Opens the input method when the editor gains focus, closes it (and lets
// go of it) when the editor loses all focus.
class ImeFocusPolicy {
 public:
  ImeFocusPolicy(QWidget* view, BravaImeInputId id, BravaEditorImePolicies policies);
  void onFocusChange(bool hasFocus, bool hasPrimaryFocus);

 private:
  void openAsSoonAsPossible();
  QPointer<QWidget> view_;
  BravaImeInputId id_;
  BravaEditorImePolicies policies_;
};

// Opens the input method when a selection is placed with primary focus,
// closes it when the selection is cleared; the composing region goes when
// focus leaves.
class DocumentSelectionOpenAndCloseImePolicy {
 public:
  DocumentSelectionOpenAndCloseImePolicy(QWidget* view, Editor& editor, MutableDocumentComposer& composer,
                                         BravaImeInputId id, BravaEditorImePolicies policies,
                                         std::function<bool()> hasPrimaryFocus);
  ~DocumentSelectionOpenAndCloseImePolicy();
  void onSelectionChange();
  void onFocusChange(bool hasFocus);

 private:
  QPointer<QWidget> view_;
  Editor& editor_;
  MutableDocumentComposer& composer_;
  BravaImeInputId id_;
  BravaEditorImePolicies policies_;
  std::function<bool()> hasPrimaryFocus_;
  int listener_ = 0;
};

class BravaEditorImeInteractor {
 public:
  BravaEditorImeInteractor(QWidget* view, const BravaEditorContext& context, DocumentImeInputClient::Geometry geometry,
                           SoftwareKeyboardController* keyboard, BravaEditorImePolicies policies = {},
                           BravaEditorImeConfiguration configuration = {});
  ~BravaEditorImeInteractor();
  BravaEditorImeInteractor(const BravaEditorImeInteractor&) = delete;
  BravaEditorImeInteractor& operator=(const BravaEditorImeInteractor&) = delete;

  const BravaImeInputId& inputId() const { return id_; }
  bool isAttachedToIme() const { return BravaIme::instance().isInputAttachedToOS(id_); }
  bool isComposing() const { return deltaEditor_.isComposing(); }
  TextDeltasDocumentEditor& deltaEditor() { return deltaEditor_; }
  DocumentImeInputClient& client() { return *client_; }

  void onFocusChange(bool hasFocus, bool hasPrimaryFocus);
  void inputMethodEvent(const QInputMethodEvent& event);
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const { return decorator_.inputMethodQuery(query); }
  // A floating-cursor report, as the platform would send it; false when the
  // client has no floating cursor to move.
  bool updateFloatingCursor(const FloatingCursorPoint& point) {
    if (!client_->floatingCursorController()) return false;
    decorator_.updateFloatingCursor(point);
    return true;
  }
  // A key the input-method chain left: its text goes in as a commit.
  bool commitKeyText(const QString& text);
  // Before an edit from elsewhere: the input method commits its preedit (the
  // model keeps it when the platform does not answer).
  void commitComposition();
  void reportGeometry() { client_->reportGeometry(); }
  void setConfiguration(const BravaEditorImeConfiguration& configuration);
  // What the software keyboard covers of the view's window, as insets from
  // its edges (the bottom one: a keyboard rises from below). Recomputed when
  // the keyboard or the window moves or resizes.
  const ValueNotifier<QMarginsF>& viewInsets() const { return viewInsets_; }
  ValueNotifier<QMarginsF>& viewInsets() { return viewInsets_; }
  void updateViewInsets();

 private:
  void onSharedImeChange();
  QMarginsF computeViewInsets() const;
  void watchWindow();

  QPointer<QWidget> view_;
  const BravaEditorContext& context_;
  BravaImeInputId id_;
  BravaEditorImeConfiguration configuration_;
  TextDeltasDocumentEditor deltaEditor_;
  std::unique_ptr<DocumentImeInputClient> client_;
  DeltaTextInputClientDecorator decorator_;
  DocumentSelectionOpenAndCloseImePolicy selectionPolicy_;
  ImeFocusPolicy focusPolicy_;
  SoftwareKeyboardOpener opener_;
  int imeListener_ = 0;
  bool wasAttached_ = false;
  ValueNotifier<QMarginsF> viewInsets_;
  int keyboardListener_ = 0;
  std::unique_ptr<QObject> windowWatch_;
  QPointer<QWidget> watchedWindow_;
};

}  // namespace tellwick::editor
