/*
 * Lists the deleted projects, each on a card from which it can be restored or, after a
 * confirmation, removed for good. The repository's stream drives the list: onProjects purges what
 * has expired and stores the rest, and showList rebuilds all cards from that store. The card
 * buttons call back into the screen with a project id, and the screen calls the repository. It
 * does not take the card away itself; that happens when the stream brings the next list. Whether a
 * card is still found by its id decides if a result is reported.
 */
#include "features/shell/presentation/recently_deleted_screen.h"

#include "core/theme/color_style.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "core/utils/responsive.h"
#include "core/widgets/loading_spinner.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/shell/presentation/deleted_project_retention.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/shell_style.h"
#include "platform/router/router.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tellwick::projects {

namespace {

// Includes the side margins of the list's layout: with 24 on each side the cards themselves get at
// most 720 - 48 = 672.
constexpr int kListMaxWidth = 720;

QString quoted(const QString& title) { return QLatin1Char('\'') + title + QLatin1Char('\''); }

}  // namespace

// Named, not anonymous: a class of this file's header holds it.
namespace recently_deleted_parts {

// One line of plain text, cut with an ellipsis to the width it gets.
class DeletedRowElidedLabel : public QLabel {
 public:
  // The Ignored policy keeps a long title from widening the card. It also means that the shortened
  // text set during a resize cannot change the width it was computed from.
  DeletedRowElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
    // Without this QLabel guesses the format and could take a title that holds tags for rich text.
    setTextFormat(Qt::PlainText);
    setAccessibleName(text);
    setToolTip(text);
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QLabel::setText(text);
  }
  const QString& fullText() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // Cut from the full text each time, so a label that grows again gets its words back.
    QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    QLabel::resizeEvent(event);
  }

 private:
  QString full_;
};

}  // namespace recently_deleted_parts

using recently_deleted_parts::DeletedRowElidedLabel;

namespace {

}  // namespace

