/*
 * Shows one series as a page with a title bar, four tabs and a floating "Add Fact" button, and
 * owns the blocs behind it. The route screen makes the series bloc at once and the continuity bloc
 * on first request, and hands both to the page. Each series state passes through onState, which
 * picks either the message page or the tabs; body_ records the choice and decides whether the
 * button may show. The tab widgets are built on the first loaded state and reused afterwards. The
 * timeline is read once, after the first state that has books.
 */
#include "features/projects/presentation/series/series_detail_route_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/utils/responsive.h"
#include "features/projects/data/repositories/project_repository.h"
#include "core/widgets/home_style.h"
#include "features/series/bloc/continuity_bloc.h"
#include "features/series/bloc/series_bloc.h"
#include "features/projects/presentation/series/books_tab.h"
#include "features/projects/presentation/series/continuity_tracker.h"
#include "features/projects/presentation/series/series_bible_tab.h"
#include "features/projects/presentation/series/series_timeline_view.h"
#include "core/widgets/loading_spinner.h"
#include "features/projects/presentation/series/series_widgets.h"
#include "features/timeline/data/repositories/timeline_repository.h"

namespace tellwick::series {

using projects::homeFont;

namespace {

using projects::qs;

// The wide and narrow captions of a tab, between which updateTabLabels switches, and its icon
// name.
struct SeriesTabLabels {
  const char* wide;
  const char* narrow;
  const char* icon;
};
// The order is shared by three places: these entries, the Tab values cast to an index, and the
// order in which showTabs adds its pages. Moving a tab means changing all of them.
constexpr SeriesTabLabels kSeriesTabs[] = {{"Books", "Books", "book"},
                                           {"Series Bible", "Bible", "people"},
                                           {"Continuity", "Facts", "fact_check"},
                                           {"Timeline", "Timeline", "timeline"}};

}  // namespace

// theme_ is initialised from services_ and not from the parameter, which has been moved from by
// then. This needs services_ to be declared before theme_ in the class.
SeriesDetailPage::SeriesDetailPage(QString seriesId, std::shared_ptr<SeriesBloc> seriesBloc,
                                   std::function<std::shared_ptr<ContinuityBloc>()> continuityBloc,
                                   SeriesDetailServices services, QWidget* parent)
    : QWidget(parent),
      seriesId_(std::move(seriesId)),
      bloc_(std::move(seriesBloc)),
      continuityBloc_(std::move(continuityBloc)),
      services_(std::move(services)),
      theme_(currentAppTheme(services_.theme)) {
  const ColorScheme s = projects::resolvedScheme(theme_);
  // paintEvent fills the whole background itself.
  setAutoFillBackground(false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* appBar = new QWidget(this);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(4, 4, 8, 4);
  bar->setSpacing(4);
  auto* back = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), appBar);
  back->setTheme(theme_);
  back->setIconColor(s.onSurface);
  back_ = back;
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (services_.goBack) services_.goBack();
  });
  bar->addWidget(back_);
  title_ = new QLabel(QStringLiteral("Series"), appBar);
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(homeFont(theme_.textTheme.titleLarge));
  projects::setForeground(title_, s.onSurface);
  projects::markAccessibleHeading(title_);
  bar->addWidget(title_, 1);
  auto* help = new IconButton(QStringLiteral("help_outline"), QStringLiteral("Help"), appBar);
  help->setTheme(theme_);
  help_ = help;
  // Without a help callback the button is hidden instead of doing nothing when clicked.
  help_->setVisible(bool(services_.showHelp));
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (services_.showHelp) services_.showHelp(this);
  });
  bar->addWidget(help_);
  column->addWidget(appBar);

  tabs_ = new QTabBar(this);
  tabs_->setDrawBase(false);
  tabs_->setDocumentMode(true);
  tabs_->setFont(homeFont(theme_.textTheme.titleSmall));
  tabs_->setIconSize({20, 20});
  for (const auto& t : kSeriesTabs) {
    tabs_->addTab(projects::homeIcon(QLatin1String(t.icon), s.onSurfaceVariant, 20), QLatin1String(t.wide));
  }
  tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 12px 16px;"
                                      " border: none; border-bottom: 2px solid transparent; }"
                                      "QTabBar::tab:selected { color: %2; border-bottom: 3px solid %2; }"
                                      "QTabBar::tab:hover { background: %3; }")
                           .arg(cssColor(s.onSurfaceVariant), cssColor(s.primary),
                                cssColor(withOpacity(s.onSurface, 0.06))));
  column->addWidget(tabs_);
  column->addWidget(seriesDivider(theme_, this));

  stack_ = new QStackedWidget(this);
  messagePage_ = new QWidget(stack_);
  new QVBoxLayout(messagePage_);
  stack_->addWidget(messagePage_);
  // Stays empty until the first loaded state. Tabs can already be clicked before that, which is
  // why showTabs applies the current index again.
  tabPages_ = new QStackedWidget(stack_);
  stack_->addWidget(tabPages_);
  column->addWidget(stack_, 1);

  // Belongs to no layout, so that it can float over the tab content; placeFab positions it by
  // hand.
  fab_ = new QPushButton(this);
  fab_->setToolTip(QStringLiteral("Add Fact"));
  fab_->setAccessibleName(QStringLiteral("Add Fact"));
  fab_->setIcon(projects::homeIcon(QStringLiteral("add"), s.onPrimaryContainer, 24));
  fab_->setIconSize({24, 24});
  fab_->setFixedSize(56, 56);
  fab_->setCursor(Qt::PointingHandCursor);
  fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 16px; }"
                                     "QPushButton:hover { background: %2; }")
                          .arg(cssColor(s.primaryContainer), cssColor(s.primaryContainer.darker(106))));
  fab_->hide();
  connect(fab_, &QPushButton::clicked, this, [this] {
    // Asks for the bloc at click time and gets the same instance the tracker listens to, so an
    // added fact reaches the list on screen. Without a bloc no dialog opens.
    if (auto bloc = continuityBloc_ ? continuityBloc_() : nullptr) showAddFactDialog(this, theme_, seriesId_, bloc);
  });
  // Connected after the tabs were added, so selecting the first one during construction does not
  // run this. The body_ test keeps the button hidden when Continuity is chosen while a spinner or
  // message is showing.
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    tabPages_->setCurrentIndex(index);
    fab_->setVisible(body_ == Body::tabs && index == static_cast<int>(Tab::continuity));
    if (fab_->isVisible()) fab_->raise();
  });

  QPointer<SeriesDetailPage> self(this);
  // Subscribed before LoadSeriesDetail is sent, so that no state resulting from it is missed.
  subscription_ = bloc_->stream().listen([self](const SeriesState& state) {
    if (self) self->onState(state);
  });
  bloc_->add(LoadSeriesDetail{seriesId_.toStdString()});
  // Draws the state the bloc holds right now, so the page does not depend on a further emission
  // for its first content.
  onState(bloc_->state());
  updateTabLabels();
}

