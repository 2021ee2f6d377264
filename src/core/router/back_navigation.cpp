/*
 * Turns Escape, Alt+Left and the mouse's back button into one step back in the router. An
 * application-wide event filter picks out such input for its window, gives way to open popups and
 * modal layers, and then calls back(). goBack() is the variant for buttons, which falls back to
 * the projects page.
 */
#include "core/router/back_navigation.h"

#include "core/router/placeholder_page.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"

#include <QApplication>

#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace tellwick {

namespace {

bool isBackInput(const QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    // On macOS the arrow keys carry the keypad modifier, so Alt+Left would fail the exact
    // comparison without this mask.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) return true;
    return key->key() == Qt::Key_Left && mods == Qt::AltModifier;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    return static_cast<const QMouseEvent*>(event)->button() == Qt::BackButton;
  }
  return false;
}

}  // namespace

void goBack(router::Router& router) {
  if (router.canPop()) {
    router.pop();
  } else if (router.location() != QLatin1String("/app")) {
    // With nothing to pop, "/app" is the last resort; being there already, nothing happens.
    router.go(QStringLiteral("/app"));
  }
}

bool hasOpenModal(const QWidget* window) {
  if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return true;
  if (!window) return false;
  // Only direct children of the window are looked at, so a modal layer must be placed right on it
  // to count.
  const auto children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  return std::any_of(children.begin(), children.end(), [](const QWidget* child) {
    return child->isVisible() && child->property(kModalLayerProperty).toBool();
  });
}

BackNavigation::BackNavigation(router::Router& router, router::RouterView& view, QWidget* window, QObject* parent)
    : QObject(parent), router_(&router), view_(&view), window_(window) {
  qApp->installEventFilter(this);
}

BackNavigation::~BackNavigation() { qApp->removeEventFilter(this); }

bool BackNavigation::eventFilter(QObject* watched, QEvent* event) {
  if (!isBackInput(event) || !watched->isWidgetType() || !window_) return false;
  // Delivered again to each parent while unhandled: the first delivery decides.
  if (static_cast<QWidget*>(watched)->window() != window_) return false;
  // Returning false lets the popup or modal layer receive the key itself, for instance to close on
  // Escape.
  if (hasOpenModal(window_)) return false;
  return back();
}

bool BackNavigation::back() {
  if (!router_) return false;
  if (router_->canPop()) {
    // The router asks a page with unsaved edits of its own first.
    router_->pop();
    // The input counts as handled even if the page refuses to leave.
    return true;
  }
  // A placeholder without a back button lets the input pass on.
  if (auto* page = view_ ? qobject_cast<PlaceholderPage*>(view_->currentPage()) : nullptr; page && page->backButton()) {
    page->goBack();
    return true;
  }
  return false;
}

}  // namespace tellwick
