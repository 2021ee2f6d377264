/*
 * Builds and runs the timeline page: an app bar, a stack of body pages and a floating add button.
 * The bloc holds the events, zoom and track mode; the screen holds the view mode, the filters, the
 * connection in progress and the source lists read from the repositories. User actions become bloc
 * events, new bloc states call render(), and render() picks the page and hands it fresh input.
 * Repository changes arrive through watch streams and end in one delayed reload. The constructor
 * builds the widgets before it subscribes, because render() reaches straight into them.
 */
#include "features/timeline/presentation/screens/timeline_screen.h"

#include <QAccessible>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

#include "core/accessibility/keyboard_shortcuts_dialog.h"
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_document_list.h"
#include "core/theme/app_theme.h"
#include "core/theme/current_theme.h"
#include "core/errors/error_sanitizer.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/calendar/data/repositories/calendar_repository.h"
#include "features/timeline/presentation/screens/timeline_error_text.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/documents/domain/document_type.h"
#include "features/documents/domain/node_id.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/plotting/data/repositories/plotline_repository.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_style.h"
#include "features/timeline/presentation/screens/timeline_screen_widgets.h"
#include "features/timeline/presentation/widgets/event_edit_dialog.h"
#include "features/timeline/presentation/widgets/timeline_filter_panel.h"
#include "features/timeline/presentation/widgets/timeline_list_view.h"
#include "features/timeline/presentation/widgets/timeline_spreadsheet_view.h"
#include "platform/log/debug_log.h"

