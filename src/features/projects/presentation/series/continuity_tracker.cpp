/*
 * Shows the continuity facts of a series and turns presses and typing into events for a
 * ContinuityBloc. The tracker listens to the bloc's states, and onState sends each one either to a
 * message page (spinner, error or blank) or to a loaded page with search, category chips and facts
 * grouped by category. Adding an event does not edit the list here: the tiles are rebuilt from the
 * next loaded state. A tile's menu passes a fact id and an action name back to runAction, which
 * opens a dialog or adds an event. Dialogs hold the bloc weakly, so an answer given after it is
 * gone is dropped.
 */
#include "features/projects/presentation/series/continuity_tracker.h"
#include "core/widgets/button_icon.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/horizontal_scroll_hint.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_form_dialogs.h"
#include "core/widgets/home_popup_menu.h"
#include "core/widgets/home_style.h"
#include "features/series/bloc/continuity_bloc.h"
#include "core/widgets/loading_spinner.h"
#include "features/projects/presentation/series/series_widgets.h"

namespace tellwick::series {

using projects::homeFont;
using projects::IconView;

namespace {

using projects::qs;
// Wraps the statement in plain double quotes, for use inside a sentence such as the delete
// question.
QString quotedStatement(const std::string& s) { return QLatin1Char('"') + qs(s) + QLatin1Char('"'); }

// The round tonal button of the check, with the flagged-facts badge.
class ContradictionCheckButton : public QAbstractButton {
 public:
  ContradictionCheckButton(const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), scheme_(projects::resolvedScheme(theme)) {
    // A labelled pill, so what it does reads without hovering it.
    setText(QStringLiteral("Check contradictions"));
    setToolTip(QStringLiteral("Run contradiction check"));
    setAccessibleName(toolTip());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(homeFont(theme.textTheme.labelLarge));
    // The width is fixed from the label in the current font, so the font must be set before this
    // line. With a label 150 wide it is 16 + 20 + 8 + 150 + 16 + 8 = 218: the pill takes 210 and
    // the last 8 stay free for the badge.
    setFixedSize(kPad + kIcon + kGap + QFontMetrics(font()).horizontalAdvance(text()) + kPad + kBadgeRoom, 48);
  }
  // The badge is only painted, so the number is also given as the accessible description. A count
  // of zero or less clears that description and leaves the badge out.
  void setCount(int count) {
    count_ = count;
    setAccessibleDescription(count > 0 ? QString::number(count) : QString());
    update();
  }
  int count() const { return count_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pill is 40 high inside a widget of 48, which leaves 4 above and below, and it stops
    // short of the right edge by the badge room. The radius of 20 is half its height, so the ends
    // are full half circles.
    const QRectF pill(0, 4, width() - kBadgeRoom, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(scheme_.secondaryContainer);
    p.drawRoundedRect(pill, 20, 20);
    // The hover and focus tint is a second translucent layer over the same pill, a little stronger
    // while the button is held down.
    if (underMouse() || hasFocus()) {
      p.setBrush(withOpacity(scheme_.onSecondaryContainer, isDown() ? 0.12 : 0.08));
      p.drawRoundedRect(pill, 20, 20);
    }
    // A top of 14 with a 20 high icon puts its middle at 24, the same as the middle of the pill (4
    // + 20).
    projects::paintHomeIcon(p, QRectF(kPad, 14, kIcon, kIcon), QStringLiteral("compare_arrows"),
                            scheme_.onSecondaryContainer);
    p.setFont(font());
    p.setPen(scheme_.onSecondaryContainer);
    // The text area starts at 16 + 20 + 8 = 44 and ends 16 before the pill's right edge. That is
    // exactly the label width measured in the constructor, so a change to either sum must be made
    // in both.
    p.drawText(pill.adjusted(kPad + kIcon + kGap, 0, -kPad, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (count_ <= 0) return;
    const QString label = QString::number(count_);
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    // At least as wide as it is high, so a single digit sits in a circle; longer numbers stretch
    // it, with 4 of space on each side.
    const double w = std::max(16.0, QFontMetricsF(f).horizontalAdvance(label) + 8);
    // Anchored to the right edge of the widget, less 1, so a wider number grows leftwards over the
    // pill. The pill ends at width - 8, so the badge sticks out 7 beyond it.
    const QRectF badge(width() - w - 1, 1, w, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(scheme_.error);
    p.drawRoundedRect(badge, 8, 8);
    p.setPen(scheme_.onError);
    p.drawText(badge, Qt::AlignCenter, label);
  }
  // paintEvent reads underMouse(), so entering and leaving each ask for a repaint to show or drop
  // the tint.
  void enterEvent(QEnterEvent* e) override {
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }

 private:
  static constexpr int kPad = 16;
  static constexpr int kIcon = 20;
  static constexpr int kGap = 8;
  // Strip to the right of the pill that belongs to the widget, so the badge can overhang without
  // being clipped.
  static constexpr int kBadgeRoom = 8;
  ColorScheme scheme_;
  int count_ = 0;
};

// Wording for the snack bar after a check: 0 gives "No contradictions found", 1 takes the
// singular, and 3 gives "3 possible contradictions found".
QString contradictionCheckResult(int count) {
  if (count <= 0) return QStringLiteral("No contradictions found");
  return count == 1 ? QStringLiteral("1 possible contradiction found")
                    : QStringLiteral("%1 possible contradictions found").arg(count);
}

// Builds a checkable chip whose look comes wholly from its checked state. It does not handle
// exclusivity: the tracker sets the marks of the whole row in refreshChips. An empty icon name
// gives a chip with text only.
QPushButton* filterChip(const QString& text, const QString& icon, const ThemeData& theme, QWidget* parent) {
  const ColorScheme s = projects::resolvedScheme(theme);
  auto* chip = new QPushButton(text, parent);
  chip->setCheckable(true);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setFont(homeFont(theme.textTheme.labelLarge));
  chip->setMinimumHeight(32);
  if (!icon.isEmpty()) {
    setLabelledButtonIcon(chip, projects::homeIcon(icon, s.onSurfaceVariant, 16), 16);
  }
  // The order of the rules matters. Plain hover comes after checked and would win over it with
  // equal weight, so the last rule puts the selected background back when a checked chip is
  // hovered.
  chip->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                     " border-radius: 8px; padding: 0 12px; }"
                                     "QPushButton:checked { background: %3; color: %4; border-color: %3; }"
                                     "QPushButton:hover { background: %5; }"
                                     "QPushButton:checked:hover { background: %3; }")
                          .arg(cssColor(s.onSurfaceVariant), cssColor(s.outlineVariant), cssColor(s.secondaryContainer),
                               cssColor(s.onSecondaryContainer), cssColor(withOpacity(s.onSurface, 0.08))));
  return chip;
}

// The add and edit dialogs: a statement and a category.
class FactDialog : public projects::HomeDialog {
 public:
  using Submit = std::function<void(const std::string& statement, ContinuityCategory category)>;

  // Serves both adding and editing: the caller passes the title, the confirm label, the starting
  // values and what to do with the result. The dialog itself knows nothing of the bloc.
  FactDialog(const QString& title, const QString& confirm, const QString& statement, ContinuityCategory category,
             Submit submit, const ThemeData& theme)
      : HomeDialog(theme), submit_(std::move(submit)) {
    setTitle(title);
    addFieldLabel(QStringLiteral("Statement"));
    // Room for a statement of a few sentences.
    setMinimumWidth(480);
    field_ = new projects::DoneTextEdit(4, 8, true, this);
    field_->setPlaceholderText(QStringLiteral("e.g., \"Elena has blue eyes\""));
    field_->setPlainText(statement);
    field_->setAccessibleName(QStringLiteral("Statement"));
    bodyLayout()->addWidget(field_);
    bodyLayout()->addSpacing(12);
    addFieldLabel(QStringLiteral("Category"));
    box_ = new QComboBox(this);
    box_->setAccessibleName(QStringLiteral("Category"));
    for (ContinuityCategory c : kContinuityCategories) {
      // Each entry carries its enum value as an int, so selecting and reading back go by value and
      // do not depend on the row position.
      box_->addItem(qs(continuityCategoryLabel(c)), static_cast<int>(c));
    }
    box_->setCurrentIndex(box_->findData(static_cast<int>(category)));
    bodyLayout()->addWidget(box_);
    connect(addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, this, &QDialog::reject);
    confirm_ = addFilledButton(confirm);
    connect(confirm_, &QPushButton::clicked, this, [this] { trySubmit(); });
    connect(field_, &projects::DoneTextEdit::done, this, [this] { trySubmit(); });
    field_->setFocus();
  }

  projects::DoneTextEdit* field() const { return field_; }
  QComboBox* categoryBox() const { return box_; }
  QPushButton* confirmButton() const { return confirm_; }

  // Shared by the confirm button and the text field's done signal. A statement that is blank after
  // trimming leaves the dialog open and submits nothing.
  void trySubmit() {
    const QString trimmed = field_->toPlainText().trimmed();
    if (trimmed.isEmpty()) return;
    const auto category = static_cast<ContinuityCategory>(box_->currentData().toInt());
    // The values are read first and the dialog is closed before the callback runs, so whatever the
    // callback sets off happens with the dialog already accepted.
    accept();
    if (submit_) submit_(trimmed.toStdString(), category);
  }

 protected:
  // Focus is asked for again once the base class has handled the show, so typing can start in the
  // statement straight away.
  void showEvent(QShowEvent* e) override {
    HomeDialog::showEvent(e);
    field_->setFocus();
  }

 private:
  Submit submit_;
  projects::DoneTextEdit* field_ = nullptr;
  QComboBox* box_ = nullptr;
  QPushButton* confirm_ = nullptr;
};

// Asks for the note that goes with a flag. It follows the same pattern as FactDialog: button and
// done signal both end in trySubmit, a blank note is refused by staying open, and the trimmed text
// goes to the callback after the dialog has closed.
class FlagDialog : public projects::HomeDialog {
 public:
  FlagDialog(std::function<void(const std::string&)> submit, const ThemeData& theme)
      : HomeDialog(theme), submit_(std::move(submit)) {
    setTitle(QStringLiteral("Flag Contradiction"));
    addFieldLabel(QStringLiteral("Contradiction note"));
    field_ = new projects::DoneTextEdit(2, 2, true, this);
    field_->setPlaceholderText(QStringLiteral("What contradicts this fact?"));
    field_->setAccessibleName(QStringLiteral("Contradiction note"));
    bodyLayout()->addWidget(field_);
    connect(addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, this, &QDialog::reject);
    auto* flag = addFilledButton(QStringLiteral("Flag"));
    connect(flag, &QPushButton::clicked, this, [this] { trySubmit(); });
    connect(field_, &projects::DoneTextEdit::done, this, [this] { trySubmit(); });
  }
  void trySubmit() {
    const QString trimmed = field_->toPlainText().trimmed();
    if (trimmed.isEmpty()) return;
    accept();
    if (submit_) submit_(trimmed.toStdString());
  }

 protected:
  void showEvent(QShowEvent* e) override {
    HomeDialog::showEvent(e);
    field_->setFocus();
  }

 private:
  std::function<void(const std::string&)> submit_;
  projects::DoneTextEdit* field_ = nullptr;
};

}  // namespace

// One fact: its flag state, statement, note and menu.
class ContinuityTracker::FactTile : public QFrame {
 public:
  // Draws the fact once and keeps only its id, icon, subtitle and menu entries. There is no update
  // method: a changed fact gets a new tile when the tracker rebuilds its list.
  FactTile(const ContinuityFactEntity& fact, ContinuityTracker* owner, const ThemeData& theme, QWidget* parent)
      : QFrame(parent), id_(qs(fact.id)) {
    const ColorScheme s = projects::resolvedScheme(theme);
    setObjectName(QStringLiteral("factTile"));
    setStyleSheet(QStringLiteral("QFrame#factTile { background: %1; border-radius: 12px; }")
                      .arg(cssColor(s.surfaceContainerLow)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 4, 6);
    row->setSpacing(16);
    const bool flagged = fact.hasContradiction;
    icon_ = new IconView(flagged ? QStringLiteral("warning") : QStringLiteral("check_circle"), 22,
                         flagged ? s.error : withOpacity(s.primary, 128 / 255.0), this, !flagged);
    // The note is optional even on a flagged fact, so a general text stands in when there is none.
    if (flagged) icon_->setToolTip(fact.contradictionNote ? qs(*fact.contradictionNote) : QStringLiteral("Contradiction detected"));
    row->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(qs(fact.statement), this);
    // The statement is typed by the user, so it is shown as plain text and characters such as <
    // are not taken as markup.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(homeFont(theme.textTheme.bodyLarge, flagged ? 500 : 0));
    projects::setForeground(title, flagged ? s.error : s.onSurface);
    texts->addWidget(title);
    // The subtitle depends on the note alone, not on the flag. Without a note subtitle_ stays
    // null, which subtitle() turns into an empty string.
    if (fact.contradictionNote) {
      subtitle_ = new projects::ElidedLabel(qs(*fact.contradictionNote), 1, this);
      QFont f = homeFont(theme.textTheme.bodySmall);
      f.setPixelSize(11);
      subtitle_->setFont(f);
      subtitle_->setTextColor(withOpacity(s.error, 179 / 255.0));
      texts->addWidget(subtitle_);
    }
    row->addLayout(texts, 1);
    auto* menu = new IconButton(QStringLiteral("more_vert"), QStringLiteral("Fact actions"), this);
    menu->setTheme(theme);
    row->addWidget(menu);
    // The first argument of each entry is the action name that runAction compares, so the two
    // places must stay in step. The middle entry follows the flag: a flagged fact offers to clear
    // it, another offers to set it.
    entries_ = {projects::PopupMenuEntry::item(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("edit")),
                flagged ? projects::PopupMenuEntry::item(QStringLiteral("clearFlag"), QStringLiteral("Clear contradiction"),
                                                         QStringLiteral("check_circle"))
                        : projects::PopupMenuEntry::item(QStringLiteral("flag"), QStringLiteral("Flag contradiction"),
                                                         QStringLiteral("warning")),
                projects::PopupMenuEntry::item(QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("delete"),
                                               true, true)};
    // The menu callback keeps a guarded pointer to the tracker and a copy of the id, not the tile.
    // A new state may rebuild the list while the menu is open, and the choice must still work
    // without this tile.
    QPointer<ContinuityTracker> tracker(owner);
    connect(menu, &QAbstractButton::clicked, this, [this, menu, tracker, theme] {
      projects::showPopupMenu(menu, entries_, theme, false, [tracker, id = id_](const QString& action) {
        if (tracker) tracker->runAction(id, action);
      });
    });
  }

  const QString& id() const { return id_; }
  QString tooltip() const { return icon_->toolTip(); }
  QString subtitle() const { return subtitle_ ? subtitle_->text() : QString(); }
  QStringList menuTexts() const {
    QStringList out;
    for (const auto& e : entries_) out << e.text;
    return out;
  }

 private:
  QString id_;
  IconView* icon_ = nullptr;
  projects::ElidedLabel* subtitle_ = nullptr;
  std::vector<projects::PopupMenuEntry> entries_;
};

// Builds both pages once, wires the controls, then subscribes and asks for the facts. Later states
// only refill messagePage_ and body_, so the search field keeps its text, cursor and focus while
// results change.
ContinuityTracker::ContinuityTracker(QString seriesId, std::shared_ptr<ContinuityBloc> bloc, const ThemeData& theme,
                                     QWidget* parent)
    : QWidget(parent), seriesId_(std::move(seriesId)), bloc_(std::move(bloc)), theme_(theme) {
  const ColorScheme s = projects::resolvedScheme(theme_);
  stack_ = new QStackedLayout(this);
  messagePage_ = new QWidget(this);
  new QVBoxLayout(messagePage_);
  stack_->addWidget(messagePage_);

  loadedPage_ = new QWidget(this);
  auto* column = new QVBoxLayout(loadedPage_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(loadedPage_);
  auto* barColumn = new QVBoxLayout(bar);
  barColumn->setContentsMargins(12, 8, 12, 8);
  barColumn->setSpacing(8);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  search_ = new QLineEdit(bar);
  search_->setPlaceholderText(QStringLiteral("Search facts..."));
  search_->setAccessibleName(QStringLiteral("Search facts"));
  search_->addAction(projects::homeIcon(QStringLiteral("search"), s.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
  search_->setFont(homeFont(theme_.textTheme.bodyMedium));
  search_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 8px 12px;"
                                        " background: transparent; color: %2; }"
                                        "QLineEdit:focus { border: 2px solid %3; }")
                             .arg(cssColor(s.outline), cssColor(s.onSurface), cssColor(s.primary)));
  first->addWidget(search_, 1);
  auto* clear = new IconButton(QStringLiteral("close"), QStringLiteral("Clear search"), bar);
  clear->setTheme(theme_);
  clear->setIconSize(18);
  clear->hide();
  clear_ = clear;
  first->addWidget(clear_);
  auto* check = new ContradictionCheckButton(theme_, bar);
  check_ = check;
  first->addWidget(check_);
  barColumn->addLayout(first);

  auto* chipRow = new QWidget;
  auto* chips = new QHBoxLayout(chipRow);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(6);
  auto* all = filterChip(QStringLiteral("All"), {}, theme_, chipRow);
  chips->addWidget(all);
  // The "All" chip is stored with an empty category. That is the same value as "no filter" in the
  // state, so it needs no special case when marks are set or chips are looked up.
  chips_.emplace_back(std::nullopt, all);
  for (ContinuityCategory c : kContinuityCategories) {
    auto* chip = filterChip(qs(continuityCategoryLabel(c)), qs(continuityCategoryIcon(c)), theme_, chipRow);
    chips->addWidget(chip);
    chips_.emplace_back(c, chip);
  }
  chips->addStretch();
  auto* hint = new HorizontalScrollHint(chipRow, 24, false, s.surface, bar);
  // The strip is pinned to the row's own height plus 2, so a row 32 high gets 34 and does not
  // stretch with the page.
  hint->setFixedHeight(chipRow->sizeHint().height() + 2);
  barColumn->addWidget(hint);
  column->addWidget(bar);
  column->addWidget(seriesDivider(theme_, loadedPage_));
  body_ = new QWidget(loadedPage_);
  new QVBoxLayout(body_);
  body_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(body_, 1);
  stack_->addWidget(loadedPage_);

  // Runs on each change of the text, whether typed or set by code. That is why showLoaded blocks
  // the field's signals when it copies a query into it.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    bloc_->add(SearchFacts{text.toStdString()});
  });
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    search_->clear();
    bloc_->add(SearchFacts{""});
  });
  // The flag is set before the event is added, so the loaded state that follows finds it however
  // soon it arrives. A loading state in between leaves it set.
  connect(check_, &QAbstractButton::clicked, this, [this] {
    // The check's answer is said once its facts come back.
    checkPending_ = true;
    bloc_->add(RunContradictionCheck{seriesId_.toStdString()});
  });
  for (const auto& [category, chip] : chips_) {
    connect(chip, &QAbstractButton::clicked, this, [this, category = category] {
      // With no loaded state there is no filter to compare with, so the press counts as a fresh
      // choice.
      const auto current = loaded_ ? loaded_->categoryFilter : std::nullopt;
      // Pressing the chosen category again shows every category.
      bloc_->add(FilterByCategory{category && current == category ? std::nullopt : category});
      // A checkable button has already flipped its own mark by the time of the click. The marks
      // are put back to what the last loaded state says, so a chip changes only when the filter
      // does. loaded_ is tested after the add because a new state may have cleared it.
      if (loaded_) refreshChips(*loaded_);
    });
  }

