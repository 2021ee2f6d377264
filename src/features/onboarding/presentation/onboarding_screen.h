#pragma once

// First-run onboarding in four steps (welcome, a first project from a format
// template, an optional jump into the import flow, a tour of the tools)
// before the projects home. On narrow windows it is a full page with an app
// bar; on wider ones a raised card on the dimmed page. Finishing or skipping
// stores "onboarding_completed" (locally and in the account metadata) and
// goes to the projects home; leaving through the import flow changes no flag.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/onboarding/presentation/onboarding_projects.h"
#include "features/projects/domain/project_entity.h"
#include "platform/stream/stream.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QVariantAnimation;

namespace tellwick {
class PreferenceStore;
namespace auth {
class AuthService;
}
}  // namespace tellwick

namespace tellwick::onboarding {

class OnboardingCubit;
struct OnboardingState;
class OnboardingPageView;
class OnboardingStepIndicator;
class OnboardingSwitch;
class OnboardingTemplateCell;

struct OnboardingScreenDependencies {
  std::shared_ptr<PreferenceStore> preferences;  // required
  OnboardingProjects projects;
  std::shared_ptr<auth::AuthService> auth;  // null: no account flag
  // The look on screen, asked again whenever the application palette
  // changes; unset, the sepia look.
  std::function<ThemeData()> theme;
  // Unset: the application router's projects home and import flow.
  std::function<void()> goToProjects;
  std::function<void(const QString& projectId)> goToImport;
};

class OnboardingScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kStepCount = 4;

  explicit OnboardingScreen(OnboardingScreenDependencies dependencies, QWidget* parent = nullptr);
  ~OnboardingScreen() override;

  void setTheme(const ThemeData& theme);

  int currentStep() const { return step_; }
  // Clamped to the steps; the page slides there over 350 ms.
  void goToStep(int step);
  const OnboardingState& state() const;
  const QString& selectedTemplateId() const { return selectedTemplateId_; }
  const std::optional<QString>& storyTemplateId() const { return storyTemplateId_; }
  bool includeStarterContent() const { return includeStarterContent_; }
  const std::optional<projects::ProjectEntity>& createdProject() const { return createdProject_; }
  bool isMobileLayout() const { return mobile_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  using Styler = std::function<void(const ThemeData&)>;

  void build();
  QWidget* buildHeader();
  QWidget* buildNavigationBar();
  QWidget* buildWelcomePage();
  QWidget* buildProjectPage();
  QWidget* buildImportPage();
  QWidget* buildTourPage();
  QWidget* scrollingPage(QWidget* content);
  QWidget* featureRow(const QString& icon, const QString& title, const QString& description, QWidget* parent);
  QWidget* tintedIcon(const QString& icon, QWidget* parent);
  QLabel* styledLabel(const QString& text, QWidget* parent, TextStyle TextTheme::*style,
                      QColor ColorScheme::*color, int weight = 0, Qt::Alignment alignment = Qt::AlignLeft);
  QPushButton* button(const QString& text, const QString& variant, const QString& icon, QWidget* parent);
  QToolButton* helpButton(int iconSize, QWidget* parent);
  // Keeps a picture in the primary colour of every look.
  template <class Picture>
  Picture* illustration(Picture* picture);
  void style(Styler styler);

  void layoutForWidth();
  void applyCardShadow();
  void onStateChanged();
  void onProjectsState(const projects::ProjectsState& state);
  void refreshProjectStep();
  void refreshImportDestination();
  void selectTemplate(const QString& id);
  void setIncludeStarterContent(bool include);
  bool storyStructureOffered() const;
  void createProject();
  void finish(bool skipped);
  void openHelp();
  void refreshNavigation();
  void setCreateSpinnerFrame(double angle);

  OnboardingScreenDependencies deps_;
  ThemeData theme_;
  std::unique_ptr<OnboardingCubit> cubit_;
  std::vector<Styler> stylers_;
  Subscription cubitSubscription_;
  Subscription projectsSubscription_;
  bool mobile_ = false;
  bool themeRefreshQueued_ = false;

  int step_ = 0;
  QString selectedTemplateId_ = QStringLiteral("novel");
  std::optional<QString> storyTemplateId_;
  bool includeStarterContent_ = true;
  std::optional<projects::ProjectEntity> createdProject_;
  std::optional<std::string> selectedImportProjectId_;

  QToolBar* appBar_ = nullptr;
  QFrame* card_ = nullptr;
  QWidget* header_ = nullptr;
  std::vector<QPushButton*> skipButtons_;
  OnboardingStepIndicator* indicator_ = nullptr;
  OnboardingPageView* pages_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* getStarted_ = nullptr;

  std::vector<OnboardingTemplateCell*> templateCells_;
  OnboardingSwitch* starterSwitch_ = nullptr;
  QWidget* starterTile_ = nullptr;
  QWidget* storySection_ = nullptr;
  QComboBox* storyCombo_ = nullptr;
  QLineEdit* titleField_ = nullptr;
  QPushButton* createButton_ = nullptr;
  QVariantAnimation* createSpinner_ = nullptr;
  QFrame* createdCard_ = nullptr;
  QLabel* createdText_ = nullptr;
  QLabel* starterNote_ = nullptr;

  QWidget* destination_ = nullptr;
};

}  // namespace tellwick::onboarding
