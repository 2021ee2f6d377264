// The projects home's chrome (app bar, search and filter rows) and its state views.
#include "features/projects/presentation/projects_screen.h"
#include "core/widgets/button_icon.h"

#include "core/widgets/loading_spinner.h"
#include "platform/state/continue_in.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/presentation/add_to_series_dialog.h"
#include "features/projects/presentation/create_project_dialog.h"
#include "core/widgets/home_form_dialogs.h"
#include "core/widgets/home_popup_menu.h"
#include "core/widgets/home_style.h"
#include "features/projects/presentation/notebook_lines_background.h"
#include "core/widgets/painted_illustrations.h"
#include "features/projects/presentation/penbrook_divider.h"
#include "features/projects/presentation/project_card.h"
#include "features/projects/presentation/unified_project_grid.h"
#include "features/projects/presentation/writing_quote.h"
#include "features/series/data/repositories/series_repository.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::projects {

namespace {

// Plain text keeps a passed-in message, such as the error view's, from being read as rich text
// when it holds angle brackets. Word wrap lets a long line grow downwards instead of widening the
// view.
QLabel* centredLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(font);
  setForeground(label, color);
  return label;
}

// The app bar's strip.
class AppBarStrip : public QWidget {
 public:
  explicit AppBarStrip(QWidget* parent) : QWidget(parent) {}
  // The strip paints itself from these two colours, so a theme change needs just this call and the
  // repaint it asks for. applyChromeTheme makes it after working out the theme's fallbacks.
  void setColors(const QColor& background, const QColor& divider) {
    background_ = background;
    divider_ = divider;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    // The rule takes the bottom row of pixels, over the background. The bar layout's bottom margin
    // of 1 keeps the buttons and title off that row.
    painter.fillRect(QRect(0, height() - 1, width(), 1), divider_);
  }

 private:
  QColor background_;
  QColor divider_;
};

}  // namespace

// Sync can be switched on or off in the settings over this screen: the
// indicator follows whenever the screen is shown again.
void ProjectsScreen::refreshSyncIndicator() {
  // Wanted needs three things: a factory, the question whether to show it, and a yes to that
  // question. A missing callback counts as no.
  const bool wanted = deps_.syncIndicator && deps_.showSyncIndicator && deps_.showSyncIndicator();
  // Compares what is wanted with what exists, so repeated calls with an unchanged setting neither
  // build a second indicator nor drop the present one.
  if (wanted == (syncIndicator_ != nullptr)) return;
  if (!wanted) {
    // Gone after the event that showed the screen: a screen reader's bridge
    // may still hold its interface while this event runs.
    syncIndicator_->hide();
    // The pointer is cleared at once although the widget lives until the event loop comes round.
    // The next call then sees no indicator and can build a fresh one even before the old one is
    // deleted.
    syncIndicator_->deleteLater();
    syncIndicator_ = nullptr;
    return;
  }
  // The factory gets the bar as parent and a callback that sends a refresh. It may hand back null;
  // the member then stays null and the next call tries again.
  syncIndicator_ = deps_.syncIndicator(appBar_, [this] { send(std::make_shared<RefreshProjectsEvent>()); });
  if (!syncIndicator_) return;
  // The cast rests on buildChrome giving the bar a QHBoxLayout. Inserting at the index of
  // recentlyDeleted_ puts the indicator directly before that button, so the button must already be
  // in the layout when this runs.
  auto* barRow = static_cast<QHBoxLayout*>(appBar_->layout());
  barRow->insertWidget(barRow->indexOf(recentlyDeleted_), syncIndicator_);
}