// Title, deletion date with the days-remaining badge, and the two actions.
class RecentlyDeletedScreen::Card : public QFrame {
 public:
  // Built without a parent; showList puts it under the list. The colours and fonts of the child
  // widgets are fixed here, which is why a theme change needs new cards. `now` comes from the
  // caller, so all cards of one list count their days from the same moment.
  Card(const ProjectEntity& project, const DateTime& now, const ThemeData& theme, RecentlyDeletedScreen* screen)
      : QFrame(nullptr), projectId_(QString::fromStdString(project.id)), theme_(theme) {
    setObjectName(QStringLiteral("deletedProjectCard"));
    const QString title = QString::fromStdString(project.title);
    setAccessibleName(title);
    const ColorScheme s = resolvedScheme(theme);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(8);

    auto* first = new QHBoxLayout;
    first->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(iconPixmap(NavIcon{"folder", true}, 24, s.primary, 2.0));
    icon->setFixedSize(24, 24);
    titleLabel_ = new DeletedRowElidedLabel(title, this);
    titleLabel_->setObjectName(QStringLiteral("deletedProjectTitle"));
    styleLabel(titleLabel_, theme.textTheme.titleMedium, s.onSurface);
    first->addWidget(icon);
    first->addWidget(titleLabel_, 1);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(12);
    auto* date = new QLabel(QStringLiteral("Deleted ") + formattedDeletedDate(project.deletedAt), this);
    date->setObjectName(QStringLiteral("deletedDate"));
    styleLabel(date, theme.textTheme.bodySmall, s.onSurfaceVariant);
    // One count feeds both the badge's text and its urgent colours, so the two agree.
    const int days = daysRemaining(project.deletedAt, now);
    badge_ = new QLabel(daysRemainingText(days), this);
    badge_->setObjectName(QStringLiteral("daysRemainingBadge"));
    badge_->setTextFormat(Qt::PlainText);
    badge_->setFont(homeFont(theme.textTheme.labelSmall, 600));
    urgent_ = isDaysRemainingUrgent(days);
    // A container colour of its own, so the pill shows on every card colour.
    badgeBackground_ = urgent_ ? s.errorContainer : s.secondaryContainer;
    badgeText_ = urgent_ ? s.onErrorContainer : s.onSecondaryContainer;
    badge_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 10px; "
                                         "padding: 3px 10px; }")
                              .arg(cssColor(badgeBackground_), cssColor(badgeText_)));
    second->addWidget(date);
    second->addStretch(1);
    second->addWidget(badge_);
    column->addLayout(second);

    auto* third = new QHBoxLayout;
    third->setSpacing(8);
    third->addStretch(1);
    delete_ = dialogButton(QStringLiteral("Delete permanently"), ButtonLook::textError, theme, this, "delete_forever");
    delete_->setObjectName(QStringLiteral("deletePermanentlyButton"));
    delete_->setAccessibleName(QStringLiteral("Delete permanently ") + quoted(title));
    restore_ = dialogButton(QStringLiteral("Restore"), ButtonLook::filled, theme, this, "restore");
    restore_->setObjectName(QStringLiteral("restoreButton"));
    restore_->setAccessibleName(QStringLiteral("Restore ") + quoted(title));
    third->addWidget(delete_);
    third->addWidget(restore_);
    column->addLayout(third);

    // Both stay enabled while a call runs.
    connect(restore_, &QAbstractButton::clicked, screen, [screen, id = projectId_] { screen->restore(id); });
    // The id is captured by value, so the call does not depend on the card's own copy. With the
    // screen as context, the connection ends when the screen is destroyed.
    connect(delete_, &QAbstractButton::clicked, screen,
            [screen, id = projectId_] { screen->confirmPermanentDelete(id); });
  }

  const QString& projectId() const { return projectId_; }
  // Taken from the full text, because the label's own text may be cut with an ellipsis.
  QString title() const { return titleLabel_->fullText(); }
  QAbstractButton* restoreButton() const { return restore_; }
  QAbstractButton* deleteButton() const { return delete_; }
  bool isUrgent() const { return urgent_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme s = resolvedScheme(theme_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Corners are never tighter than 8: a theme radius of 4 is drawn as 8, one of 16 stays 16.
    const double radius = std::max(8.0, theme_.cardTheme.borderRadius);
    const QColor fill = theme_.cardTheme.color.isValid() ? theme_.cardTheme.color : s.surfaceContainerLow;
    // Edged only where the look gives cards an edge, as on the home.
    painter.setPen(theme_.cardTheme.side.isNone() ? QPen(Qt::NoPen)
                                                  : QPen(theme_.cardTheme.side.color, theme_.cardTheme.side.width));
    painter.setBrush(fill);
    // The inset of half a pixel keeps a border of width 1 inside the widget: centred on 0.5, it
    // covers 0 to 1.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  }

 private:
  QString projectId_;
  // Refers to the screen's theme and not to a copy, so a card must not be painted after the
  // screen's theme is gone.
  const ThemeData& theme_;
  DeletedRowElidedLabel* titleLabel_ = nullptr;
  QLabel* badge_ = nullptr;
  QPushButton* restore_ = nullptr;
  QPushButton* delete_ = nullptr;
  QColor badgeBackground_;
  QColor badgeText_;
  bool urgent_ = false;
};

RecentlyDeletedScreen::RecentlyDeletedScreen(ShellServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), theme_(currentAppTheme(services_.theme)),
      now_([] { return DateTime::now(); }) {
  setObjectName(QStringLiteral("recentlyDeletedScreen"));
  setAccessibleName(QStringLiteral("Recently Deleted"));
  const ColorScheme s = resolvedScheme(theme_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  appBar_ = new QWidget(this);
  appBar_->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar_);
  bar->setContentsMargins(4, 0, 8, 0);
  bar->setSpacing(4);
  auto* back = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back"), theme_, appBar_);
  back->setIconColor(s.onSurface);
  back_ = back;
  title_ = new QLabel(QStringLiteral("Recently Deleted"), appBar_);
  styleLabel(title_, theme_.textTheme.titleLarge, s.onSurface);
  auto* help = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, appBar_);
  help_ = help;
  help_->setVisible(static_cast<bool>(services_.showTutorial));
  bar->addWidget(back_);
  bar->addSpacing(4);
  bar->addWidget(title_, 1);
  bar->addWidget(help_);
  column->addWidget(appBar_);
  // The router is looked up at the click. Where it has nothing to pop, as when this page is the
  // first one, Back leads to /app.
  connect(back_, &QAbstractButton::clicked, this, [this] {
    router::Router* router = shellRouter(services_);
    if (!router) return;
    if (router->canPop()) {
      router->pop();
    } else {
      router->go(QStringLiteral("/app"));
    }
  });
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (services_.showTutorial) services_.showTutorial(this, QString::fromLatin1(kRecentlyDeletedTutorial));
  });

  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  column->addWidget(body, 1);

  loading_ = new QWidget(body);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->addWidget(new LoadingSpinner(resolvedScheme(theme_).primary, loading_), 0, Qt::AlignCenter);
  stack_->addWidget(loading_);

  empty_ = new QWidget(body);
  empty_->setObjectName(QStringLiteral("recentlyDeletedEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(32, 32, 32, 32);
  emptyColumn->setSpacing(12);
  emptyColumn->addStretch(1);
  auto* emptyIcon = new QLabel(empty_);
  QColor iconColor = s.onSurfaceVariant;
  iconColor.setAlphaF(0.5);
  emptyIcon->setPixmap(iconPixmap(NavIcon{"delete", true}, 64, iconColor, 2.0));
  emptyIcon->setAlignment(Qt::AlignHCenter);
  auto* emptyTitle = new QLabel(QStringLiteral("No deleted projects"), empty_);
  styleLabel(emptyTitle, theme_.textTheme.titleMedium, s.onSurface);
  emptyTitle->setAlignment(Qt::AlignHCenter);
  auto* emptyText =
      new QLabel(QStringLiteral("Deleted projects appear here for 7 days\nbefore being permanently removed."), empty_);
  styleLabel(emptyText, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
  emptyText->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyIcon);
  emptyColumn->addWidget(emptyTitle);
  emptyColumn->addWidget(emptyText);
  emptyColumn->addStretch(2);
  empty_->setAccessibleName(QStringLiteral("No deleted projects"));
  stack_->addWidget(empty_);

  scroll_ = new QScrollArea(body);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* holder = new QWidget;
  holder->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(0, 0, 0, 0);
  listHost_ = new QWidget(holder);
  listHost_->setMaximumWidth(kListMaxWidth);
  listHost_->setAccessibleName(QStringLiteral("Deleted projects"));
  listLayout_ = new QVBoxLayout(listHost_);
  listLayout_->setSpacing(12);
  // The list takes the width up to its limit; the rest is shared by both sides.
  centre->addStretch(1);
  // With the limit of 720 in force and 1200 of width, 480 is left over and each side gets 240.
  // Without a limit the ratio 1:100:1 leaves only a narrow strip at both sides.
  centre->addWidget(listHost_, 100);
  centre->addStretch(1);
  scroll_->setWidget(holder);
  // setWidget turns the holder's background on; the page shows through.
  holder->setAutoFillBackground(false);
  stack_->addWidget(scroll_);
  stack_->setCurrentWidget(loading_);
  updateMargins();

  // Listening comes after the widgets are built, because the listener ends in showList, which uses
  // the stack and the list layout. A list delivered at once would otherwise meet null pointers.
  if (services_.projects) {
    subscription_ = services_.projects->watchDeletedProjects().listen(
        [this](const std::vector<ProjectEntity>& projects) { onProjects(projects); },
        // A failing stream shows the empty state; there is no error view.
        [this](const std::string&) { onProjects({}); });
  } else {
    onProjects({});
  }

  // A timer of zero waits for the event loop, so a tutorial dialog cannot open from inside the
  // constructor. With `this` as context the call is dropped if the screen is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (services_.showTutorialIfNeeded) {
      services_.showTutorialIfNeeded(this, QString::fromLatin1(kRecentlyDeletedTutorial));
    }
  });
}

