/*
 * Holds the keyboard focus inside a page by filtering the events of the page and of the
 * application. stops lists the page's reachable controls, focusStop moves along that list, and
 * covers decides whether a widget lies beneath the page. While the page is visible, the filter
 * turns Tab presses into steps, records the last focused control in last_ and queues a return when
 * a covered widget gets the focus.
 */
#include "core/widgets/covering_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

namespace tellwick {
namespace {

bool takesTab(const QWidget* w) {
  // A widget with a focus proxy passes the focus on, so it would never be found as the current
  // stop.
  return w && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() &&
         w->focusProxy() == nullptr;
}

// A text box that types its own tab characters.
bool typesTabs(const QWidget* w) {
  // A read-only editor inserts no tab, so Tab may leave it.
  if (const auto* edit = qobject_cast<const QTextEdit*>(w)) return !edit->tabChangesFocus() && !edit->isReadOnly();
  if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w)) return !edit->tabChangesFocus() && !edit->isReadOnly();
  return false;
}

}  // namespace

CoveringFocus::CoveringFocus(QWidget* page) : QObject(page), page_(page) {
  page_->installEventFilter(this);
  qApp->installEventFilter(this);
  // A page already on screen sends no further Show event, so the first focus is queued here.
  if (page_->isVisible()) QTimer::singleShot(0, this, [this] { focusStop(0); });
}

CoveringFocus::~CoveringFocus() {
  // qApp is null once the application object is gone.
  if (qApp) qApp->removeEventFilter(this);
}

QList<QWidget*> CoveringFocus::stops() const {
  QList<QWidget*> out;
  if (takesTab(page_)) out << page_;
  // The focus chain is a ring through the whole window; the walk ends when it is back at the page.
  for (QWidget* w = page_->nextInFocusChain(); w && w != page_; w = w->nextInFocusChain()) {
    if (page_->isAncestorOf(w) && takesTab(w)) out << w;
  }
  return out;
}

bool CoveringFocus::covers(const QWidget* widget) const {
  if (!widget || !page_->isVisible() || widget->window() != page_->window()) return false;
  if (widget == page_ || page_->isAncestorOf(widget)) return false;
  // Something raised over the page, beside it under the same parent, is above it.
  const QWidget* parent = page_->parentWidget();
  if (!parent) return false;
  const QObjectList& siblings = parent->children();
  const qsizetype mine = siblings.indexOf(page_);
  // Climbs to the ancestor that is a sibling of the page and compares stacking: later children are
  // drawn on top. With children [list, page, dialog], a field in the list (0 < 1) is covered and
  // one in the dialog (2) is not.
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    if (at->parentWidget() == parent) return siblings.indexOf(const_cast<QWidget*>(at)) < mine;
  }
  return true;
}

bool CoveringFocus::moveFocus(bool next) {
  if (stops().isEmpty()) return false;
  focusStop(next ? 1 : -1);
  return true;
}

void CoveringFocus::focusStop(int step) {
  const QList<QWidget*> all = stops();
  if (all.isEmpty()) return;
  QWidget* now = QApplication::focusWidget();
  qsizetype at = all.indexOf(now);
  // Step 0 brings a strayed focus back to where it last was, provided that control is still a
  // stop; otherwise the first stop is used.
  if (at < 0 && step == 0 && last_ && all.contains(last_.data())) {
    last_->setFocus(Qt::OtherFocusReason);
    return;
  }
  const qsizetype n = all.size();
  qsizetype to = 0;
  // Coming from outside, a backward step enters at the last stop. Inside, the index wraps: with
  // three stops, forward from 2 gives (2 + 1 + 3) % 3 = 0 and back from 0 gives 2.
  if (at < 0) to = step < 0 ? n - 1 : 0;
  else to = (at + step + n) % n;
  all.at(to)->setFocus(step < 0 ? Qt::BacktabFocusReason : step > 0 ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

bool CoveringFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_) {
    if (event->type() == QEvent::Show) QTimer::singleShot(0, this, [this] { focusStop(0); });
    return false;
  }
  if (!page_->isVisible()) return false;
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    // Tab with Ctrl, Alt or Meta is left to other shortcuts.
    if (!tab || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != page_->window()) return false;
    const bool inside = focus == page_ || page_->isAncestorOf(focus);
    if (!inside && !covers(focus)) return false;
    if (inside && typesTabs(focus)) return false;
    // Sent to the focus widget first, then up its parents: act once.
    if (watched != focus) return false;
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    focusStop(back ? -1 : 1);
    // Consumes the key, as Qt would otherwise move the focus a second time.
    return true;
  }
  if (event->type() == QEvent::FocusIn) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    if (widget == page_ || page_->isAncestorOf(widget)) {
      last_ = widget;
    } else if (covers(widget)) {
      // Waits until the present focus change is finished, then checks again, because the focus may
      // have moved on by itself.
      QTimer::singleShot(0, this, [this] {
        if (page_->isVisible() && covers(QApplication::focusWidget())) focusStop(0);
      });
    }
  }
  return false;
}

}  // namespace tellwick
