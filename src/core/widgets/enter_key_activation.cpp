/*
 * An application-wide event filter that turns an Enter press on a focused, enabled button into a
 * click and swallows the event.
 */
#include "core/widgets/enter_key_activation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QRadioButton>

namespace tellwick {

EnterKeyActivation::EnterKeyActivation(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

EnterKeyActivation::~EnterKeyActivation() { qApp->removeEventFilter(this); }

bool EnterKeyActivation::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // Enter on the number pad carries KeypadModifier, so that one is masked out. Auto-repeat is left
  // alone, or holding the key would click over and over.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) return false;
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (!button || !button->hasFocus() || !button->isEnabled()) return false;
  if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) return false;
  button->click();
  return true;
}

}  // namespace tellwick
