/*
 * Keeps a collapsible list of trashed documents in step with a watch on the project's deleted
 * documents. Each delivery goes through showEntries, which throws away the old rows, builds new
 * ones and queues a purge when some are past their time; a failed watch swaps the section for an
 * error line. The buttons write through the shared queries object and report the outcome in a
 * snack bar. They take no row out themselves: the list changes when the watch delivers again.
 * Deleting for good asks first, and those callbacks hold a guarded pointer in case the widget has
 * gone by the time of the answer.
 */
#include "features/binder/presentation/trash_folder.h"

#include <QFont>

#include <algorithm>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/app_error_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "core/utils/app_snack_bar.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/documents/domain/document_type.h"
#include "features/binder/presentation/binder_glyph.h"
#include "features/binder/presentation/binder_item_dialogs.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/shell_style.h"

namespace tellwick::binder {

namespace {

QString trashIconFor(const std::string& storedType) { return documentTypeGlyph(documentTypeFromString(storedType)); }

// The button shows only an icon, so the tip doubles as its name for screen readers.
QToolButton* trashButton(const QString& glyph, const QColor& color, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIcon(binderGlyphIcon(glyph, color, 16));
  button->setIconSize(QSize(16, 16));
  button->setFixedSize(26, 26);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QLabel* trashGlyph(const QString& glyph, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(binderGlyphIcon(glyph, color, size).pixmap(size, size));
  return label;
}

QString trashQuoted(const std::string& title) {
  return QLatin1Char('\'') + QString::fromStdString(title) + QLatin1Char('\'');
}

}  // namespace

// Part days are cut off, not rounded: 29 days and 23 hours give 30 - 29 = 1, and exactly 30 days
// give 0, which showEntries takes as due. A deletion time later than `now`, as when two clocks
// disagree, counts as no days gone, so the result never exceeds 30. It does go below zero: 45 days
// give -15.
int trashDaysLeft(const std::optional<DateTime>& deletedAt, const DateTime& now) {
  if (!deletedAt) return kTrashRetentionDays;
  const std::int64_t elapsed = now.microsecondsSinceEpoch() - deletedAt->microsecondsSinceEpoch();
  const std::int64_t days = elapsed > 0 ? elapsed / 86'400'000'000LL : 0;
  return kTrashRetentionDays - static_cast<int>(days);
}

// One row of the list. It keeps its own copy of the entry but leaves its buttons unconnected;
// TrashFolder wires them up. The countdown is worked out once from `now` and does not tick, so it
// moves on only when the rows are rebuilt.
TrashItem::TrashItem(const database::DocumentEntry& entry, const DateTime& now, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), entry_(entry) {
  const ColorScheme scheme = projects::schemeOf(theme);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(28, 2, 8, 2);
  row->setSpacing(6);
  QColor muted = scheme.onSurface;
  muted.setAlphaF(0.5);
  row->addWidget(trashGlyph(trashIconFor(entry.documentType), muted, 14, this));
  auto* text = new QVBoxLayout;
  text->setSpacing(0);
  // A long title is cut with an ellipsis, not mid-letter at the panel's edge.
  auto* title = new projects::ElidedLabel(QString::fromStdString(entry.title), 1, this);
  projects::styleLabel(title, theme.textTheme.bodySmall, muted);
  // Starts from the font the label has after styling, so the strike-out is added to it; styling
  // afterwards could replace the font and lose the line.
  QFont struck = title->font();
  struck.setStrikeOut(true);
  title->setFont(struck);
  title->setToolTip(QString::fromStdString(entry.title));
  text->addWidget(title);
  const int days = trashDaysLeft(entry.deletedAt, now);
  // At zero or below there is no label and countdown_ stays null. TrashFolder filters such entries
  // out before it builds rows, so this matters to a row made directly.
  if (days > 0) {
    countdown_ = new QLabel(QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days")) +
                                QStringLiteral(" until auto-delete"),
                            this);
    // The last week stands out: 7 days left gets the error colour, 8 is still muted.
    QColor tint = days <= 7 ? scheme.error : muted;
    projects::styleLabel(countdown_, theme.textTheme.labelSmall, tint);
    text->addWidget(countdown_);
  }
  // The stretch gives the texts all the spare width, which keeps both buttons at the right edge.
  row->addLayout(text, 1);
  restore_ = trashButton(QStringLiteral("restore_from_trash"), scheme.primary, QStringLiteral("Restore"), this);
  delete_ = trashButton(QStringLiteral("delete_forever"), scheme.error, QStringLiteral("Delete Forever"), this);
  row->addWidget(restore_);
  row->addWidget(delete_);
}

// Builds everything hidden and folded, so nothing shows before the first delivery or error. With
// null `queries` there is no subscription and the section stays hidden.
TrashFolder::TrashFolder(std::shared_ptr<BinderDocumentQueries> queries, std::string projectId, const ThemeData& theme,
                         QWidget* parent)
    : QWidget(parent), queries_(std::move(queries)), projectId_(std::move(projectId)), theme_(theme) {
  setObjectName(QStringLiteral("binderTrash"));
  const ColorScheme scheme = projects::schemeOf(theme_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The error line is a sibling of section_, not a child, so that it can show while the section is
  // hidden.
  error_ = new QLabel(QStringLiteral("Could not load trash"), this);
  projects::styleLabel(error_, theme_.textTheme.labelSmall, scheme.error);
  error_->setContentsMargins(12, 4, 12, 4);
  error_->hide();
  column->addWidget(error_);

  section_ = new QWidget(this);
  auto* sectionColumn = new QVBoxLayout(section_);
  sectionColumn->setContentsMargins(0, 0, 0, 0);
  sectionColumn->setSpacing(0);
  auto* rule = new QFrame(section_);
  rule->setFrameShape(QFrame::HLine);
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(scheme.outlineVariant.name()));
  sectionColumn->addWidget(rule);
  header_ = new QWidget(section_);
  header_->setObjectName(QStringLiteral("binderTrashHeader"));
  header_->setCursor(Qt::PointingHandCursor);
  header_->setAccessibleName(QStringLiteral("Trash"));
  // Without the keys the trashed items, folded away under the header, could never be restored.
  header_->setFocusPolicy(Qt::StrongFocus);
  header_->setAttribute(Qt::WA_StyledBackground);
  // The selector names the header, so its focus colour does not spread to the labels and the
  // button inside.
  header_->setStyleSheet(QStringLiteral("#binderTrashHeader:focus { background: %1; }")
                             .arg(scheme.surfaceContainerHighest.name()));
  // The header holds the keyboard focus, so its key presses are caught here and handled in
  // eventFilter.
  header_->installEventFilter(this);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(8, 4, 8, 4);
  headerRow->setSpacing(6);
  arrow_ = new QLabel(header_);
  headerRow->addWidget(arrow_);
  headerRow->addWidget(trashGlyph(QStringLiteral("delete"), scheme.onSurfaceVariant, 16, header_));
  auto* label = new QLabel(QStringLiteral("Trash"), header_);
  projects::styleLabel(label, theme_.textTheme.labelMedium, scheme.onSurfaceVariant, QFont::DemiBold);
  headerRow->addWidget(label);
  badge_ = new QLabel(header_);
  projects::styleLabel(badge_, theme_.textTheme.labelSmall, scheme.onSurfaceVariant);
  badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 7px; padding: 0 5px; }")
                            .arg(scheme.surfaceContainerHighest.name()));
  headerRow->addWidget(badge_);
  headerRow->addStretch();
  empty_ = trashButton(QStringLiteral("delete_forever"), scheme.error, QStringLiteral("Empty Trash"), header_);
  connect(empty_, &QToolButton::clicked, this, &TrashFolder::confirmEmptyTrash);
  headerRow->addWidget(empty_);
  sectionColumn->addWidget(header_);
  list_ = new QWidget(section_);
  listColumn_ = new QVBoxLayout(list_);
  listColumn_->setContentsMargins(0, 0, 0, 4);
  listColumn_->setSpacing(0);
  sectionColumn->addWidget(list_);
  column->addWidget(section_);
  section_->hide();
  // Needs arrow_ and list_, so it comes after both are made.
  setExpanded(false);

