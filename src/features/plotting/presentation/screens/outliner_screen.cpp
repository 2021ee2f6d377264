/*
 * Shows a project's documents as a table, with a bar for filters, columns and help, and sends cell
 * edits back to the binder. The constructor builds the pages, subscribes to the binder bloc and
 * asks it to load; from then on render() picks the page that fits the bloc's current state and
 * rebuilds the rows from its documents. Sorting, resizing and the dialogs change config_ or
 * filter_ and then call render() again. A cell edit never alters the drawn rows directly: it is
 * compared with drawn_, the last loaded state, and sent as binder events, whose new states come
 * back through the subscription.
 */
#include "features/plotting/presentation/screens/outliner_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "core/accessibility/keyboard_shortcuts_dialog.h"
#include "core/theme/current_theme.h"
#include "core/utils/responsive.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/plotting/presentation/widgets/outliner/outliner_column_picker_dialog.h"
#include "features/plotting/presentation/widgets/outliner/outliner_filter_dialog.h"
#include "features/plotting/presentation/widgets/outliner/outliner_table.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_style.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::plotting {

namespace {

QLabel* plainLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Without this, QLabel guesses the format and could read text holding tags, such as an error
  // message, as rich text.
  label->setTextFormat(Qt::PlainText);
  projects::styleLabel(label, style, color);
  return label;
}

// A centred column of widgets.
QWidget* centred(QWidget* parent, const std::function<void(QVBoxLayout*, QWidget*)>& fill) {
  // fill runs before this function returns, so callers may capture their local references in it.
  // The equal stretches above and below the filled widgets hold them in the middle of the page.
  auto* page = new QWidget(parent);
  auto* column = new QVBoxLayout(page);
  column->addStretch(1);
  fill(column, page);
  column->addStretch(1);
  return page;
}

}  // namespace