// Creates the widgets and wires their signals; it is meant to run once, as it installs the
// screen's root layout. Colours and most fonts wait for applyChromeTheme, which relies on the
// members set here. Callbacks in deps_ are tested when a button is clicked, so an empty one leaves
// the button without effect.
void ProjectsScreen::buildChrome() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* bar = new AppBarStrip(this);
  appBar_ = bar;
  appBar_->setFixedHeight(64);
  auto* barRow = new QHBoxLayout(appBar_);
  barRow->setContentsMargins(16, 0, 8, 1);
  barRow->setSpacing(4);
  appIcon_ = new IconView(QStringLiteral("auto_stories"), 26, QColor(), appBar_, false);
  appIcon_->setRotation(-0.15);
  markDecorative(appIcon_);
  barRow->addWidget(appIcon_);
  barRow->addSpacing(6);
  appTitle_ = new QLabel(QStringLiteral("tellwick"), appBar_);
  appTitle_->setTextFormat(Qt::PlainText);
  barRow->addWidget(appTitle_);
  barRow->addStretch(1);
  recentlyDeleted_ = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Recently deleted"), appBar_);
  help_ = new IconButton(QStringLiteral("help_outline"), QStringLiteral("Help"), appBar_);
  settings_ = new IconButton(QStringLiteral("settings"), QStringLiteral("Open settings"), appBar_);
  for (IconButton* b : {recentlyDeleted_, help_, settings_}) barRow->addWidget(b);
  // Must follow the loop above, because the indicator is placed relative to a button that has to
  // be in the bar already.
  refreshSyncIndicator();
  connect(recentlyDeleted_, &QAbstractButton::clicked, this, [this] {
    if (deps_.push) deps_.push(QStringLiteral("/app/recently-deleted"));
  });
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (deps_.showTutorial) deps_.showTutorial(this, QStringLiteral("projects"));
  });
  connect(settings_, &QAbstractButton::clicked, this, [this] {
    if (deps_.push) deps_.push(QStringLiteral("/app/settings"));
  });
  root->addWidget(appBar_);

  auto* column = new QWidget;
  auto* body = new QVBoxLayout(column);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  // Both the callback and the banner it returns are optional. Without either, the search row is
  // the first thing in the column.
  if (deps_.installBanner) {
    if (QWidget* banner = deps_.installBanner(column)) body->addWidget(banner);
  }

  searchRow_ = new QWidget(column);
  searchRow_->setAccessibleName(QStringLiteral("Project search and filtering controls"));
  auto* row = new QHBoxLayout(searchRow_);
  row->setContentsMargins(16, 8, 8, 9);
  row->setSpacing(4);
  search_ = new QLineEdit(searchRow_);
  search_->setAccessibleName(QStringLiteral("Search projects"));
  // Where the home's work starts when it opens, rather than the bar's first button.
  search_->setProperty("initialFocus", true);
  search_->setAccessibleDescription(QStringLiteral("Type to filter projects by title or description"));
  search_->setPlaceholderText(QStringLiteral("Search projects"));
  search_->setMinimumHeight(44);
  row->addWidget(search_, 1);
  // The field's own action icons are drawn small; the search mark is a view of its own.
  searchIcon_ = new IconView(QStringLiteral("search"), 20, QColor(), search_);
  // The mark is a child of the field and placed by hand, outside any layout. With a 20 pixel icon
  // in a field 44 high, (44 - 20) / 2 = 12 centres it vertically; a change to either size needs a
  // new offset.
  searchIcon_->move(14, 12);
  // Pushes the typed text and the placeholder to the right, since the line edit knows nothing of
  // the mark lying over its left end.
  search_->setTextMargins(30, 0, 0, 0);
  clearAction_ = new QAction(search_);
  clearAction_->setToolTip(QStringLiteral("Clear search text"));
  clearAction_->setText(QStringLiteral("Clear search text"));
  clearAction_->setVisible(false);
  search_->addAction(clearAction_, QLineEdit::TrailingPosition);
  connect(clearAction_, &QAction::triggered, this, [this] {
    // Clearing emits textChanged, and that handler refreshes the row and sends the search event
    // with an empty text. Sending one here as well would run the search twice.
    search_->clear();
  });
  // Let go of in the destructor: the children going after it move the focus.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
    // The signal reports focus moves in the whole application, so moves that neither leave nor
    // enter the search field are passed over.
    if (from == search_ || to == search_) refreshSearchRow();
  });
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // textChanged also fires for changes made in code, which is what makes the clear action work.
    // The row is refreshed first, then one search event goes out for each change of the text.
    refreshSearchRow();
    send(std::make_shared<SearchProjectsEvent>(text.toStdString()));
  });
  filterButton_ = new IconButton(QStringLiteral("filter_list"), QStringLiteral("Filter projects"), searchRow_);
  filterButton_->setAccessibleDescription(QStringLiteral("Opens a menu with project status filters"));
  sortButton_ = new IconButton(QStringLiteral("sort"), QStringLiteral("Sort projects"), searchRow_);
  sortButton_->setAccessibleDescription(QStringLiteral("Opens a menu with project sort options"));
  newSeriesButton_ = new IconButton(QStringLiteral("create_new_folder"), QStringLiteral("New series"), searchRow_);
  for (IconButton* b : {filterButton_, sortButton_, newSeriesButton_}) row->addWidget(b);
  connect(filterButton_, &QAbstractButton::clicked, this, &ProjectsScreen::openFilterMenu);
  connect(sortButton_, &QAbstractButton::clicked, this, &ProjectsScreen::openSortMode);
  connect(newSeriesButton_, &QAbstractButton::clicked, this, &ProjectsScreen::showCreateSeriesDialog);
  body->addWidget(searchRow_);

  stateArea_ = new QWidget(column);
  // An empty host for the view of the current state. It has no margins of its own, so a view put
  // in it can use the full area and bring its own spacing.
  stateLayout_ = new QVBoxLayout(stateArea_);
  stateLayout_->setContentsMargins(0, 0, 0, 0);
  body->addWidget(stateArea_, 1);

  background_ = new NotebookLinesBackground(column, this);
  root->addWidget(background_, 1);

  // The button is a child of the screen but of no layout, so it floats over the content, and
  // placeFab has to position it. Being created after background_, it also stacks above it.
  fab_ = new QPushButton(QStringLiteral("New Project"), this);
  fab_->setAccessibleName(QStringLiteral("Create new project"));
  fab_->setAccessibleDescription(QStringLiteral("Opens a dialog to create a new writing project"));
  fab_->setCursor(Qt::PointingHandCursor);
  fab_->setAutoDefault(false);
  fab_->setMinimumHeight(56);
  connect(fab_, &QPushButton::clicked, this, &ProjectsScreen::showCreateProjectDialog);

  // Kept out of the layout, one pixel in size and lowered behind its siblings, so it is present as
  // a widget without taking visible room.
  status_ = new QLabel(this);
  status_->setGeometry(0, 0, 1, 1);
  status_->lower();
  // Comes last because it touches the search field, the clear action and both menu buttons, which
  // must exist by now.
  refreshSearchRow();
}

