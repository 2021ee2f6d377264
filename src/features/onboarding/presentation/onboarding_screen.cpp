/*
 * Shows the onboarding steps in a card over a dimmed backdrop, lets the user create a first
 * project and offers a destination for an import. User actions change the step or the project
 * choices, and the refresh methods then rewrite the widgets from those fields. A creation request
 * leaves through deps_.projects.create and its outcome returns as a projects state in
 * onProjectsState; the cubit's isCreatingProject flag spans the time between and holds back the
 * buttons. Looks are applied by functions kept in stylers_, which setTheme runs again for a new
 * theme.
 */
#include "features/onboarding/presentation/onboarding_screen.h"
#include "core/widgets/button_icon.h"
#include "core/theme/color_style.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QVariantMap>

#include <chrono>

#include "core/router/app_router_extension.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "core/utils/responsive.h"
#include "features/auth/data/auth_service.h"
#include "features/onboarding/bloc/onboarding_cubit.h"
#include "features/onboarding/presentation/onboarding_widgets.h"
#include "features/plotting/domain/templates/templates.h"
#include "core/widgets/painted_illustrations.h"
#include "features/projects/data/templates/document_format_template.h"
#include "features/tutorials/presentation/show_tutorial.h"


namespace tellwick::onboarding {

namespace {

constexpr int kMaxContentWidth = 600;
constexpr int kMaxCardHeight = 720;
// Alpha runs to 255, so the dim colour covers about 78 percent of the background under it.
constexpr int kDimAlpha = 200;
constexpr int kCardMargin = 24;

// Decides where a story template may be chosen; selectTemplate, storyStructureOffered and
// createProject must agree, so they all ask here.
bool offersStoryStructure(projects::ProjectType type) {
  return type == projects::ProjectType::novel || type == projects::ProjectType::shortStory ||
         type == projects::ProjectType::screenplay;
}

// An id that matches no template counts as general, which offers no story structure. The key has a
// name because the string_view points into it during the lookup.
projects::ProjectType projectTypeOfTemplate(const QString& id) {
  const std::string key = id.toStdString();
  const projects::DocumentFormatTemplate* found = projects::findFormatTemplateById(std::string_view(key));
  return found ? found->projectType : projects::ProjectType::general;
}

// Qt evaluates style sheet rules on dynamic properties when a widget is polished, so a changed
// property shows only after this.
void repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

// Empties the layout but keeps the layout itself, ready to be filled again. Widgets go later
// through the event loop, while the layout items go at once; a nested layout is its own item, so
// it is emptied first and then deleted with it.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Hidden at once: it may be the sender of the signal being handled.
      w->hide();
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

}  // namespace

OnboardingScreen::OnboardingScreen(OnboardingScreenDependencies dependencies, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(dependencies)),
      theme_(deps_.theme ? deps_.theme() : AppTheme::sepiaTheme()),
      cubit_(std::make_unique<OnboardingCubit>(deps_.preferences)) {
  setObjectName(QStringLiteral("onboardingScreen"));
  // The widgets must exist before the subscriptions start, because both handlers write to them.
  build();
  cubitSubscription_ = cubit_->stream().listen([this](const OnboardingState&) { onStateChanged(); });
  projectsSubscription_ =
      deps_.projects.states.listen([this](const projects::ProjectsState& state) { onProjectsState(state); });
  layoutForWidth();
  refreshNavigation();
}

OnboardingScreen::~OnboardingScreen() {
  // Nothing may reach this screen once it is going.
  projectsSubscription_ = Subscription();
  cubitSubscription_ = Subscription();
  cubit_->close();
}

const OnboardingState& OnboardingScreen::state() const { return cubit_->state(); }

// Runs the styler at once and keeps it for later themes. Whatever widget it refers to must live as
// long as its entry in stylers_.
void OnboardingScreen::style(Styler styler) {
  styler(theme_);
  stylers_.push_back(std::move(styler));
}

// The import destination is rebuilt because its widgets have no lasting stylers. That has to wait
// until the loop is done, since the rebuild adds to and shortens stylers_.
void OnboardingScreen::setTheme(const ThemeData& theme) {
  theme_ = theme;
  for (const Styler& styler : stylers_) styler(theme_);
  applyCardShadow();
  refreshImportDestination();
  update();
}

bool OnboardingScreen::event(QEvent* event) {
  // The root applies a new look through the application palette, which a
  // page inside the window learns of by the change of its own palette; ask
  // for the matching theme once the whole change has landed.
  const bool paletteChanged =
      event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange;
  // The flag folds a burst of palette events into one refresh: three events before the timer fires
  // still ask for the theme once. With this as the timer's context, the call is dropped if the
  // screen is destroyed first.
  if (paletteChanged && deps_.theme && !themeRefreshQueued_) {
    themeRefreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      themeRefreshQueued_ = false;
      const ThemeData next = deps_.theme();
      // Restyling can raise palette events of its own; an equal theme ends the round here instead
      // of starting another.
      if (!(next == theme_)) setTheme(next);
    });
  }
  return QWidget::event(event);
}

