/*
 * Builds the dialog that creates share links and lists those a project already has, each with its
 * state, a copy button and a revoke button. User actions go out as events to the bloc, and its
 * stream brings back states from which showState rebuilds the list, so the click handlers leave
 * the list alone. The constructor subscribes, asks for a load and draws the current state, in that
 * order. Closing the dialog or destroying it cancels the subscription before closing the bloc. One
 * replaceable clock supplies the time for new expiries and for judging existing links. The free
 * functions turn an expiry into text and open the dialog over a window.
 */
#include "features/collaboration/presentation/share_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

#include "core/theme/color_style.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/collaboration/bloc/share_bloc.h"
#include "features/collaboration/data/share_repository.h"
#include "features/collaboration/presentation/share_card.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"
#include "features/projects/presentation/project_destination.h"
#include "core/widgets/shell_style.h"

namespace tellwick::collaboration {

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerDay = 86400;

// One entry of the expiry drop-down. The term is in seconds and gets added to the clock when the
// link is created, so 604800 is 7 × 86400 and 2592000 is 30 × 86400.
struct ExpiryOption {
  const char* label;
  std::optional<std::int64_t> seconds;  // none: never
};
// In the drop-down's order.
constexpr ExpiryOption kExpiryOptions[] = {
    {"7 days", 604800},
    {"30 days", 2592000},
    {"Never", std::nullopt},
};
// Position of the "Never" entry in kExpiryOptions. It is both the preselected entry and the upper
// bound of the index check in createLink, so it has to follow when the table is reordered or
// extended.
constexpr int kNeverIndex = 2;

// One line of text cut with an ellipsis at the width it gets.
class ElidedLabel : public QLabel {
 public:
  // The label has no text until its first resize, when resizeEvent cuts the full text to the width
  // it was given.
  ElidedLabel(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
    setTextFormat(Qt::PlainText);
    setMinimumWidth(40);
    // With the horizontal size hint ignored, a long text can't widen the dialog; the layout
    // decides the width and the text adapts to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The visible text may be cut, so the tooltip and the accessible name carry the whole of it.
    setToolTip(full_);
    setAccessibleName(full_);
  }
  const QString& fullText() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Cuts from full_ and not from the text on show, so that characters dropped at a narrow width
    // come back when the label grows.
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

 private:
  QString full_;
};

// A radio row with a title and a smaller line below; a press anywhere on
// the row chooses it.
class PermissionRadio : public QWidget {
 public:
  PermissionRadio(const QString& title, const QString& subtitle, const ThemeData& theme, QWidget* parent)
      : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    // The button sits inside this row, so Qt's automatic exclusion among sibling radio buttons
    // can't reach the button of another row. Whoever creates the rows has to group them.
    button_ = new QRadioButton(this);
    button_->setAccessibleName(title);
    row->addWidget(button_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const ColorScheme s = projects::schemeOf(theme);
    texts->addWidget(shareLabel(title, theme.textTheme.bodyMedium, s.onSurface, this));
    texts->addWidget(shareLabel(subtitle, theme.textTheme.bodySmall, s.onSurfaceVariant, this));
    row->addLayout(texts, 1);
    setCursor(Qt::PointingHandCursor);
  }
  QRadioButton* button() const { return button_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Sets the button to checked instead of toggling it, so pressing a row that is already chosen
    // changes nothing.
    if (event->button() == Qt::LeftButton) button_->setChecked(true);
  }

 private:
  QRadioButton* button_;
};

// The permission's name on a rounded patch of its container colour.
class PermissionBadge : public QLabel {
 public:
  PermissionBadge(const QString& text, const QColor& fill, QWidget* parent) : QLabel(text, parent), fill_(fill) {
    // The margins count towards the label's size hint and the fixed policy holds the badge to that
    // hint, which leaves a strip of colour around the text: 8 at the sides, 2 above and below.
    setContentsMargins(8, 2, 8, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // This painter lives in its own block because QLabel::paintEvent opens another one on the
      // same widget, and Qt allows one active painter per device. The patch also has to be drawn
      // first, or it would cover the text.
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill_);
      painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    QLabel::paintEvent(event);
  }

