/*
 * Lets someone comment on a document under a name they type in, either from a panel below it or
 * from a dialog that quotes a selected passage. Both ways read and write the same stored name,
 * build the comment with outsideComment and hand it to the comments cubit. The panel widget
 * switches between a name prompt and the comment view: each switch discards the old card and
 * builds a new one. Its list is redrawn from the cubit's state whenever the stream reports a
 * change, so sending a comment doesn't touch the list directly.
 */
#include "features/collaboration/presentation/widgets/external_comment_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

#include <utility>

#include "core/theme/color_style.h"
#include "core/widgets/loading_spinner.h"
#include "features/collaboration/presentation/share_card.h"
#include "features/comments/bloc/comments_cubit.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"
#include "core/widgets/dialog_parts.h"
#include "features/projects/presentation/project_destination.h"
#include "core/widgets/shell_style.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::collaboration {

namespace {

// The colour is taken by value, so the theme's own colour keeps its alpha.
QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

// One comment: avatar initial, author, time, body and "Resolved".
QWidget* commentCard(const comments::CommentEntity& comment, const DateTime& now, const ThemeData& theme, QWidget* parent) {
  const ColorScheme s = projects::schemeOf(theme);
  // Comments marked external get a faint tertiary fill and a tertiary avatar, which sets them
  // apart from the others in the same list.
  auto* card = new ShareCard(comment.isExternal ? withAlpha(s.tertiaryContainer, 0.3) : s.surfaceContainerHighest,
                             Qt::transparent, 10, parent);
  card->setObjectName(QStringLiteral("externalCommentCard"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  const QString author = QString::fromStdString(comment.authorName);
  // The avatar shows the first letter in upper case, "J" for "jane", or "?" when the author's name
  // is empty.
  auto* avatar = shareLabel(author.isEmpty() ? QStringLiteral("?") : author.left(1).toUpper(), theme.textTheme.labelMedium,
                              comment.isExternal ? s.onTertiary : s.onPrimary, card, QFont::Bold);
  avatar->setAlignment(Qt::AlignCenter);
  // A 24 pixel square with a corner radius of 12 comes out as a circle; the two numbers have to
  // change together.
  avatar->setFixedSize(24, 24);
  avatar->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border-radius: 12px; }")
                            .arg(cssColor(comment.isExternal ? s.tertiary : s.primary)));
  first->addWidget(avatar);
  // Created without text so that the styled bold font can be measured first. The name is then cut
  // once at 180 pixels and isn't cut again when the card changes width.
  auto* name = shareLabel(QString(), theme.textTheme.labelLarge, s.onSurface, card, QFont::Bold);
  name->setText(name->fontMetrics().elidedText(author, Qt::ElideRight, 180));
  name->setObjectName(QStringLiteral("commentAuthor"));
  first->addWidget(name, 1);
  auto* time = shareLabel(relativeCommentTime(comment.createdAt, now), theme.textTheme.labelSmall, s.onSurfaceVariant, card);
  time->setObjectName(QStringLiteral("commentTime"));
  first->addWidget(time);
  column->addLayout(first);
  auto* body = shareLabel(QString::fromStdString(comment.body), theme.textTheme.bodySmall, s.onSurface, card);
  body->setWordWrap(true);
  body->setObjectName(QStringLiteral("commentBody"));
  column->addWidget(body);
  // The line with the check mark appears when the comment has a resolution time; the time itself
  // isn't shown.
  if (comment.resolvedAt) {
    auto* resolved = new QHBoxLayout;
    auto* icon = new QLabel(card);
    icon->setPixmap(projects::iconPixmap(projects::NavIcon{"check_circle"}, 14, s.primary, 2.0));
    resolved->addWidget(icon);
    resolved->addWidget(shareLabel(QStringLiteral("Resolved"), theme.textTheme.labelSmall, s.primary, card));
    resolved->addStretch(1);
    column->addLayout(resolved);
  }
  return card;
}

// Asks for a comment on a quoted passage, and for a name when the caller has none. The name field
// and its error label stay null otherwise, so the code below tests them before use. The dialog
// isn't accepted until the required fields hold text, which lets the caller read name() and
// comment() in its accepted handler without checking them again.
class AddCommentDialog : public projects::HomeDialog {
 public:
  AddCommentDialog(const QString& selection, bool askName, const ThemeData& theme) : HomeDialog(theme) {
    setObjectName(QStringLiteral("addCommentDialog"));
    setTitle(QStringLiteral("Add comment"));
    const ColorScheme s = projects::schemeOf(theme);
    // Just the quote on show is shortened; the comment that gets posted carries the whole
    // selection.
    auto* quote = shareLabel(shortenedPassage(selection), theme.textTheme.bodyMedium, s.onSurfaceVariant, this);
    QFont italic = quote->font();
    italic.setItalic(true);
    quote->setFont(italic);
    quote->setWordWrap(true);
    // Leaves room for four lines plus the 8 pixels of padding above and below that the style sheet
    // adds: with a line spacing of 18 that is 4 × 18 + 16 = 88.
    quote->setMaximumHeight(4 * quote->fontMetrics().lineSpacing() + 16);
    quote->setObjectName(QStringLiteral("quotedPassage"));
    quote->setAccessibleName(QStringLiteral("Quoted text"));
    quote->setAccessibleDescription(quote->text());
    quote->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border-left: 3px solid %2; padding: 8px; }")
                             .arg(cssColor(withAlpha(s.primaryContainer, 0.3)), cssColor(s.primary)));
    bodyLayout()->addWidget(quote);
    if (askName) {
      addFieldLabel(QStringLiteral("Your name"));
      name_ = new QLineEdit(this);
      name_->setPlaceholderText(QStringLiteral("e.g. Jane Editor"));
      name_->setAccessibleName(QStringLiteral("Your name"));
      bodyLayout()->addWidget(name_);
      nameError_ = shareLabel(QStringLiteral("Name is required"), theme.textTheme.bodySmall, s.error, this);
      nameError_->hide();
      bodyLayout()->addWidget(nameError_);
    }
    addFieldLabel(QStringLiteral("Your comment"));
    comment_ = new QPlainTextEdit(this);
    comment_->setPlaceholderText(QStringLiteral("What do you think about this passage?"));
    comment_->setAccessibleName(QStringLiteral("Your comment"));
    // Caps the field at about five lines, 5 × 18 + 16 = 106 at a line spacing of 18; longer text
    // scrolls inside it.
    comment_->setMaximumHeight(5 * comment_->fontMetrics().lineSpacing() + 16);
    bodyLayout()->addWidget(comment_);
    commentError_ = shareLabel(QStringLiteral("Comment is required"), theme.textTheme.bodySmall, s.error, this);
    commentError_->hide();
    bodyLayout()->addWidget(commentError_);
    connect(addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, this, &QDialog::reject);
    connect(addFilledButton(QStringLiteral("Add comment")), &QPushButton::clicked, this, [this] {
      // Without a name field there is nothing to fill in, so the name counts as given. Text made
      // of spaces alone trims to nothing and counts as missing.
      const bool nameOk = !name_ || !name_->text().trimmed().isEmpty();
      const bool commentOk = !comment_->toPlainText().trimmed().isEmpty();
      // Both messages are set on each press, so two empty fields are reported together and a
      // message goes away once its field is filled.
      if (nameError_) nameError_->setVisible(!nameOk);
      commentError_->setVisible(!commentOk);
      if (nameOk && commentOk) accept();
    });
  }
  // An empty result means the dialog didn't ask, and the caller then uses the stored name.
  QString name() const { return name_ ? name_->text().trimmed() : QString(); }
  QString comment() const { return comment_->toPlainText().trimmed(); }

 private:
  QLineEdit* name_ = nullptr;
  QLabel* nameError_ = nullptr;
  QPlainTextEdit* comment_ = nullptr;
  QLabel* commentError_ = nullptr;
};

}  // namespace