// The order matters here: render() touches the chip, the buttons, the pages and the table, so they
// must exist before the subscription and the first render at the end.
OutlinerScreen::OutlinerScreen(QString projectId, OutlinerScreenServices services, QWidget* parent)
    : QWidget(parent),
      projectId_(projectId.toStdString()),
      services_(std::move(services)),
      theme_(currentAppTheme(services_.theme)),
      preferences_(services_.preferences) {
  setObjectName(QStringLiteral("outlinerScreen"));
  setAccessibleName(QStringLiteral("Outliner"));
  const ColorScheme& s = theme_.colorScheme;
  // The screen has this bloc made for itself and closes it in the destructor.
  bloc_ = services_.createBinderBloc();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  bar->setSpacing(4);
  bar->addWidget(plainLabel(QStringLiteral("Outliner"), theme_.textTheme.titleLarge, s.onSurface, appBar), 1);

  chip_ = new QWidget(appBar);
  chip_->setObjectName(QStringLiteral("outlinerFilterChip"));
  chip_->setAttribute(Qt::WA_StyledBackground);
  // The id selector keeps the border and background on the chip itself; a bare rule would also
  // reach the label and button inside it.
  chip_->setStyleSheet(QStringLiteral("#outlinerFilterChip { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(s.secondaryContainer.name(), s.outlineVariant.name()));
  auto* chipRow = new QHBoxLayout(chip_);
  chipRow->setContentsMargins(12, 2, 4, 2);
  chipRow->setSpacing(2);
  chipLabel_ = plainLabel(QString(), theme_.textTheme.labelSmall, s.onSecondaryContainer, chip_);
  chipClose_ = new IconButton(QStringLiteral("close"), false, QStringLiteral("Clear filters"), theme_, chip_);
  chipClose_->setIconSize(16);
  chipClose_->setFixedSize(28, 28);
  chipRow->addWidget(chipLabel_);
  chipRow->addWidget(chipClose_);
  chip_->setFixedHeight(32);
  chip_->hide();
  filterButton_ = new IconButton(QStringLiteral("filter_list"), false, QStringLiteral("Filter"), theme_, appBar);
  columnsButton_ = new IconButton(QStringLiteral("settings"), true, QStringLiteral("Configure Columns"), theme_, appBar);
  shortcutsButton_ = new IconButton(QStringLiteral("keyboard"), true, QStringLiteral("Keyboard Shortcuts"), theme_, appBar);
  helpButton_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, appBar);
  bar->addWidget(chip_, 0, Qt::AlignVCenter);
  // The buttons start hidden because render() shows them just while a binder is loaded.
  for (IconButton* button : {filterButton_, columnsButton_, shortcutsButton_, helpButton_}) {
    bar->addWidget(button);
    button->hide();
  }
  column->addWidget(appBar);

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  column->addWidget(body, 1);
  initialView_ = centred(body, [this, &s](QVBoxLayout* c, QWidget* page) {
    c->addWidget(plainLabel(QStringLiteral("Loading..."), theme_.textTheme.bodyMedium, s.onSurface, page), 0,
                 Qt::AlignHCenter);
  });
  loadingView_ = centred(body, [&s](QVBoxLayout* c, QWidget* page) {
    c->addWidget(new LoadingSpinner(s.primary, page, 36), 0, Qt::AlignHCenter);
  });
  errorView_ = centred(body, [this, &s](QVBoxLayout* c, QWidget* page) {
    c->setSpacing(16);
    c->addWidget(new projects::IconView(QStringLiteral("error_outline"), 48, s.error, page, false), 0, Qt::AlignHCenter);
    // Left empty here; render() fills in the message whenever the bloc reports an error.
    errorLabel_ = plainLabel(QString(), theme_.textTheme.bodyMedium, s.onSurface, page);
    errorLabel_->setWordWrap(true);
    errorLabel_->setAlignment(Qt::AlignHCenter);
    c->addWidget(errorLabel_, 0, Qt::AlignHCenter);
    auto* retry = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, theme_, page);
    // Sends the same event as the first load, so a retry runs through the same states and the same
    // render() path.
    connect(retry, &QPushButton::clicked, this, [this] { bloc_->add(binder::LoadBinderEvent(projectId_)); });
    retry_ = retry;
    c->addWidget(retry, 0, Qt::AlignHCenter);
  });
  emptyView_ = centred(body, [this, &s](QVBoxLayout* c, QWidget* page) {
    c->setSpacing(8);
    c->addWidget(new projects::IconView(QStringLiteral("table_rows"), 64, s.outline, page, false), 0, Qt::AlignHCenter);
    c->addWidget(plainLabel(QStringLiteral("No documents yet"), theme_.textTheme.titleLarge, s.outline, page), 0,
                 Qt::AlignHCenter);
    c->addWidget(plainLabel(QStringLiteral("Add documents to your project to see them here"),
                            theme_.textTheme.bodySmall, s.outline, page),
                 0, Qt::AlignHCenter);
  });
  table_ = new OutlinerTable(theme_, body);
  // The cast gives the list a single element type, since OutlinerTable* and QWidget* would not
  // deduce to one.
  for (QWidget* page : {initialView_, loadingView_, errorView_, emptyView_, static_cast<QWidget*>(table_)}) {
    stack_->addWidget(page);
  }

  table_->onRowUpdate = [this](const OutlinerRowData& row) { onRowUpdate(row); };
  // The table just reports the wish to sort. saveConfig stores the column and direction, and the
  // redraw sorts the rows and passes the new sort back to the table.
  table_->onSort = [this](OutlinerColumn sorted, bool ascending) {
    saveConfig(config_.copyWith({.sortColumnId = std::string(outlinerColumnId(sorted)), .sortAscending = ascending}));
  };
  table_->onColumnResize = [this](OutlinerColumn resized, double width) {
    // Works on a copy of the whole map so that the widths of the other columns survive; passing a
    // map with just the resized column would drop them.
    auto widths = config_.columnWidths;
    widths[outlinerColumnId(resized)] = width;
    saveConfig(config_.copyWith({.columnWidths = std::move(widths)}));
  };
  connect(chipClose_, &QAbstractButton::clicked, this, [this] { clearFilters(); });
  connect(filterButton_, &QAbstractButton::clicked, this, [this] { openFilterDialog(); });
  connect(columnsButton_, &QAbstractButton::clicked, this, [this] { openColumnPicker(); });
  connect(shortcutsButton_, &QAbstractButton::clicked, this, [this] { showKeyboardShortcuts(this); });
  connect(helpButton_, &QAbstractButton::clicked, this,
          [this] { (void)tutorials::showTutorial(this, tutorials::TutorialId::outliner); });

  // Subscribed before the load is requested, so no state that follows from the request is missed.
  // The saved column settings are read in between, so the first loaded state is already drawn with
  // them.
  stateSubscription_ = bloc_->stream().listen([this](const binder::BinderState&) { render(); });
  config_ = preferences_.load(projectId_);
  bloc_->add(binder::LoadBinderEvent(projectId_));
  // Draws whatever state the bloc holds now, without waiting for the stream to deliver one.
  render();
}