// Pushes theme_ into the chrome and can be run again for each theme change, as it sets values and
// adds nothing up. The state views are not touched: they read theme_ while being built, so one
// already on show keeps its old colours until it is built anew.
void ProjectsScreen::applyChromeTheme() {
  const ColorScheme s = resolvedScheme(theme_);
  // An invalid QColor stands for a value the theme leaves unset, here and in the choices below.
  // The bar then takes the colour of the page behind it.
  const QColor barBack = theme_.appBarTheme.backgroundColor.isValid() ? theme_.appBarTheme.backgroundColor
                                                                       : theme_.scaffoldBackgroundColor;
  const QColor barFore = theme_.appBarTheme.foregroundColor.isValid() ? theme_.appBarTheme.foregroundColor : s.onSurface;
  // The static cast holds because buildChrome stores nothing but an AppBarStrip in appBar_.
  static_cast<AppBarStrip*>(appBar_)->setColors(barBack, ruleColor(theme_));
  appIcon_->setColor(s.primary);
  appTitle_->setFont(homeFont(theme_.textTheme.titleLarge, 700));
  setForeground(appTitle_, barFore);
  // The icons fall back in two steps: the theme's own icon colour, then the bar's foreground,
  // which itself falls back to onSurface.
  const QColor actions = theme_.appBarTheme.actionsIconColor.isValid() ? theme_.appBarTheme.actionsIconColor : barFore;
  for (IconButton* b : {recentlyDeleted_, help_, settings_}) {
    b->setTheme(theme_);
    b->setIconColor(actions);
  }
  for (IconButton* b : {filterButton_, sortButton_, newSeriesButton_}) b->setTheme(theme_);
  background_->setColors(theme_.scaffoldBackgroundColor, withOpacity(s.primary, 0.04));
  searchRow_->setStyleSheet(QString());
  searchRow_->setAutoFillBackground(false);
  clearAction_->setIcon(homeIcon(QStringLiteral("close"), s.onSurfaceVariant, 18));
  searchIcon_->setColor(s.onSurfaceVariant);
  setLabelledButtonIcon(fab_, homeIcon(QStringLiteral("edit"), s.onPrimaryContainer, 20), 20);
  // The hover colour mixes 92% of the container with 8% of its foreground, channel by channel:
  // 0.90 and 0.10 give 0.828 + 0.008 = 0.836. An e-ink theme gets a solid outline, because it goes
  // without the shadow that sets the button off elsewhere. The border text is filled in beforehand
  // and enters as one argument.
  fab_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: %3; border-radius: 16px; "
                                     "padding: 0px 20px; min-height: 56px; font-weight: 600; }"
                                     "QPushButton:hover { background-color: %4; }"
                                     "QPushButton:focus { border: 2px solid %5; }")
                          .arg(cssColor(s.primaryContainer), cssColor(s.onPrimaryContainer),
                               theme_.extension.isEink ? QStringLiteral("2px solid %1").arg(cssColor(s.outline))
                                                       : QStringLiteral("none"),
                               cssColor(QColor::fromRgbF(
                                   s.primaryContainer.redF() * 0.92 + s.onPrimaryContainer.redF() * 0.08,
                                   s.primaryContainer.greenF() * 0.92 + s.onPrimaryContainer.greenF() * 0.08,
                                   s.primaryContainer.blueF() * 0.92 + s.onPrimaryContainer.blueF() * 0.08)),
                               cssColor(s.primary)));
  fab_->setFont(homeFont(theme_.textTheme.labelLarge, 600));
  if (!theme_.extension.isEink) {
    // The effect is asked from the button rather than kept in a member, so no pointer dangles
    // after the e-ink branch removed it. An existing shadow is reused and just gets its values
    // again.
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(fab_->graphicsEffect());
    if (!shadow) {
      shadow = new QGraphicsDropShadowEffect(fab_);
      fab_->setGraphicsEffect(shadow);
    }
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(withOpacity(s.shadow, 0.3));
  } else {
    // Qt deletes the installed effect when it is replaced by null, so the shadow needs no delete
    // of its own.
    fab_->setGraphicsEffect(nullptr);
  }
  // The style sheet and the font both change the size hint, so the button is resized after them,
  // and placeFab runs after that to work with the final size.
  fab_->adjustSize();
  placeFab();
  // The search field's font is derived from theme_, so it has to be worked out again as well.
  refreshSearchRow();
}