SeriesDetailPage::~SeriesDetailPage() = default;

QString SeriesDetailPage::titleText() const { return title_->text(); }
QString SeriesDetailPage::messageText() const { return messageText_; }
void SeriesDetailPage::selectTab(Tab tab) { tabs_->setCurrentIndex(static_cast<int>(tab)); }

// The order of the tests matters. Loaded and error states are handled first and so replace
// whatever is on screen, even tabs; only the remaining states are ignored while tabs are showing.
// After an error body_ is no longer tabs, so the next loading state shows the spinner.
void SeriesDetailPage::onState(const SeriesState& state) {
  if (const auto* loaded = std::get_if<SeriesDetailLoaded>(&state)) return showTabs(*loaded);
  if (const auto* error = std::get_if<SeriesError>(&state)) return showMessage(qs(error->message), false);
  // A reload keeps the tabs on screen until its result arrives.
  if (body_ == Body::tabs) return;
  if (std::holds_alternative<SeriesLoading>(state)) return showMessage({}, true);
  showMessage({}, false);
}

// Has three outcomes: a spinner, a text, or a blank page when there is neither. The tab widgets
// are only covered, not destroyed, so a later loaded state finds them as they were.
void SeriesDetailPage::showMessage(const QString& text, bool spinner) {
  title_->setText(QStringLiteral("Series"));
  clearSeriesLayout(messagePage_->layout());
  messageText_ = text;
  if (spinner) {
    messagePage_->layout()->addWidget(seriesCentred(new LoadingSpinner(projects::resolvedScheme(theme_).primary), messagePage_));
    body_ = Body::loading;
  } else if (!text.isEmpty()) {
    auto* label = new QLabel(text, messagePage_);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(homeFont(theme_.textTheme.bodyLarge));
    projects::setForeground(label, projects::resolvedScheme(theme_).onSurface);
    label->setAccessibleName(text);
    messagePage_->layout()->addWidget(label);
    body_ = Body::message;
  } else {
    body_ = Body::nothing;
  }
  stack_->setCurrentWidget(messagePage_);
  fab_->hide();
}

