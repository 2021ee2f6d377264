#pragma once

// Leaving a page: the placeholder's back button, and Escape, Alt+Left and
// the mouse's back button on every page pushed on the root navigator.

#include <QObject>
#include <QPointer>

class QWidget;

namespace tellwick {

namespace router {
class Router;
class RouterView;
}  // namespace router

// Set (true) on an in-window modal layer (dialogs, sheets drawn over the
// window): while one shows, the back keys are its to close it.
inline constexpr char kModalLayerProperty[] = "tellwickModalLayer";

// Back to the page below when there is one, else to the projects home.
void goBack(router::Router& router);

// Whether a dialog, a menu or an in-window modal layer is open over `window`.
bool hasOpenModal(const QWidget* window);

// Watches the application's input for the back keys and button aimed at
// `window`: with nothing modal open it pops the page on top, or leaves a
// placeholder page that was reached without a push.
class BackNavigation : public QObject {
  Q_OBJECT

 public:
  BackNavigation(router::Router& router, router::RouterView& view, QWidget* window, QObject* parent = nullptr);
  ~BackNavigation() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool back();

  QPointer<router::Router> router_;
  QPointer<router::RouterView> view_;
  QPointer<QWidget> window_;
};

}  // namespace tellwick