 private:
  QColor fill_;
};

// Asks before a link is revoked; "Revoke" is filled in the error colour.
class RevokeQuestion : public projects::HomeDialog {
 public:
  RevokeQuestion(const ThemeData& theme, QWidget* parent) : HomeDialog(theme, parent) {
    setTitle(QStringLiteral("Revoke Link?"));
    auto* text = new QLabel(QStringLiteral("Anyone with this link will no longer be able to access the shared "
                                           "content. This cannot be undone."),
                            this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    projects::styleLabel(text, theme.textTheme.bodyMedium, projects::schemeOf(theme).onSurfaceVariant);
    bodyLayout()->addWidget(text);
    cancel_ = addTextButton(QStringLiteral("Cancel"));
    revoke_ = projects::dialogButton(QStringLiteral("Revoke"), projects::ButtonLook::filledError, theme, this);
    revoke_->setMinimumSize(80, 48);
    // Push buttons in a QDialog are auto-default unless told otherwise; turning that off keeps
    // Enter from picking "Revoke" as the default button.
    revoke_->setAutoDefault(false);
    actionsLayout()->addWidget(revoke_);
    // The dialog does no revoking itself. It reports the answer through accepted or rejected, and
    // askToRevoke acts on accepted.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(revoke_, &QPushButton::clicked, this, &QDialog::accept);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    HomeDialog::showEvent(event);
    // Focus can settle once the dialog is shown, so it is set here after the base class has done
    // its part. A Space pressed straight away then lands on "Cancel" and not on the action that
    // can't be undone.
    cancel_->setFocus();
  }

 private:
  QPushButton* cancel_;
  QPushButton* revoke_;
};

}  // namespace

QString expiryLabel(const std::optional<DateTime>& expiresAt, const DateTime& now) {
  if (!expiresAt) return QStringLiteral("No expiry");
  const std::int64_t micros = (*expiresAt - now).count();
  // Tested on microseconds, before the division: half a second past the expiry is -500000, which
  // would truncate to 0 seconds and read "Expires soon". An expiry exactly at now isn't negative
  // and does read "Expires soon".
  if (micros < 0) return QStringLiteral("Expired");
  const std::int64_t seconds = micros / 1'000'000;
  // Integer division drops the remainder. 3 days and 5 hours are 277200 s, and 277200 / 86400
  // gives 3, so the text is "Expires in 3d". At 86399 s this test fails and the last line gives
  // "Expires in 23h".
  if (seconds >= kSecondsPerDay) return QStringLiteral("Expires in %1d").arg(seconds / kSecondsPerDay);
  if (seconds < kSecondsPerHour) return QStringLiteral("Expires soon");
  return QStringLiteral("Expires in %1h").arg(seconds / kSecondsPerHour);
}

// The theme is kept as a copy, because tiles are built from it long after the constructor's
// argument may be gone. The document id may be empty; then the title speaks of the project and
// createLink makes a link without a document.
ShareDialog::ShareDialog(std::shared_ptr<ShareRepository> repository, QString projectId,
                         std::optional<QString> documentId, const ThemeData& theme, Clock clock, QWidget* parent)
    : QDialog(parent),
      theme_(theme),
      clock_(std::move(clock)),
      projectId_(std::move(projectId)),
      documentId_(std::move(documentId)),
      bloc_(std::make_shared<ShareBloc>(std::move(repository))) {
  // An empty clock is replaced by the system time here, so the later clock_() calls need no check;
  // calling an empty std::function would throw.
  if (!clock_) clock_ = [] { return DateTime::now(); };
  // The window background is left transparent, and paintEvent draws the panel in its place.
  setAttribute(Qt::WA_TranslucentBackground);
  const ColorScheme s = projects::schemeOf(theme_);
  const QString titleText = documentId_ ? QStringLiteral("Share Document") : QStringLiteral("Share Project");
  setAccessibleName(titleText);

  auto* column = projects::dialogColumn(this);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(12);
  titleRow->addWidget(shareIcon("share", 24, s.primary, this));
  title_ = projects::dialogTitle(titleText, theme_, this);
  titleRow->addWidget(title_, 1);
  column->addLayout(titleRow);

  auto* content = new QWidget(this);
  auto* body = new QVBoxLayout(content);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);
  body->addWidget(shareLabel(QStringLiteral("Create New Link"), theme_.textTheme.titleSmall, s.onSurface, content,
                             QFont::Bold));
  // A token resolves only in a database that synced its row: say so before a link is made.
  QLabel* ownDevices = shareLabel(QStringLiteral("A link opens only in Tellwick on your own devices that sync this "
                                                 "project. It is not a web page others can open."),
                                  theme_.textTheme.bodySmall, s.onSurfaceVariant, content);
  ownDevices->setObjectName(QStringLiteral("shareOwnDevicesNote"));
  ownDevices->setTextFormat(Qt::PlainText);
  ownDevices->setWordWrap(true);
  body->addWidget(ownDevices);
  body->addWidget(shareLabel(QStringLiteral("Permissions"), theme_.textTheme.labelMedium, s.onSurfaceVariant, content));
  auto* viewOnlyRow = new PermissionRadio(QStringLiteral("View only"), QStringLiteral("Opens to read, in Tellwick on your devices that sync this project"),
                                          theme_, content);
  auto* viewCommentRow = new PermissionRadio(QStringLiteral("View + Comment"),
                                             QStringLiteral("Opens to read and comment, in Tellwick on your devices that sync this project"), theme_, content);
  viewOnly_ = viewOnlyRow->button();
  viewComment_ = viewCommentRow->button();
  // The rows have parents of their own, so the buttons need a group to exclude each other.
  auto* permissions = new QButtonGroup(this);
  permissions->addButton(viewOnly_);
  permissions->addButton(viewComment_);
  // One button is checked from the start and the exclusive group keeps it so, which makes "View
  // only" the permission unless the user picks the other row.
  viewOnly_->setChecked(true);
  body->addWidget(viewOnlyRow);
  body->addWidget(viewCommentRow);
  body->addWidget(shareLabel(QStringLiteral("Link Expiry"), theme_.textTheme.labelMedium, s.onSurfaceVariant, content));
  expiry_ = new FieldComboBox(theme_, content);
  expiry_->setAccessibleName(QStringLiteral("Link Expiry"));
  // Adds the entries in table order, so a drop-down index is also an index into kExpiryOptions.
  // createLink relies on this, so sorting or inserting items here alone would give links the wrong
  // term.
  for (const ExpiryOption& option : kExpiryOptions) expiry_->addItem(QString::fromLatin1(option.label));
  expiry_->setCurrentIndex(kNeverIndex);
  body->addWidget(expiry_);
  create_ = projects::dialogButton(QStringLiteral("Create Link"), projects::ButtonLook::filled, theme_, content, "add_link");
  create_->setAutoDefault(false);
  create_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(create_, &QPushButton::clicked, this, &ShareDialog::createLink);
  body->addWidget(create_);
  auto* divider = new QFrame(content);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(s.outlineVariant)));
  body->addSpacing(4);
  body->addWidget(divider);
  body->addWidget(shareLabel(QStringLiteral("Active Links"), theme_.textTheme.titleSmall, s.onSurface, content,
                             QFont::Bold));
  links_ = new QWidget(content);
  linksLayout_ = new QVBoxLayout(links_);
  linksLayout_->setContentsMargins(0, 0, 0, 0);
  linksLayout_->setSpacing(8);
  body->addWidget(links_);
  body->addStretch(1);

  const DialogWidthConstraints width = responsiveDialogConstraints(parent);
  // Without a maximum width from the constraints 560 is used, which leaves 560 - 48 = 512 for the
  // content.
  const int contentWidth = static_cast<int>(width.maxWidth > 0 ? width.maxWidth : 560) - 48;
  column->addWidget(projects::dialogScrollBody(content, contentWidth, this), 1);

  auto* actions = projects::dialogActions(column);
  close_ = projects::dialogButton(QStringLiteral("Close"), projects::ButtonLook::text, theme_, this);
  close_->setAutoDefault(false);
  // Goes through reject so that QDialog emits finished, on which the subscription and the bloc are
  // shut down.
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(close_);

  // The listener holds a guarded pointer, so a state that arrives after the dialog is gone is
  // dropped instead of reaching a deleted object.
  QPointer<ShareDialog> self(this);
  watch_ = bloc_->stream().listen([self](const ShareState& state) {
    if (self) self->showState(state);
  });
  // Shuts down as soon as the dialog finishes, without waiting for its deletion. The subscription
  // goes first, so closing the bloc can't trigger another redraw.
  connect(this, &QDialog::finished, this, [this] {
    watch_.cancel();
    bloc_->close();
  });
  // Added after the listener is in place, so the states this load produces are seen.
  bloc_->add(LoadShareLinks(projectId_.toStdString()));
  // Draws the section at once from the current state instead of waiting for the next one. The
  // linksShown signal this emits comes before a caller can connect to it; a caller who needs the
  // present state reads state().
  showState(bloc_->state());
}