// Builds the four tabs on the first call and only feeds them new data on later ones, which keeps
// the widgets and the selected tab across reloads.
void SeriesDetailPage::showTabs(const SeriesDetailLoaded& loaded) {
  title_->setText(qs(loaded.series.name));
  messageText_.clear();
  if (!books_) {
    books_ = new BooksTab(seriesId_, qs(loaded.series.name), loaded.books, bloc_, services_, theme_, tabPages_);
    tabPages_->addWidget(books_);
    bible_ = new SeriesBibleTab(seriesId_, bloc_, services_, theme_, tabPages_);
    tabPages_->addWidget(bible_);
    // This first request for the continuity bloc is what creates it, so a series that never loads
    // never makes one.
    tracker_ = new ContinuityTracker(seriesId_, continuityBloc_(), theme_, tabPages_);
    tabPages_->addWidget(tracker_);
    timelineHost_ = new QWidget(tabPages_);
    new QVBoxLayout(timelineHost_);
    timelineHost_->layout()->setContentsMargins(0, 0, 0, 0);
    tabPages_->addWidget(timelineHost_);
    // Puts the view with no entries in place, which is what a series without books keeps showing.
    // With books, the code below replaces it with a spinner at once.
    showTimeline();
  } else {
    // The name is passed again because a reload may bring a changed one.
    books_->setBooks(qs(loaded.series.name), loaded.books);
  }
  bible_->setData(loaded.sharedCharacters, loaded.books);
  // Catches up with a tab that was selected while tabPages_ was still empty and could not follow.
  tabPages_->setCurrentIndex(tabs_->currentIndex());
  stack_->setCurrentWidget(tabPages_);
  body_ = Body::tabs;
  fab_->setVisible(tabs_->currentIndex() == static_cast<int>(Tab::continuity));
  placeFab();

  // While the series has no books the flag stays false, so the first state that brings some starts
  // the read. Later states do not, even if their books differ.
  if (!timelineLoaded_ && !isLoadingTimeline_ && !loaded.books.empty()) {
    timelineLoaded_ = true;
    isLoadingTimeline_ = true;
    showTimeline();
    QPointer<SeriesDetailPage> self(this);
    // The read runs synchronously on this thread, so it is put off to the event loop to let this
    // state finish first. The books are copied because loaded is only a reference to the caller's
    // state.
    QTimer::singleShot(0, this, [self, books = loaded.books] {
      if (self) self->loadSeriesTimeline(books);
    });
  }
}