std::string quotedCommentBody(const std::string& selection, const std::string& comment) {
  // Without a selection the comment goes out as it is, with no empty quote in front.
  if (selection.empty()) return comment;
  // The quote is part of the body text, since outsideComment stores no position in the document.
  // Selection "the cat" and comment "Nice" give > "the cat", then a blank line, then Nice.
  return "> \"" + selection + "\"\n\n" + comment;
}

QString shortenedPassage(const QString& selection) {
  // Exactly 200 characters pass unchanged; 201 become the first 200 plus three dots, 203 in all.
  return selection.size() > 200 ? selection.left(200) + QStringLiteral("...") : selection;
}

// Opens the dialog and returns at once; the comment is posted later from the accepted handler. A
// cancelled dialog posts nothing and stores no name.
void showAddCommentFromSelection(QWidget* context, const QString& selection, const std::string& documentId,
                                 std::shared_ptr<comments::CommentsCubit> comments,
                                 std::shared_ptr<PreferenceStore> preferences, const ThemeData& theme) {
  if (!context || !comments) return;
  std::optional<std::string> stored;
  if (preferences) {
    auto name = preferences->getString(kCommenterNameKey);
    // Three conditions in order: the read succeeded, a value exists, and it isn't empty. If one
    // fails, stored stays empty and the dialog asks for the name, so a failed read costs the user
    // a question and not the comment.
    if (name && name.value() && !name.value()->empty()) stored = *name.value();
  }
  auto* dialog = new AddCommentDialog(selection, !stored, theme);
  // The handler owns copies of what it needs and shares ownership of the cubit and the
  // preferences, because this function has returned by then. The plain dialog pointer is valid
  // here, as the dialog itself is emitting the signal. With context as the receiver, the handler
  // is dropped if that widget goes first.
  QObject::connect(dialog, &QDialog::accepted, context,
                   [dialog, stored, selection, documentId, comments, preferences] {
                     const std::string name = stored ? QString::fromStdString(*stored).trimmed().toStdString()
                                                     : dialog->name().toStdString();
                     // The result is ignored on purpose of the call's form: a name that can't be
                     // saved doesn't hold up the comment.
                     if (preferences) (void)preferences->setString(kCommenterNameKey, name);
                     comments->addComment(outsideComment(documentId, name,
                                                         quotedCommentBody(selection.toStdString(),
                                                                           dialog->comment().toStdString()),
                                                         DateTime::now()));
                   });
  projects::showHomeDialog(context, dialog, theme);
}

