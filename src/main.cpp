// Start-up of the empty application: the window and the router's first page.

#include "platform/fonts/font_registry.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QWidget* buildHomePage(const tellwick::router::RouterState&) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("Tellwick"), page);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setFamily(QStringLiteral("Merriweather"));
  font.setPointSize(28);
  title->setFont(font);
  layout->addStretch();
  layout->addWidget(title);
  layout->addStretch();
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tellwick"));

  tellwick::fonts::FontRegistry fonts(tellwick::fonts::defaultFontsDir());

  tellwick::router::RouterConfig config;
  config.initialLocation = QStringLiteral("/app");
  config.routes.push_back(tellwick::router::Route{.path = QStringLiteral("/app"),
                                                  .name = QStringLiteral("home"),
                                                  .builder = buildHomePage});
  config.redirect = [](const tellwick::router::RouterState& state) -> std::optional<QString> {
    if (state.path == QStringLiteral("/")) return QStringLiteral("/app");
    return std::nullopt;
  };
  tellwick::router::Router router(std::move(config));

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("tellwick"));
  window.setMinimumSize(800, 500);
  window.resize(1280, 720);
  window.setCentralWidget(new tellwick::router::RouterView(router, &window));
  if (const QScreen* screen = window.screen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  window.show();
  window.raise();
  window.activateWindow();
  return app.exec();
}