// Derives the row's look from the field's text and focus and the current filter and sort mode. It
// keeps no state and sends no event, so it can be called after any change to one of these.
void ProjectsScreen::refreshSearchRow() {
  const bool hasText = !search_->text().isEmpty();
  clearAction_->setVisible(hasText);
  // The label reads until the field is focused; then the italic hint.
  const bool focused = search_->hasFocus();
  search_->setPlaceholderText(focused ? QStringLiteral("Search your manuscripts...") : QStringLiteral("Search projects"));
  QFont font = homeFont(theme_.textTheme.bodyLarge);
  // The line edit uses one font for typed text and placeholder. Italics therefore apply just while
  // the field is empty and focused, when the hint is what shows; the first typed character turns
  // the font upright again.
  font.setItalic(!hasText && focused);
  search_->setFont(font);
  // The button's icon stays the same whatever is chosen, so the current choice is given in the
  // tooltip and in the accessible value. The sort button below is handled the same way.
  const QString filter = filterLabel(currentFilter());
  filterButton_->setToolTip(QStringLiteral("Filter projects: ") + filter);
  setAccessibleValue(filterButton_, filter);
  const QString sort = sortLabel(currentSortMode());
  sortButton_->setToolTip(QStringLiteral("Sort projects: ") + sort);
  setAccessibleValue(sortButton_, sort);
}

// Has two shapes. An empty line gives a lone 40 pixel spinner, and subline is then ignored;
// otherwise a 28 pixel spinner stands above both texts. The view has no parent yet, so the caller
// must place or delete it.
QWidget* ProjectsScreen::buildLoadingView(const QString& line, const QString& subline, const QString& announcement) {
  const ColorScheme s = resolvedScheme(theme_);
  auto* view = new QWidget;
  view->setAccessibleName(announcement);
  auto* column = new QVBoxLayout(view);
  column->addStretch(1);
  column->addWidget(new LoadingSpinner(s.primary, view, line.isEmpty() ? 40 : 28), 0, Qt::AlignHCenter);
  if (!line.isEmpty()) {
    column->addSpacing(16);
    column->addWidget(centredLabel(line, homeFont(theme_.textTheme.titleMedium), s.onSurface, view));
    column->addSpacing(4);
    column->addWidget(centredLabel(subline, homeFont(theme_.textTheme.bodyMedium), s.onSurfaceVariant, view));
  }
  column->addStretch(1);
  return view;
}