namespace tellwick::timeline {

namespace {

// Milliseconds that must pass without a further source change before the lists are read again;
// debouncedReload() starts the count afresh at each change.
constexpr int kSourceReloadDelayMs = 150;
const QString kSourceWarning = QStringLiteral("Unable to load plotline/character/location/document sources.");

QString qstr(const std::string& text) { return QString::fromStdString(text); }

// Lowers through QString so that letters outside ASCII are folded too. Lowering the UTF-8 bytes
// one by one would leave "É" as it is and sort it apart from "é".
std::string lowerText(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// A stable sort by a lower-cased text, each text lowered once rather than at
// every comparison; `tie` orders first where given (ties in both keep order).
template <class T, class Text, class Tie>
void stableSortByLowerText(std::vector<T>& items, const Text& text, const Tie& tie) {
  // The keys follow the items' original order, so keys[i] belongs to items[i] for as long as the
  // items themselves don't move.
  std::vector<std::string> keys;
  keys.reserve(items.size());
  for (const T& item : items) keys.push_back(lowerText(text(item)));
  // Sorting indexes instead of the items keeps every item matched with its key. With equal ties,
  // the texts "b", "A", "c" start as 0, 1, 2 and end as 1, 0, 2.
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto ta = tie(items[a]);
    const auto tb = tie(items[b]);
    // The text decides only between equal ties: a document "Zeta" with sort order 1 comes before
    // "Alpha" with sort order 2.
    if (ta != tb) return ta < tb;
    return keys[a] < keys[b];
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  // The order holds each index exactly once, so no item is moved from twice. The moves must wait
  // until the sort is over, since the comparison still reads the items.
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

template <class T>
void stableSortByLowerName(std::vector<T>& items) {
  // The constant tie makes all items equal in the first comparison, which leaves the name to
  // decide.
  stableSortByLowerText(items, [](const T& item) -> const std::string& { return item.name; }, [](const T&) { return 0; });
}

std::optional<std::string> normalizedText(const std::optional<std::string>& text) { return emptyToNull(text); }

// Cleans a list of ids and drops those that come to none; order and duplicates are kept. For
// example " a ", "", "Unassigned", "a" gives "a", "a".
std::vector<std::string> normalizedIds(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  for (const std::string& id : ids) {
    if (auto n = normalizeEntityId(id)) out.push_back(*n);
  }
  return out;
}

// A text button of the app bar's look.
QPushButton* screenButton(const QString& text, projects::ButtonLook look, const ThemeData& theme, QWidget* parent,
                          const char* icon = nullptr) {
  QPushButton* button = projects::dialogButton(text, look, theme, parent, icon);
  // Qt makes push buttons inside a QDialog auto-default, so Enter in a text field could press one
  // of them. With this off, Enter does only what a dialog connects it to.
  button->setAutoDefault(false);
  return button;
}

const char* modeIcon(TimelineViewMode mode) {
  switch (mode) {
    case TimelineViewMode::list:
      return "view_list";
    case TimelineViewMode::spreadsheet:
      return "table_chart";
    // Tracks mode has no case of its own and takes this icon, as would a mode added later.
    default:
      return "timeline";
  }
}

// Returns a dialog without a parent and hands back its column through `column`, with the title
// already in it. The caller adds the content and the row of actions below, then passes the dialog
// to showInWindowDialog().
QDialog* screenDialog(const QString& title, const ThemeData& theme, QVBoxLayout** column) {
  auto* dialog = new QDialog;
  dialog->setAccessibleName(title);
  *column = projects::dialogColumn(dialog);
  (*column)->addWidget(projects::dialogTitle(title, theme, dialog));
  return dialog;
}

}  // namespace

// Goes through the document type enum instead of showing the stored text, so link options carry
// the binder's word for the type.
std::string timelineDocumentTypeLabel(const std::string& storedType) {
  return binder::documentTypeWord(binder::documentTypeFromString(storedType));
}

TimelineScreen::TimelineScreen(QString projectId, TimelineScreenServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("timelineScreen"));
  // The caller may supply its own timers, which also lets it control when a delayed reload fires;
  // without them the Qt ones are used.
  timers_ = services_.timers ? services_.timers : makeQtTimerSource();
  bloc_ = services_.makeBloc ? services_.makeBloc() : nullptr;
  // A bloc is required: loaded() and renderBody() use it unchecked, unlike the repositories, which
  // may be null and are tested before use.
  Q_ASSERT(bloc_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  appBar_ = buildAppBar();
  column->addWidget(appBar_);
  body_ = new QStackedWidget(this);
  loadingView_ = new QWidget(body_);
  auto* loadingColumn = new QVBoxLayout(loadingView_);
  loadingSpinner_ = new LoadingSpinner(theme().colorScheme.primary, loadingView_, 40);
  loadingColumn->addWidget(loadingSpinner_, 0, Qt::AlignCenter);
  errorView_ = buildErrorView();
  emptyView_ = buildEmptyView();
  TimelineCanvasCallbacks callbacks;
  // A tap goes through handleEventTap() because its meaning depends on whether a connection is
  // being made. Edit and change colour both open the full editor, whose result includes the
  // colour.
  callbacks.onEventTap = [this](const TimelineEventEntity& e) { handleEventTap(e); };
  callbacks.onEventEdit = [this](const TimelineEventEntity& e) { showEditEventDialog(e); };
  callbacks.onChangeColor = [this](const TimelineEventEntity& e) { showEditEventDialog(e); };
  callbacks.onEventDelete = [this](const TimelineEventEntity& e) { confirmDeleteEvent(e); };
  callbacks.onLinkDocument = [this](const TimelineEventEntity& e) { showLinkDocumentDialog(e); };
  callbacks.onOpenLinkedDocument = [this](const TimelineEventEntity& e) { openLinkedDocument(e); };
  callbacks.onConnect = [this](const TimelineEventEntity& e) { startConnection(e); };
  callbacks.onReorder = [this](const TimelineEventEntity& e, int index, const std::vector<std::string>& scope) {
    bloc_->add(ReorderTimelineEvent(e.id, index, scope));
  };
  callbacks.onAddEvent = [this](const std::optional<std::string>& plotlineId, const std::vector<std::string>& characterIds) {
    const TimelineLoaded* state = loaded();
    const TimelineTrackMode mode = state ? state->trackMode : TimelineTrackMode::byPlotline;
    std::optional<std::string> plotline;
    std::vector<std::string> cast;
    // Only the id that the current grouping is about becomes a default: by plotline the editor
    // opens with that plotline and no cast, by character with the first character and no plotline.
    // An id that is blank or "unassigned" normalises to none and presets nothing.
    if (mode == TimelineTrackMode::byPlotline) plotline = normalizeEntityId(plotlineId);
    if (mode == TimelineTrackMode::byCharacter && !characterIds.empty()) {
      if (auto id = normalizeEntityId(characterIds.front())) cast.push_back(*id);
    }
    showAddEventDialog(plotline, cast);
  };
  canvas_ = new TimelineTracksCanvas(theme(), std::move(callbacks), body_);
  filteredPage_ = buildFilteredView();
  // Pages are later chosen by pointer and not by index, so their order here has no meaning.
  for (QWidget* page : {loadingView_, errorView_, emptyView_, static_cast<QWidget*>(canvas_), filteredPage_}) {
    body_->addWidget(page);
  }
  column->addWidget(body_, 1);

  // The button is a child of the screen but sits in no layout, so placeFab() has to position it
  // and keep it above the body.
  QPushButton* fab = projects::dialogButton(QString(), projects::ButtonLook::filled, theme(), this, "add");
  fab->setObjectName(QStringLiteral("addEventButton"));
  fab->setToolTip(QStringLiteral("Add event"));
  fab->setAccessibleName(QStringLiteral("Add event"));
  fab->setAutoDefault(false);
  fab->setFixedSize(56, 56);
  connect(fab, &QAbstractButton::clicked, this, [this] { showAddEventDialog(); });
  fab_ = fab;

  // Listening starts before LoadTimeline is added, so that states emitted by the load also reach
  // render().
  blocSubscription_ = bloc_->stream().listen([this](const TimelineState&) { render(); });
  bloc_->add(LoadTimeline(projectId_.toStdString()));
  loadSourceData();
  subscribeToSourceDataChanges();
  loadCalendars();
  // Draws the present state in any case. The calls above can't be relied on for that:
  // loadCalendars(), for one, returns without drawing when there is no repository or the read
  // fails.
  render();
  // Remembers the theme the widgets were built with, so refreshTheme() can tell a real change from
  // a palette event that leaves the theme equal.
  shownTheme_ = theme();
}

bool TimelineScreen::event(QEvent* event) {
  refreshAfterPaletteChange(event, this, themeRefreshPending_, [this] { refreshTheme(); });
  return QWidget::event(event);
}

void TimelineScreen::refreshTheme() {
  const ThemeData next = theme();
  if (next == shownTheme_) return;
  shownTheme_ = next;
  // The bar and the error and empty pages hold nothing typed: made again in
  // the new look. The rest takes it in place, keeping scroll and filters.
  QWidget* oldBar = appBar_;
  // buildAppBar() overwrites chip_, the button pointers and spinner_, so from here on they lead to
  // the new bar. The old bar has to leave the layout in the same step; deleteLater() puts off its
  // destruction until control is back in the event loop.
  appBar_ = buildAppBar();
  static_cast<QVBoxLayout*>(layout())->replaceWidget(oldBar, appBar_);
  oldBar->deleteLater();
  // `page` is a reference to the member pointer, so the last assignment updates errorView_ or
  // emptyView_ itself. The fresh page goes in at the old one's index and, if the old one was
  // showing, becomes current before that is removed; otherwise the stack would choose another page
  // by itself.
  const auto replacePage = [this](QWidget*& page, QWidget* fresh) {
    const bool current = body_->currentWidget() == page;
    body_->insertWidget(body_->indexOf(page), fresh);
    if (current) body_->setCurrentWidget(fresh);
    body_->removeWidget(page);
    page->deleteLater();
    page = fresh;
  };
  QWidget* errorPage = buildErrorView();
  replacePage(errorView_, errorPage);
  QWidget* emptyPage = buildEmptyView();
  replacePage(emptyView_, emptyPage);
  // These widgets are recoloured in place because they hold state worth keeping, such as the
  // canvas's scroll position.
  loadingSpinner_->setColor(next.colorScheme.primary);
  canvas_->setTheme(next);
  projects::styleDialogButton(static_cast<QPushButton*>(fab_), projects::ButtonLook::filled, next, "add");
  // The rebuilt bar and pages know nothing of the current state yet; this sets visibility, check
  // marks, the icon and any error text again.
  render();
}

TimelineScreen::~TimelineScreen() {
  // A pending reload never runs on a closed screen.
  sourceReloadTimer_.reset();
  // The watches and the bloc listener are dropped while the members their callbacks use still
  // exist. documentList_ goes after the subscription to its updates, and the bloc is closed last,
  // when the screen no longer listens to it.
  plotlineSubscription_ = {};
  characterSubscription_ = {};
  locationSubscription_ = {};
  documentSubscription_ = {};
  blocSubscription_ = {};
  documentList_.reset();
  if (bloc_) bloc_->close();
}

ThemeData TimelineScreen::theme() const { return services_.theme ? services_.theme() : currentAppTheme(); }

// Points into the bloc's current state, and is null when that state is not a loaded one. The
// pointer is good only until the state is replaced, so ask again after adding an event instead of
// keeping it.
const TimelineLoaded* TimelineScreen::loaded() const { return std::get_if<TimelineLoaded>(&bloc_->state()); }

void TimelineScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeFab();
  // A show event comes each time the screen appears, for instance after it was hidden, but the
  // tutorial is asked for once per screen object.
  if (tutorialAsked_) return;
  tutorialAsked_ = true;
  // The zero delay lets this show event finish first and runs the call from the event loop. The
  // screen may have been closed by then, hence the QPointer.
  QTimer::singleShot(0, this, [self = QPointer<TimelineScreen>(this)] {
    if (self && self->services_.showTutorialIfNeeded) self->services_.showTutorialIfNeeded(self);
  });
}

void TimelineScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFab();
  // The canvas is told the width of the whole window, which can be greater than that of this
  // screen.
  if (canvas_) canvas_->setWindowWidth(window() ? std::optional<double>(window()->width()) : std::nullopt);
}

void TimelineScreen::placeFab() {
  if (!fab_) return;
  // Keeps 16 pixels to the right and bottom edges: on a screen of 1000 by 700 the 56-pixel button
  // goes to x = 1000 - 56 - 16 = 928 and y = 700 - 56 - 16 = 628. Raising it stops the body, a
  // sibling widget, from covering it.
  fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
  fab_->raise();
}

// --- sources ---

void TimelineScreen::loadSourceData() {
  ++sourceLoads_;
  loadingSources_ = true;
  sourceError_.reset();
  renderAppBar();
  const std::string project = projectId_.toStdString();
  // Reads are synchronous on this thread, so two loads never overlap.
  const auto fail = [this] {
    // A failed load leaves the lists and the project type as they were, so the views go on with
    // what was read before while the warning button shows.
    loadingSources_ = false;
    sourceError_ = kSourceWarning;
    renderAppBar();
  };
  if (!services_.plotlines || !services_.characters || !services_.locations || !services_.database) return fail();
  auto plotlines = services_.plotlines->getPlotlinesForProject(project);
  auto characters = services_.characters->getCharacterNames(project);
  auto locations = services_.locations->getLocationNames(project);
  // Outlines only: a list of 5,000 chapters need not read their text.
  auto documents = database::DocumentOperations(*services_.database).getDocumentOutline(project);
  // Starts as a successful none, so a screen without a project type reader passes the check below
  // and has no type.
  Result<std::optional<std::string>, std::string> type = std::optional<std::string>();
  if (services_.readProjectType) type = services_.readProjectType(project);
  // One failed read discards the others too, so the lists stored below come from the same load.
  if (!plotlines.ok() || !characters.ok() || !locations.ok() || !documents.ok() || !type.ok()) return fail();

  std::vector<plotting::PlotlineEntity> p = std::move(plotlines).value();
  // Plotlines follow their own sort order, while characters and locations go by name; plotlines
  // with equal orders stay as the repository gave them.
  std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
  std::vector<database::EntityName> c = std::move(characters).value();
  stableSortByLowerName(c);
  std::vector<database::EntityName> l = std::move(locations).value();
  stableSortByLowerName(l);
  std::vector<TimelineDocumentOption> d;
  for (const auto& row : documents.value()) {
    // Leaving folders out here also keeps hasOpenableLink() from accepting a link to one, because
    // it searches this list.
    if (row.isFolder) continue;
    d.push_back({row.id, row.title, timelineDocumentTypeLabel(row.documentType), row.sortOrder});
  }
  stableSortByLowerText(
      d, [](const TimelineDocumentOption& o) -> const std::string& { return o.title; },
      [](const TimelineDocumentOption& o) { return o.sortOrder; });
  // The canvas names, colours and links events by these three: a reload that
  // changed none of them leaves the laid-out tracks as they are.
  const bool canvasChanged = p != plotlines_ || c != characters_ || d != documents_;
  // The comparison has to come before these moves, which replace the old lists and empty the new
  // local ones.
  plotlines_ = std::move(p);
  characters_ = std::move(c);
  locations_ = std::move(l);
  documents_ = std::move(d);
  projectType_ = type.value();
  loadingSources_ = false;
  if (canvasChanged) {
    // render() covers the app bar as well; in the other branch the bar alone needs drawing, to
    // hide the spinner.
    render();
  } else {
    renderAppBar();
  }
}

// Takes the first calendar flagged as default, else the first in the list, else none. Without a
// repository or after a failed read, the earlier calendars and default stay in place.
void TimelineScreen::loadCalendars() {
  if (!services_.calendars) return;
  auto read = services_.calendars->getCalendarsForProject(projectId_.toStdString());
  if (!read.ok()) return;
  calendars_ = std::move(read).value();
  // Cleared first so that a default from an earlier read doesn't outlive its calendar when the new
  // list is empty.
  defaultCalendar_.reset();
  const auto flagged = std::find_if(calendars_.begin(), calendars_.end(), [](const auto& c) { return c.isDefault; });
  if (flagged != calendars_.end()) {
    defaultCalendar_ = *flagged;
  } else if (!calendars_.empty()) {
    defaultCalendar_ = calendars_.front();
  }
  render();
}

void TimelineScreen::subscribeToSourceDataChanges() {
  const std::string project = projectId_.toStdString();
  // Makes the error handler for one source. `what` is captured as a bare pointer, which holds
  // because the callers pass string literals. A watch error is only logged: it neither sets
  // sourceError_ nor starts a reload.
  const auto watchError = [](const char* what) {
    return [what](const std::string& error) {
      logDebug(QStringLiteral("Timeline %1 watch error: %2").arg(QLatin1String(what), qstr(error)));
    };
  };
  if (services_.plotlines) {
    // The watched values are ignored here and below. A change only schedules a full
    // loadSourceData(), so the lists are filled in one place and a burst of changes over several
    // sources ends in one read.
    plotlineSubscription_ = services_.plotlines->watchPlotlinesForProject(project).listen(
        [this](const auto&) { debouncedReload(); }, watchError("plotline"));
  }
  if (services_.characters) {
    characterSubscription_ = services_.characters->watchCharacters(project).listen(
        [this](const auto&) { debouncedReload(); }, watchError("character"));
  }
  if (services_.locations) {
    locationSubscription_ = services_.locations->watchLocations(project).listen(
        [this](const auto&) { debouncedReload(); }, watchError("location"));
  }
  if (services_.database) {
    // Kept in a member because the subscription depends on it for as long as the screen lives. The
    // columns leave out the content, which the link options don't use.
    if (!documentList_) {
      documentList_ = std::make_unique<database::ProjectDocumentList>(
          *services_.database, project, database::ProjectDocumentList::Columns::withoutContent);
    }
    documentSubscription_ = documentList_->updates().listen(
        [this](const auto&) { debouncedReload(); }, watchError("document"));
  }
}

void TimelineScreen::debouncedReload() {
  // Storing the new timer drops the one before it, so only the last change of a burst leads to a
  // read. Changes at 0, 100 and 200 ms give one reload at 350 ms.
  sourceReloadTimer_ = timers_->startSingleShot(kSourceReloadDelayMs, [self = QPointer<TimelineScreen>(this)] {
    if (self) self->loadSourceData();
  });
}

void TimelineScreen::retryTimelineLoad() {
  // Events and sources are both asked for again. loadSourceData() clears an earlier source warning
  // first and sets it anew if the read still fails.
  bloc_->add(LoadTimeline(projectId_.toStdString()));
  loadSourceData();
}

void TimelineScreen::showSourceDataWarning() {
  if (sourceError_) showAppSnackBar(this, *sourceError_, SnackBarLevel::warning);
}

// --- app bar and body ---

QWidget* TimelineScreen::buildAppBar() {
  const ThemeData t = theme();
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("timelineAppBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 8, 8, 8);
  row->setSpacing(4);
  QLabel* title = styledLabel(QStringLiteral("Timeline"), t.textTheme.titleLarge, bar);
  title->setAccessibleName(QStringLiteral("Timeline"));
  projects::markAccessibleHeading(title);
  row->addWidget(title);
  row->addStretch(1);

  // The chip only shows that a connection is being made; leaving that mode is the job of the close
  // button beside it.
  auto* chip = new QWidget(bar);
  auto* chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(0);
  auto* chipLabel = new ChoiceChip(QStringLiteral("Connecting..."), QStringLiteral("call_split"), chip);
  chipLabel->setSelected(true);
  chipLabel->setAccessibleName(QStringLiteral("Connection mode enabled"));
  chipLabel->setAccessibleDescription(QStringLiteral("Select another event to create a connection."));
  chipRow->addWidget(chipLabel);
  auto* chipCancel = new IconButton(QStringLiteral("close"), false, QStringLiteral("Cancel connection mode"), t, chip);
  chipCancel->setIconSize(18);
  connect(chipCancel, &QAbstractButton::clicked, this, [this] { cancelConnection(); });
  chipRow->addWidget(chipCancel);
  row->addWidget(chip);
  chip_ = chip;

  // Makes a tool button that owns an empty menu for the caller to fill. InstantPopup opens the
  // menu on press, so the button needs no click handler of its own.
  const auto menuButton = [&](const QString& tooltip, const QString& icon) {
    auto* button = new QToolButton(bar);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setAutoRaise(true);
    button->setIcon(formIcon(icon, t.colorScheme.onSurfaceVariant, 24));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(44, 44);
    button->setMenu(new QMenu(button));
    return button;
  };
  viewModeButton_ = menuButton(QStringLiteral("View mode"), QStringLiteral("timeline"));
  QMenu* modes = viewModeButton_->menu();
  const std::pair<const char*, TimelineViewMode> modeItems[] = {
      {"Tracks", TimelineViewMode::tracks}, {"List", TimelineViewMode::list}, {"Spreadsheet", TimelineViewMode::spreadsheet}};
  for (const auto& [label, mode] : modeItems) {
    QAction* action = modes->addAction(QString::fromLatin1(label));
    action->setCheckable(true);
    // The enum value travels with the action, so renderAppBar() can find the item to tick without
    // a table of its own.
    action->setData(static_cast<int>(mode));
    action->setIcon(formIcon(QString::fromLatin1(modeIcon(mode)), t.colorScheme.onSurfaceVariant, 24));
    // The init-capture gives the slot its own copy of the mode, since the loop variables are gone
    // when the action is triggered.
    connect(action, &QAction::triggered, this, [this, mode = mode] { setViewMode(mode); });
  }
  row->addWidget(viewModeButton_);

  zoomButton_ = menuButton(QStringLiteral("Zoom level"), QStringLiteral("zoom_in"));
  const std::pair<const char*, TimelineZoomLevel> zoomItems[] = {{"Act Overview", TimelineZoomLevel::actOverview},
                                                                  {"Chapter Level", TimelineZoomLevel::chapterLevel},
                                                                  {"Scene Detail", TimelineZoomLevel::sceneDetail}};
  for (const auto& [label, level] : zoomItems) {
    QAction* action = zoomButton_->menu()->addAction(QString::fromLatin1(label));
    action->setCheckable(true);
    action->setData(static_cast<int>(level));
    connect(action, &QAction::triggered, this, [this, level = level] { bloc_->add(SetTimelineZoomLevel(level)); });
  }
  row->addWidget(zoomButton_);

  auto* group = new IconButton(QStringLiteral("timeline"), false, QStringLiteral("Group by character"), t, bar);
  connect(group, &QAbstractButton::clicked, this, [this] {
    // The mode is read at the click, so the button switches away from whatever grouping the bloc
    // holds then. Without a loaded state there is nothing to switch.
    const TimelineLoaded* state = loaded();
    if (!state) return;
    bloc_->add(SetTimelineTrackMode(state->trackMode == TimelineTrackMode::byPlotline ? TimelineTrackMode::byCharacter
                                                                                      : TimelineTrackMode::byPlotline));
  });
  row->addWidget(group);
  groupButton_ = group;

  auto* spinner = new LoadingSpinner(t.colorScheme.primary, bar, 20);
  spinner->setFixedSize(20, 20);
  spinner->setAccessibleName(QStringLiteral("Loading sources"));
  row->addWidget(spinner);
  spinner_ = spinner;

  // Made without a tooltip, because the text depends on the error; renderAppBar() sets it whenever
  // there is one.
  auto* warning = new IconButton(QStringLiteral("warning_amber"), false, QString(), t, bar);
  warning->setIconColor(t.colorScheme.tertiary);
  connect(warning, &QAbstractButton::clicked, this, [this] { showSourceDataWarning(); });
  row->addWidget(warning);
  warningButton_ = warning;

  auto* shortcuts = new IconButton(QStringLiteral("keyboard"), true, QStringLiteral("Keyboard Shortcuts"), t, bar);
  connect(shortcuts, &QAbstractButton::clicked, this, [this] {
    // A handler given in the services replaces the built-in shortcuts dialog.
    if (services_.showKeyboardShortcuts) {
      services_.showKeyboardShortcuts(this);
    } else {
      showKeyboardShortcuts(this);
    }
  });
  row->addWidget(shortcuts);
  shortcutsButton_ = shortcuts;
  auto* help = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), t, bar);
  connect(help, &QAbstractButton::clicked, this, [this] {
    if (services_.showTutorial) services_.showTutorial(this);
  });
  row->addWidget(help);
  helpButton_ = help;
  return bar;
}

