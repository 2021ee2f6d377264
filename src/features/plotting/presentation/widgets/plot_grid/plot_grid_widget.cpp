/*
 * Joins the painted grid views into one widget, with an empty page in their place when there are
 * no scenes or no visible plotlines. The widget owns the model that the views point to and
 * replaces its contents in setContents alone. Taps, row moves and finished dialogs are passed to
 * the caller's actions, so an edit does not touch the model here and shows once new contents are
 * set. Look and cell sizes come from the theme and the breakpoint and are handed to the three
 * views together, which keeps their rows and columns aligned. The cell dialog works on its own
 * copy of a cell and reports by signal after closing.
 */
#include "features/plotting/presentation/widgets/plot_grid/plot_grid_widget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/scroll_fade_overlay.h"
#include "features/plotting/presentation/widgets/plotline_edit_dialog.h"
#include "features/plotting/utils/color_utils.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

namespace tellwick::plotting {

namespace {

QColor emptyIconTint(QColor color, int alpha) {
  color.setAlpha(alpha);
  return color;
}

QPlainTextEdit* cellField(const QString& label, const QString& hint, const QString& text, int lines,
                          QWidget* parent) {
  auto* field = new QPlainTextEdit(text, parent);
  field->setAccessibleName(label);
  field->setPlaceholderText(hint);
  // Tab moves on to the next control instead of typing a tab character, so the dialog can be
  // walked through by keyboard.
  field->setTabChangesFocus(true);
  const QFontMetrics metrics(field->font());
  // Fixed to a number of text lines plus the document margin above and below and 6 px to spare: 5
  // lines of 17 px with a margin of 4 make 85 + 8 + 6 = 99. Longer text scrolls inside the field.
  field->setFixedHeight(metrics.lineSpacing() * lines + 2 * static_cast<int>(field->document()->documentMargin()) + 6);
  return field;
}

// A field holding nothing but white space comes out empty, which the save handler relies on to
// tell missing notes.
std::string trimmed(const QPlainTextEdit* field) { return field->toPlainText().trimmed().toStdString(); }

}  // namespace

// --- the cell dialog ---

PlotGridCellDialog::PlotGridCellDialog(Cell cell, const ThemeData& theme, QWidget* parent)
    : QDialog(parent), cell_(std::move(cell)), theme_(theme) {
  // The window itself stays see-through, and what shows behind the controls is the panel drawn in
  // paintEvent.
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(cell_.sceneTitle);
  const ColorScheme scheme = projects::schemeOf(theme);
  auto* column = projects::dialogColumn(this);
  auto* heading = new QVBoxLayout;
  heading->setSpacing(4);
  auto* title = new QLabel(cell_.sceneTitle, this);
  // Scene titles are free text. Left to guess the format, a label would take a title with tags in
  // it for rich text and hide them.
  title->setTextFormat(Qt::PlainText);
  title->setWordWrap(true);
  projects::styleLabel(title, theme.textTheme.titleMedium, scheme.onSurface);
  heading->addWidget(title);
  auto* line = new QHBoxLayout;
  line->setSpacing(6);
  auto* dot = new QLabel(this);
  dot->setFixedSize(10, 10);
  // A radius of half the 10 px side makes the square a circle. name() writes the colour without
  // its alpha, so the dot is opaque.
  dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(cell_.color.name()));
  auto* plotline = new QLabel(cell_.plotlineName, this);
  plotline->setTextFormat(Qt::PlainText);
  projects::styleLabel(plotline, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
  line->addWidget(dot);
  line->addWidget(plotline, 1);
  heading->addLayout(line);
  column->addLayout(heading);

  // Points into the member, as the parameter has been moved from by now. Null stands for a cell
  // without a plot point, whose fields start out blank.
  const PlotPointEntity* point = cell_.point ? &*cell_.point : nullptr;
  auto fieldLabel = [&](const QString& text) {
    auto* label = new QLabel(text, this);
    projects::styleLabel(label, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
    return label;
  };
  auto* synopsisBox = new QVBoxLayout;
  synopsisBox->setSpacing(4);
  synopsisBox->addWidget(fieldLabel(QStringLiteral("Synopsis")));
  synopsis_ = cellField(QStringLiteral("Synopsis"), QStringLiteral("What happens at this point in the story..."),
                        point ? QString::fromStdString(point->synopsis) : QString(), 5, this);
  synopsis_->setProperty("initialFocus", true);
  synopsisBox->addWidget(synopsis_);
  column->addLayout(synopsisBox);
  auto* notesBox = new QVBoxLayout;
  notesBox->setSpacing(4);
  notesBox->addWidget(fieldLabel(QStringLiteral("Notes (optional)")));
  notes_ = cellField(QStringLiteral("Notes (optional)"), QStringLiteral("Private notes for yourself..."),
                     point ? QString::fromStdString(point->notes) : QString(), 3, this);
  notesBox->addWidget(notes_);
  column->addLayout(notesBox);
  auto* keyBox = new QVBoxLayout;
  keyBox->setSpacing(0);
  keyMoment_ = new QCheckBox(QStringLiteral("Key moment"), this);
  keyMoment_->setChecked(point && point->isKeyMoment);
  keyBox->addWidget(keyMoment_);
  auto* subtitle = new QLabel(QStringLiteral("Mark as a pivotal point in this plotline"), this);
  projects::styleLabel(subtitle, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
  subtitle->setContentsMargins(24, 0, 0, 0);
  keyBox->addWidget(subtitle);
  column->addLayout(keyBox);

  auto* actions = projects::dialogActions(column);
  // An empty cell has nothing to clear, so the button is not made and clear_ is not set here.
  if (point) {
    clear_ = projects::dialogButton(QStringLiteral("Clear"), projects::ButtonLook::textError, theme, this);
    // Push buttons in a QDialog are auto-default, so Enter could press one of them without its
    // having been chosen. This is switched off for all three.
    clear_->setAutoDefault(false);
    actions->addWidget(clear_);
    connect(clear_, &QAbstractButton::clicked, this, [this] {
      // The dialog closes before the signal, so the handler runs with it out of the way. Text
      // typed but not saved is dropped.
      accept();
      emit cleared();
    });
  }
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  cancel->setAutoDefault(false);
  save_ = projects::dialogButton(QStringLiteral("Save"), projects::ButtonLook::filled, theme, this);
  save_->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(save_);
  connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(save_, &QAbstractButton::clicked, this, [this] {
    // The fields are read before accept(), and the signal carries these copies. Empty notes are
    // sent as no value, while an empty synopsis stays an empty string.
    const std::string synopsis = trimmed(synopsis_);
    const std::string notes = trimmed(notes_);
    const bool keyMoment = keyMoment_->isChecked();
    accept();
    emit saved(synopsis, notes.empty() ? std::nullopt : std::optional<std::string>(notes), keyMoment);
  });
}

void PlotGridCellDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

// --- the grid ---

PlotGridWidget::PlotGridWidget(std::string projectId, const ThemeData& theme, PlotGridActions actions, QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      theme_(theme),
      actions_(std::move(actions)),
      look_(PlotGridLook::of(theme)) {
  setObjectName(QStringLiteral("plotGridWidget"));
  pages_ = new QStackedLayout(this);

  emptyPage_ = new QWidget(this);
  auto* empty = new QVBoxLayout(emptyPage_);
  empty->setAlignment(Qt::AlignCenter);
  empty->setSpacing(0);
  emptyIcon_ = formIconLabel(QStringLiteral("grid_on"), 64, emptyPage_);
  empty->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
  empty->addSpacing(16);
  emptyTitle_ = new QLabel(emptyPage_);
  emptyTitle_->setAlignment(Qt::AlignCenter);
  empty->addWidget(emptyTitle_, 0, Qt::AlignHCenter);
  empty->addSpacing(8);
  emptyHint_ = new QLabel(emptyPage_);
  emptyHint_->setAlignment(Qt::AlignCenter);
  empty->addWidget(emptyHint_, 0, Qt::AlignHCenter);
  empty->addSpacing(16);
  emptyButton_ = projects::dialogButton(QStringLiteral("Create Plotline"), projects::ButtonLook::filled, theme,
                                        emptyPage_, "add");
  empty->addWidget(emptyButton_, 0, Qt::AlignHCenter);
  connect(emptyButton_, &QAbstractButton::clicked, this, [this] {
    // Actions may be left unset by the caller, so each is tested before it is called, here and
    // below.
    if (actions_.addPlotline) actions_.addPlotline();
  });
  pages_->addWidget(emptyPage_);

  gridPage_ = new QWidget(this);
  auto* grid = new QGridLayout(gridPage_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  corner_ = new QLabel(QStringLiteral("Scenes / Plotlines"), gridPage_);
  corner_->setObjectName(QStringLiteral("plotGridCorner"));
  corner_->setAlignment(Qt::AlignCenter);
  // The views keep this address, so the model has to stay a member whose contents are replaced in
  // place.
  body_ = new PlotGridBody(&model_, gridPage_);
  // Built after the body because the strip scrolls by the body's own sideways bar.
  headers_ = new PlotGridHeaderStrip(&model_, body_->horizontalScrollBar());
  // The overlay is given the strip, and it is the overlay that goes into the grid layout and has
  // its height set in applyMetrics.
  headerFade_ = new ScrollFadeOverlay(body_->horizontalScrollBar(), headers_, 24, gridPage_);
  column_ = new PlotGridSceneColumn(&model_, gridPage_);
  grid->addWidget(corner_, 0, 0);
  grid->addWidget(headerFade_, 0, 1);
  grid->addWidget(column_, 1, 0);
  grid->addWidget(body_, 1, 1);
  // Spare space goes to the body's row and column, while the header row and the title column keep
  // their sizes.
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
  pages_->addWidget(gridPage_);
  // Tab in reading order: the plotlines, the scenes, then the cells.
  QWidget::setTabOrder(headers_, column_);
  QWidget::setTabOrder(column_, body_);

  // Tied in both directions: scrolling the body carries the titles along, and dragging a row near
  // the column's edge carries the body along.
  keepInStep(body_->verticalScrollBar(), column_->verticalScrollBar());
  keepInStep(column_->verticalScrollBar(), body_->verticalScrollBar());
  QScrollBar* sideways = body_->horizontalScrollBar();
  // The body shows its sideways bar when there is something to scroll, which costs it that much
  // height. With a 14 px bar a 600 px body has 586 px for rows, and the inset cuts the column's
  // viewport to match.
  connect(sideways, &QScrollBar::rangeChanged, this, [this, sideways](int, int maximum) {
    column_->setBottomInset(maximum > 0 ? sideways->sizeHint().height() : 0);
  });
  connect(body_, &PlotGridBody::cellTapped, this, &PlotGridWidget::openCell);
  connect(headers_, &PlotGridHeaderStrip::headerTapped, this, &PlotGridWidget::editPlotline);
  connect(column_, &PlotGridSceneColumn::titleTapped, this, [this](int row) {
    if (actions_.openScene && row >= 0 && row < model_.rows()) {
      actions_.openScene(model_.scenes[static_cast<std::size_t>(row)].id);
    }
  });
  // Both indices go out in the signal's own convention, where the target counts places before the
  // row is taken out. The action has to allow for that.
  connect(column_, &PlotGridSceneColumn::rowMoved, this, [this](int from, int to) {
    if (actions_.scenesReordered) actions_.scenesReordered(from, to);
  });
  applyColours();
  applyMetrics();
  showState();
}

void PlotGridWidget::setTheme(const ThemeData& theme) {
  theme_ = theme;
  look_ = PlotGridLook::of(theme);
  applyColours();
  // Has to come before applyMetrics, which otherwise returns early when the sizes are unchanged
  // and leaves the views with the old colours and fonts.
  lookApplied_ = false;
  applyMetrics();
}

// Reads look_ as well as theme_, so both have to be renewed before the call, as setTheme does.
void PlotGridWidget::applyColours() {
  const ColorScheme scheme = projects::schemeOf(theme_);
  QPalette iconPalette = emptyIcon_->palette();
  // An alpha of 77 out of 255 shows the icon at about 30 percent.
  iconPalette.setColor(QPalette::WindowText, emptyIconTint(scheme.primary, 77));
  emptyIcon_->setPalette(iconPalette);
  projects::styleLabel(emptyTitle_, theme_.textTheme.titleMedium, scheme.onSurface);
  projects::styleLabel(emptyHint_, theme_.textTheme.bodySmall, scheme.onSurfaceVariant);
  projects::styleDialogButton(emptyButton_, projects::ButtonLook::filled, theme_, "add");
  corner_->setFont(look_.corner);
  // The selector matches the object name given in the constructor, so the two have to change
  // together. The divider is written with its alpha to stay as faint as in the painted cells, and
  // %3 fills both borders.
  corner_->setStyleSheet(QStringLiteral("#plotGridCorner { background: %1; color: %2; border-right: 1px solid %3; "
                                        "border-bottom: 1px solid %3; }")
                             .arg(look_.surface.name(), look_.onSurface.name(), look_.divider.name(QColor::HexArgb)));
}

void PlotGridWidget::keepInStep(QScrollBar* from, QScrollBar* to) {
  // The guard stops the two listeners from echoing each other.
  connect(from, &QScrollBar::valueChanged, this, [this, to](int value) {
    // The target may have a shorter range and clamp the value. Sent 500 with a maximum of 480 it
    // reports 480, and without the guard that would pull the source back to 480 as well.
    if (syncing_ || to->value() == value) return;
    syncing_ = true;
    to->setValue(value);
    syncing_ = false;
  });
}

void PlotGridWidget::setContents(const std::vector<PlotlineEntity>& plotlines,
                                 const std::vector<PlotPointEntity>& plotPoints,
                                 const std::vector<binder::DocumentEntity>& scenes) {
  // Taken from the full list, before hidden plotlines are dropped, so that showState can tell "all
  // hidden" from "none at all".
  hasPlotlines_ = !plotlines.empty();
  model_.plotlines.clear();
  for (const PlotlineEntity& p : plotlines) {
    if (p.isVisible) model_.plotlines.push_back(p);
  }
  model_.plotPoints = plotPoints;
  model_.scenes = scenes;
  // Comes after plotPoints is replaced, as the lookup stores positions in it. The views are
  // refreshed last, when the model is whole again.
  model_.rebuildLookup();
  showState();
  body_->refresh();
  column_->refresh();
  headers_->update();
}

bool PlotGridWidget::showsGrid() const { return pages_->currentWidget() == gridPage_; }

// The order of the tests matters: lacking both scenes and columns is handled first, so the later
// branches can take one of them as given.
void PlotGridWidget::showState() {
  const bool noScenes = model_.scenes.empty();
  const bool noColumns = model_.plotlines.empty();
  auto empty = [this](const char* icon, const QString& title, const QString& hint, bool button) {
    emptyIcon_->setText(QLatin1String(icon));
    emptyTitle_->setText(title);
    emptyHint_->setText(hint);
    emptyButton_->setVisible(button);
    pages_->setCurrentWidget(emptyPage_);
  };
  if (noScenes && noColumns) {
    empty("grid_on", QStringLiteral("No plot data yet"),
          QStringLiteral("Add scenes to your binder and create plotlines\nto start visualizing your story structure"),
          true);
  } else if (noScenes) {
    empty("description", QStringLiteral("No scenes in your project"),
          QStringLiteral("Add chapters or scenes to your binder\nto see them in the plot grid"), false);
  } else if (noColumns && hasPlotlines_) {
    // There are plotlines but none is visible, so the create button is hidden and the hint leads
    // to the place where they are shown again.
    empty("visibility_off", QStringLiteral("All plotlines are hidden"),
          QStringLiteral("Use \"Manage Plotlines\" to make\nplotlines visible again"), false);
  } else if (noColumns) {
    empty("timeline", QStringLiteral("No plotlines defined"),
          QStringLiteral("Create plotlines using the + button\nto track your narrative threads"), true);
  } else {
    pages_->setCurrentWidget(gridPage_);
  }
}

void PlotGridWidget::applyMetrics() {
  const PlotGridMetrics metrics = PlotGridMetrics::forBreakpoint(breakpointOf(this));
  // Resizing calls this again and again, and most of the work is skipped while the breakpoint
  // gives the same sizes. The flag forces the pass when the look is new, even if the sizes are
  // equal.
  if (lookApplied_ && metrics == metrics_) return;
  lookApplied_ = true;
  metrics_ = metrics;
  corner_->setFixedSize(metrics.titleWidth, metrics.headerHeight);
  headerFade_->setFixedHeight(metrics.headerHeight);
  headers_->setLook(look_, metrics);
  body_->setLook(look_, metrics);
  column_->setLook(look_, metrics);
}

void PlotGridWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyMetrics();
}

// The breakpoint is looked up again on showing, as the sizes chosen in the constructor were found
// before the widget was on screen.
void PlotGridWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyMetrics();
}

void PlotGridWidget::openCell(int row, int column) {
  if (row < 0 || row >= model_.rows() || column < 0 || column >= model_.columns()) return;
  const binder::DocumentEntity& scene = model_.scenes[static_cast<std::size_t>(row)];
  const PlotlineEntity& plotline = model_.plotlines[static_cast<std::size_t>(column)];
  // Copies all that the dialog needs. The references above lead into the model and would dangle if
  // setContents ran while the dialog is open.
  PlotGridCellDialog::Cell cell{scene.id,
                                QString::fromStdString(scene.title),
                                plotline.id,
                                QString::fromStdString(plotline.name),
                                QColor::fromRgba(colorFromHex(plotline.color)),
                                std::nullopt};
  // An empty cell keeps std::nullopt here, which leaves the dialog's fields blank and its Clear
  // button out.
  if (const PlotPointEntity* point = model_.pointAt(row, column)) cell.point = *point;
  auto* dialog = new PlotGridCellDialog(cell, theme_);
  applyResponsiveDialogConstraints(dialog, this);
  // The cell is remembered by its scene and plotline ids rather than by row and column, so a save
  // reaches the right one even if the grid was reordered meanwhile.
  connect(dialog, &PlotGridCellDialog::saved, this,
          [this, sceneId = cell.sceneId, plotlineId = cell.plotlineId](
              const std::string& synopsis, const std::optional<std::string>& notes, bool keyMoment) {
            if (actions_.plotPointChanged) actions_.plotPointChanged(sceneId, plotlineId, synopsis, notes, keyMoment);
          });
  // Captures the whole cell with the point as it was on opening, which is what an undo brings
  // back.
  connect(dialog, &PlotGridCellDialog::cleared, this, [this, cell] { clearCell(cell); });
  cellDialog_ = dialog;
  showInWindowDialog(this, dialog, theme_);
}

// Clearing goes through the same action as saving, with an empty synopsis, no notes and no key
// moment.
void PlotGridWidget::clearCell(const PlotGridCellDialog::Cell& cell) {
  if (!cell.point || !actions_.plotPointChanged) return;
  const PlotPointEntity before = *cell.point;
  actions_.plotPointChanged(cell.sceneId, cell.plotlineId, std::string(), std::nullopt, false);
  // The bar can outlast the grid, for example when the user leaves the page. The guarded pointer
  // turns null then, and a late undo does nothing.
  const QPointer<PlotGridWidget> self(this);
  auto undo = [self, before] {
    if (!self || !self->actions_.plotPointChanged) return;
    // Writes the old values back by the point's own ids. Empty notes become no value, the same
    // form that the dialog sends.
    self->actions_.plotPointChanged(before.sceneId, before.plotlineId, before.synopsis,
                                    before.notes.empty() ? std::nullopt : std::optional<std::string>(before.notes),
                                    before.isKeyMoment);
  };
  // Stays until "Undo" is pressed or another bar replaces it.
  showAppSnackBar(this, QStringLiteral("Plot point cleared"), SnackBarLevel::info, std::chrono::hours(24), false,
                  SnackBarAction{QStringLiteral("Undo"), undo});
}

void PlotGridWidget::editPlotline(int column) {
  // The column counts visible plotlines, as the header strip paints them, so it indexes the
  // model's filtered list and not the full one given to setContents.
  if (column < 0 || column >= model_.columns()) return;
  const QPointer<PlotGridWidget> self(this);
  showPlotlineEditDialog(this, model_.plotlines[static_cast<std::size_t>(column)], projectId_,
                         [self](const PlotlineEntity& edited) {
                           // The edit may be confirmed after the grid is gone, so the widget is
                           // checked before its action is used.
                           if (self && self->actions_.plotlineUpdated) self->actions_.plotlineUpdated(edited);
                         },
                         theme_);
}

}  // namespace tellwick::plotting
