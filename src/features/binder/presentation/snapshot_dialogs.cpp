/*
 * Builds the list of a document's saved snapshots and the line-by-line comparison of one snapshot
 * with another text, each laid over the window by a ModalOverlay. Clicks go to the dialog's state
 * object, and rebuildList() or rebuild() then draws afresh what the state holds. A dialog does not
 * close itself: it emits closeRequested, and the code that made its overlay finishes the overlay.
 * A restore begun in the comparison runs through a callback into the list dialog's state, and
 * unless it ends in an error both layers close.
 */
#include "features/binder/presentation/snapshot_dialogs.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "features/binder/data/auto_snapshot_service.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/shell_style.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::binder {

namespace {

// Plain text is set because names and error messages pass through here. QLabel would otherwise
// guess the format, and a text that looks like markup would be rendered instead of shown as typed.
QLabel* snapshotLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent,
                      int weight = 0) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  projects::styleLabel(label, style, color, weight);
  return label;
}

// A name the writer typed, on one line: a long one is cut with an ellipsis, so the buttons beside it stay in view.
QLabel* snapshotNameLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent,
                          int weight = 0) {
  auto* label = new projects::ElidedLabel(text, 1, parent);
  projects::styleLabel(label, style, color, weight);
  return label;
}

// Draws the glyph at double density: 40 by 40 pixels at ratio 2.0 make an icon of 20 by 20 logical
// units. The ratio is set before the painter starts, so the painter counts in logical units and
// the 20 by 20 rectangle covers the whole pixmap.
QIcon snapshotGlyphIcon(const QString& name, const QColor& color) {
  QPixmap pixmap(40, 40);
  pixmap.setDevicePixelRatio(2.0);
  // A new pixmap starts with undefined contents, so it has to be cleared before the glyph is drawn
  // on it.
  pixmap.fill(Qt::transparent);
  {
    // The painter has its own block so that it has ended before the pixmap is handed to the icon.
    QPainter painter(&pixmap);
    painter.setPen(color);
    fonts::paintIcon(painter, QRectF(0, 0, 20, 20), name, false);
  }
  return QIcon(pixmap);
}

QLabel* snapshotGlyphLabel(const QString& name, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(snapshotGlyphIcon(name, color).pixmap(20, 20));
  return label;
}

// The button shows a glyph and no text, so the tooltip doubles as the name a screen reader
// announces.
QToolButton* snapshotIconButton(const QString& glyph, const QString& tooltip, QWidget* parent,
                                const QColor& color = QColor(0x5f, 0x55, 0x4a)) {
  auto* button = new QToolButton(parent);
  button->setIcon(snapshotGlyphIcon(glyph, color));
  button->setIconSize(QSize(18, 18));
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  return button;
}

// Empties a layout whose items are widgets or stretches; a nested layout's own widgets would not
// be reached. Widgets go through deleteLater() because the call can come from a button inside the
// layout: Retry in the error box leads to reload() and back here while its click is still being
// handled.
void clearSnapshotLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    // takeAt() hands the item over to the caller, and deleting the item does not delete the widget
    // it held.
    delete item;
  }
}

// A yes-or-no question over the window; dismissing counts as no.
void askSnapshotQuestion(QWidget* context, const QString& title, const QString& text, const QString& yesText,
                         projects::ButtonLook yesLook, const ThemeData& theme, std::function<void()> onYes) {
  auto* dialog = new QWidget;
  dialog->setAccessibleName(title);
  auto* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(title, theme, dialog));
  auto* body = snapshotLabel(text, theme.textTheme.bodyMedium, projects::schemeOf(theme).onSurface, dialog);
  body->setWordWrap(true);
  body->setMinimumWidth(320);
  column->addWidget(body);
  auto* actions = projects::dialogActions(column);
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, dialog);
  auto* yes = projects::dialogButton(yesText, yesLook, theme, dialog);
  actions->addWidget(cancel);
  actions->addWidget(yes);
  auto* overlay = new projects::ModalOverlay(context, dialog, projects::ModalOverlay::Placement::center, theme);
  QObject::connect(cancel, &QAbstractButton::clicked, overlay, [overlay] { overlay->finish(); });
  // The question is finished before onYes runs, so whatever the answer sets off, such as closing
  // the dialog beneath or showing a notice, happens with the question already ended. No other path
  // calls onYes.
  QObject::connect(yes, &QAbstractButton::clicked, overlay, [overlay, onYes] {
    overlay->finish();
    if (onYes) onYes();
  });
}

