/*
 * Draws the comments of one document and passes the user's actions on to the cubit. The panel
 * builds its header once and subscribes to the cubit. Each state then goes through rebuild(),
 * which throws away the list and creates new cards by walking the threads recursively. The cards
 * hold no comment of their own, only callbacks that capture an id, so an action travels from card
 * to cubit and comes back as a new state. The reply field and its parent comment are shared
 * between rebuild(), makeReplyField() and submitReply(), and are set or cleared together.
 */
#include "features/comments/presentation/comments_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/comments/bloc/comment_display.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::comments {

namespace {

// A header title cut with an ellipsis in a narrow panel, its whole text then in the tooltip.
class ElidingTitle : public QLabel {
 public:
  using QLabel::QLabel;
  // A width of zero lets the layout squeeze the title below the length of its text. QLabel's own
  // hint would hold the full width, and the text would never be cut.
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

 protected:
  // Called for its effect on the tooltip, which has to follow the new width; the returned text is
  // not needed here.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    shown();
  }
  // Replaces QLabel's painting, since that would draw the uncut text. The label's own alignment
  // and any rich text therefore have no effect.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown());
  }

 private:
  // The text as it fits; the tooltip holds the whole of a cut one.
  QString shown() {
    // text() stays whole and only the drawn copy is cut, so the cut is worked out afresh at each
    // width and a wider panel brings the letters back.
    const QString whole = text();
    const QString fits = fontMetrics().elidedText(whole, Qt::ElideRight, contentsRect().width());
    setToolTip(fits == whole ? QString() : whole);
    return fits;
  }
};

constexpr int kPanelWidth = 320;
constexpr int kHeaderHeight = 48;
constexpr int kIndentPerLevel = 16;
// The deepest level drawn, counted from 0 for a thread's root. Cards at level 2 offer no reply,
// and replies to them are not drawn.
constexpr int kMaxDepth = 2;

// The callback is copied into the connection, so the caller's object may go away after the call.
// An empty one gives a button that does nothing.
QPushButton* commentsTextButton(const QString& text, QWidget* parent, const std::function<void()>& onClick) {
  auto* b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  // Compact, so that a card's actions fit the panel's width.
  b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  b->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 4px; min-width: 0px; }"));
  QObject::connect(b, &QPushButton::clicked, parent, [onClick] {
    if (onClick) onClick();
  });
  return b;
}

// An icon of the icon font, drawn by its name; the tooltip is what assistive technology reads.
QToolButton* commentsToolButton(const QString& icon, const QString& tooltip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setFont(fonts::iconFont(false, 18));
  b->setText(icon);
  // Measured as words, the names would make each button as wide as its
  // letters and leave the title no room in a narrow panel.
  b->setFixedSize(32, 32);
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setAutoRaise(true);
  return b;
}

QLabel* commentsIconLabel(const QString& icon, int size, QWidget* parent) {
  auto* label = new QLabel(icon, parent);
  label->setFont(fonts::iconFont(true, size));
  label->setAccessibleName(QString());  // decoration only
  return label;
}

// Takes every item out, going down into nested layouts. A nested layout is its own item, so
// deleting the item frees it too. Widgets go through deleteLater() because a rebuild can be set
// off by a click inside one of these cards, and deleting the button at once would destroy it while
// its signal is still being handled.
void commentsClearLayout(QLayout* layout) {
  while (auto* item = layout->takeAt(0)) {
    if (auto* w = item->widget()) w->deleteLater();
    if (auto* l = item->layout()) commentsClearLayout(l);
    delete item;
  }
}

}  // namespace