QString relativeCommentTime(const DateTime& createdAt, const DateTime& now) {
  // Whole seconds, cut down. A creation time ahead of now gives a negative number, which falls
  // under the first test and reads "Just now".
  const std::int64_t seconds = (now - createdAt).count() / 1'000'000;
  if (seconds < 60) return QStringLiteral("Just now");
  // The limits run upwards and each division truncates: 3599 s give "59m ago", 5400 s give "1h
  // ago", and 6 days and 23 hours, 601200 s, give "6d ago".
  if (seconds < 3600) return QStringLiteral("%1m ago").arg(seconds / 60);
  if (seconds < 86400) return QStringLiteral("%1h ago").arg(seconds / 3600);
  if (seconds < 7 * 86400) return QStringLiteral("%1d ago").arg(seconds / 86400);
  // From 604800 s on the date is shown, converted to local time first so that the day matches the
  // reader's calendar. It is month/day without a year, such as 3/14.
  const DateTime local = createdAt.toLocal();
  return QStringLiteral("%1/%2").arg(local.month()).arg(local.day());
}

// Builds a comment that belongs to the document as a whole: the anchor node is empty and both
// offsets are 0. The id is a fresh random UUID without braces, so two comments with the same text
// stay distinct. The external mark is what commentCard colours by.
comments::CommentEntity outsideComment(const std::string& documentId, const std::string& authorName,
                                       const std::string& body, const DateTime& now) {
  comments::CommentEntity comment;
  comment.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  comment.documentId = documentId;
  comment.anchorNodeId.clear();
  comment.anchorStartOffset = 0;
  comment.anchorEndOffset = 0;
  comment.body = body;
  comment.authorName = authorName;
  comment.createdAt = now;
  comment.isExternal = true;
  return comment;
}

// Either shared object may be null. Without preferences the name isn't remembered and the prompt
// comes first; without the cubit nothing is subscribed, and showComments and sendComment return at
// once.
ExternalCommentUI::ExternalCommentUI(std::string documentId, std::shared_ptr<comments::CommentsCubit> comments,
                                     std::shared_ptr<PreferenceStore> preferences, const ThemeData& theme, Clock clock,
                                     QWidget* parent)
    : QWidget(parent),
      documentId_(std::move(documentId)),
      comments_(std::move(comments)),
      preferences_(std::move(preferences)),
      theme_(theme),
      clock_(std::move(clock)) {
  // Fills in the system time for an empty clock, so clock_ can be called without a check from here
  // on.
  if (!clock_) clock_ = [] { return DateTime::now(); };
  // The layout has to exist before showPanel or showPrompt runs, because both begin with clear(),
  // which empties it.
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(16, 16, 16, 16);
  if (preferences_) {
    auto stored = preferences_->getString(kCommenterNameKey);
    // name_ decides which view opens: with a usable stored name the panel comes up directly,
    // otherwise the prompt asks for one.
    if (stored && stored.value() && !stored.value()->empty()) name_ = *stored.value();
  }
  // The listener holds a guarded pointer, so a state delivered after this widget is gone is
  // ignored.
  QPointer<ExternalCommentUI> self(this);
  if (comments_) {
    watch_ = comments_->stream().listen([self](const comments::CommentsState&) {
      if (self) self->showComments();
    });
  }
  if (name_) {
    showPanel();
  } else {
    showPrompt();
  }
}