// Covers a dialog that is destroyed without having finished. After a normal close both calls run a
// second time, so they have to tolerate being repeated.
ShareDialog::~ShareDialog() {
  watch_.cancel();
  bloc_->close();
}

const ShareState& ShareDialog::state() const { return bloc_->state(); }

void ShareDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

void ShareDialog::createLink() {
  // A combo box without a selection reports -1, which the clamp turns into 0, so the link gets the
  // 7 day term rather than none. The upper bound keeps the index inside the table.
  const ExpiryOption& option = kExpiryOptions[std::clamp(expiry_->currentIndex(), 0, kNeverIndex)];
  std::optional<DateTime> expiresAt;
  // "Never" leaves expiresAt empty, and an empty expiry is what expiryLabel shows as "No expiry".
  // With "7 days" chosen, the expiry is the clock's present time plus 604800 seconds.
  if (option.seconds) expiresAt = clock_().addSeconds(*option.seconds);
  const SharePermission permission = viewComment_->isChecked() ? SharePermission::readComment : SharePermission::readOnly;
  std::optional<std::string> document;
  if (documentId_) document = documentId_->toStdString();
  // Just hands over the request; the new link appears when the bloc emits a state that contains
  // it.
  bloc_->add(CreateShareLink(projectId_.toStdString(), document, permission, expiresAt));
}