RecentlyDeletedScreen::~RecentlyDeletedScreen() {
  if (confirmation_) confirmation_->finish();
}

// Redraws the stored projects with the day counts of the new clock. Nothing is purged here; that
// happens only when onProjects receives a list.
void RecentlyDeletedScreen::setClock(std::function<DateTime()> now) {
  now_ = std::move(now);
  showList();
}

// Takes one reading of the clock for the whole purge. The ids reported as purged are left out at
// once, without waiting for the stream to send a shorter list: from a, b and c with b purged, a
// and c are stored. An empty list, also used for a failed stream or a missing repository, leads to
// the empty view.
void RecentlyDeletedScreen::onProjects(const std::vector<ProjectEntity>& projects) {
  const DateTime now = now_();
  std::vector<std::string> purged;
  if (services_.projects) purged = purgeExpiredProjects(*services_.projects, projects, now);
  projects_.clear();
  for (const ProjectEntity& project : projects) {
    if (std::find(purged.begin(), purged.end(), project.id) == purged.end()) projects_.push_back(project);
  }
  showList();
}

void RecentlyDeletedScreen::showList() {
  // Deleted later and not at once, because a rebuild can be reached while a button of one of these
  // cards is still handling its click. Clearing cards_ right after makes the old cards unknown to
  // cardFor. The layout items removed next do not own the widgets, so deleting them leaves the
  // cards alone.
  for (Card* card : cards_) card->deleteLater();
  cards_.clear();
  while (QLayoutItem* item = listLayout_->takeAt(0)) delete item;
  if (projects_.empty()) {
    body_ = Body::empty;
    stack_->setCurrentWidget(empty_);
    return;
  }
  body_ = Body::list;
  const DateTime now = now_();
  for (const ProjectEntity& project : projects_) {
    auto* card = new Card(project, now, theme_, this);
    card->setParent(listHost_);
    listLayout_->addWidget(card);
    cards_.push_back(card);
  }
  // Takes up the spare height, so that a few cards stay at the top instead of spreading over the
  // page.
  listLayout_->addStretch(1);
  stack_->setCurrentWidget(scroll_);
}