// Everything shown is fixed at construction. There is no update method: a changed comment gets a
// new card from CommentsPanel::rebuild().
CommentCard::CommentCard(const CommentEntity& comment, bool active, int depth, Callbacks callbacks,
                         const DateTime& now, Confirm confirm, QWidget* parent)
    : QFrame(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("commentCard"));
  setFrameShape(QFrame::StyledPanel);
  setProperty("active", active);
  setProperty("resolved", comment.isResolved());
  setAutoFillBackground(active || comment.isResolved());
  if (active) {
    // A light tint of the accent, so the accent-coloured actions stay legible.
    QPalette tinted = palette();
    const QColor base = tinted.color(QPalette::Base);
    const QColor accent = tinted.color(QPalette::Highlight);
    // Four parts base to one part accent, in whole numbers: a base of 255 and an accent of 55 give
    // (1020 + 55) / 5 = 215.
    const auto mix = [](int a, int b) { return (a * 4 + b) / 5; };
    tinted.setColor(QPalette::Window, QColor(mix(base.red(), accent.red()), mix(base.green(), accent.green()),
                                             mix(base.blue(), accent.blue())));
    setPalette(tinted);
    setBackgroundRole(QPalette::Window);
  } else if (comment.isResolved()) {
    setBackgroundRole(QPalette::AlternateBase);
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 10, 6);
  auto* first = new QHBoxLayout;
  if (depth > 0) first->addWidget(new QLabel(QStringLiteral("↳"), this));
  const QString name = QString::fromStdString(comment.authorName);
  // A comment without an author name still gets an avatar, with a question mark in place of the
  // initial.
  auto* avatar = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), this);
  avatar->setObjectName(comment.isExternal ? QStringLiteral("externalAvatar") : QStringLiteral("avatar"));
  avatar->setAlignment(Qt::AlignCenter);
  const int size = depth > 0 ? 22 : 28;
  avatar->setFixedSize(size, size);
  // A radius of half the side turns the square label into a circle: 14 for a root's 28 pixels, 11
  // for a reply's 22.
  avatar->setStyleSheet(QStringLiteral("border-radius: %1px; background: palette(%2); color: palette(%3);")
                            .arg(size / 2)
                            .arg(comment.isExternal ? QStringLiteral("link-visited") : QStringLiteral("highlight"))
                            .arg(QStringLiteral("highlighted-text")));
  first->addWidget(avatar);
  auto* who = new QVBoxLayout;
  // The bold tag makes this label rich text, so the name is escaped; otherwise a "<" in it would
  // be read as the start of a tag.
  auto* author = new QLabel(QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped()), this);
  author->setEnabled(!comment.isResolved());
  who->addWidget(author);
  // Worked out once against the given time. The text moves on only when the panel builds a new
  // card.
  auto* when = new QLabel(formatRelativeTime(comment.createdAt, now), this);
  when->setObjectName(QStringLiteral("commentTime"));
  when->setEnabled(false);
  who->addWidget(when);
  first->addLayout(who, 1);
  if (comment.isResolved()) first->addWidget(new QLabel(QStringLiteral("✓"), this));
  column->addLayout(first);

  auto* body = new QLabel(QString::fromStdString(comment.body), this);
  body->setObjectName(QStringLiteral("commentBody"));
  body->setWordWrap(true);
  // An explicit minimum overrides the label's hint, which a long unbroken word would make wider
  // than the panel.
  body->setMinimumWidth(1);
  if (comment.isResolved()) {
    QFont struck = body->font();
    struck.setStrikeOut(true);
    body->setFont(struck);
    body->setEnabled(false);
  }
  column->addWidget(body);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(2);
  if (comment.isExternal) {
    auto* chip = new QLabel(QStringLiteral("External"), this);
    chip->setObjectName(QStringLiteral("externalChip"));
    actions->addWidget(chip);
  }
  actions->addStretch(1);
  // A reply needs both a callback, which the panel leaves out at the deepest level, and an open
  // comment; a resolved one has to be reopened first.
  if (callbacks_.reply && !comment.isResolved()) {
    actions->addWidget(commentsTextButton(QStringLiteral("Reply"), this, callbacks_.reply));
  }
  if (comment.isResolved()) {
    actions->addWidget(commentsTextButton(QStringLiteral("Reopen"), this, callbacks_.reopen));
  } else {
    actions->addWidget(commentsTextButton(depth == 0 ? QStringLiteral("Resolve Thread") : QStringLiteral("Resolve"),
                                          this, callbacks_.resolve));
  }
  auto* remove = commentsToolButton(QStringLiteral("delete"), QStringLiteral("Delete comment"), this);
  remove->setObjectName(QStringLiteral("deleteComment"));
  // An empty Confirm falls back to the message box. The choice is copied into the click handler,
  // because the constructor's argument is gone by the time of a click.
  Confirm ask = confirm ? std::move(confirm) : Confirm(&CommentCard::confirmDelete);
  connect(remove, &QToolButton::clicked, this, [this, ask] {
    if (ask(this) && callbacks_.remove) callbacks_.remove();
  });
  actions->addWidget(remove);
  column->addLayout(actions);
}