// --- building ---

bool OnboardingScreen::eventFilter(QObject* watched, QEvent* event) {
  // Makes the whole starter tile act as a click target. A release over the switch is left out,
  // since a second toggle here would undo the switch's own. The position is relative to the tile,
  // which matches the switch's geometry when the switch is its direct child.
  if (watched == starterTile_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && !starterSwitch_->geometry().contains(mouse->position().toPoint())) {
      starterSwitch_->toggle();
      return true;
    }
  }
  // The area around the card can change size without the screen doing so, for example when the app
  // bar appears. The card is checked first because events may arrive before it is there.
  if (card_ && watched == card_->parentWidget() && event->type() == QEvent::Resize) layoutForWidth();
  return QWidget::eventFilter(watched, event);
}

void OnboardingScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutForWidth();
}

// Switches between the mobile and the wide look only when the breakpoint is crossed, but places
// the card on every call, as no layout does that for it.
void OnboardingScreen::layoutForWidth() {
  if (!card_) return;
  const bool mobile = breakpointOf(this) == Breakpoint::mobile;
  // The "placed" property forces the first pass through, when mobile_ may already hold the right
  // value although nothing has been applied yet.
  if (mobile != mobile_ || !card_->property("placed").toBool()) {
    mobile_ = mobile;
    card_->setProperty("placed", true);
    appBar_->setVisible(mobile_);
    header_->setVisible(!mobile_);
    card_->setProperty(kCardProperty, !mobile_);
    card_->layout()->setContentsMargins(kCardMargin, mobile_ ? 16 : kCardMargin, kCardMargin,
                                        mobile_ ? 16 : kCardMargin);
    repolish(card_);
    applyCardShadow();
  }
  QWidget* area = card_->parentWidget();
  const int available = area->width();
  if (mobile_) {
    // On mobile the card takes the full height and stays centred: an area 400 wide gives a card of
    // 400 at x 0, one 700 wide gives 600 at x 50.
    const int w = std::min(kMaxContentWidth, available);
    card_->setGeometry((available - w) / 2, 0, w, area->height());
  } else {
    // An area of 1000 by 900 gives a card of 600 by 720 at (200, 90). Below 48 pixels the margins
    // would make the size negative, so it is held at 0.
    const int w = std::min(kMaxContentWidth, available - 2 * kCardMargin);
    const int h = std::min(kMaxCardHeight, area->height() - 2 * kCardMargin);
    card_->setGeometry((available - w) / 2, (area->height() - h) / 2, std::max(0, w), std::max(0, h));
  }
}

// The raised look of the card on wider windows; looks without elevation
// (e-ink) keep it flat.
void OnboardingScreen::applyCardShadow() {
  if (mobile_ || theme_.cardTheme.elevation <= 0) {
    // Qt deletes the installed effect here, which is why the shadow is looked up on the card each
    // time and no pointer to it is kept.
    card_->setGraphicsEffect(nullptr);
    return;
  }
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(card_->graphicsEffect());
  if (!shadow) {
    shadow = new QGraphicsDropShadowEffect(card_);
    card_->setGraphicsEffect(shadow);
  }
  shadow->setBlurRadius(32);
  shadow->setOffset(0, 6);
  shadow->setColor(faded(theme_.colorScheme.shadow, 0.25));
}

void OnboardingScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), theme_.scaffoldBackgroundColor);
  // On mobile the plain scaffold colour stays undimmed behind the card.
  if (!mobile_) {
    QColor dim = theme_.colorScheme.surfaceDim;
    dim.setAlpha(kDimAlpha);
    painter.fillRect(rect(), dim);
  }
}

