#pragma once

// The page every navigation leads to while the backend requires a newer
// build. It explains what to do and offers no way on: only installing a
// newer version leaves it.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/theme/theme_data.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace tellwick {

class VersionCheckRepository;

// How the page reaches its tutorial; both do nothing until tutorials are wired.
struct ForceUpdateTutorial {
  // Shows the tutorial now, seen or not (the help button).
  std::function<void(QWidget* context)> show;
  // Shows it once per user; called after the page's first frame. Errors are
  // the hook's to swallow.
  std::function<void(QWidget* context)> showIfNeeded;
};

class ForceUpdateScreen : public QWidget {
  Q_OBJECT

 public:
  ForceUpdateScreen(const VersionCheckRepository& versions, const ThemeData& theme,
                    ForceUpdateTutorial tutorial = {}, QWidget* parent = nullptr);

  void setTheme(const ThemeData& theme);

  QToolButton* helpButton() const { return help_; }
  QString currentVersionText() const;
  QString requiredVersionText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void restyle();
  void constrainContent();

  const VersionCheckRepository& versions_;
  ThemeData theme_;
  ForceUpdateTutorial tutorial_;
  bool tutorialAsked_ = false;

  QToolButton* help_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* column_ = nullptr;
  QLabel* appIcon_ = nullptr;
  QLabel* appName_ = nullptr;
  QLabel* updateIcon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* explanation_ = nullptr;
  QWidget* versionBox_ = nullptr;
  QLabel* yourLabel_ = nullptr;
  QLabel* yourValue_ = nullptr;
  QLabel* requiredLabel_ = nullptr;
  QLabel* requiredValue_ = nullptr;
  QLabel* storeHint_ = nullptr;
};

}  // namespace tellwick