OutlinerScreen::~OutlinerScreen() {
  // Cancelled before the bloc is closed, so that closing cannot call render() on a screen that is
  // being destroyed.
  stateSubscription_.cancel();
  bloc_->close();
}

OutlinerFilterDialog* OutlinerScreen::filterDialog() const { return filterDialog_; }

OutlinerColumnPickerDialog* OutlinerScreen::columnPicker() const { return picker_; }

void OutlinerScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Qt sends a show event each time the widget becomes visible again, while the tutorial check
  // should run just on the first.
  if (shownOnce_) return;
  shownOnce_ = true;
  // The zero delay puts the check off until control is back in the event loop, after this show
  // event has been handled. With this as the context object, the call is dropped if the screen is
  // destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (services_.tutorials) (void)tutorials::showTutorialIfNeeded(this, services_.tutorials, tutorials::TutorialId::outliner);
  });
}

// Works from the bloc's current state rather than from an argument, so the subscription, a
// settings change and a filter change can all call it at any time.
void OutlinerScreen::render() {
  const binder::BinderState& state = bloc_->state();
  const bool loaded = std::holds_alternative<binder::BinderLoaded>(state);
  for (IconButton* button : {filterButton_, columnsButton_, shortcutsButton_, helpButton_}) button->setVisible(loaded);
  if (!loaded) {
    chip_->setFixedHeight(32);
  chip_->hide();
    // With no loaded state kept, onRowUpdate ignores an edit that arrives while the binder is
    // loading or has failed.
    drawn_.reset();
  }
  if (const auto* ready = std::get_if<binder::BinderLoaded>(&state)) {
    renderLoaded(*ready);
  } else if (std::holds_alternative<binder::BinderLoading>(state)) {
    view_ = View::loading;
    stack_->setCurrentWidget(loadingView_);
  } else if (const auto* error = std::get_if<binder::BinderError>(&state)) {
    view_ = View::error;
    errorLabel_->setText(QStringLiteral("Error: ") + QString::fromStdString(error->message));
    stack_->setCurrentWidget(errorView_);
  } else {
    view_ = View::initial;
    stack_->setCurrentWidget(initialView_);
  }
}

