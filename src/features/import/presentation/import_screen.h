#pragma once

// The import wizard's page: choose a format, pick a file, review the
// detected items, import, and see the result or the failure. It owns its
// ImportBloc (made with the route's project) and only draws its states;
// every error a state brings is also shown as an error message bar.

#include <QWidget>
#include <functional>
#include <memory>

#include "core/theme/theme_data.h"
#include "features/import/bloc/import_bloc.h"
#include "platform/stream/stream.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace tellwick::importing {

class ImportFormatCards;
class ImportProgressView;
class ImportStepIndicator;

struct ImportScreenServices {
  ImportBlocServices bloc;
  std::function<ThemeData()> theme;  // unset: the look on screen
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  std::function<void(QWidget* context)> showTutorial;  // the Help button
  // "Cancel" and "Back to Editor": the previous page, or the project's editor.
  std::function<void()> close;
};

class ImportScreen : public QWidget {
  Q_OBJECT

 public:
  explicit ImportScreen(ImportScreenServices services, QWidget* parent = nullptr);
  ~ImportScreen() override;

  ImportBloc& bloc() const { return *bloc_; }
  ImportProgressView* progressView() const { return progressView_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render(const ImportState& state);
  QWidget* buildFormatStep(const ImportState& state, QLabel** readCaption);
  void showReadProgress(const ImportReadProgress& progress);
  void setStepView(QWidget* view);

  ImportScreenServices services_;
  ThemeData theme_;
  std::unique_ptr<ImportBloc> bloc_;
  SubscriptionBag subscriptions_;
  ImportStepIndicator* indicator_ = nullptr;
  QStackedLayout* steps_ = nullptr;
  QWidget* stepView_ = nullptr;
  ImportProgressView* progressView_ = nullptr;
  QLabel* readCaption_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  QPushButton* backButton_ = nullptr;
  QPushButton* forwardButton_ = nullptr;
  std::optional<ImportState> shown_;
  std::optional<ImportReadProgress> lastReadProgress_;
  bool tutorialAsked_ = false;
};

}  // namespace tellwick::importing