// Built as a scroll area so that a low window scrolls the welcome instead of squeezing it. It is
// returned without a parent, and its button opens the same dialog as the floating one.
QWidget* ProjectsScreen::buildEmptyView() {
  const ColorScheme s = resolvedScheme(theme_);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Viewport and content both leave their background unfilled, so that what lies behind the view
  // shows through.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAccessibleName(QStringLiteral("Welcome to tellwick. Create your first project to get started."));
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 32, 24, 96);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new ManuscriptIllustration(150, s.primary, content), 0, Qt::AlignHCenter);
  column->addSpacing(20);
  column->addWidget(centredLabel(QStringLiteral("Your story begins here"), homeFont(theme_.textTheme.headlineSmall, 600),
                                 s.onSurface, content));
  column->addSpacing(24);
  auto* begin = new QPushButton(QStringLiteral("Begin Your First Manuscript"), content);
  begin->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  // The icon is drawn in a given colour and does not follow the button's text, so the filled
  // button's foreground is looked up here, with onPrimary where the theme sets none.
  setLabelledButtonIcon(begin,
                        homeIcon(QStringLiteral("edit"), theme_.filledButtonTheme.foregroundColor.isValid()
                                                             ? theme_.filledButtonTheme.foregroundColor
                                                             : s.onPrimary,
                                 18),
                        18);
  begin->setMinimumHeight(48);
  begin->setAutoDefault(false);
  begin->setCursor(Qt::PointingHandCursor);
  connect(begin, &QPushButton::clicked, this, &ProjectsScreen::showCreateProjectDialog);
  column->addWidget(begin, 0, Qt::AlignHCenter);
  column->addSpacing(28);
  auto* divider = new PenbrookDivider(content);
  divider->setColor(ruleColor(theme_));
  // The fixed width also sets a floor for the page: 440 plus the two side margins of 24 makes 488
  // pixels, and a narrower viewport scrolls sideways.
  divider->setFixedWidth(440);
  column->addWidget(divider, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  auto* quote = new WritingQuote(content);
  quote->setStyle(homeFont(theme_.textTheme.bodyMedium), homeFont(theme_.textTheme.labelSmall), s.onSurface);
  column->addWidget(quote, 0, Qt::AlignHCenter);
  column->addStretch(1);
  scroll->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget switches it on
  return scroll;
}