QWidget* TimelineScreen::buildErrorView() {
  const ThemeData t = theme();
  auto* view = new QWidget(body_);
  view->setAccessibleName(QStringLiteral("Timeline failed to load"));
  auto* column = new QVBoxLayout(view);
  column->addStretch(1);
  QLabel* icon = formIconLabel(QStringLiteral("error_outline"), 48, view);
  QPalette pal = icon->palette();
  pal.setColor(QPalette::WindowText, t.colorScheme.error);
  icon->setPalette(pal);
  column->addWidget(icon, 0, Qt::AlignCenter);
  // Left empty here: renderBody() fills this label and the view's accessible description with the
  // same text when an error state arrives.
  errorMessage_ = styledLabel(QString(), t.textTheme.bodyLarge, view);
  errorMessage_->setWordWrap(true);
  errorMessage_->setAlignment(Qt::AlignCenter);
  column->addWidget(errorMessage_, 0, Qt::AlignCenter);
  QPushButton* retry = screenButton(QStringLiteral("Try again"), projects::ButtonLook::filled, t, view, "refresh");
  connect(retry, &QAbstractButton::clicked, this, [this] { retryTimelineLoad(); });
  column->addWidget(retry, 0, Qt::AlignCenter);
  column->addStretch(1);
  return view;
}

