#pragma once

// The page that explains the installed application and offers the native
// builds for download (route "/app/get-the-app"). It has no state of its own;
// its only actions open download and checksum links in the browser.

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/theme/theme_data.h"

class QScrollArea;

namespace tellwick::get_the_app {

struct GetTheAppPageDeps {
  // The look; unset, the one on screen.
  std::function<ThemeData()> theme;
  // Where the builds are published ("DOWNLOADS_BASE_URL" of the build's
  // configuration). Only an https address counts; without one the cards
  // show no download buttons, since they could only fail.
  std::optional<QString> downloadsBaseUrl;
  // Asks the system to open the link in the browser; false when it could not.
  // Unset: the desktop's own handler.
  std::function<bool(const QUrl&)> openUrl;
  // "Back": pops, or goes to the home.
  std::function<void()> back;
};

// The download link of a platform's build below `base` (https only), with
// its checksum at the same address plus ".sha256"; none without a usable base.
std::optional<QUrl> downloadLink(const std::optional<QString>& base, const QString& path);

class GetTheAppPage : public QWidget {
  Q_OBJECT

 public:
  explicit GetTheAppPage(GetTheAppPageDeps deps, QWidget* parent = nullptr);

  QScrollArea* scrollArea() const { return scroll_; }
  // The centred column the sections stand in.
  QWidget* content() const { return content_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildAppBar();
  QWidget* buildHero();
  QWidget* buildSuccessCard();
  QWidget* buildExplainer();
  QWidget* buildCaveat();
  QWidget* buildDownloads();
  QWidget* buildFaq();
  void openLink(const QUrl& url);
  void fitContentWidth();

  GetTheAppPageDeps deps_;
  ThemeData theme_;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
};

}  // namespace tellwick::get_the_app
