/*
 * An application-wide event filter offers the handler key events bound for the scope or a widget
 * inside it. The handler is first asked with a dry run at ShortcutOverride, and accepting that
 * event makes Qt send the key as a KeyPress, where the handler acts.
 */
#include "features/editor/presentation/panels/editor_key_claim.h"

#include <QApplication>
#include <QKeyEvent>

namespace tellwick::editor {

EditorKeyClaim::EditorKeyClaim(QObject* owner, QWidget* scope, Handler handler)
    : QObject(owner), scope_(scope ? scope : qobject_cast<QWidget*>(owner)), handler_(std::move(handler)) {
  setObjectName(QStringLiteral("editorKeyClaim"));
  qApp->installEventFilter(this);
}

EditorKeyClaim::~EditorKeyClaim() {
  if (qApp) qApp->removeEventFilter(this);
}

bool EditorKeyClaim::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!scope_ || !widget || !scope_->isVisible() || !scope_->isEnabled()) return false;
  if (widget != scope_ && !scope_->isAncestorOf(widget)) return false;
  // A dialog or menu over the view keeps its own keys.
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return false;
  const auto& key = static_cast<const QKeyEvent&>(*event);
  if (type == QEvent::ShortcutOverride) {
    if (!handler_(key, true)) return false;
    event->accept();
    return true;
  }
  // A held key acts once: its repeats go on to the focused widget, except Up and Down, which run
  // the handler on each repeat.
  if (key.isAutoRepeat() && key.key() != Qt::Key_Up && key.key() != Qt::Key_Down) return false;
  return handler_(key, false);
}

}  // namespace tellwick::editor