QWidget* TimelineScreen::buildEmptyView() {
  const ThemeData t = theme();
  auto* view = new QWidget(body_);
  view->setAccessibleName(QStringLiteral("Timeline is empty"));
  view->setAccessibleDescription(QStringLiteral("Add your first event to begin building a chronology."));
  auto* column = new QVBoxLayout(view);
  column->setSpacing(12);
  column->addStretch(1);
  QLabel* icon = formIconLabel(QStringLiteral("timeline"), 64, view);
  column->addWidget(icon, 0, Qt::AlignCenter);
  column->addWidget(styledLabel(QStringLiteral("No timeline events yet"), t.textTheme.headlineSmall, view), 0,
                    Qt::AlignCenter);
  column->addWidget(styledLabel(QStringLiteral("Add events to visualize your story chronology."),
                                t.textTheme.bodyMedium, view, false, 0.7),
                    0, Qt::AlignCenter);
  QPushButton* add = screenButton(QStringLiteral("Add first event"), projects::ButtonLook::filled, t, view, "add");
  connect(add, &QAbstractButton::clicked, this, [this] { showAddEventDialog(); });
  column->addWidget(add, 0, Qt::AlignCenter);
  column->addStretch(1);
  return view;
}

void TimelineScreen::render() {
  renderAppBar();
  renderBody();
}

