#include "platform/router/router_view.h"

#include "platform/router/page_leave_guard.h"
#include "platform/router/router.h"
#include "platform/router/router_page.h"

#include <QApplication>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace tellwick::router {

namespace {

QWidget* plainErrorPage(const RouterState& state) {
  auto* label = new QLabel(state.error);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

QStackedLayout* navigatorLayout(QWidget* navigator) { return qobject_cast<QStackedLayout*>(navigator->layout()); }

}  // namespace

RouterView::RouterView(Router& router, QWidget* parent)
    : QWidget(parent), router_(&router), stack_(new QStackedLayout(this)) {
  stack_->setContentsMargins(0, 0, 0, 0);
  connect(&router, &Router::stackChanged, this, &RouterView::sync);
  // A pop, a go or a replace takes the page on top away: its shown guard,
  // or one shown in the shell around it, is asked.
  router.setLeaveCheck([this](std::function<void()> proceed) {
    if (PageLeaveGuard* guard = leaveGuardOf(shown_.empty() ? nullptr : shown_.back().widget.data())) {
      guard->requestLeave(std::move(proceed));
    } else {
      proceed();
    }
  });
  sync();
}

void RouterView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (landed_) focusLandedPage();
}

RouterView::~RouterView() {
  if (router_) router_->setLeaveCheck({});
}

QWidget* RouterView::currentPage() const {
  QWidget* page = nullptr;
  const std::vector<Shown>* level = &shown_;
  while (!level->empty()) {
    const Shown& top = level->back();
    page = top.widget;
    if (!top.navigator) break;
    level = &top.children;
  }
  return page;
}

QList<QWidget*> RouterView::pages() const {
  QList<QWidget*> out;
  for (const Shown& shown : shown_) out << shown.widget;
  return out;
}

void RouterView::sync() {
  // A builder that navigates lands here again; finish this pass, then redo it.
  if (syncing_) {
    again_ = true;
    return;
  }
  const QScopedValueRollback<bool> busy(syncing_, true);
  landed_.clear();
  do {
    again_ = false;
    if (!router_) return;
    reconcile(router_->pages(), shown_, stack_);
  } while (again_);
  focusLandedPage();
}

void RouterView::focusLandedPage() {
  // A new page takes the keyboard at its own first control, never at the
  // window's first button (where the hidden page's focus would fall).
  QWidget* page = landed_;
  // A page built before the view is on screen (the first one, at start-up)
  // waits for the view's show.
  if (page && !isVisible()) return;
  landed_.clear();
  if (!page || !page->isVisible()) return;
  QWidget* focus = page->window()->focusWidget();
  // A layer over the pages (a dialog, a switcher) keeps its focus; the bare
  // window holding it, as it does at start-up, is no layer.
  if (focus && focus != page->window() && focus->isVisible() && !isAncestorOf(focus)) return;
  // A page may name the field where its work starts (the home's search),
  // wherever hiding the page before handed the focus.
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (w->property("initialFocus").toBool() && w->isVisible() && w->isEnabled()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  if (focus && page->isAncestorOf(focus) && focus->isVisible()) return;
  for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() &&
        !w->focusProxy()) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void RouterView::reconcile(const std::vector<detail::RouterPage>& wanted, std::vector<Shown>& shown,
                           QStackedLayout* host) {
  // Remember where the focus was on the page about to be covered or left.
  QWidget* const before = host->currentWidget();
  if (QWidget* focus = QApplication::focusWidget(); before && focus && before->isAncestorOf(focus)) {
    for (Shown& s : shown) {
      if (s.widget == before) s.lastFocus = focus;
    }
  }
  std::vector<Shown> next;
  next.reserve(wanted.size());
  for (const detail::RouterPage& page : wanted) {
    const auto kept =
        std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.key == page.key && s.widget; });
    Shown entry;
    if (kept != shown.end()) {
      entry = std::move(*kept);
      shown.erase(kept);
      if (entry.location != page.state.location && page.kind == detail::RouterPage::Kind::Page) {
        entry.location = page.state.location;
        if (auto* routed = dynamic_cast<RoutedPage*>(entry.widget.data())) routed->routeStateChanged(page.state);
      }
    } else {
      entry = build(page);
      host->addWidget(entry.widget);
    }
    if (entry.navigator) reconcile(page.children, entry.children, navigatorLayout(entry.navigator));
    next.push_back(std::move(entry));
  }
  for (Shown& left : shown) discard(left, host);
  shown = std::move(next);
  if (shown.empty()) return;
  Shown& top = shown.back();
  host->setCurrentWidget(top.widget);
  if (top.widget == before) return;
  if (!top.lastFocus) {
    // Inner levels are reconciled first: the innermost new page wins.
    if (!landed_) landed_ = top.widget;
    return;
  }
  // Only take the focus back from this page itself, or from nowhere.
  QWidget* focus = QApplication::focusWidget();
  const bool ours = !focus || top.widget->isAncestorOf(focus);
  if (ours && top.widget->isAncestorOf(top.lastFocus) && top.lastFocus->isVisible() && top.lastFocus->isEnabled()) {
    top.lastFocus->setFocus(Qt::OtherFocusReason);
  }
  top.lastFocus.clear();
}

RouterView::Shown RouterView::build(const detail::RouterPage& page) {
  Shown shown;
  shown.key = page.key;
  shown.location = page.state.location;
  if (page.kind == detail::RouterPage::Kind::Shell) {
    auto* navigator = new QWidget;
    navigator->setObjectName(QStringLiteral("routerShellNavigator"));
    auto* layout = new QStackedLayout(navigator);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* shell = page.shellBuilder(page.state, navigator);
    if (!shell) {
      shell = new QWidget;
      auto* column = new QVBoxLayout(shell);
      column->setContentsMargins(0, 0, 0, 0);
      column->addWidget(navigator);
    }
    // A shell that left its navigator out still owns it, so nothing leaks.
    if (!navigator->parent()) navigator->setParent(shell);
    shown.widget = shell;
    shown.navigator = navigator;
    return shown;
  }
  QWidget* widget = page.builder ? page.builder(page.state) : plainErrorPage(page.state);
  shown.widget = widget ? widget : new QWidget;
  return shown;
}

void RouterView::discard(Shown& shown, QStackedLayout* host) {
  if (!shown.widget) return;
  host->removeWidget(shown.widget);
  shown.widget->hide();
  shown.widget->deleteLater();
}

}  // namespace tellwick::router