  // Subscribes last, because a delivery or an error touches the labels, the section and the list
  // layout made above.
  if (queries_) {
    subscription_ = queries_->watchDeletedDocuments(projectId_)
                        .listen([this](const std::vector<database::DocumentEntry>& rows) { showEntries(rows); },
                                [this](const std::string&) { showError(); });
  }
}

TrashFolder::~TrashFolder() = default;

// Folds only the rows; the header with its count and the empty button stays. A new delivery leaves
// expanded_ alone, so an open list stays open when its rows are replaced.
void TrashFolder::setExpanded(bool expanded) {
  expanded_ = expanded;
  arrow_->setPixmap(binderGlyphIcon(expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                                    projects::schemeOf(theme_).onSurfaceVariant, 16)
                        .pixmap(16, 16));
  list_->setVisible(expanded);
}

void TrashFolder::mousePressEvent(QMouseEvent* event) {
  // The header row toggles, apart from its button.
  if (header_->geometry().translated(section_->pos()).contains(event->position().toPoint())) {
    setExpanded(!expanded_);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

// Space and both Enter keys toggle, Right only opens and Left only closes. An arrow key that would
// change nothing is passed on rather than swallowed.
bool TrashFolder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool toggle = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (toggle || (key == Qt::Key_Right && !expanded_) || (key == Qt::Key_Left && expanded_)) {
      // For the arrows the new state follows from the key: Left on an open list makes the
      // comparison false and closes it.
      setExpanded(toggle ? !expanded_ : key == Qt::Key_Right);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The rows and entries_ are kept, only hidden; the next delivery hides the error and fills the
// section again.
void TrashFolder::showError() {
  section_->hide();
  error_->show();
}

// Replaces the whole list. The entries come by value so that they can be pruned and then moved
// into entries_. The single `now` serves the due test, the countdowns and the purge's cut-off, so
// these agree with each other.
void TrashFolder::showEntries(std::vector<database::DocumentEntry> entries) {
  error_->hide();
  const DateTime now = DateTime::nowUtc();
  // Items whose time has run out go for good; the next list arrives without them.
  const auto due = [&](const database::DocumentEntry& e) { return trashDaysLeft(e.deletedAt, now) <= 0; };
  // purging_ stays set until the queued purge starts, so several deliveries before that queue just
  // one.
  if (std::any_of(entries.begin(), entries.end(), due) && !purging_) {
    purging_ = true;
    QPointer<TrashFolder> self(this);
    // The purge waits for the event loop, so that it does not write to the documents from inside
    // the watch's own callback.
    QTimer::singleShot(0, this, [self, now] {
      if (!self) return;
      // Cleared before the call, so that a later delivery which still holds due items can queue
      // another try.
      self->purging_ = false;
      // The cut-off is 30 days before `now`, the same limit as the countdown: an item deleted at
      // just that moment has 0 days left. A failure is only logged, since the user did not ask for
      // this.
      if (auto done = self->queries_->purgeTrash(self->projectId_, now.addDays(-kTrashRetentionDays)); !done) {
        qWarning("Trash clean-up failed: %s", done.error().message().c_str());
      }
    });
  }
  // Due items leave the list at once, whether or not the purge succeeds, so the badge and the
  // empty question do not count them.
  std::erase_if(entries, due);
  entries_ = std::move(entries);
  // Deleted later rather than now, because a delivery may be the result of a click on one of these
  // rows, whose button would still be in the middle of its signal.
  for (TrashItem* item : items_) item->deleteLater();
  items_.clear();
  section_->setVisible(!entries_.empty());
  badge_->setText(QString::number(entries_.size()));
  for (const auto& entry : entries_) {
    auto* item = new TrashItem(entry, now, theme_, list_);
    // Both handlers hold a copy of the entry, since entries_ is replaced by the next delivery.
    connect(item->restoreButton(), &QToolButton::clicked, this, [this, entry] { restore(entry); });
    connect(item->deleteButton(), &QToolButton::clicked, this, [this, entry] { confirmDeleteForever(entry); });
    listColumn_->addWidget(item);
    items_.push_back(item);
  }
}

// Acts without a question. On success the row stays until the watch delivers the list without it.
void TrashFolder::restore(const database::DocumentEntry& entry) {
  auto done = queries_->restoreDocument(entry.id);
  if (!done) {
    showAppErrorSnackBar(this, ErrorInfo(QString::fromStdString(done.error().message())),
                         QStringLiteral("Failed to restore document"));
    return;
  }
  showAppSnackBar(this, trashQuoted(entry.title) + QStringLiteral(" restored from trash"), SnackBarLevel::success);
}

// The callback copies the entry as well as the guarded pointer: the rows, and with them the
// handler that passed `entry`, may be replaced while the question is open.
void TrashFolder::confirmDeleteForever(const database::DocumentEntry& entry) {
  QPointer<TrashFolder> self(this);
  showBinderQuestion(this, QStringLiteral("Permanently Delete?"),
                     QStringLiteral("This will permanently delete ") + trashQuoted(entry.title) +
                         QStringLiteral(" and all its contents. This action cannot be undone."),
                     QStringLiteral("Delete Forever"), true, theme_, [self, entry] {
                       if (!self) return;
                       if (auto done = self->queries_->permanentlyDeleteDocument(entry.id); !done) {
                         showAppErrorSnackBar(self, ErrorInfo(QString::fromStdString(done.error().message())),
                                              QStringLiteral("Failed to delete document"));
                         return;
                       }
                       showAppSnackBar(self, trashQuoted(entry.title) + QStringLiteral(" permanently deleted"));
                     });
}

void TrashFolder::confirmEmptyTrash() {
  // Counted when the question opens, from the entries on show. The deletion itself is given only
  // the project, not these entries.
  const std::size_t n = entries_.size();
  QPointer<TrashFolder> self(this);
  showBinderQuestion(this, QStringLiteral("Empty Trash?"),
                     QStringLiteral("This will permanently delete ") + QString::number(n) +
                         (n == 1 ? QStringLiteral(" document") : QStringLiteral(" documents")) +
                         QStringLiteral(". This action cannot be undone."),
                     QStringLiteral("Empty Trash"), true, theme_, [self] {
                       if (!self) return;
                       if (auto done = self->queries_->emptyTrash(self->projectId_); !done) {
                         showAppErrorSnackBar(self, ErrorInfo(QString::fromStdString(done.error().message())),
                                              QStringLiteral("Failed to empty trash"));
                         return;
                       }
                       showAppSnackBar(self, QStringLiteral("Trash emptied"), SnackBarLevel::success);
                     });
}

}  // namespace tellwick::binder