// Blocks until the box is closed. With buttons added by hand, the value exec() returns does not
// tell which was pressed, so the clicked button is compared instead. Closing the box any other way
// counts as a refusal.
bool CommentCard::confirmDelete(QWidget* parent) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Delete Comment"),
                  QStringLiteral("Are you sure you want to delete this comment? This action cannot be undone."),
                  QMessageBox::NoButton, parent);
  box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  auto* remove = box.addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
  box.exec();
  return box.clickedButton() == remove;
}

// Buttons accept their own left presses, so pressing "Reply" does not also count as a tap. The tap
// may make the panel discard this card, but deleteLater() keeps it alive until control is back in
// the event loop, so the base call afterwards still has a valid object.
void CommentCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && callbacks_.tap) callbacks_.tap();
  QFrame::mousePressEvent(event);
}

// Shares ownership of the cubit. Without a clock the panel uses the system time; an empty confirm
// is handed on as it is, and each card then falls back to its own box.
CommentsPanel::CommentsPanel(std::shared_ptr<CommentsCubit> cubit, std::string documentId, std::string authorName,
                             Callbacks callbacks, QWidget* parent, Clock clock, CommentCard::Confirm confirm)
    : QWidget(parent),
      cubit_(std::move(cubit)),
      documentId_(std::move(documentId)),
      authorName_(std::move(authorName)),
      callbacks_(std::move(callbacks)),
      clock_(clock ? std::move(clock) : Clock([] { return DateTime::now(); })),
      confirm_(std::move(confirm)) {
  setFixedWidth(kPanelWidth);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::VLine);
  outer->addWidget(divider);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  outer->addLayout(column, 1);

  auto* header = new QWidget(this);
  header->setFixedHeight(kHeaderHeight);
  auto* row = new QHBoxLayout(header);
  row->addWidget(commentsIconLabel(QStringLiteral("comment"), 20, header));
  title_ = new ElidingTitle(header);
  title_->setObjectName(QStringLiteral("commentsTitle"));
  // The title takes its whole width before the spare room goes to the gap;
  // only a panel too narrow for it cuts it.
  row->addWidget(title_);
  mutedTotal_ = new QLabel(header);
  mutedTotal_->setObjectName(QStringLiteral("commentsTotal"));
  mutedTotal_->setEnabled(false);
  row->addWidget(mutedTotal_);
  row->addStretch(1);
  auto* add = commentsToolButton(QStringLiteral("add"), QStringLiteral("Add comment (Ctrl+Alt+M)"), header);
  connect(add, &QToolButton::clicked, this, [this] {
    if (callbacks_.addComment) callbacks_.addComment();
  });
  row->addWidget(add);
  // Created without icon or tooltip, because both depend on the state; the rebuild() at the end of
  // this constructor fills them in.
  visibility_ = commentsToolButton(QString(), QString(), header);
  visibility_->setObjectName(QStringLiteral("resolvedToggle"));
  connect(visibility_, &QToolButton::clicked, this, [this] { cubit_->toggleShowResolved(); });
  row->addWidget(visibility_);
  auto* close = commentsToolButton(QStringLiteral("close"), QStringLiteral("Close comments"), header);
  connect(close, &QToolButton::clicked, this, [this] {
    if (callbacks_.close) callbacks_.close();
  });
  row->addWidget(close);
  column->addWidget(header);
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  column->addWidget(rule);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Cards wrap to the panel's width rather than scroll sideways.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body_ = new QWidget(scroll);
  // The layout installs itself on body_ and is not kept in a member. rebuild() fetches it from
  // there and casts it to QVBoxLayout, so its type must not change without that cast.
  new QVBoxLayout(body_);
  scroll->setWidget(body_);
  column->addWidget(scroll, 1);

  // Comes last because rebuild() uses the title, total, toggle and body created above. The direct
  // call shows the current state at once, without waiting for the stream to deliver one.
  subscription_ = cubit_->stream().listen([this](const CommentsState&) { rebuild(); });
  rebuild();
}