// Brings the bar in line with the screen's fields and the bloc's state. It builds nothing, so
// loadSourceData() can call it alone when only the spinner or the warning has changed.
void TimelineScreen::renderAppBar() {
  if (!appBar_) return;
  const TimelineLoaded* state = loaded();
  chip_->setVisible(connectingFrom_.has_value());
  for (QAction* action : viewModeButton_->menu()->actions()) {
    // A checkable item flips its own mark when clicked, so choosing the current mode again would
    // untick it. Setting all the marks from viewMode_ keeps just the one that matches ticked.
    action->setChecked(action->data().toInt() == static_cast<int>(viewMode_));
  }
  const QString icon = QString::fromLatin1(modeIcon(viewMode_));
  // The name of the icon last set is kept as a property, which saves making the same icon at each
  // render. A bar rebuilt for a new theme has no such property yet, so its icon is made again in
  // the new colour.
  if (viewModeButton_->property("iconName").toString() != icon) {
    viewModeButton_->setProperty("iconName", icon);
    viewModeButton_->setIcon(formIcon(icon, theme().colorScheme.onSurfaceVariant, 24));
  }
  // Zoom and grouping apply to the tracks view and are kept in the loaded state, so the two
  // buttons need both to be there.
  const bool trackControls = viewMode_ == TimelineViewMode::tracks && state;
  zoomButton_->setVisible(trackControls);
  groupButton_->setVisible(trackControls);
  if (state) {
    for (QAction* action : zoomButton_->menu()->actions()) {
      action->setChecked(action->data().toInt() == static_cast<int>(state->zoomLevel));
    }
    auto* group = static_cast<IconButton*>(groupButton_);
    const bool byPlotline = state->trackMode == TimelineTrackMode::byPlotline;
    // The icon shows the present grouping while the tooltip says what a click will do, so the two
    // name opposite modes on purpose.
    group->setIconName(byPlotline ? QStringLiteral("timeline") : QStringLiteral("people"));
    group->setTooltipText(byPlotline ? QStringLiteral("Group by character") : QStringLiteral("Group by plotline"));
  }
  spinner_->setVisible(loadingSources_);
  warningButton_->setVisible(sourceError_.has_value());
  if (sourceError_) {
    static_cast<IconButton*>(warningButton_)->setTooltipText(QStringLiteral("Source data warning: ") + *sourceError_);
  }
}

void TimelineScreen::renderBody() {
  const TimelineState& state = bloc_->state();
  // The order of the checks matters: error first, then not yet loaded, then no events, and only
  // then the view mode. A project without events therefore shows the empty page in list and
  // spreadsheet mode as well.
  if (const auto* error = std::get_if<TimelineError>(&state)) {
    const QString text = timelineErrorText(*error);
    errorMessage_->setText(text);
    errorView_->setAccessibleDescription(text);
    // Asked before the page is switched. The alert for screen readers is sent when the error page
    // comes up, not again at each render while it stays there.
    const bool changed = body_->currentWidget() != errorView_;
    body_->setCurrentWidget(errorView_);
    if (changed && QAccessible::isActive()) {
      QAccessibleEvent alert(errorView_, QAccessible::Alert);
      QAccessible::updateAccessibility(&alert);
    }
    fab_->show();
    return;
  }
  const TimelineLoaded* data = loaded();
  if (!data) {
    body_->setCurrentWidget(loadingView_);
    return;
  }
  if (data->events.empty()) {
    body_->setCurrentWidget(emptyView_);
    return;
  }
  if (viewMode_ != TimelineViewMode::tracks) {
    renderFilteredView(*data);
    body_->setCurrentWidget(filteredPage_);
    return;
  }
  TimelineCanvasInput input;
  // A copy on purpose: the links are edited below, and the bloc's own state must not change with
  // them.
  input.events = data->events;
  input.zoomLevel = data->zoomLevel;
  input.trackMode = data->trackMode;
  for (const auto& p : plotlines_) input.plotlines.push_back({p.id, p.name, p.color});
  for (const auto& c : characters_) input.characters.push_back({c.id, c.name});
  input.calendars = calendars_;
  // Only a link to one of the document options opens; others offer "Link to Document".
  for (TimelineEventEntity& e : input.events) {
    // Depends on documents_, so a reload that changes the documents has to render the canvas
    // again; loadSourceData() includes them in its comparison for that reason.
    if (e.linkedDocumentId && !hasOpenableLink(e)) e.linkedDocumentId.reset();
  }
  canvas_->setTimeline(std::move(input));
  body_->setCurrentWidget(canvas_);
}