ExternalCommentUI::~ExternalCommentUI() { watch_.cancel(); }

// Both views call this first. The layout is emptied of the stretch as well as the card, or each
// switch would leave one more stretch behind.
void ExternalCommentUI::clear() {
  // Deletion is deferred because the switch is usually started by a button or field inside this
  // very card, whose signal is still being delivered. Deleting it on the spot would destroy the
  // sender during its own signal.
  if (content_) content_->deleteLater();
  content_ = nullptr;
  while (layout_->count() > 0) delete layout_->takeAt(0);
}

void ExternalCommentUI::showPrompt() {
  clear();
  const ColorScheme s = projects::schemeOf(theme_);
  auto* card = new ShareCard(s.surfaceContainerLow, s.outlineVariant, 12, this);
  content_ = card;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  column->addWidget(shareLabel(QStringLiteral("Leave a Comment"), theme_.textTheme.titleSmall, s.onSurface, card, QFont::Bold));
  auto* lead = shareLabel(QStringLiteral("Enter the name your comments on this link will carry."),
                            theme_.textTheme.bodySmall, s.onSurfaceVariant, card);
  lead->setWordWrap(true);
  column->addWidget(lead);
  column->addWidget(shareLabel(QStringLiteral("Your name"), theme_.textTheme.labelMedium, s.onSurfaceVariant, card));
  nameField_ = new QLineEdit(card);
  nameField_->setPlaceholderText(QStringLiteral("e.g. Jane Editor"));
  nameField_->setAccessibleName(QStringLiteral("Your name"));
  // Return in the field and the button below lead to the same handler, so both go through the same
  // name check.
  connect(nameField_, &QLineEdit::returnPressed, this, &ExternalCommentUI::chooseName);
  column->addWidget(nameField_);
  nameError_ = shareLabel(QStringLiteral("Name is required"), theme_.textTheme.bodySmall, s.error, card);
  nameError_->hide();
  column->addWidget(nameError_);
  start_ = projects::dialogButton(QStringLiteral("Start Commenting"), projects::ButtonLook::filled, theme_, card);
  start_->setAutoDefault(false);
  connect(start_, &QPushButton::clicked, this, &ExternalCommentUI::chooseName);
  column->addWidget(start_);
  layout_->addWidget(card);
  layout_->addStretch(1);
}

void ExternalCommentUI::chooseName() {
  if (!nameField_) return;
  const QString name = nameField_->text().trimmed();
  // A blank name keeps the prompt open and shows the message; neither name_ nor the stored name is
  // touched.
  if (name.isEmpty()) {
    nameError_->show();
    return;
  }
  name_ = name.toStdString();
  // The name is used for this session whether or not saving it succeeds.
  if (preferences_) (void)preferences_->setString(kCommenterNameKey, *name_);
  showPanel();
}