// --- behaviour ---

void OnboardingScreen::goToStep(int step) {
  // Out-of-range steps land on the nearest end, so -1 becomes 0 and callers need no check of their
  // own.
  step = std::clamp(step, 0, kStepCount - 1);
  if (step != step_) {
    step_ = step;
    indicator_->setCurrentStep(step_);
    refreshNavigation();
    if (step_ == 2) refreshImportDestination();
  }
  pages_->animateToPage(step_);
}

void OnboardingScreen::refreshNavigation() {
  const bool creating = cubit_->state().isCreatingProject;
  // A button that goes away with the focus hands it to the one that stays
  // in its place, so Enter or Space goes on from there.
  getStarted_->setVisible(step_ == kStepCount - 1);
  getStarted_->setEnabled(!creating);
  // A hidden widget cannot take the focus at once, so next_ is shown before back_ may hand it
  // over. Its real visibility is set further down, after both handovers.
  next_->setVisible(true);
  if (step_ == kStepCount - 1 && next_->hasFocus()) getStarted_->setFocus(Qt::TabFocusReason);
  if (step_ == 0 && back_->hasFocus()) next_->setFocus(Qt::TabFocusReason);
  back_->setVisible(step_ != 0);
  next_->setVisible(step_ < kStepCount - 1);
  for (QPushButton* skip : skipButtons_) skip->setEnabled(!creating);
}

void OnboardingScreen::onStateChanged() {
  refreshNavigation();
  const bool creating = cubit_->state().isCreatingProject;
  createButton_->setEnabled(!creating);
  createButton_->setText(creating ? QStringLiteral("Creating...") : QStringLiteral("Create Project"));
  if (creating) {
    createSpinner_->start();
  } else {
    // The spinner frames use the same icon slot on the button, so the animation stops before the
    // add icon is put back.
    createSpinner_->stop();
    setLabelledButtonIcon(createButton_, onboardingIcon(QStringLiteral("add"), 18, theme_.filledButtonTheme.foregroundColor), 18);
  }
}