// An overlay that has finished may still exist for a while; it counts as none, so it does not
// block the next question.
ModalOverlay* RecentlyDeletedScreen::confirmation() const {
  return confirmation_ && !confirmation_->isFinished() ? confirmation_.data() : nullptr;
}

QStringList RecentlyDeletedScreen::shownProjectIds() const {
  QStringList ids;
  for (const Card* card : cards_) ids << card->projectId();
  return ids;
}

// Null means that the project is not listed now, and callers rely on that to drop late results.
// Only members of cards_ are returned, which is what makes the casts back to Card in the lookups
// below valid.
QWidget* RecentlyDeletedScreen::cardFor(const QString& projectId) const {
  for (Card* card : cards_) {
    if (card->projectId() == projectId) return card;
  }
  return nullptr;
}

QAbstractButton* RecentlyDeletedScreen::restoreButton(const QString& projectId) const {
  auto* card = static_cast<Card*>(cardFor(projectId));
  return card ? card->restoreButton() : nullptr;
}

QAbstractButton* RecentlyDeletedScreen::deleteButton(const QString& projectId) const {
  auto* card = static_cast<Card*>(cardFor(projectId));
  return card ? card->deleteButton() : nullptr;
}

QString RecentlyDeletedScreen::titleOf(const QString& projectId) const {
  auto* card = static_cast<Card*>(cardFor(projectId));
  return card ? card->title() : QString();
}

// Reads the title before the call, as the list may be rebuilt while the repository works. Without
// a repository nothing happens.
void RecentlyDeletedScreen::restore(const QString& projectId) {
  if (!services_.projects) return;
  const QString title = titleOf(projectId);
  auto done = services_.projects->restoreDeletedProject(projectId.toStdString());
  // Reported only while the card that asked is still listed.
  if (!cardFor(projectId)) return;
  if (!done) {
    const QString error = QString::fromStdString(done.error().message());
    // An owner-only refusal is shown in its own words for 4 seconds. Other failures go through the
    // error snack bar together with a fixed sentence on what failed.
    if (ProjectRepository::isOwnerOnlyRefusal(done.error())) {
      showAppSnackBar(this, error, SnackBarLevel::error, std::chrono::seconds(4), true);
      return;
    }
    showAppErrorSnackBar(this, ErrorInfo(error), QStringLiteral("Failed to restore project"));
    return;
  }
  showAppSnackBar(this, quoted(title) + QStringLiteral(" restored"), SnackBarLevel::success);
}