void ShareDialog::showState(const ShareState& state) {
  // Empties the section before it is refilled. A layout item doesn't own its widget, so the two
  // are released separately. The widget goes through deleteLater because a redraw may come while
  // one of its buttons is still delivering a click.
  while (QLayoutItem* item = linksLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  const ColorScheme s = projects::schemeOf(theme_);
  if (std::holds_alternative<ShareLoading>(state)) {
    auto* spinner = new LoadingSpinner(s.primary, links_, 24);
    spinner->setObjectName(QStringLiteral("shareLinksLoading"));
    linksLayout_->addWidget(spinner, 0, Qt::AlignHCenter);
  } else if (const auto* error = std::get_if<ShareError>(&state)) {
    auto* label = shareLabel(QString::fromStdString(error->message), theme_.textTheme.bodyMedium, s.error, links_);
    label->setWordWrap(true);
    linksLayout_->addWidget(label);
  } else if (const auto* loaded = std::get_if<ShareLoaded>(&state)) {
    if (loaded->links.empty()) {
      linksLayout_->addWidget(shareLabel(QStringLiteral("No share links yet. Create one above."),
                                         theme_.textTheme.bodyMedium, s.onSurfaceVariant, links_));
    }
    for (const ShareLinkEntity& link : loaded->links) {
      // The tile whose token equals the one last created gets the tint, which points out the new
      // link in the list.
      linksLayout_->addWidget(linkTile(link, loaded->lastCreatedToken == link.token, links_));
    }
  }
  emit linksShown();
}

// Builds one tile: icon, address and copy button in the first row, permission, expiry and revoke
// button or state mark in the second. An inactive link gets neither button. Tiles aren't updated
// in place; showState replaces them on the next state.
QWidget* ShareDialog::linkTile(const ShareLinkEntity& link, bool tinted, QWidget* parent) {
  const ColorScheme s = projects::schemeOf(theme_);
  QColor color = s.surfaceContainerLow;
  if (tinted) {
    QColor tint = s.primaryContainer;
    tint.setAlphaF(0.3);
    // The tint over the card colour, as a translucent layer would draw it.
    color = QColor::fromRgbF(color.redF() * 0.7 + tint.redF() * 0.3, color.greenF() * 0.7 + tint.greenF() * 0.3,
                             color.blueF() * 0.7 + tint.blueF() * 0.3);
  }
  auto* card = new ShareCard(color, s.outlineVariant, 12, parent);
  card->setObjectName(tinted ? QStringLiteral("shareLinkTileNew") : QStringLiteral("shareLinkTile"));
  card->setProperty("token", QString::fromStdString(link.token));
  card->setProperty("tinted", tinted);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 10, 8, 10);
  column->setSpacing(6);

  // The clock is read once per tile, so the active check and the expiry text speak of the same
  // moment. No timer refreshes them; they age until the next redraw.
  const DateTime now = clock_();
  const bool active = link.isActiveAt(now);
  const QString address = QString::fromStdString(shareAddress(link.token));

  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  first->addWidget(active ? shareIcon("link", 20, s.primary, card) : shareIcon("link_off", 20, s.error, card));
  auto* addressLabel = new ElidedLabel(address, card);
  addressLabel->setObjectName(QStringLiteral("shareAddress"));
  projects::styleLabel(addressLabel, theme_.textTheme.bodySmall, s.onSurface);
  // Starts from the font the label already has and swaps the family, so the remaining text style
  // is kept.
  QFont mono = addressLabel->font();
  mono.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  mono.setStyleHint(QFont::Monospace);
  addressLabel->setFont(mono);
  first->addWidget(addressLabel, 1);
  if (active) {
    auto* copy = new QToolButton(card);
    copy->setObjectName(QStringLiteral("copyLink"));
    copy->setToolTip(QStringLiteral("Copy link"));
    copy->setAccessibleName(QStringLiteral("Copy link"));
    copy->setAutoRaise(true);
    copy->setCursor(Qt::PointingHandCursor);
    copy->setIcon(QIcon(projects::iconPixmap(projects::NavIcon{"content_copy"}, 18, s.onSurfaceVariant, 2.0)));
    copy->setIconSize(QSize(18, 18));
    // The lambda keeps its own copy of the link, since the state that the reference points into
    // may be replaced while the tile is on screen.
    connect(copy, &QToolButton::clicked, this, [this, link] { copyAddress(link); });
    first->addWidget(copy);
  }
  column->addLayout(first);

  auto* second = new QHBoxLayout;
  second->setSpacing(8);
  const bool comments = link.permission == SharePermission::readComment;
  auto* badge = new PermissionBadge(comments ? QStringLiteral("View + Comment") : QStringLiteral("View only"),
                                    comments ? s.tertiaryContainer : s.secondaryContainer, card);
  projects::styleLabel(badge, theme_.textTheme.labelSmall, comments ? s.onTertiaryContainer : s.onSecondaryContainer);
  badge->setObjectName(QStringLiteral("permissionBadge"));
  second->addWidget(badge);
  auto* expiry = shareLabel(expiryLabel(link.expiresAt, now), theme_.textTheme.bodySmall, s.onSurfaceVariant, card);
  expiry->setObjectName(QStringLiteral("expiryLabel"));
  second->addWidget(expiry);
  second->addStretch(1);
  if (active) {
    auto* revoke = projects::dialogButton(QStringLiteral("Revoke"), projects::ButtonLook::textError, theme_, card, "block");
    revoke->setObjectName(QStringLiteral("revokeLink"));
    revoke->setAutoDefault(false);
    connect(revoke, &QPushButton::clicked, this, [this, link] { askToRevoke(link); });
    second->addWidget(revoke);
  } else {
    // An inactive link that wasn't revoked is taken to be expired. Revocation is tested first, so
    // a link that is both reads "Revoked".
    auto* mark = shareLabel(link.isRevoked ? QStringLiteral("Revoked") : QStringLiteral("Expired"),
                            theme_.textTheme.labelMedium, s.error, card, QFont::Bold);
    mark->setObjectName(QStringLiteral("linkStateMark"));
    second->addWidget(mark);
  }
  column->addLayout(second);
  return card;
}

