#pragma once

// Takes a few keys for a view while it is shown, whichever widget inside
// `scope` holds the keyboard focus: the keys are claimed in ShortcutOverride,
// so the window's own shortcuts (F11's full screen) never see them, and the
// key press runs the handler instead of reaching the focused widget. The
// claim is a child of its owner and leaves the application's filters with it,
// so a view that goes never leaves a handler behind that reaches into it.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace tellwick::editor {

class EditorKeyClaim : public QObject {
  Q_OBJECT

 public:
  // True when the handler took the key; it is asked twice per key, first
  // with `dryRun` set (ShortcutOverride), then to act (the key press).
  using Handler = std::function<bool(const QKeyEvent& event, bool dryRun)>;

  // `owner`: the view the handler serves (the claim dies with it); `scope`:
  // the widgets whose keys are taken (the owner itself when none).
  EditorKeyClaim(QObject* owner, QWidget* scope, Handler handler);
  ~EditorKeyClaim() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> scope_;
  Handler handler_;
};

}  // namespace tellwick::editor
