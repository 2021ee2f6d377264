#pragma once

// Shows a Router's stack as widgets: the top page of each navigator is
// visible, the pages below it stay alive, hidden. A page's widget is built
// once and kept while its entry stays on the stack (a go to the current
// location rebuilds nothing); the view owns every page and deletes the ones
// that leave the stack, later, so a page may navigate away from inside its
// own signal handlers. A new page takes the keyboard at the control it marks
// with the property "initialFocus", else at its first control (the
// first page once the view is shown); a page shown again gets back the focus it had. While
// it shows the router's pages, the router asks the page on top's leave guard
// (platform/router/page_leave_guard.h) before taking that page away.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QStackedLayout;

namespace tellwick::router {

class Router;

namespace detail {
struct RouterPage;
}

class RouterView : public QWidget {
  Q_OBJECT

 public:
  explicit RouterView(Router& router, QWidget* parent = nullptr);
  ~RouterView() override;

  // The page on top, inside whatever shells wrap it; null before the first page.
  QWidget* currentPage() const;
  // The widgets of the outer navigator, bottom to top (a shell counts as one).
  QList<QWidget*> pages() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Shown {
    QString key;
    // The location the page last showed; a kept page told of a new one.
    QString location;
    QPointer<QWidget> widget;
    // Set for a shell: the host of its own pages.
    QPointer<QWidget> navigator;
    std::vector<Shown> children;
    // What had the keyboard focus when a page was pushed over this one, so
    // that coming back hands it the focus again (the button that opened it).
    QPointer<QWidget> lastFocus;
  };

  void sync();
  void focusLandedPage();
  void reconcile(const std::vector<detail::RouterPage>& wanted, std::vector<Shown>& shown, QStackedLayout* host);
  Shown build(const detail::RouterPage& page);
  static void discard(Shown& shown, QStackedLayout* host);

  QPointer<Router> router_;
  QStackedLayout* stack_ = nullptr;
  std::vector<Shown> shown_;
  bool syncing_ = false;
  bool again_ = false;
  // The innermost page this pass put on top afresh, whose focus nothing gave back.
  QPointer<QWidget> landed_;
};

}  // namespace tellwick::router