// Builds the comment view from scratch: a header that folds the body, the input row, the scrolling
// list and the "Change name" button. The list is filled last, once its layout exists.
void ExternalCommentUI::showPanel() {
  clear();
  const ColorScheme s = projects::schemeOf(theme_);
  auto* card = new ShareCard(s.surfaceContainerLow, s.outlineVariant, 12, this);
  content_ = card;
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 8, 12, 12);
  column->setSpacing(8);
  auto* header = new QPushButton(card);
  header->setFlat(true);
  header->setCursor(Qt::PointingHandCursor);
  header->setAccessibleName(QStringLiteral("Comments"));
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(4, 0, 4, 0);
  auto* icon = new QLabel(header);
  icon->setPixmap(projects::iconPixmap(projects::NavIcon{"comment"}, 18, s.primary, 2.0));
  headerRow->addWidget(icon);
  headerRow->addWidget(shareLabel(QStringLiteral("Comments"), theme_.textTheme.titleSmall, s.onSurface, header, QFont::Bold));
  headerRow->addStretch(1);
  headerRow->addWidget(shareLabel(QString::fromStdString(name_.value_or("")), theme_.textTheme.labelSmall,
                                    s.onSurfaceVariant, header));
  auto* arrow = new QLabel(header);
  arrow->setPixmap(projects::iconPixmap(projects::NavIcon{"expand_less"}, 18, s.onSurfaceVariant, 2.0));
  headerRow->addWidget(arrow);
  // A push button takes its size from its own text and icon, not from a layout placed inside it.
  // This one has neither, so the height is set by hand to give the labels room.
  header->setMinimumHeight(40);
  column->addWidget(header);

  auto* body = new QWidget(card);
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(8);
  auto* input = new QHBoxLayout;
  commentField_ = new QPlainTextEdit(body);
  commentField_->setPlaceholderText(QStringLiteral("Add a comment..."));
  commentField_->setAccessibleName(QStringLiteral("Add a comment..."));
  const int line = commentField_->fontMetrics().lineSpacing();
  // The field may take between one and three lines: at a line spacing of 18 that is 34 to 70
  // pixels, and longer text scrolls.
  commentField_->setMinimumHeight(line + 16);
  commentField_->setMaximumHeight(3 * line + 16);
  input->addWidget(commentField_, 1);
  send_ = new QPushButton(body);
  send_->setProperty("variant", "filled");
  send_->setToolTip(QStringLiteral("Send comment"));
  send_->setAccessibleName(QStringLiteral("Send comment"));
  send_->setIcon(QIcon(projects::iconPixmap(projects::NavIcon{"send"}, 18, s.onPrimary, 2.0)));
  send_->setMinimumSize(40, 40);
  // The radius of 20 is half the minimum size of 40, which makes the button round at that size.
  send_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border-radius: 20px; }").arg(cssColor(s.primary)));
  connect(send_, &QPushButton::clicked, this, &ExternalCommentUI::sendComment);
  input->addWidget(send_, 0, Qt::AlignTop);
  bodyColumn->addLayout(input);
  auto* scroll = new QScrollArea(body);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The list grows with its comments up to this height and scrolls beyond it, so a long discussion
  // can't push the card ever taller.
  scroll->setMaximumHeight(400);
  list_ = new QWidget(scroll);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(8);
  scroll->setWidget(list_);
  bodyColumn->addWidget(scroll);
  changeName_ = projects::dialogButton(QStringLiteral("Change name"), projects::ButtonLook::text, theme_, body, "edit");
  changeName_->setAutoDefault(false);
  connect(changeName_, &QPushButton::clicked, this, [this] {
    // Forgotten in memory only: the stored name stays until a new one is chosen.
    name_.reset();
    showPrompt();
  });
  bodyColumn->addWidget(changeName_, 0, Qt::AlignLeft);
  column->addWidget(body);
  connect(header, &QPushButton::clicked, this, [body, arrow, s] {
    // The body is toggled first and its visibility read again for the arrow, so the icon matches
    // the new state: expand_less while open, expand_more while folded. The colours are captured by
    // value because s is local to showPanel.
    body->setVisible(!body->isVisible());
    arrow->setPixmap(projects::iconPixmap(projects::NavIcon{body->isVisible() ? "expand_less" : "expand_more"}, 18,
                                          s.onSurfaceVariant, 2.0));
  });
  layout_->addWidget(card);
  layout_->addStretch(1);
  // Fills the new list from the cubit's current state, as the stream may stay silent until
  // something changes.
  showComments();
}

// Sends the trimmed text under the current name, without a quote. Blank text is ignored silently
// and leaves the field as it is.
void ExternalCommentUI::sendComment() {
  if (!commentField_ || !name_ || !comments_) return;
  const QString text = commentField_->toPlainText().trimmed();
  if (text.isEmpty()) return;
  comments_->addComment(outsideComment(documentId_, *name_, text.toStdString(), clock_()));
  // The field is emptied right after the hand-over, without waiting for an outcome; the comment
  // shows up in the list when the cubit reports a new state.
  commentField_->clear();
}

void ExternalCommentUI::showComments() {
  if (!listLayout_ || !comments_) return;
  // Rebuilds the whole list for each state. The items are deleted here and their widgets later
  // through the event loop, since a layout item doesn't own its widget.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    if (QWidget* widget = item->widget()) widget->deleteLater();
    delete item;
  }
  const ColorScheme s = projects::schemeOf(theme_);
  const comments::CommentsState& state = comments_->state();
  // Loading is tested before the comments, so a reload shows the spinner even when the state still
  // holds some, and "No comments yet" can't appear before the load is over.
  if (state.status == comments::CommentsStatus::loading) {
    listLayout_->addWidget(new LoadingSpinner(s.primary, list_, 20), 0, Qt::AlignHCenter);
  } else if (state.comments.empty()) {
    auto* none = shareLabel(QStringLiteral("No comments yet. Be the first to leave feedback!"), theme_.textTheme.bodySmall,
                              s.onSurfaceVariant, list_);
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    listLayout_->addWidget(none);
  } else {
    // One reading of the clock serves the whole list, so comments of the same age get the same
    // text. The ages stand still until the next redraw.
    const DateTime now = clock_();
    for (const comments::CommentEntity& comment : state.comments) listLayout_->addWidget(commentCard(comment, now, theme_, list_));
  }
}

}  // namespace tellwick::collaboration