// Asks first and deletes nothing itself. Only one question can be open at a time, so a second
// click is ignored until the first dialog has finished. The title is copied when the dialog opens,
// so the question and the later message name the project alike even if its card is rebuilt
// meanwhile.
void RecentlyDeletedScreen::confirmPermanentDelete(const QString& projectId) {
  if (confirmation()) return;
  const QString title = titleOf(projectId);
  const ColorScheme s = resolvedScheme(theme_);
  auto* dialog = new QWidget;
  dialog->setObjectName(QStringLiteral("deletePermanentlyDialog"));
  dialog->setAccessibleName(QStringLiteral("Delete permanently?"));
  auto* column = dialogColumn(dialog);
  column->addWidget(dialogTitle(QStringLiteral("Delete permanently?"), theme_, dialog));
  auto* text =
      new QLabel(QStringLiteral("Permanently delete ") + quoted(title) + QStringLiteral("? This cannot be undone."), dialog);
  text->setObjectName(QStringLiteral("dialogContent"));
  text->setWordWrap(true);
  styleLabel(text, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
  column->addWidget(text);
  auto* actions = dialogActions(column);
  auto* cancel = dialogButton(QStringLiteral("Cancel"), ButtonLook::text, theme_, dialog);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setProperty("initialFocus", true);
  auto* confirm = dialogButton(QStringLiteral("Delete permanently"), ButtonLook::filledError, theme_, dialog);
  confirm->setObjectName(QStringLiteral("confirmDeleteButton"));
  actions->addWidget(cancel);
  actions->addWidget(confirm);

  auto* overlay = new ModalOverlay(this, dialog, ModalOverlay::Placement::center, theme_);
  confirmation_ = overlay;
  connect(cancel, &QAbstractButton::clicked, overlay, &ModalOverlay::finish);
  QPointer<RecentlyDeletedScreen> self(this);
  // The dialog is closed before the deletion runs, so messages appear over the list. The guarded
  // pointer covers a screen destroyed by then, and the card lookup a project that left the list
  // while the question was open; in both cases nothing is deleted.
  connect(confirm, &QAbstractButton::clicked, overlay, [self, overlay, projectId, title] {
    overlay->finish();
    if (self && self->cardFor(projectId)) self->permanentlyDelete(projectId, title);
  });
}

// Runs without asking, so it must be reached through confirmPermanentDelete. The title is handed
// in from there and not looked up again.
void RecentlyDeletedScreen::permanentlyDelete(const QString& projectId, const QString& title) {
  if (!services_.projects) return;
  // The rows go in one transaction; the project's folders follow them.
  auto done = services_.projects->permanentlyDeleteProject(projectId.toStdString());
  if (!cardFor(projectId)) return;
  if (!done) {
    const QString error = QString::fromStdString(done.error().message());
    if (ProjectRepository::isOwnerOnlyRefusal(done.error())) {
      showAppSnackBar(this, error, SnackBarLevel::error, std::chrono::seconds(4), true);
      return;
    }
    showAppErrorSnackBar(this, ErrorInfo(error), QStringLiteral("Failed to delete project"));
    return;
  }
  showAppSnackBar(this, quoted(title) + QStringLiteral(" permanently deleted"), SnackBarLevel::info);
}

// The margins belong to the list's layout, inside the limited width. Mobile gets 12 at the sides
// and all other widths 24; only desktop and wide cap the list at 720, and QWIDGETSIZE_MAX lifts
// the cap again when the window shrinks below them.
void RecentlyDeletedScreen::updateMargins() {
  const Breakpoint breakpoint = breakpointOf(this);
  const int side = breakpoint == Breakpoint::mobile ? 12 : 24;
  listLayout_->setContentsMargins(side, 8, side, 24);
  const bool limited = breakpoint == Breakpoint::desktop || breakpoint == Breakpoint::wide;
  listHost_->setMaximumWidth(limited ? kListMaxWidth : QWIDGETSIZE_MAX);
}

void RecentlyDeletedScreen::refreshTheme() {
  const ThemeData next = currentAppTheme(services_.theme);
  // Palette events also arrive when the theme is still the same; leaving here spares a rebuild of
  // all cards.
  if (next == theme_) return;
  theme_ = next;
  for (IconButton* button : appBar_->findChildren<IconButton*>()) button->setTheme(theme_);
  // New cards are needed because the old ones fixed their label colours, icon and badge style when
  // they were built.
  showList();
  update();
}

void RecentlyDeletedScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) refreshTheme();
  QWidget::changeEvent(event);
}

void RecentlyDeletedScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The breakpoint may have changed with the new size, so margins and width limit are worked out
  // again on each resize.
  updateMargins();
}

void RecentlyDeletedScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), theme_.scaffoldBackgroundColor.isValid() ? theme_.scaffoldBackgroundColor
                                                                    : resolvedScheme(theme_).surface);
}

}  // namespace tellwick::projects
