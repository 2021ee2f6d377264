#pragma once

// The name suggestions offered while typing a character cue, a scene
// heading's location or its time of day: a small card with the kind of name,
// the suggestions and the keys that drive it. It never takes the keyboard
// focus: while it shows, only Escape, Up, Down, Enter and Tab are taken from
// the editor (Enter and Tab only while there is a suggestion), and every other
// key reaches the editor, so typing goes on changing the suggestions. A click
// takes the suggestion under the pointer.

#include <QWidget>

#include <functional>

#include "core/theme/theme_data.h"
#include "features/editor/domain/smart_type_service.h"

class QLabel;
class QListWidget;
class QVariantAnimation;

namespace tellwick::editor {

class SmartTypeOverlay : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 32;
  static constexpr int kMaxWidth = 260;
  static constexpr int kMaxHeight = 220;
  static constexpr int kHeaderHeight = 32;
  static constexpr int kHintsHeight = 28;

  // `keyScope`: the view whose focused widgets the keys are taken from (the editor's stack).
  SmartTypeOverlay(const SmartTypeContext& context, std::function<void(const QString&)> onAccept,
                   std::function<void()> onDismiss, const ThemeData& theme, QWidget* keyScope,
                   QWidget* parent = nullptr);

  // A context other than the one shown starts again at the first suggestion.
  void setContext(const SmartTypeContext& context);
  // On: Enter accepts through `onAcceptAndMoveOn` (a cue goes on to its
  // dialogue) and Tab accepts and stays; off: both accept and stay. The
  // footer says which.
  void setEnterMovesOn(bool on);
  bool enterMovesOn() const { return enterMovesOn_; }
  std::function<void(const QString&)> onAcceptAndMoveOn;
  const SmartTypeContext& context() const { return context_; }
  int highlighted() const { return highlighted_; }
  QListWidget* list() const { return list_; }
  QLabel* kindLabel() const { return kind_; }
  // Where the list is scrolling to (the animation may still be under way).
  int scrollTarget() const { return scrollTarget_; }

  // "Character", "Location", "Time of Day".
  static QString kindText(SmartTypeContextType type);

  QSize sizeHint() const override;

 private:
  void highlight(int row);
  void accept(int row, bool moveOn = false);
  void relabelHints();
  void ensureSelectedVisible();

  SmartTypeContext context_;
  std::function<void(const QString&)> onAccept_;
  std::function<void()> onDismiss_;
  ThemeData theme_;
  QLabel* kindIcon_ = nullptr;
  QLabel* kind_ = nullptr;
  QListWidget* list_ = nullptr;
  QWidget* hints_ = nullptr;
  QLabel* enterHint_ = nullptr;
  QLabel* tabHint_ = nullptr;
  bool enterMovesOn_ = false;
  QVariantAnimation* scroll_ = nullptr;
  int scrollTarget_ = 0;
  int highlighted_ = 0;
  bool started_ = false;
};

}  // namespace tellwick::editor