QWidget* TimelineScreen::buildFilteredView() {
  auto* page = new QWidget(body_);
  page->setObjectName(QStringLiteral("timelineFilteredView"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Changing a filter and clearing them all both end in setFilters(); clearing passes default
  // criteria, which let every event through.
  filterPanel_ = new TimelineFilterPanel(
      theme(), [this](const TimelineFilterCriteria& c) { setFilters(c); }, [this] { setFilters({}); }, page);
  column->addWidget(filterPanel_);
  filteredViews_ = new QStackedWidget(page);
  // A tap in the list or the spreadsheet opens the editor directly and doesn't go through
  // handleEventTap(); picking the target of a connection belongs to the canvas.
  const auto tap = [this](const TimelineEventEntity& e) { showEditEventDialog(e); };
  listView_ = new TimelineListView(theme(), tap, filteredViews_);
  sheetView_ = new TimelineSpreadsheetView(theme(), tap, filteredViews_);
  filteredViews_->addWidget(listView_);
  filteredViews_->addWidget(sheetView_);
  column->addWidget(filteredViews_, 1);
  return page;
}

void TimelineScreen::setViewMode(TimelineViewMode mode) {
  // The table's sort lasts only while it is shown.
  if (viewMode_ == TimelineViewMode::spreadsheet && mode != viewMode_) sheetView_->resetSort();
  // The view mode is the screen's own field and not part of the bloc's state, so no new state
  // follows and the drawing has to be asked for here.
  viewMode_ = mode;
  render();
}

void TimelineScreen::setFilters(TimelineFilterCriteria filters) {
  // Equal criteria need no new filtering, but the panel is still set to them, so that its controls
  // agree with filters_. For changed criteria renderFilteredView() does the same.
  if (filters == filters_) {
    filterPanel_->setCriteria(filters_);
    return;
  }
  filters_ = std::move(filters);
  renderBody();
}

void TimelineScreen::renderFilteredView(const TimelineLoaded& data) {
  TimelineFilterPanel::Options options;
  // Each source list serves twice: in its order as the panel's choices, and keyed by id so that a
  // view can find the name or colour belonging to an event.
  NamesById characterNames, locationNames, plotlineColors, plotlineNames;
  for (const auto& c : characters_) {
    options.characters.push_back({c.id, c.name});
    characterNames.emplace(c.id, c.name);
  }
  for (const auto& l : locations_) {
    options.locations.push_back({l.id, l.name});
    locationNames.emplace(l.id, l.name);
  }
  for (const auto& p : plotlines_) {
    options.plotlines.push_back({p.id, p.name});
    plotlineColors.emplace(p.id, p.color);
    plotlineNames.emplace(p.id, p.name);
  }
  CalendarsById calendars;
  for (const auto& c : calendars_) calendars.emplace(c.id, c);
  filterPanel_->setOptions(std::move(options));
  filterPanel_->setCriteria(filters_);
  // The filter works on a shared list and hands this same one back when no criterion is set, so
  // the unfiltered case builds no second list.
  const auto all = std::make_shared<const std::vector<TimelineEventEntity>>(data.events);
  const TimelineEventList shown = applyTimelineFilters(all, filters_);
  // Only the view about to be shown gets input. The other one may hold old data until
  // setViewMode() renders again and fills it.
  if (viewMode_ == TimelineViewMode::list) {
    listView_->setInput({*shown, std::move(characterNames), std::move(locationNames), std::move(plotlineColors),
                         std::move(plotlineNames), std::move(calendars)});
    filteredViews_->setCurrentWidget(listView_);
  } else {
    sheetView_->setInput(
        {*shown, std::move(characterNames), std::move(plotlineColors), std::move(plotlineNames), std::move(calendars)});
    filteredViews_->setCurrentWidget(sheetView_);
  }
}

// --- event actions ---

EventEditArgs TimelineScreen::editorArgs() const {
  // Gathers what adding and editing have in common. The callers then put in the event or the
  // defaults, and may replace the calendar.
  EventEditArgs a;
  a.availableCalendars = calendars_;
  a.calendar = defaultCalendar_;
  for (const auto& p : plotlines_) a.plotlineOptions.push_back({p.id, p.name});
  for (const auto& c : characters_) a.characterOptions.push_back({c.id, c.name});
  for (const auto& l : locations_) a.locationOptions.push_back({l.id, l.name});
  for (const auto& d : documents_) a.documentOptions.push_back({d.id, d.title + " (" + d.typeLabel + ")"});
  // The method is const, but the creators it hands out add to the screen's lists, hence the cast.
  // The editor may call them after the screen has closed, so they hold a QPointer and then answer
  // with none.
  QPointer<TimelineScreen> self(const_cast<TimelineScreen*>(this));
  // Wraps one of the create...Inline() members in the callback form the editor takes. The member
  // returns its answer directly, so `done` is called before the wrapper returns, on success and on
  // failure.
  const auto creator = [self](std::optional<EventLinkOption> (TimelineScreen::*create)(const std::string&)) {
    return [self, create](const std::string& name, std::function<void(OptionCreation)> done) {
      // The screen reports its own failures; the editor gets no option then.
      done(OptionCreation{self ? ((*self).*create)(name) : std::nullopt});
    };
  };
  a.onCreateCharacter = creator(&TimelineScreen::createCharacterInline);
  a.onCreateLocation = creator(&TimelineScreen::createLocationInline);
  a.onCreatePlotline = creator(&TimelineScreen::createPlotlineInline);
  a.projectId = projectId_.toStdString();
  a.projectType = projectType_;
  a.calendars = services_.calendars;
  a.userId = services_.userId;
  return a;
}

// Opens the editor from the services if one is given, else the built-in dialog. Both report
// through the same `done`, which receives none when there is nothing to save.
void TimelineScreen::openEditor(EventEditArgs args, std::function<void(const EventEditResult&)> onResult) {
  QPointer<TimelineScreen> self(this);
  auto done = [self, onResult = std::move(onResult)](std::optional<EventEditResult> result) {
    // The callers' onResult functions capture the screen as a bare `this`, so this check must come
    // before they run. With the screen gone, the result is dropped.
    if (!self) return;
    // The editor may have made a calendar.
    self->loadCalendars();
    if (result) onResult(*result);
  };
  if (services_.editEvent) {
    services_.editEvent(this, std::move(args), std::move(done));
  } else {
    showEventEditDialog(this, std::move(args), theme(), std::move(done));
  }
}

void TimelineScreen::showAddEventDialog(std::optional<std::string> defaultPlotlineId,
                                        std::vector<std::string> defaultCharacterIds) {
  EventEditArgs a = editorArgs();
  a.defaultPlotlineId = normalizeEntityId(defaultPlotlineId);
  a.defaultCharacterIds = std::move(defaultCharacterIds);
  // The result is turned into a bloc event and nothing more; the new event appears on screen when
  // the bloc emits a state that contains it.
  openEditor(std::move(a), [this](const EventEditResult& r) {
    const std::string title = trimmed(r.title);
    // The title was trimmed first, so one of spaces only counts as empty and no event is added.
    if (title.empty()) return;
    NewTimelineEvent e;
    e.projectId = projectId_.toStdString();
    e.title = title;
    e.description = trimmed(r.description);
    e.storyDate = trimmed(r.storyDate);
    // A blank duration or id becomes none, while description and story date stay plain text and
    // may be empty.
    e.duration = normalizedText(r.duration);
    e.plotlineId = normalizeEntityId(r.plotlineId);
    e.linkedDocumentId = normalizeEntityId(r.linkedDocumentId);
    e.characterIds = normalizedIds(r.characterIds);
    e.locationIds = normalizedIds(r.locationIds);
    e.isRequired = r.isRequired;
    e.metadata = r.metadata;
    e.color = r.color;
    e.year = r.year;
    e.month = r.month;
    e.day = r.day;
    e.hour = r.hour;
    e.calendarSystemId = r.calendarSystemId;
    e.endYear = r.endYear;
    e.endMonth = r.endMonth;
    e.endDay = r.endDay;
    bloc_->add(AddTimelineEvent(std::move(e)));
  });
}

void TimelineScreen::showEditEventDialog(const TimelineEventEntity& event) {
  EventEditArgs a = editorArgs();
  // The event's own calendar takes the place of the default from editorArgs(). If its id is not
  // among the loaded calendars, the default stays.
  if (event.calendarSystemId) {
    const auto at = std::find_if(calendars_.begin(), calendars_.end(),
                                 [&](const auto& c) { return c.id == *event.calendarSystemId; });
    if (at != calendars_.end()) a.calendar = *at;
  }
  a.defaultPlotlineId = normalizeEntityId(event.plotlineId);
  a.defaultCharacterIds = event.characterIds;
  a.event = event;
  a.initialLocationIds = event.locationIds;
  // The event is captured by value because the editor finishes later, when the caller's reference
  // may no longer lead anywhere. The changes are applied to the event as it was when the editor
  // opened.
  openEditor(std::move(a), [this, event](const EventEditResult& r) {
    TimelineEventChanges c;
    c.title = trimmed(r.title);
    c.description = trimmed(r.description);
    c.storyDate = trimmed(r.storyDate);
    c.duration = normalizedText(r.duration);
    c.plotlineId = normalizeEntityId(r.plotlineId);
    c.characterIds = normalizedIds(r.characterIds);
    c.locationIds = normalizedIds(r.locationIds);
    c.linkedDocumentId = normalizeEntityId(r.linkedDocumentId);
    c.color = r.color;
    c.isRequired = r.isRequired;
    c.metadata = r.metadata;
    c.year = r.year;
    c.month = r.month;
    c.day = r.day;
    c.hour = r.hour;
    c.calendarSystemId = r.calendarSystemId;
    c.endYear = r.endYear;
    c.endMonth = r.endMonth;
    c.endDay = r.endDay;
    bloc_->add(UpdateTimelineEvent(event.copyWith(c)));
  });
}

void TimelineScreen::showInlineCreateError(const char* kind, const std::string& error) {
  showAppErrorSnackBar(this, ErrorInfo(qstr(error)), QStringLiteral("Failed to create ") + QLatin1String(kind));
}

std::optional<EventLinkOption> TimelineScreen::createLocationInline(const std::string& name) {
  const std::string n = trimmed(name);
  // A blank name or a missing repository gives none without a message, whereas a failed save shows
  // an error first. The character and plotline creators follow the same rule.
  if (n.empty() || !services_.locations) return std::nullopt;
  locations::LocationEntity l;
  l.id = projects::createNodeId();
  l.projectId = projectId_.toStdString();
  l.name = n;
  l.type = "other";
  // One reading of the clock serves both fields, so a new location starts with equal times.
  l.createdAt = l.updatedAt = DateTime::now();
  auto created = services_.locations->createLocation(l);
  if (!created.ok()) {
    showInlineCreateError("location", created.error().message());
    return std::nullopt;
  }
  // Added at once instead of waiting for the watch stream, whose reload comes at least 150 ms
  // later: an editor opened in between takes its options from this list.
  locations_.push_back({created.value().id, created.value().name});
  stableSortByLowerName(locations_);
  return EventLinkOption{created.value().id, created.value().name};
}

std::optional<EventLinkOption> TimelineScreen::createCharacterInline(const std::string& name) {
  const std::string n = trimmed(name);
  if (n.empty() || !services_.characters) return std::nullopt;
  characters::CharacterEntity c;
  c.id = projects::createNodeId();
  c.projectId = projectId_.toStdString();
  c.name = n;
  c.role = characters::CharacterRole::supporting;
  c.createdAt = c.updatedAt = DateTime::now();
  auto created = services_.characters->createCharacter(c);
  if (!created.ok()) {
    showInlineCreateError("character", created.error().message());
    return std::nullopt;
  }
  characters_.push_back({created.value().id, created.value().name});
  // push_back puts the new name last, so the list is sorted again to keep the order
  // loadSourceData() gives it.
  stableSortByLowerName(characters_);
  return EventLinkOption{created.value().id, created.value().name};
}

std::optional<EventLinkOption> TimelineScreen::createPlotlineInline(const std::string& name) {
  const std::string n = trimmed(name);
  if (n.empty() || !services_.plotlines) return std::nullopt;
  // Starting at -1 gives the first plotline of a project sort order 0. With orders 0, 1 and 5
  // present the highest is 5 and the new one gets 6, so it goes to the end and gaps are not
  // filled.
  std::int64_t highest = -1;
  for (const auto& p : plotlines_) highest = std::max(highest, p.sortOrder);
  const DateTime now = DateTime::now();
  plotting::PlotlineEntity p{.id = projects::createNodeId(),
                             .projectId = projectId_.toStdString(),
                             .name = n,
                             .description = "",
                             .color = "#4CAF50",
                             .type = plotting::PlotlineType::subplot,
                             .sortOrder = highest + 1,
                             .isVisible = true,
                             .createdAt = now,
                             .updatedAt = now};
  auto created = services_.plotlines->createPlotline(p);
  if (!created.ok()) {
    showInlineCreateError("plotline", created.error().message());
    return std::nullopt;
  }
  plotlines_.push_back(p);
  // The same ordering as in loadSourceData(), so the next reload doesn't move the new plotline.
  std::stable_sort(plotlines_.begin(), plotlines_.end(),
                   [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
  return EventLinkOption{p.id, p.name};
}

void TimelineScreen::confirmDeleteEvent(const TimelineEventEntity& event) {
  const ThemeData t = theme();
  QVBoxLayout* column = nullptr;
  QDialog* dialog = screenDialog(QStringLiteral("Delete Event"), t, &column);
  QLabel* text = styledLabel(QStringLiteral("Delete \"") + qstr(event.title) + QStringLiteral("\"? This cannot be undone."),
                             t.textTheme.bodyMedium, dialog);
  text->setWordWrap(true);
  column->addWidget(text);
  auto* actions = projects::dialogActions(column);
  QPushButton* cancel = screenButton(QStringLiteral("Cancel"), projects::ButtonLook::text, t, dialog);
  QPushButton* remove = screenButton(QStringLiteral("Delete"), projects::ButtonLook::filledError, t, dialog);
  actions->addWidget(cancel);
  actions->addWidget(remove);
  connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
  // Copies the id, because the event is only a reference and the click comes after this function
  // has returned. Cancel and other ways of closing add nothing to the bloc.
  connect(remove, &QAbstractButton::clicked, dialog, [this, dialog, id = event.id] {
    bloc_->add(DeleteTimelineEvent(id));
    dialog->accept();
  });
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, t, true);
}

std::vector<EventLinkOption> TimelineScreen::documentOptionsForEvent() const {
  std::vector<EventLinkOption> out;
  std::unordered_set<std::string> taken;
  for (const auto& d : documents_) {
    const auto id = normalizeEntityId(d.id);
    // Skips documents whose id normalises to none and ids already taken, for which insert()
    // returns false in `second`. Of two documents with the ids "a1" and " a1 ", only the first in
    // list order is offered.
    if (!id || !taken.insert(*id).second) continue;
    out.push_back({*id, d.title + " (" + d.typeLabel + ")"});
  }
  return out;
}

bool TimelineScreen::hasOpenableLink(const TimelineEventEntity& event) const {
  // Both sides are normalised before they are compared, so surrounding spaces don't break a link.
  // Until the documents have been read the list is empty and no link counts as openable.
  const auto id = normalizeEntityId(event.linkedDocumentId);
  if (!id) return false;
  return std::any_of(documents_.begin(), documents_.end(),
                     [&](const TimelineDocumentOption& d) { return normalizeEntityId(d.id) == id; });
}

void TimelineScreen::showLinkDocumentDialog(const TimelineEventEntity& event) {
  const ThemeData t = theme();
  const std::vector<EventLinkOption> options = documentOptionsForEvent();
  QVBoxLayout* column = nullptr;
  QDialog* dialog = screenDialog(QStringLiteral("Link to Document"), t, &column);
  // Shared by the field's handler and the Save handler, which both run after this function has
  // returned. It starts as none, in step with the "None" item selected below.
  auto selection = std::make_shared<std::optional<std::string>>();
  if (options.empty()) {
    QLabel* none = styledLabel(QStringLiteral("No binder documents are available to link yet."), t.textTheme.bodyMedium,
                               dialog);
    none->setWordWrap(true);
    column->addWidget(none);
  } else {
    // The empty string stands for no document among the items. The handler below turns it back
    // into none, so it is not stored as an id.
    std::vector<DropDownField::Item> items{{QStringLiteral("None"), QStringLiteral("")}};
    for (const auto& o : options) items.push_back({qstr(o.label), qstr(o.id)});
    auto* field = new DropDownField(QStringLiteral("Binder Document"), QString(), items, dialog);
    field->setCurrentValue(QStringLiteral(""));
    connect(field, &DropDownField::chosen, dialog, [selection](const QVariant& value) {
      const QString id = value.toString();
      *selection = id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString());
    });
    column->addWidget(field);
  }
  auto* actions = projects::dialogActions(column);
  QPushButton* cancel = screenButton(QStringLiteral("Cancel"), projects::ButtonLook::text, t, dialog);
  QPushButton* save = screenButton(QStringLiteral("Save"), projects::ButtonLook::filled, t, dialog);
  // With no documents there is no field to choose in, so Cancel is the only action left.
  save->setEnabled(!options.empty());
  actions->addWidget(cancel);
  actions->addWidget(save);
  connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
  connect(save, &QAbstractButton::clicked, dialog, [this, dialog, selection, event] {
    TimelineEventChanges c;
    c.linkedDocumentId = *selection;
    bloc_->add(UpdateTimelineEvent(event.copyWith(c)));
    dialog->accept();
  });
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, t, true);
}

void TimelineScreen::openLinkedDocument(const TimelineEventEntity& event) {
  // Nothing opens a document of another project, a folder or a trashed one.
  if (!hasOpenableLink(event) || !services_.openDocument) return;
  // The normalised id holds a value here, because hasOpenableLink() has already returned false for
  // none.
  services_.openDocument(projectId_.toStdString(), *normalizeEntityId(event.linkedDocumentId));
}

void TimelineScreen::startConnection(const TimelineEventEntity& event) {
  // Keeps the id and not the event, which is looked up again in the state when the connection is
  // made. Starting from another event while the mode is on simply replaces the source.
  connectingFrom_ = event.id;
  renderAppBar();
  // The message is given four seconds, but the mode doesn't end with it: it lasts until it is
  // cancelled or the label dialog closes, and the chip in the app bar goes on showing it.
  connectionBar_ = showAppSnackBar(
      this, QStringLiteral("Select another event to connect from \"") + qstr(event.title) + QStringLiteral("\""),
      SnackBarLevel::info, std::chrono::seconds(4), true,
      SnackBarAction{QStringLiteral("Cancel"), [self = QPointer<TimelineScreen>(this)] {
                       if (self) self->cancelConnection();
                     }});
}

void TimelineScreen::cancelConnection() {
  connectingFrom_.reset();
  renderAppBar();
}

void TimelineScreen::handleEventTap(const TimelineEventEntity& event) {
  if (!connectingFrom_) {
    showEditEventDialog(event);
    return;
  }
  // Tapping the source itself gives a warning and leaves the mode on, so another event can still
  // be picked.
  if (*connectingFrom_ == event.id) {
    showAppSnackBar(this, QStringLiteral("Cannot connect an event to itself."), SnackBarLevel::warning);
    return;
  }
  completeConnection(event);
}

void TimelineScreen::completeConnection(const TimelineEventEntity& target) {
  const ThemeData t = theme();
  QVBoxLayout* column = nullptr;
  QDialog* dialog = screenDialog(QStringLiteral("Connection Label"), t, &column);
  column->addWidget(styledLabel(QStringLiteral("Label (optional)"), t.textTheme.labelMedium, dialog, false, 0.8));
  auto* field = new QLineEdit(dialog);
  field->setAccessibleName(QStringLiteral("Label (optional)"));
  field->setPlaceholderText(QStringLiteral("e.g., \"if players accept quest\""));
  field->setProperty("initialFocus", true);
  column->addWidget(field);
  auto* actions = projects::dialogActions(column);
  QPushButton* skip = screenButton(QStringLiteral("Skip"), projects::ButtonLook::text, t, dialog);
  QPushButton* add = screenButton(QStringLiteral("Add"), projects::ButtonLook::filled, t, dialog);
  actions->addWidget(skip);
  actions->addWidget(add);
  // Three outcomes are told apart: none when the dialog is dismissed, an empty text for Skip, and
  // the typed text for Add. Only none stops the connection; an empty text makes one without a
  // label.
  auto answer = std::make_shared<std::optional<std::string>>();
  connect(skip, &QAbstractButton::clicked, dialog, [dialog, answer] {
    *answer = std::string();
    dialog->accept();
  });
  const auto submit = [dialog, answer, field] {
    *answer = field->text().toStdString();
    dialog->accept();
  };
  connect(add, &QAbstractButton::clicked, dialog, submit);
  // Enter in the field has to be connected by hand, because the buttons are not auto-default.
  connect(field, &QLineEdit::returnPressed, dialog, submit);
  QPointer<TimelineScreen> self(this);
  // `finished` is emitted for both accept and reject, so either way of closing ends the connection
  // mode. The dialog is the context object here, so the screen's own lifetime is checked through
  // `self`.
  connect(dialog, &QDialog::finished, dialog, [self, answer, target](int) {
    if (!self) return;
    // Read when the dialog closes and not when it opened: if the connection was cancelled in the
    // meantime there is no source, and nothing is added.
    const std::optional<std::string> source = self->connectingFrom_;
    self->connectingFrom_.reset();
    self->renderAppBar();
    if (!*answer || !source) return;
    // Tells whether the source links to the target in the state of this moment. It calls loaded()
    // each time, because adding an event can replace the state an earlier pointer led into.
    const auto linked = [&] {
      const TimelineLoaded* state = self->loaded();
      if (!state) return false;
      const auto from = std::find_if(state->events.begin(), state->events.end(),
                                     [&](const auto& e) { return e.id == *source; });
      if (from == state->events.end()) return false;
      return std::any_of(from->connections.begin(), from->connections.end(),
                         [&](const TimelineConnection& c) { return c.targetId == target.id; });
    };
    // Has to be taken before the event is added. If A is connected to B a second time, the link is
    // already there and no success message appears.
    const bool before = linked();
    self->bloc_->add(ConnectTimelineEvents(*source, target.id, **answer));
    // Success only when the state that follows shows a new connection.
    if (!before && linked()) {
      showAppSnackBar(self, QStringLiteral("Connected to \"") + qstr(target.title) + QStringLiteral("\""),
                      SnackBarLevel::success);
    }
  });
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, t, true);
}

}  // namespace tellwick::timeline