// Wraps the repositories in two callbacks and lets gatherSeriesTimeline combine the results. The
// spinner flag is cleared whether that worked or not, so the tab cannot stay in its loading state.
void SeriesDetailPage::loadSeriesTimeline(std::vector<SeriesBookEntity> books) {
  SeriesTimelineSources sources;
  auto projectsRepo = services_.projects;
  auto timelineRepo = services_.timeline;
  // A missing repository, a failed lookup and an unknown project all give nullopt, so a missing
  // title is not reported as a failure.
  sources.projectTitle = [projectsRepo](const std::string& id) -> std::optional<std::string> {
    if (!projectsRepo) return std::nullopt;
    auto project = projectsRepo->getProjectById(id);
    if (!project || !project.value()) return std::nullopt;
    return project.value()->title;
  };
  // Returns false only for a failed read. Without a repository it returns true and leaves events
  // untouched, which counts as a project with no events.
  sources.events = [timelineRepo](const std::string& id, std::vector<timeline::TimelineEventEntity>& events) {
    if (!timelineRepo) return true;
    auto read = timelineRepo->getEvents(id);
    if (!read) return false;
    events = std::move(read).value();
    return true;
  };
  // A failed read leaves the tab's empty text; it is not tried again for this page.
  if (auto entries = gatherSeriesTimeline(books, sources)) timelineEntries_ = std::move(*entries);
  isLoadingTimeline_ = false;
  showTimeline();
}

void SeriesDetailPage::showTimeline() {
  if (!timelineHost_) return;
  clearSeriesLayout(timelineHost_->layout());
  // The old view has just been cleared from the layout, so its pointer is reset before the loading
  // branch can return without making a new one.
  timelineView_ = nullptr;
  if (isLoadingTimeline_) {
    timelineHost_->layout()->addWidget(seriesCentred(new LoadingSpinner(projects::resolvedScheme(theme_).primary), timelineHost_));
    return;
  }
  // Copied into a local so that the view's callback holds the function itself and not this page.
  auto open = services_.openTimeline;
  timelineView_ = new SeriesTimelineView(
      timelineEntries_,
      [open](const timeline::TimelineEventEntity& event) {
        if (open) open(qs(event.projectId));
      },
      theme_, timelineHost_);
  timelineHost_->layout()->addWidget(timelineView_);
}

// The loop can index kSeriesTabs by tab number because the constructor adds exactly one tab per
// entry. Narrow pages use the short captions and scroll buttons, wide ones stretch the tabs across
// the bar.
void SeriesDetailPage::updateTabLabels() {
  const bool narrow = breakpointOf(this) == Breakpoint::mobile;
  for (int i = 0; i < tabs_->count(); ++i) {
    tabs_->setTabText(i, QLatin1String(narrow ? kSeriesTabs[i].narrow : kSeriesTabs[i].wide));
  }
  tabs_->setUsesScrollButtons(narrow);
  tabs_->setExpanding(!narrow);
}

// Keeps 16 px to the right and bottom edges: on a 400 x 800 page the 56 px button lands at 328,
// 728. Raising it keeps it above the stack that fills the same area.
void SeriesDetailPage::placeFab() {
  fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
  fab_->raise();
}

void SeriesDetailPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateTabLabels();
  placeFab();
}

void SeriesDetailPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), theme_.scaffoldBackgroundColor.isValid() ? theme_.scaffoldBackgroundColor
                                                              : projects::resolvedScheme(theme_).surface);
}

SeriesDetailRouteScreen::SeriesDetailRouteScreen(QString seriesId, SeriesDetailServices services, QWidget* parent)
    : QWidget(parent) {
  // The series bloc is made and the continuity factory copied before services is moved into the
  // page below.
  seriesBloc_ = services.makeSeriesBloc();
  auto makeContinuity = services.makeContinuityBloc;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The function given to the page makes the continuity bloc at most once and then returns the
  // stored one, or null when there is no factory. It captures this, so the page must not outlive
  // the screen.
  page_ = new SeriesDetailPage(
      std::move(seriesId), seriesBloc_,
      [this, makeContinuity]() {
        if (!continuityBloc_ && makeContinuity) continuityBloc_ = makeContinuity();
        return continuityBloc_;
      },
      std::move(services), this);
  layout->addWidget(page_);
}

// The page has to be deleted by hand: left to Qt, it would go in the QWidget destructor, after the
// bloc members here are already gone. The continuity bloc may be null if nothing asked for it.
SeriesDetailRouteScreen::~SeriesDetailRouteScreen() {
  // The views go before the state holders they listen to.
  delete page_;
  page_ = nullptr;
  if (continuityBloc_) continuityBloc_->close();
  if (seriesBloc_) seriesBloc_->close();
}

}  // namespace tellwick::series
