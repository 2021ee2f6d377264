#pragma once

// The screen's side of the binder pane: its width and the keys of its
// resize handle, heading taps that scroll the page, and heading sections
// moved by a drop in the binder.
// Contract: the width stays within [kMinWidth, kMaxWidth]; a change runs
// `widthChanged`, an unchanged width runs nothing. Left and Right step it by
// kStep, Home and End take it to the bounds; other keys are not the
// handle's. A tap on a heading of the open document selects and scrolls to
// its paragraph (a heading paragraph of that text first, else the first
// paragraph of it); another document's heading goes to that document with
// the heading to scroll to. A moved section lands before or after its target
// (in prose taking the target's heading level), the document is saved, and
// once stored the binder reloads its headings; a section dropped into
// itself or its own parent does nothing. A scratchpad item handed over
// becomes a document the binder places by its type; the answer carries the
// new document's id, or the failure text when the binder fails or is not
// there to take it.

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "features/projects/domain/writing_layout_type.h"
#include "features/editor/presentation/side_panels/scratchpad_binder_conversion.h"
#include "platform/stream/stream.h"

class QObject;

namespace tellwick::binder {
class BinderBloc;
}

namespace tellwick::editing {
class EditorBloc;
}

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::editor {

class EditorController;

class BinderController {
 public:
  static constexpr double kMinWidth = 200;
  static constexpr double kMaxWidth = 400;
  static constexpr double kStep = 24;

  struct Inputs {
    QString projectId;
    EditorController* controller = nullptr;
    std::shared_ptr<editing::EditorBloc> editorBloc;
    std::function<binder::BinderBloc*()> binderBloc;
    std::function<std::optional<QString>()> documentId;
    std::function<projects::WritingLayoutType()> layout;
    // An application location.
    std::function<void(const QString& location)> go;
    std::function<void()> widthChanged;
    // Keeps the width the writer set for the next screen; none in tests.
    std::shared_ptr<PreferenceStore> preferences;
    // Owns the deferred steps of a move: they are dropped with it.
    QObject* owner = nullptr;
  };

  explicit BinderController(Inputs inputs);
  ~BinderController();
  BinderController(const BinderController&) = delete;
  BinderController& operator=(const BinderController&) = delete;

  double width() const { return width_; }
  void setWidth(double width);
  void adjustWidth(double delta) { setWidth(width_ + delta); }
  bool handleResizeKey(int key);
  // Stores the width for the screens that follow (after a drag or a key,
  // not at every pointer step).
  void rememberWidth() const;

  void onHeadingTapped(const QString& documentId, const QString& headingText);
  void scrollToHeading(const QString& text);
  void selectAndScrollToNode(const QString& nodeId);
  void reorderHeadingSection(const QString& sourceText, int sourceOccurrence, const QString& targetText,
                             int targetOccurrence, bool insertAfter);
  QFuture<scratchpad::ConversionOutcome> convertScratchpadItem(const scratchpad::ConversionPreparation& item) const;

 private:
  Inputs inputs_;
  double width_ = 280;
  Subscription reorderSubscription_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