void OutlinerScreen::renderLoaded(const binder::BinderLoaded& loaded) {
  // Kept so that onRowUpdate compares an edit with the same documents the table was drawn from.
  drawn_ = loaded;
  const std::vector<OutlinerRowData> rows = outlinerRows(loaded.documents());
  // Counted before filtering, because both the chip text and the choice of the empty page need the
  // full number.
  const std::size_t total = rows.size();
  std::vector<OutlinerRowData> shown =
      sortOutlinerRows(filterOutlinerRows(rows, filter_), config_.sortColumn(), config_.sortAscending);
  chip_->setVisible(filter_.isSet());
  // With 12 rows of which 3 pass the filter this reads "3 of 12". It must come before shown is
  // moved into the table below.
  chipLabel_->setText(QString::number(shown.size()) + QStringLiteral(" of ") + QString::number(total));
  filterButton_->setBadgeDot(filter_.isSet());
  // Tests the unfiltered total, so a filter that matches nothing shows a table without rows and "0
  // of 12" on the chip, not the "No documents yet" page.
  if (total == 0) {
    view_ = View::empty;
    stack_->setCurrentWidget(emptyView_);
    return;
  }
  view_ = View::loaded;
  table_->setColumns(config_.resolveVisibleColumns());
  table_->setColumnWidths(config_.resolvedWidths());
  table_->setSort(config_.sortColumn(), config_.sortAscending);
  table_->setRows(std::move(shown));
  stack_->setCurrentWidget(table_);
}

void OutlinerScreen::saveConfig(OutlinerColumnConfig config) {
  // Replaced before the redraw, since render() reads the columns, widths and sort from config_.
  // Callers therefore pass a complete config, made by copying the current one and changing part of
  // it.
  config_ = std::move(config);
  render();
  // A failed write is not reported: the settings stay on screen.
  (void)preferences_.save(projectId_, config_);
}

void OutlinerScreen::clearFilters() {
  // The filter is held just in this member and is not passed to preferences_, unlike the column
  // settings.
  filter_ = {};
  render();
}

void OutlinerScreen::openFilterDialog() {
  // A second press while a dialog is still tracked does nothing, so two dialogs cannot compete
  // over the same filter.
  if (filterDialog_) return;
  auto* dialog = new OutlinerFilterDialog(
      filter_, [this](const OutlinerFilter& chosen) { filter_ = chosen; }, theme_);
  filterDialog_ = dialog;
  // The callback above just stores the choice; this signal does the redraw, so the choice has to
  // be stored by the time the dialog is accepted.
  connect(dialog, &QDialog::accepted, this, [this] { render(); });
  applyResponsiveDialogConstraints(dialog, this);
  projects::showHomeDialog(this, dialog, theme_);
}

void OutlinerScreen::openColumnPicker() {
  if (picker_) return;
  picker_ = showOutlinerColumnPickerDialog(this, config_, theme_, [this](std::optional<OutlinerColumnConfig> chosen) {
    // An empty result leaves the settings as they are and writes nothing.
    if (chosen) saveConfig(std::move(*chosen));
  });
}

void OutlinerScreen::onRowUpdate(const OutlinerRowData& row) {
  // An edit is dropped when no loaded state is kept or when its document is no longer in it.
  if (!drawn_) return;
  const binder::DocumentEntity* document = drawn_->findDocument(row.id);
  if (!document) return;
  // The document is turned into a row by the same function that fed the table, so values the
  // conversion alters, such as a missing synopsis shown as empty, do not count as edits. An
  // untouched row yields no changes and sends no event.
  const OutlinerRowChanges changes = outlinerRowChanges(outlinerRowOf(*document), row);
  // A copy: a handler may emit a new state, which replaces drawn_.
  const std::string id = document->id;
  // One event goes out per changed field: editing the title and status sends a rename and then a
  // status update, and nothing for the rest.
  if (changes.title) bloc_->add(binder::RenameDocumentEvent(id, *changes.title));
  if (changes.synopsis) bloc_->add(binder::UpdateDocumentSynopsisEvent(id, *changes.synopsis));
  if (changes.status) bloc_->add(binder::UpdateDocumentStatusEvent(id, *changes.status));
  // The dereference removes just the outer optional; what is passed on may itself be none, which
  // stands for a cleared label. The point of view below works the same way.
  if (changes.label) bloc_->add(binder::UpdateDocumentLabelEvent(id, *changes.label));
  if (changes.pov) bloc_->add(binder::UpdateDocumentMetadataValueEvent(id, "pov", *changes.pov));
}

}  // namespace tellwick::plotting