QWidget* ProjectsScreen::buildNoResultsView() {
  const ColorScheme s = resolvedScheme(theme_);
  auto* view = new QWidget;
  view->setAccessibleName(QStringLiteral("No projects found. Try adjusting your search or filter."));
  auto* column = new QVBoxLayout(view);
  column->addStretch(1);
  column->addWidget(new QuillPenIllustration(100, withOpacity(s.primary, 0.4), view), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  column->addWidget(centredLabel(QStringLiteral("No manuscripts found"), homeFont(theme_.textTheme.titleMedium, 600),
                                 s.onSurface, view));
  column->addSpacing(6);
  column->addWidget(centredLabel(QStringLiteral("Try adjusting your search or filter"),
                                 homeFont(theme_.textTheme.bodyMedium, 0, true), s.onSurfaceVariant, view));
  // One part of the spare height goes above and two below, which sets the text above the middle:
  // of 300 spare pixels, 100 lie above it and 200 below.
  column->addStretch(2);
  return view;
}

// The message serves twice, as visible text and inside the accessible name, so it has to be fit
// for the writer to read as it is. Retry sends a full load event, not the refresh the sync
// indicator uses.
QWidget* ProjectsScreen::buildErrorView(const QString& message) {
  const ColorScheme s = resolvedScheme(theme_);
  auto* view = new QWidget;
  view->setAccessibleName(QStringLiteral("Error loading projects: %1. Retry button available.").arg(message));
  auto* column = new QVBoxLayout(view);
  column->addStretch(1);
  auto* icon = new IconView(QStringLiteral("error_outline"), 64, s.error, view);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  column->addWidget(centredLabel(message, homeFont(theme_.textTheme.bodyLarge), s.onSurface, view));
  column->addSpacing(16);
  auto* retry = new QPushButton(QStringLiteral("Retry"), view);
  retry->setAccessibleName(QStringLiteral("Retry loading projects"));
  retry->setMinimumSize(96, 48);
  retry->setAutoDefault(false);
  connect(retry, &QPushButton::clicked, this, [this] { send(std::make_shared<LoadProjectsEvent>()); });
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(2);
  return view;
}

// ---- tiles ----

ProjectCard* ProjectsScreen::buildProjectCard(ProjectCard* existing, const ProjectEntity& project,
                                              std::function<void()> dragStarted, std::function<void()> dragEnded,
                                              QWidget* parent) {
  // These are the values for a screen with no loaded state: no series, and manual order, which
  // leaves the card draggable.
  std::optional<ProjectSeriesInfo> info;
  bool manual = true;
  if (lastLoaded_) {
    if (auto it = lastLoaded_->projectSeriesMap.find(project.id); it != lastLoaded_->projectSeriesMap.end()) {
      info = it->second;
    }
    // Dragging is tied to manual order. In another sort mode the card is told below not to act as
    // a drag source.
    manual = lastLoaded_->sortMode == ProjectSortMode::manual;
  }
  // The callbacks outlive this call while project is a reference, so what they need is copied into
  // them.
  const std::string id = project.id;
  const QString title = qs(project.title);
  const QString description = project.description ? qs(*project.description) : QString();
  const bool archived = project.status == ProjectStatus::archived;
  // The callbacks may run after the screen is gone. The QPointer turns null when it is destroyed,
  // and each callback that uses it tests it first.
  QPointer<ProjectsScreen> self(this);
  ProjectCardCallbacks callbacks;
  callbacks.onTap = [self, id] {
    if (!self) return;
    self->send(std::make_shared<OpenProjectEvent>(id));
    if (self->deps_.openProject) self->deps_.openProject(qs(id));
  };
  callbacks.onEdit = [self, id, title, description] {
    if (!self) return;
    // The dialog starts with the title and description the card was last built with. Its own
    // callback runs later and tests the screen again, and a missing description is passed on as
    // missing, not as an empty text.
    showEditProjectDialog(self, self->theme_, title, description,
                          [self, id](const QString& newTitle, const std::optional<QString>& newDescription) {
                            if (!self) return;
                            self->send(std::make_shared<EditProjectDetailsEvent>(
                                id, newTitle.toStdString(),
                                newDescription ? std::optional<std::string>(newDescription->toStdString())
                                               : std::nullopt));
                          });
  };
  // "Restore" of an archived tile makes it active again.
  callbacks.onArchive = [self, id, archived] {
    if (!self) return;
    if (archived) self->send(std::make_shared<RestoreProjectEvent>(id));
    else self->send(std::make_shared<ArchiveProjectEvent>(id));
  };
  // Sends nothing itself: confirmDeleteProject gets its own copy of the project and takes over
  // from here.
  callbacks.onDelete = [self, project] {
    if (self) self->confirmDeleteProject(project);
  };
  callbacks.onAddToSeries = [self, id] {
    if (self) self->showAddToSeriesDialog(qs(id));
  };
  callbacks.onRemoveFromSeries = [self, id] {
    // The membership is looked up at the click, not when the card was built, because the loaded
    // state may have been replaced since. A project that is in no series by then is left alone.
    if (!self || !self->lastLoaded_) return;
    const auto it = self->lastLoaded_->projectSeriesMap.find(id);
    if (it == self->lastLoaded_->projectSeriesMap.end()) return;
    self->send(std::make_shared<RemoveProjectFromSeriesEvent>(id, it->second.seriesBookId));
  };
  callbacks.onDragStarted = std::move(dragStarted);
  callbacks.onDragEnded = std::move(dragEnded);
  // A card handed in is updated in place and keeps its widget; parent matters just for a new one.
  // The callbacks are replaced too, since they hold copies of the title, description and status.
  ProjectCard* card = existing;
  if (card) {
    card->setProject(project, info);
    card->setCallbacks(std::move(callbacks));
  } else {
    card = new ProjectCard(project, info, std::move(callbacks), theme_, parent, deps_.clock);
  }
  // Runs for reused cards as well, so a change of sort mode switches dragging on or off for a card
  // that stays.
  card->setDragSource(manual, qs(id));
  return card;
}

// ---- actions ----

}  // namespace tellwick::projects