  // The listener goes through a guarded pointer, so a state delivered after the widget is gone is
  // ignored.
  QPointer<ContinuityTracker> self(this);
  subscription_ = bloc_->stream().listen([self](const ContinuityState& state) {
    if (self) self->onState(state);
  });
  // The subscription is already in place here, so states caused by this load are not missed. The
  // call after it draws the state the bloc holds right now, so the view does not wait for the next
  // one.
  bloc_->add(LoadFacts{seriesId_.toStdString()});
  onState(bloc_->state());
}

ContinuityTracker::~ContinuityTracker() = default;

// Picks the page by the kind of state. A state that is neither loading, error nor loaded falls
// through to a blank message page.
void ContinuityTracker::onState(const ContinuityState& state) {
  if (std::holds_alternative<ContinuityLoading>(state)) return showMessage({}, true);
  if (const auto* error = std::get_if<ContinuityError>(&state)) return showMessage(qs(error->message), false);
  if (const auto* loaded = std::get_if<ContinuityLoaded>(&state)) return showLoaded(*loaded);
  showMessage({}, false);
}

// Leaving the loaded state also forgets the facts and tiles. Until the next loaded state factById
// finds nothing, so a menu choice made meanwhile is dropped, and the lookups by fact id answer
// with empty values.
void ContinuityTracker::showMessage(const QString& text, bool spinner) {
  loaded_.reset();
  tiles_.clear();
  shownStatements_.clear();
  messageText_ = text;
  QLayout* layout = messagePage_->layout();
  clearSeriesLayout(layout);
  if (spinner) {
    layout->addWidget(seriesCentred(new LoadingSpinner(projects::resolvedScheme(theme_).primary), messagePage_));
  } else if (!text.isEmpty()) {
    auto* label = new QLabel(text, messagePage_);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(homeFont(theme_.textTheme.bodyMedium));
    projects::setForeground(label, projects::resolvedScheme(theme_).onSurface);
    layout->addWidget(label);
  }
  stack_->setCurrentWidget(messagePage_);
}

void ContinuityTracker::refreshChips(const ContinuityLoaded& loaded) {
  // An empty filter equals the empty category of "All", so that chip is marked when nothing is
  // filtered. setChecked does not emit clicked, so this cannot send a filter event back to the
  // bloc.
  for (const auto& [category, chip] : chips_) chip->setChecked(category == loaded.categoryFilter);
}

void ContinuityTracker::showLoaded(const ContinuityLoaded& loaded) {
  // A copy is kept because menu actions and chip presses need the facts and the filter long after
  // this call returns.
  loaded_ = loaded;
  messageText_.clear();
  static_cast<ContradictionCheckButton*>(check_)->setCount(loaded.contradictionCount);
  // The flag is cleared as it is used, so one press gives one message and later loads caused by
  // searching or editing stay silent.
  if (checkPending_) {
    checkPending_ = false;
    showAppSnackBar(this, contradictionCheckResult(loaded.contradictionCount), SnackBarLevel::info);
  }
  refreshChips(loaded);
  // The field follows the query in the state only while the user is not in it; otherwise a state
  // for an earlier query could overwrite newer typing.
  if (search_->text().toStdString() != loaded.searchQuery && !search_->hasFocus()) {
    const QSignalBlocker block(search_);
    search_->setText(qs(loaded.searchQuery));
    // With signals blocked the textChanged handler does not run, so the clear button must be
    // updated by hand.
    clear_->setVisible(!search_->text().isEmpty());
  }

  // tiles_ holds bare pointers to widgets inside body_, so it is emptied before the layout that
  // holds them is cleared.
  tiles_.clear();
  shownStatements_.clear();
  QLayout* layout = body_->layout();
  clearSeriesLayout(layout);
  const ColorScheme s = projects::resolvedScheme(theme_);
  if (loaded.visibleFacts.empty()) {
    // Tells "nothing matches" from "nothing there": with a category chosen or a query typed the
    // hint is to loosen them, otherwise it is to add a first fact.
    const bool narrowed = loaded.categoryFilter || !loaded.searchQuery.empty();
    SeriesEmptyState empty;
    empty.iconSize = 48;
    empty.iconColor = withOpacity(s.primary, 128 / 255.0);
    if (narrowed) {
      empty.icon = QStringLiteral("filter_alt_off");
      empty.title = QStringLiteral("No matching facts");
      empty.text = QStringLiteral("Try changing the filter or search query.");
    } else {
      empty.icon = QStringLiteral("fact_check");
      empty.title = QStringLiteral("No continuity facts yet");
      empty.text = QStringLiteral(
          "Track continuity across your series by adding facts\nlike \"Elena has blue eyes\" or \"The capital is "
          "Eldoria\".");
    }
    // The title is kept as the message so that shownMessage() reports the empty state as well as
    // errors.
    messageText_ = empty.title;
    layout->addWidget(seriesEmptyState(empty, theme_, body_));
    stack_->setCurrentWidget(loadedPage_);
    return;
  }

  const SeriesScrollColumn scrolled = seriesScrollColumn(body_, QMargins(12, 4, 12, 4), 0);
  QScrollArea* scroll = scrolled.scroll;
  QWidget* list = scrolled.list;
  QVBoxLayout* column = scrolled.column;
  // Groups come in the fixed order of kContinuityCategories, and within a group facts keep their
  // order from the state. A category without visible facts gets no heading.
  for (ContinuityCategory category : kContinuityCategories) {
    // These pointers lead into the state passed in, so they are good for this call only; each tile
    // copies what it needs.
    std::vector<const ContinuityFactEntity*> facts;
    for (const auto& f : loaded.visibleFacts) {
      if (f.category == category) facts.push_back(&f);
    }
    if (facts.empty()) continue;
    auto* heading = new QWidget(list);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(4, 12, 4, 4);
    row->setSpacing(6);
    row->addWidget(new IconView(qs(continuityCategoryIcon(category)), 18, s.primary, heading));
    auto* label = new QLabel(qs(continuityCategoryLabel(category)), heading);
    label->setFont(homeFont(theme_.textTheme.titleSmall, 600));
    projects::setForeground(label, s.primary);
    projects::markAccessibleHeading(label);
    row->addWidget(label);
    auto* count = new QLabel(QStringLiteral("(%1)").arg(facts.size()), heading);
    count->setFont(homeFont(theme_.textTheme.bodySmall));
    projects::setForeground(count, s.onSurfaceVariant);
    row->addWidget(count);
    row->addStretch();
    column->addWidget(heading);
    for (const ContinuityFactEntity* f : facts) {
      auto* tile = new FactTile(*f, this, theme_, list);
      // Spacing of 2 above and 2 below each tile makes a gap of 4 between neighbours.
      column->addSpacing(2);
      column->addWidget(tile);
      column->addSpacing(2);
      // Tiles and statements are recorded in the order shown, headings left out.
      tiles_.push_back(tile);
      shownStatements_ << qs(f->statement);
    }
  }
  column->addStretch();
  layout->addWidget(scroll);
  stack_->setCurrentWidget(loadedPage_);
}

// The cast relies on the constructor having made check_ a ContradictionCheckButton. The count is
// that of the last loaded state and stays while a message page is shown.
int ContinuityTracker::badgeCount() const { return static_cast<ContradictionCheckButton*>(check_)->count(); }

// An empty category returns the "All" chip; a category without a chip gives null.
QAbstractButton* ContinuityTracker::chip(std::optional<ContinuityCategory> category) const {
  for (const auto& [c, chip] : chips_) {
    if (c == category) return chip;
  }
  return nullptr;
}

QStringList ContinuityTracker::shownStatements() const { return shownStatements_; }
QString ContinuityTracker::shownMessage() const { return messageText_; }

// Looks only among the tiles now shown, so a fact hidden by the filter or search gives an empty
// string, just like an unknown id.
QString ContinuityTracker::factTooltip(const QString& factId) const {
  for (const FactTile* t : tiles_) {
    if (t->id() == factId) return t->tooltip();
  }
  return {};
}

QString ContinuityTracker::factSubtitle(const QString& factId) const {
  for (const FactTile* t : tiles_) {
    if (t->id() == factId) return t->subtitle();
  }
  return {};
}

QStringList ContinuityTracker::menuTexts(const QString& factId) const {
  for (const FactTile* t : tiles_) {
    if (t->id() == factId) return t->menuTexts();
  }
  return {};
}

// Searches all facts, not just the visible ones, so an action still finds its fact if the filter
// has hidden it since the menu opened. The pointer leads into loaded_ and is good only until the
// next state replaces it.
const ContinuityFactEntity* ContinuityTracker::factById(const QString& id) const {
  if (!loaded_) return nullptr;
  for (const auto& f : loaded_->allFacts) {
    if (qs(f.id) == id) return &f;
  }
  return nullptr;
}

void ContinuityTracker::runAction(const QString& factId, const QString& action) {
  const ContinuityFactEntity* found = factById(factId);
  // The fact may have gone while its menu was open; the choice is then ignored.
  if (!found) return;
  // Copied because adding an event or opening a dialog can lead to a new state, which would
  // replace loaded_ and leave the pointer dangling.
  const ContinuityFactEntity fact = *found;
  // Clearing a flag is sent at once, while the other actions go through a dialog first. An unknown
  // action name does nothing.
  if (action == QLatin1String("edit")) showEditDialog(fact);
  else if (action == QLatin1String("flag")) showFlagDialog(fact);
  else if (action == QLatin1String("clearFlag")) bloc_->add(ClearContradiction{fact.id, seriesId_.toStdString()});
  else if (action == QLatin1String("delete")) confirmDelete(fact);
}

void ContinuityTracker::showEditDialog(const ContinuityFactEntity& fact) {
  std::weak_ptr<ContinuityBloc> bloc = bloc_;
  auto* dialog = new FactDialog(QStringLiteral("Edit Fact"), QStringLiteral("Save"), qs(fact.statement), fact.category,
                                [bloc, fact](const std::string& statement, ContinuityCategory category) {
                                  // The new fact is built from the copy taken when the dialog
                                  // opened, with the statement and category from the form. The
                                  // time is read on saving, not on opening.
                                  if (auto b = bloc.lock()) b->add(UpdateFact{fact.copyWith(statement, DateTime::now(), category)});
                                },
                                theme_);
  projects::showHomeDialog(this, dialog, theme_);
}

void ContinuityTracker::showFlagDialog(const ContinuityFactEntity& fact) {
  std::weak_ptr<ContinuityBloc> bloc = bloc_;
  auto* dialog = new FlagDialog(
      [bloc, id = fact.id, series = seriesId_.toStdString()](const std::string& note) {
        // The id and series are copied into the callback, so it does not need the tracker or the
        // fact to be there still.
        if (auto b = bloc.lock()) b->add(FlagContradiction{id, note, series});
      },
      theme_);
  projects::showHomeDialog(this, dialog, theme_);
}

void ContinuityTracker::confirmDelete(const ContinuityFactEntity& fact) {
  // Deleting needs a confirmation that quotes the statement, for example: Delete "Elena has blue
  // eyes"?
  auto* dialog = new projects::ConfirmDialog(QStringLiteral("Delete Fact"),
                                             QStringLiteral("Delete %1?").arg(quotedStatement(fact.statement)),
                                             QStringLiteral("Delete"), theme_);
  std::weak_ptr<ContinuityBloc> bloc = bloc_;
  // The tracker is the receiver of this connection, so a confirmation given after the tracker is
  // destroyed deletes nothing.
  connect(dialog, &projects::ConfirmDialog::confirmed, this, [bloc, id = fact.id, series = seriesId_.toStdString()] {
    if (auto b = bloc.lock()) b->add(DeleteFact{id, series});
  });
  projects::showHomeDialog(this, dialog, theme_);
}

// Stands apart from the tracker, so a caller with only a bloc and a series id can open it over its
// own widget. It starts with an empty statement and the category "other", and returns the dialog
// after showing it.
QDialog* showAddFactDialog(QWidget* context, const ThemeData& theme, const QString& seriesId,
                           std::shared_ptr<ContinuityBloc> bloc) {
  std::weak_ptr<ContinuityBloc> weak = bloc;
  auto* dialog = new FactDialog(QStringLiteral("Add Continuity Fact"), QStringLiteral("Add"), {},
                                ContinuityCategory::other,
                                [weak, series = seriesId.toStdString()](const std::string& statement,
                                                                       ContinuityCategory category) {
                                  // Only the series, statement and category are sent. The new fact
                                  // appears in a tracker when its bloc gives out a loaded state
                                  // that contains it.
                                  if (auto b = weak.lock()) b->add(AddFact{series, statement, category});
                                },
                                theme);
  projects::showHomeDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::series