void ShareDialog::copyAddress(const ShareLinkEntity& link) {
  // Builds the address anew from the token, as the label in the tile may show it cut short.
  QApplication::clipboard()->setText(QString::fromStdString(shareAddress(link.token)));
  // The copy is made in either case; just the notice depends on the dialog being on screen.
  if (isVisible()) {
    showAppSnackBar(this, QStringLiteral("Link copied to clipboard"), SnackBarLevel::success, std::chrono::seconds(2));
  }
}

void ShareDialog::askToRevoke(const ShareLinkEntity& link) {
  auto* question = new RevokeQuestion(theme_, nullptr);
  question->setObjectName(QStringLiteral("revokeQuestion"));
  applyResponsiveDialogConstraints(question, this);
  QPointer<ShareDialog> self(this);
  // The id is copied out because the question stays open after this method returns, and the tile
  // and its link may have been replaced by the time it is answered.
  const std::string id = link.id;
  // Nothing is revoked unless the question is accepted. With this dialog as the receiver, Qt drops
  // the connection when the dialog is destroyed first.
  connect(question, &QDialog::accepted, this, [self, id] {
    if (self) self->bloc_->add(RevokeShareLink(id));
  });
  projects::showHomeDialog(this, question, theme_);
}

ShareDialog* showShareDialog(QWidget* context, std::shared_ptr<ShareRepository> repository, const QString& projectId,
                             const std::optional<QString>& documentId, const ThemeData& theme) {
  // Without a window to show it on or a repository to work with no dialog is made, so callers have
  // to check the result for null.
  if (!context || !repository) return nullptr;
  // The empty clock makes the constructor fall back to the system time.
  auto* dialog = new ShareDialog(std::move(repository), projectId, documentId, theme, {}, context);
  applyResponsiveDialogConstraints(dialog, context);
  showInWindowDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::collaboration