// Draws one frame of the spinner as the create button's icon, using the current theme's colour.
void OnboardingScreen::setCreateSpinnerFrame(double angle) {
  constexpr int kSize = 18;
  // Twice the logical size with a pixel ratio of 2: 36 real pixels, painted in coordinates from 0
  // to 18, stay sharp on dense screens.
  QPixmap pixmap(QSize(kSize, kSize) * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor color = theme_.colorScheme.onSurface;
  color.setAlphaF(0.6);
  painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counterclockwise. The minus sign makes a
  // growing angle turn clockwise, so 90 starts at -1440, and the span of 4320 is three quarters of
  // a circle. The inset of 2 leaves room for half the pen's width.
  painter.drawArc(QRectF(2, 2, kSize - 4, kSize - 4), static_cast<int>(-angle * 16), 270 * 16);
  painter.end();
  setLabelledButtonIcon(createButton_, QIcon(pixmap), kSize);
}

void OnboardingScreen::selectTemplate(const QString& id) {
  selectedTemplateId_ = id;
  // A story template is dropped as soon as the new template cannot use it, so going back to a
  // novel does not bring the old choice back.
  if (!offersStoryStructure(projectTypeOfTemplate(id))) storyTemplateId_.reset();
  refreshProjectStep();
}

void OnboardingScreen::setIncludeStarterContent(bool include) {
  includeStarterContent_ = include;
  // Switching starter content off also forgets the story template; switching it on again starts
  // without one.
  if (!include) storyTemplateId_.reset();
  refreshProjectStep();
}

bool OnboardingScreen::storyStructureOffered() const {
  return includeStarterContent_ && offersStoryStructure(projectTypeOfTemplate(selectedTemplateId_));
}

// Brings every widget of the project step in line with the fields. Call it after changing
// selectedTemplateId_, includeStarterContent_, storyTemplateId_ or createdProject_.
void OnboardingScreen::refreshProjectStep() {
  for (OnboardingTemplateCell* cell : templateCells_) cell->setSelected(cell->templateId() == selectedTemplateId_);
  if (starterSwitch_->isChecked() != includeStarterContent_) starterSwitch_->setChecked(includeStarterContent_);
  storySection_->setVisible(storyStructureOffered());
  // Row 0 stands for no story template. findData gives -1 for an unknown id, which is raised to 0
  // as well.
  const int row = storyTemplateId_ ? storyCombo_->findData(*storyTemplateId_) : 0;
  storyCombo_->setCurrentIndex(std::max(0, row));
  createButton_->setVisible(!createdProject_);
  createdCard_->setVisible(createdProject_.has_value());
  if (createdProject_) {
    createdText_->setText(QStringLiteral("\"%1\" created — click Next to continue.")
                              .arg(QString::fromStdString(createdProject_->title)));
  }
  starterNote_->setText(
      includeStarterContent_
          ? QStringLiteral("Your project comes pre-organized with folders for your manuscript, characters, "
                           "locations, and notes.")
          : QStringLiteral("Starter content is off — your project starts with a clean structure."));
}

// Sends the request and returns without a result; onProjectsState takes the answer. A second press
// while one is running, a press after a project was created and a title of only spaces all do
// nothing.
void OnboardingScreen::createProject() {
  if (createdProject_ || cubit_->state().isCreatingProject) return;
  const QString title = titleField_->text().trimmed();
  if (title.isEmpty()) return;
  // Set before the request goes out, because onProjectsState ignores the outcome while the flag is
  // off, and an answer could arrive during the call.
  cubit_->setCreatingProject(true);
  const projects::ProjectType type = projectTypeOfTemplate(selectedTemplateId_);
  std::optional<std::string> storyTemplate;
  if (includeStarterContent_ && offersStoryStructure(type) && storyTemplateId_) {
    storyTemplate = storyTemplateId_->toStdString();
  }
  if (deps_.projects.create) {
    deps_.projects.create(projects::CreateProjectEvent(title.toStdString(), std::nullopt, type,
                                                       selectedTemplateId_.toStdString(), storyTemplate,
                                                       includeStarterContent_));
  }
}

void OnboardingScreen::onProjectsState(const projects::ProjectsState& state) {
  // Successes and errors count as the answer only while a creation is running, so other work on
  // projects neither moves the user on nor shows a message here.
  if (cubit_->state().isCreatingProject) {
    if (const auto* success = std::get_if<projects::ProjectOperationSuccess>(&state);
        success && success->project) {
      // Cleared before goToStep, whose refreshNavigation reads the flag to decide which buttons
      // are enabled.
      cubit_->setCreatingProject(false);
      createdProject_ = success->project;
      selectedImportProjectId_ = success->project->id;
      refreshProjectStep();
      goToStep(3);
      showAppSnackBar(this,
                      QStringLiteral("Project \"%1\" created!").arg(QString::fromStdString(success->project->title)),
                      SnackBarLevel::success, std::chrono::seconds(3));
    } else if (const auto* error = std::get_if<projects::ProjectsError>(&state)) {
      cubit_->setCreatingProject(false);
      showAppErrorSnackBar(this, ErrorInfo(QString::fromStdString(error->error)),
                           QStringLiteral("Failed to create project"));
    }
  }
  // Runs for every state, since a newly loaded list can add, rename or reorder the destinations
  // even when nothing is being created.
  refreshImportDestination();
}

// Rebuilds the destination area from scratch out of the created project, the current projects
// state and the selected id. With no target it offers to create a project; otherwise it offers the
// import, with a choice box from two projects up.
void OnboardingScreen::refreshImportDestination() {
  if (!destination_) return;
  // Widgets made here are styled once now; a new look rebuilds them.
  const std::size_t styled = stylers_.size();
  clearLayout(destination_->layout());
  auto* layout = static_cast<QVBoxLayout*>(destination_->layout());

  const projects::ProjectsState state =
      deps_.projects.currentState ? deps_.projects.currentState() : projects::ProjectsState{};
  const std::vector<projects::ProjectEntity> targets = importTargets(createdProject_, state);
  const std::optional<std::string> createdId =
      createdProject_ ? std::optional<std::string>(createdProject_->id) : std::nullopt;
  // A selected id missing from the targets is passed over but not cleared, so it wins again if its
  // project comes back.
  const std::optional<projects::ProjectEntity> target =
      resolveImportTarget(targets, selectedImportProjectId_, createdId);

  if (!target) {
    auto* create = button(QStringLiteral("Create a Project to Import"), QStringLiteral("outlined"),
                          QStringLiteral("add_circle_outline"), destination_);
    create->setObjectName(QStringLiteral("onboardingCreateToImport"));
    connect(create, &QPushButton::clicked, this, [this] { goToStep(1); });
    layout->addWidget(create, 0, Qt::AlignLeft);
    layout->addWidget(styledLabel(QStringLiteral("No project yet. Create one first, then jump straight into import."),
                                  destination_, &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant));
  } else {
    if (targets.size() >= 2) {
      layout->addWidget(styledLabel(QStringLiteral("Import into project"), destination_, &TextTheme::bodySmall,
                                    &ColorScheme::onSurfaceVariant));
      auto* choice = new QComboBox(destination_);
      choice->setObjectName(QStringLiteral("onboardingImportTarget"));
      choice->setAccessibleName(QStringLiteral("Import into project"));
      // The box is sized for 12 characters rather than its longest title, so a long project name
      // cannot push the card's content wide.
      choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      choice->setMinimumContentsLength(12);
      for (const projects::ProjectEntity& project : targets) {
        choice->addItem(QString::fromStdString(project.title), QString::fromStdString(project.id));
      }
      // The target was taken from this same list, so its row is found, and ids are unique there.
      choice->setCurrentIndex(choice->findData(QString::fromStdString(target->id)));
      // Only a choice by the user raises activated; setting the index from code does not, so
      // filling the box cannot start another rebuild.
      connect(choice, &QComboBox::activated, this, [this, choice](int row) {
        selectedImportProjectId_ = choice->itemData(row).toString().toStdString();
        // Rebuilt after the signal returns: the box is among what is rebuilt.
        QTimer::singleShot(0, this, [this] { refreshImportDestination(); });
      });
      layout->addWidget(choice);
    }
    auto* open = button(QStringLiteral("Open Import Flow"), QStringLiteral("filled"), QStringLiteral("upload_file"),
                        destination_);
    open->setObjectName(QStringLiteral("onboardingOpenImport"));
    // The button keeps its own copy of the id and opens the project named beside it. A new
    // selection takes effect through the rebuild, which makes a new button.
    const QString projectId = QString::fromStdString(target->id);
    connect(open, &QPushButton::clicked, this, [this, projectId] {
      // Going on to the import ends onboarding: the projects home must not send
      // the writer back here at every start.
      if (deps_.preferences) OnboardingCubit::markCompleted(*deps_.preferences);
      if (deps_.auth) {
        deps_.auth->updateUserMetadata(QVariantMap{{QString::fromLatin1(OnboardingCubit::kCompletedKey), true}});
      }
      // A supplied callback takes precedence over the application's router; with neither, the
      // click only records the completion.
      if (deps_.goToImport) {
        deps_.goToImport(projectId);
      } else if (auto router = AppRouterExtension::current()) {
        router->goToImport(projectId);
      }
    });
    layout->addWidget(open, 0, Qt::AlignLeft);
    QLabel* selected =
        styledLabel(QStringLiteral("Selected destination: ") + QString::fromStdString(target->title), destination_,
                    &TextTheme::bodySmall, &ColorScheme::onSurfaceVariant);
    selected->setObjectName(QStringLiteral("onboardingDestination"));
    layout->addWidget(selected);
  }
  // Drops the stylers added during this rebuild. They refer to widgets that the next clearLayout
  // deletes, and setTheme would otherwise run them on dead widgets.
  stylers_.resize(styled);
}

// Ends onboarding by either route. It refuses while a project is being created, in step with the
// disabled buttons, so the outcome still finds this screen.
void OnboardingScreen::finish(bool skipped) {
  if (cubit_->state().isCreatingProject) return;
  if (skipped) {
    cubit_->skip();
  } else {
    cubit_->complete();
  }
  // Skipping and completing differ in the cubit but store the same completed mark with the
  // account.
  if (deps_.auth) deps_.auth->updateUserMetadata(QVariantMap{{QString::fromLatin1(OnboardingCubit::kCompletedKey), true}});
  if (deps_.goToProjects) {
    deps_.goToProjects();
  } else if (auto router = AppRouterExtension::current()) {
    router->goToProjects();
  }
}

void OnboardingScreen::openHelp() { tutorials::showTutorial(this, tutorials::TutorialId::onboarding); }

}  // namespace tellwick::onboarding