// The listener captures a bare pointer to the panel, and the shared cubit may outlive it, so no
// state may arrive after this point.
CommentsPanel::~CommentsPanel() { subscription_.cancel(); }

// Updates the header, sets aside the typed reply, empties the list and fills it with one of four
// views: progress, error, empty or threads. The typed text goes back in at the end.
void CommentsPanel::rebuild() {
  const CommentsState& state = cubit_->state();
  const auto heading = commentsPanelTitle(state.unresolvedCount(), static_cast<int>(state.comments.size()));
  title_->setText(heading.title);
  mutedTotal_->setText(heading.mutedTotal.value_or(QString()));
  mutedTotal_->setVisible(heading.mutedTotal.has_value());
  visibility_->setText(state.showResolved ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
  visibility_->setToolTip(state.showResolved ? QStringLiteral("Hide resolved") : QStringLiteral("Show resolved"));
  visibility_->setAccessibleName(visibility_->toolTip());

  // A rebuild keeps what is being typed into an open reply field.
  const QString typing = replyField_ ? replyField_->toPlainText() : QString();
  const std::optional<std::string> typingFor = replyParent_ ? std::optional(replyParent_->id) : std::nullopt;
  // Forgotten before the widgets are dropped, so that neither member refers to a field on its way
  // out. Both stay empty unless addThread() opens a field again below.
  replyField_ = nullptr;
  replyParent_.reset();
  auto* list = static_cast<QVBoxLayout*>(body_->layout());
  commentsClearLayout(list);

  if (state.status == CommentsStatus::loading) {
    auto* progress = new QProgressBar(body_);
    // An equal minimum and maximum of 0 makes Qt show a busy bar without a percentage.
    progress->setRange(0, 0);
    list->addWidget(progress);
  } else if (state.status == CommentsStatus::error) {
    auto* error = new QLabel(QStringLiteral("⚠ ") + QString::fromStdString(state.errorMessage.value_or(
                                                        "Error loading comments")),
                             body_);
    error->setObjectName(QStringLiteral("commentsError"));
    error->setWordWrap(true);
    list->addWidget(error);
  } else if (auto top = state.topLevelComments(); top.empty()) {
    auto* icon = commentsIconLabel(QStringLiteral("chat_bubble_outline"), 48, body_);
    icon->setAlignment(Qt::AlignCenter);
    icon->setEnabled(false);
    list->addWidget(icon);
    auto* empty = new QLabel(body_);
    empty->setObjectName(QStringLiteral("commentsEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setText(QStringLiteral("%1\n\nSelect text, then click + above\nor press Ctrl+Alt+M")
                       .arg(state.showResolved ? QStringLiteral("No comments yet")
                                               : QStringLiteral("No unresolved comments")));
    list->addWidget(empty);
  } else {
    for (const auto& comment : top) addThread(list, state, comment, 0);
  }
  // Takes up the spare height, so that a few cards stay at the top and are not spread over the
  // panel.
  list->addStretch(1);
  // The text returns only to a field for the same parent. If the user was answering comment A and
  // the new state opens a field under B, B starts empty.
  if (replyField_ && typingFor && replyParent_ && *typingFor == replyParent_->id) replyField_->setPlainText(typing);
}

// Adds a card, then its open reply field if there is one, then its replies by recursion, so a
// whole thread lies in reading order in one flat list. Indents at depths 0, 1 and 2 are 0, 16 and
// 32 pixels.
void CommentsPanel::addThread(QVBoxLayout* list, const CommentsState& state, const CommentEntity& comment,
                              int depth) {
  // The callbacks run long after this call, when the vector that holds the comment is gone, so
  // they carry a copy of the id and no reference to the comment.
  const std::string id = comment.id;
  const bool topLevel = !comment.isReply();
  CommentCard::Callbacks calls;
  calls.tap = [this, id] {
    // The cubit goes first, so the comment has been made active by the time the owner hears of the
    // tap.
    cubit_->setActiveComment(id);
    if (callbacks_.commentTapped) callbacks_.commentTapped(id);
  };
  // A root resolves its whole thread, a reply only itself.
  calls.resolve = [this, id, topLevel] {
    if (topLevel) cubit_->resolveThread(id);
    else cubit_->resolveComment(id);
  };
  calls.reopen = [this, id] { cubit_->unresolveComment(id); };
  calls.remove = [this, id] { cubit_->deleteComment(id); };
  if (depth < kMaxDepth) calls.reply = [this, id] { cubit_->startReply(id); };
  auto* card = new CommentCard(comment, state.activeCommentId == id, depth, std::move(calls), clock_(), confirm_,
                               body_);
  auto* indented = new QHBoxLayout;
  indented->setContentsMargins(kIndentPerLevel * depth, 0, 0, 0);
  indented->addWidget(card);
  list->addLayout(indented);
  if (state.replyingToId == id) list->addWidget(makeReplyField(comment, depth + 1));
  if (depth < kMaxDepth) {
    for (const auto& reply : state.repliesFor(id)) addThread(list, state, reply, depth + 1);
  }
}

// Besides returning the box it sets replyField_ and replyParent_, on which submitReply() depends.
// The parent is kept as a copy, since the caller's reference does not outlast the rebuild.
QWidget* CommentsPanel::makeReplyField(const CommentEntity& parent, int depth) {
  auto* box = new QWidget(body_);
  box->setObjectName(QStringLiteral("replyField"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(kIndentPerLevel * depth, 0, 0, 0);
  column->addWidget(new QLabel(QStringLiteral("Replying to ") + QString::fromStdString(parent.authorName), box));
  replyField_ = new QPlainTextEdit(box);
  replyField_->setPlaceholderText(QStringLiteral("Write a reply..."));
  const int line = replyField_->fontMetrics().lineSpacing();
  // Between one and three lines high, plus 12 pixels: with a line spacing of 16 that is 28 to 60.
  // Longer text scrolls inside the field.
  replyField_->setMinimumHeight(line + 12);
  replyField_->setMaximumHeight(3 * line + 12);
  column->addWidget(replyField_);
  replyParent_ = parent;
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(commentsTextButton(QStringLiteral("Cancel"), box, [this] {
    // Emptied before the cubit is told, so a rebuild that happens meanwhile has no abandoned text
    // to carry over.
    if (replyField_) replyField_->clear();
    cubit_->cancelReply();
  }));
  buttons->addWidget(commentsTextButton(QStringLiteral("Reply"), box, [this] { submitReply(); }));
  column->addLayout(buttons);
  // Focus is set on the next turn of the event loop, once the box has been placed in the panel.
  // With the field as context, the call is dropped if the field is deleted first.
  QTimer::singleShot(0, replyField_, [field = replyField_] { field->setFocus(); });
  return box;
}

// Does nothing when no reply field is open, so a caller outside the panel need not check first.
void CommentsPanel::submitReply() {
  if (!replyField_ || !replyParent_) return;
  auto reply = buildCommentReply(*replyParent_, replyField_->toPlainText(), documentId_, authorName_, clock_());
  if (!reply) return;  // blanks: the field stays open
  // The reply already holds the text. Clearing comes before addComment() because a state arriving
  // while the reply is still open would rebuild the panel and put the sent text back into the
  // field.
  replyField_->clear();
  cubit_->addComment(*reply);
  cubit_->cancelReply();
}

}  // namespace tellwick::comments