// There is no default case, so a compiler can warn when a new kind is left out. Info, and any
// value outside the list, falls through to the return at the end.
SnackBarLevel snackLevelOf(SnapshotNotice::Kind kind) {
  switch (kind) {
    case SnapshotNotice::Kind::success: return SnackBarLevel::success;
    case SnapshotNotice::Kind::warning: return SnackBarLevel::warning;
    case SnapshotNotice::Kind::error: return SnackBarLevel::error;
    case SnapshotNotice::Kind::info: break;
  }
  return SnackBarLevel::info;
}

// Errors have their own snack bar function, so snackLevelOf() is asked here just for the other
// kinds.
void showSnapshotNotice(QWidget* host, const SnapshotNotice& notice) {
  if (notice.kind == SnapshotNotice::Kind::error) {
    showAppErrorSnackBar(host, notice.text);
  } else {
    showAppSnackBar(host, notice.text, snackLevelOf(notice.kind));
  }
}

// Puts the name in double quotes for the questions: Draft 2 becomes "Draft 2".
QString quoted(const std::string& name) { return QStringLiteral("\"%1\"").arg(QString::fromStdString(name)); }

}  // namespace

// The order of the initialisers matters: state_ is declared before repository_ and copies the
// shared pointer, and repository_ then takes the parameter by move. With the two members swapped,
// state_ would receive an empty pointer. The current text is copied as well, so later comparisons
// use the text as it was when the dialog opened.
SnapshotDialog::SnapshotDialog(std::shared_ptr<SnapshotRepository> repository, const std::string& documentId,
                               const QString& documentTitle, const std::string& currentContent,
                               SnapshotRestore onRestore, const ThemeData& theme, QWidget* parent)
    : QWidget(parent),
      state_(repository, documentId, currentContent, std::move(onRestore)),
      repository_(std::move(repository)),
      currentContent_(currentContent),
      theme_(theme) {
  setAccessibleName(QStringLiteral("Snapshots"));
  const ColorScheme scheme = projects::schemeOf(theme);
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Snapshots"), theme, this));
  column->addWidget(snapshotNameLabel(documentTitle, theme.textTheme.bodySmall, scheme.onSurfaceVariant, this));

  auto* createRow = new QHBoxLayout;
  name_ = new QLineEdit(this);
  name_->setAccessibleName(QStringLiteral("Snapshot name"));
  name_->setPlaceholderText(QStringLiteral("e.g., \"Before restructuring\""));
  name_->setProperty("initialFocus", true);
  create_ = projects::dialogButton(QStringLiteral("Create"), projects::ButtonLook::filled, theme, this);
  createRow->addWidget(name_, 1);
  createRow->addWidget(create_);
  column->addLayout(createRow);
  // Enter in the name field and the Create button lead to the same slot.
  connect(name_, &QLineEdit::returnPressed, this, &SnapshotDialog::createSnapshot);
  connect(create_, &QAbstractButton::clicked, this, &SnapshotDialog::createSnapshot);

  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  column->addWidget(rule);
  savedTitle_ = snapshotLabel({}, theme.textTheme.titleSmall, scheme.onSurface, this, QFont::DemiBold);
  column->addWidget(savedTitle_);

  // The host is made without a parent because setWidget() below gives it to the scroll area. Its
  // layout is set before that call, as QScrollArea requires.
  listHost_ = new QWidget;
  list_ = new QVBoxLayout(listHost_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(8);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(listHost_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFixedHeight(400);
  scroll->setMinimumWidth(440);
  column->addWidget(scroll);

  auto* actions = projects::dialogActions(column);
  auto* close = projects::dialogButton(QStringLiteral("Close"), projects::ButtonLook::text, theme, this);
  actions->addWidget(close);
  connect(close, &QAbstractButton::clicked, this, &SnapshotDialog::closeRequested);
  // Comes last because it ends in rebuildList(), which writes to savedTitle_, list_ and listHost_;
  // these have to exist by then.
  reload();
}

// Picks out the cards by the property rebuildList() sets on them. The trailing stretch has no
// widget, and the error and empty boxes lack the property, so they are skipped. The result follows
// the order of state_.snapshots(), which means that a card's place here is the index compare()
// takes.
QList<QWidget*> SnapshotDialog::cards() const {
  QList<QWidget*> out;
  for (int i = 0; i < list_->count(); ++i) {
    QWidget* w = list_->itemAt(i)->widget();
    if (w != nullptr && w->property("snapshotCard").toBool()) out << w;
  }
  return out;
}

void SnapshotDialog::notify(const SnapshotNotice& notice) { showSnapshotNotice(window(), notice); }

// Asks the state to save a snapshot under the typed name, then redraws from the state without
// calling load().
void SnapshotDialog::createSnapshot() {
  create_->setEnabled(false);
  const auto notice = state_.create(name_->text());
  create_->setEnabled(true);
  // The field is cleared on success alone, so that after a warning or an error the typed name is
  // still there for another try.
  if (notice && notice->kind == SnapshotNotice::Kind::success) name_->clear();
  rebuildList();
  if (notice) notify(*notice);
}

// Also serves as the Retry button's slot, so a failed load can be repeated without reopening the
// dialog.
void SnapshotDialog::reload() {
  state_.load();
  rebuildList();
}

// Throws away what the list shows and draws one of three things: the error with Retry, the hint
// that there are no snapshots, or one card per snapshot. The error is tested first and returns
// early, so it is shown even if the state still holds snapshots.
void SnapshotDialog::rebuildList() {
  clearSnapshotLayout(list_);
  const ColorScheme scheme = projects::schemeOf(theme_);
  savedTitle_->setText(state_.savedTitle());
  if (state_.error()) {
    auto* box = new QWidget(listHost_);
    box->setAccessibleName(QStringLiteral("Error: ") + *state_.error());
    auto* col = new QVBoxLayout(box);
    col->addWidget(snapshotLabel(*state_.error(), theme_.textTheme.bodyMedium, scheme.error, box));
    auto* retry = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::text, theme_, box);
    col->addWidget(retry);
    connect(retry, &QAbstractButton::clicked, this, &SnapshotDialog::reload);
    list_->addWidget(box);
    return;
  }
  if (state_.snapshots().empty()) {
    auto* empty = new QWidget(listHost_);
    empty->setAccessibleName(QStringLiteral(
        "No snapshots yet. Create your first snapshot to save a version of this document."));
    auto* col = new QVBoxLayout(empty);
    col->addWidget(snapshotLabel(QStringLiteral("No snapshots yet"), theme_.textTheme.titleSmall, scheme.onSurface, empty),
                   0, Qt::AlignHCenter);
    col->addWidget(snapshotLabel(QStringLiteral("Create a snapshot to save a\nversion of this document"),
                                 theme_.textTheme.bodySmall, scheme.onSurfaceVariant, empty),
                   0, Qt::AlignHCenter);
    list_->addWidget(empty);
    list_->addStretch();
    return;
  }
  const auto& snapshots = state_.snapshots();
  // The card's buttons keep the position i, not the snapshot itself. The list therefore has to be
  // rebuilt whenever state_.snapshots() changes; otherwise a card could act on its neighbour's
  // snapshot.
  for (int i = 0; i < static_cast<int>(snapshots.size()); ++i) {
    const SnapshotEntity& snapshot = snapshots[i];
    auto* card = new QFrame(listHost_);
    card->setProperty("snapshotCard", true);
    card->setAccessibleName(QString::fromStdString(snapshot.name));
    card->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(card);
    row->addWidget(snapshotGlyphLabel(snapshot.isAuto ? QStringLiteral("autorenew") : QStringLiteral("photo_camera"),
                                      snapshot.isAuto ? scheme.tertiary : scheme.primary, card));
    auto* texts = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    auto* name = snapshotNameLabel(QString::fromStdString(snapshot.name), theme_.textTheme.bodyMedium,
                                   scheme.onSurface, card, QFont::DemiBold);
    nameRow->addWidget(name, 1);
    if (snapshot.isAuto) {
      auto* badge = snapshotLabel(QStringLiteral("AUTO"), theme_.textTheme.labelSmall, scheme.tertiary, card);
      badge->setObjectName(QStringLiteral("autoBadge"));
      nameRow->addWidget(badge);
    }
    texts->addLayout(nameRow);
    texts->addWidget(snapshotLabel(formatSnapshotTime(snapshot.createdAt), theme_.textTheme.bodySmall,
                                   scheme.onSurfaceVariant, card));
    row->addLayout(texts, 1);
    auto* compareButton = snapshotIconButton(QStringLiteral("compare_arrows"), QStringLiteral("Compare with current version"), card);
    auto* restoreButton = snapshotIconButton(QStringLiteral("restore"), QStringLiteral("Restore this snapshot"), card);
    auto* deleteButton = snapshotIconButton(QStringLiteral("delete"), QStringLiteral("Delete this snapshot"), card, scheme.error);
    for (QToolButton* b : {compareButton, restoreButton, deleteButton}) row->addWidget(b);
    connect(compareButton, &QAbstractButton::clicked, this, [this, i] { compare(i); });
    // The name is copied into the handler because the reference snapshot points into the state's
    // vector, which may have changed by the time of the click.
    connect(restoreButton, &QAbstractButton::clicked, this, [this, i, name = snapshot.name] {
      askSnapshotQuestion(
          window(), QStringLiteral("Restore Snapshot"),
          QStringLiteral("Are you sure you want to restore %1?\n\nThis will replace the current document content. "
                         "Consider creating a snapshot first to preserve your current work.")
              .arg(quoted(name)),
          QStringLiteral("Restore"), projects::ButtonLook::filled, theme_,
          [self = QPointer<SnapshotDialog>(this), i] {
            // The dialog may be gone by the time the question is answered, so it is held by a
            // QPointer and checked.
            if (self) self->restoreConfirmed(i);
          });
    });
    connect(deleteButton, &QAbstractButton::clicked, this, [this, i, name = snapshot.name] {
      askSnapshotQuestion(window(), QStringLiteral("Delete Snapshot"),
                          QStringLiteral("Are you sure you want to delete %1?").arg(quoted(name)),
                          QStringLiteral("Delete"), projects::ButtonLook::filledError, theme_,
                          [self = QPointer<SnapshotDialog>(this), i] {
                            if (self) self->deleteConfirmed(i);
                          });
    });
    list_->addWidget(card);
  }
  // Takes up the spare height, so that a few cards stay at the top instead of being spread over
  // the area.
  list_->addStretch();
}

// Restores the snapshot at this position and asks to be closed unless the result is an error; a
// warning closes the dialog too. The index is checked again because time passes between drawing
// the card and answering the question.
void SnapshotDialog::restoreConfirmed(int index) {
  if (index < 0 || index >= static_cast<int>(state_.snapshots().size())) return;
  const SnapshotNotice notice = state_.restore(state_.snapshots()[index]);
  // Fetched before closeRequested is emitted: the listener finishes the overlay this dialog is
  // shown in, and the notice still needs a window to appear on.
  QWidget* host = window();
  if (notice.kind != SnapshotNotice::Kind::error) emit closeRequested();
  showSnapshotNotice(host, notice);
}

void SnapshotDialog::deleteConfirmed(int index) {
  if (index < 0 || index >= static_cast<int>(state_.snapshots().size())) return;
  const auto notice = state_.remove(state_.snapshots()[index]);
  // Rebuilding gives the cards fresh positions. If the entry at index 1 of three has left the
  // state's list, the former index 2 is now drawn, and wired, as index 1.
  rebuildList();
  if (notice) notify(*notice);
}

// Returns null for an index outside the list: with three snapshots, 0 to 2 open a comparison,
// while -1 and 3 do not.
QPointer<SnapshotDiffDialog> SnapshotDialog::compare(int index) {
  if (index < 0 || index >= static_cast<int>(state_.snapshots().size())) return nullptr;
  const SnapshotEntity snapshot = state_.snapshots()[index];
  // The restore callback must close the comparison's overlay, but that overlay can only be made
  // once the dialog holding the callback exists. Both sides share this pointer: the callback keeps
  // it while it is still empty, and it is filled in after the overlay is created.
  auto overlayHolder = std::make_shared<QPointer<projects::ModalOverlay>>();
  auto* diff = new SnapshotDiffDialog(
      repository_, snapshot, state_.snapshots(), currentContent_,
      [self = QPointer<SnapshotDialog>(this), overlayHolder, name = snapshot.name](const std::string& content) {
        if (!self) return;
        QWidget* host = self->window();
        const SnapshotNotice notice = self->state_.restoreContent(content, QString::fromStdString(name));
        // On an error both layers stay open so that the user can go on from there. Otherwise the
        // comparison on top is finished first and then the list dialog asks to be closed.
        if (notice.kind != SnapshotNotice::Kind::error) {
          if (*overlayHolder && !(*overlayHolder)->isFinished()) (*overlayHolder)->finish();
          emit self->closeRequested();
        }
        showSnapshotNotice(host, notice);
      },
      theme_);
  auto* overlay = new projects::ModalOverlay(window(), diff, projects::ModalOverlay::Placement::center, theme_);
  *overlayHolder = overlay;
  // The overlay may already have been finished, for instance by the restore callback above, so
  // finish() is not called a second time.
  connect(diff, &SnapshotDiffDialog::closeRequested, overlay, [overlay] {
    if (!overlay->isFinished()) overlay->finish();
  });
  return diff;
}

// The state gets its own copies of the snapshot, the list and the text, so the comparison does not
// read from the list dialog's state while it is open.
SnapshotDiffDialog::SnapshotDiffDialog(std::shared_ptr<SnapshotRepository> repository, SnapshotEntity snapshot,
                                       std::vector<SnapshotEntity> allSnapshots, const std::string& currentContent,
                                       std::function<void(const std::string&)> onRestore, const ThemeData& theme,
                                       QWidget* parent)
    : QWidget(parent),
      state_(std::move(repository), std::move(snapshot), std::move(allSnapshots), currentContent),
      onRestore_(std::move(onRestore)),
      theme_(theme) {
  setAccessibleName(QStringLiteral("Compare Snapshots"));
  setMinimumWidth(400);
  setMaximumWidth(720);
  const ColorScheme scheme = projects::schemeOf(theme);
  auto* column = projects::dialogColumn(this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(projects::dialogTitle(QStringLiteral("Compare Snapshots"), theme, this), 1);
  restore_ = projects::dialogButton(QStringLiteral("Restore"), projects::ButtonLook::text, theme, this);
  auto* close = snapshotIconButton(QStringLiteral("close"), QStringLiteral("Close"), this);
  bar->addWidget(restore_);
  bar->addWidget(close);
  column->addLayout(bar);
  connect(close, &QAbstractButton::clicked, this, &SnapshotDiffDialog::closeRequested);
  connect(restore_, &QAbstractButton::clicked, this, [this] {
    // Hands over the content of the snapshot the dialog was opened for, not that of the target
    // chosen in the box.
    if (onRestore_) onRestore_(state_.snapshot().content);
  });

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(snapshotGlyphLabel(QStringLiteral("photo_camera"), scheme.primary, this));
  header->addWidget(snapshotLabel(QString::fromStdString(state_.snapshot().name), theme.textTheme.labelLarge,
                                  scheme.onSurface, this));
  header->addWidget(snapshotLabel(QStringLiteral("→"), theme.textTheme.labelLarge, scheme.onSurfaceVariant, this));
  target_ = new FieldComboBox(theme, this);
  target_->setAccessibleName(QStringLiteral("Compare with"));
  target_->setMaximumWidth(220);
  // The field's padding and arrow take room the plain box did not: enough for "Current Version".
  target_->setMinimumWidth(190);
  // Each entry shows the label and carries the id as its data. The box is filled before
  // currentIndexChanged is connected: adding the first entry moves the index from -1 to 0, and the
  // handler would then call rebuild() before scroll_ exists.
  for (const auto& [id, label] : state_.targetChoices()) target_->addItem(label, QString::fromStdString(id));
  header->addWidget(target_);
  additions_ = snapshotLabel({}, theme.textTheme.labelLarge, QColor(0x2e, 0x7d, 0x32), this);
  removals_ = snapshotLabel({}, theme.textTheme.labelLarge, QColor(0xc6, 0x28, 0x28), this);
  previous_ = snapshotIconButton(QStringLiteral("arrow_upward"), QStringLiteral("Previous change"), this);
  counter_ = snapshotLabel({}, theme.textTheme.labelMedium, scheme.onSurfaceVariant, this);
  next_ = snapshotIconButton(QStringLiteral("arrow_downward"), QStringLiteral("Next change"), this);
  header->addStretch();
  // The element type is spelled out because the list mixes QLabel and QToolButton pointers, from
  // which the compiler cannot deduce a common type.
  for (QWidget* w : std::initializer_list<QWidget*>{additions_, removals_, previous_, counter_, next_}) header->addWidget(w);
  column->addLayout(header);
  // Turns the chosen entry's data back into an id for the state. compute() is not called here, so
  // the rows drawn come from what setTarget() leaves in the state.
  connect(target_, &QComboBox::currentIndexChanged, this, [this](int index) {
    state_.setTarget(target_->itemData(index).toString().toStdString());
    rebuild();
  });
  // The state moves to the neighbouring change and returns its hunk; scrollToChange() brings that
  // hunk into view.
  connect(previous_, &QAbstractButton::clicked, this, [this] { scrollToChange(state_.previousChange()); });
  connect(next_, &QAbstractButton::clicked, this, [this] { scrollToChange(state_.nextChange()); });

  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  column->addWidget(rule);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setMinimumHeight(320);
  column->addWidget(scroll_, 1);
  // The first drawing, done last because rebuild() uses the labels, the buttons and scroll_ made
  // above.
  recompute();
}

// Runs the comparison anew before drawing; Retry comes here, whereas a new target goes straight to
// rebuild().
void SnapshotDiffDialog::recompute() {
  state_.compute();
  rebuild();
}

// Builds a new body from the state and puts it in the scroll area. It holds the error with Retry,
// the message that the texts are identical, or the coloured rows; while there is neither an error
// nor a finished result it stays blank.
void SnapshotDiffDialog::rebuild() {
  const ColorScheme scheme = projects::schemeOf(theme_);
  body_ = new QWidget;
  auto* rows = new QVBoxLayout(body_);
  rows->setContentsMargins(0, 0, 0, 24);
  rows->setSpacing(0);
  // These pointers belong to rows of the former body, which setWidget() deletes at the end, so
  // they must not outlive this rebuild.
  hunkRows_.clear();
  const bool shown = state_.hunks() && !state_.loading() && !state_.error();
  for (QWidget* w : std::initializer_list<QWidget*>{additions_, removals_}) w->setVisible(shown);
  // The arrows and the counter make sense only with a change to step to, so a result without
  // change positions hides them.
  const bool hasChanges = shown && !state_.changePositions().empty();
  for (QWidget* w : std::initializer_list<QWidget*>{previous_, counter_, next_}) w->setVisible(hasChanges);
  if (state_.error()) {
    rows->addWidget(snapshotLabel(*state_.error(), theme_.textTheme.bodyMedium, scheme.error, body_));
    auto* retry = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::text, theme_, body_);
    connect(retry, &QAbstractButton::clicked, this, &SnapshotDiffDialog::recompute);
    rows->addWidget(retry, 0, Qt::AlignLeft);
  } else if (shown && state_.isIdentical()) {
    rows->addWidget(snapshotLabel(QStringLiteral("Documents are identical"), theme_.textTheme.titleSmall,
                                  scheme.onSurface, body_));
    auto* detail = snapshotLabel(state_.identicalText(), theme_.textTheme.bodySmall, scheme.onSurfaceVariant, body_);
    detail->setWordWrap(true);
    rows->addWidget(detail);
  } else if (shown) {
    additions_->setText(QStringLiteral("+%1").arg(DiffEngine::countAdditions(*state_.hunks())));
    removals_->setText(QStringLiteral("-%1").arg(DiffEngine::countRemovals(*state_.hunks())));
    counter_->setText(state_.changeCounter());
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(13);
    // One slot per hunk, so a hunk's index leads straight to its first row. A slot stays null if
    // no row is marked as starting that hunk, and scrollToChange() allows for that.
    hunkRows_.assign(state_.hunks()->size(), nullptr);
    for (const DiffRow& row : buildDiffRows(*state_.hunks())) {
      auto* label = new QLabel(row.isHiddenNote ? QStringLiteral("⋯  ") + row.text : row.prefix() + QStringLiteral("  ") + row.text,
                               body_);
      label->setTextFormat(Qt::PlainText);
      // A paragraph is one line of the comparison: it wraps to the dialog's width.
      label->setWordWrap(true);
      // Keeps the row's text without the decoration, for shownRows(): a row with prefix P and text
      // T is drawn as P, two spaces and T, but stored as PT. A folded note is stored without its
      // leading dots.
      label->setProperty("diffRow", row.isHiddenNote ? row.text : row.prefix() + row.text);
      if (!row.isHiddenNote) label->setFont(mono);
      QString style = QStringLiteral("padding: 1px 8px;");
      if (row.type == DiffHunkType::removed) style += QStringLiteral("color:#c62828; background: rgba(198,40,40,0.08);");
      if (row.type == DiffHunkType::added) style += QStringLiteral("color:#2e7d32; background: rgba(46,125,50,0.08);");
      if (row.isHiddenNote || row.type == DiffHunkType::equal) {
        style += QStringLiteral("color:%1;").arg(scheme.onSurfaceVariant.name());
      }
      label->setStyleSheet(style);
      // Later rows of the same hunk are not recorded, so stepping to a change lands on its first
      // line.
      if (row.startsHunk) hunkRows_[row.hunkIndex] = label;
      rows->addWidget(label);
    }
  }
  rows->addStretch();
  // The scroll area takes ownership of the new body and deletes the one it held. The layout is
  // already in place, as setWidget() requires.
  scroll_->setWidget(body_);
}

// The counter is updated before the early return because previousChange() or nextChange() has
// already run, and its text should match the state even when there is no row to scroll to.
void SnapshotDiffDialog::scrollToChange(std::optional<int> hunk) {
  counter_->setText(state_.changeCounter());
  if (!hunk || *hunk >= static_cast<int>(hunkRows_.size()) || hunkRows_[*hunk] == nullptr) return;
  // Leaves the change about a third of the way down, so that some lines before it can be seen. A
  // row's y() is measured within body_, the widget being scrolled, and so fits the scroll bar's
  // scale. With a viewport 400 high, a row at 1000 scrolls to 880; a row at 50 would give -70 and
  // is held at 0.
  const int target = hunkRows_[*hunk]->y() - static_cast<int>(scroll_->viewport()->height() * 0.3);
  scroll_->verticalScrollBar()->setValue(std::max(0, target));
}

// Goes through the labels in the order they were created, which is the order of the rows. The
// property is the filter: the error and the messages for identical texts do not carry it, so in
// those cases the result is empty.
QStringList SnapshotDiffDialog::shownRows() const {
  QStringList out;
  if (body_ == nullptr) return out;
  for (const QLabel* label : body_->findChildren<QLabel*>()) {
    const QVariant row = label->property("diffRow");
    if (row.isValid()) out << row.toString();
  }
  return out;
}

// Unlike shownRows(), takes the labels' text as drawn, including messages and the dots of folded
// notes. The Retry button is not a label, so its text is left out.
QString SnapshotDiffDialog::bodyText() const {
  QStringList out;
  if (body_ == nullptr) return {};
  for (const QLabel* label : body_->findChildren<QLabel*>()) out << label->text();
  return out.join(QLatin1Char('\n'));
}

// Makes the dialog and its overlay and links the two, so that closeRequested ends the overlay. The
// returned pointer becomes null once the overlay is destroyed, so a caller that keeps it should
// test it before use.
QPointer<projects::ModalOverlay> showSnapshotDialog(QWidget* context, const ThemeData& theme,
                                                    std::shared_ptr<SnapshotRepository> repository,
                                                    const std::string& documentId, const QString& documentTitle,
                                                    const std::string& currentContent, SnapshotRestore onRestore) {
  auto* dialog = new SnapshotDialog(std::move(repository), documentId, documentTitle, currentContent,
                                    std::move(onRestore), theme);
  auto* overlay = new projects::ModalOverlay(context, dialog, projects::ModalOverlay::Placement::center, theme);
  // The overlay is the connection's context object, so the link is dropped when the overlay is
  // destroyed and the handler cannot run with a dangling pointer.
  QObject::connect(dialog, &SnapshotDialog::closeRequested, overlay, [overlay] {
    if (!overlay->isFinished()) overlay->finish();
  });
  return overlay;
}

}  // namespace tellwick::binder
