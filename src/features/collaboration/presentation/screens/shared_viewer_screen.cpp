/*
 * Builds a loading, an error and a document page up front in one stack, then loads the share on a
 * later turn of the event loop and switches to the page that fits the result. Layout that depends
 * on the window's width is settled in one method, which runs at construction, after a successful
 * load and on every resize. At most one comments widget exists; it is moved between a column
 * beside the text and a bottom sheet, so it has to be back in the column before a closing sheet is
 * deleted.
 */
#include "features/collaboration/presentation/screens/shared_viewer_screen.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QContextMenuEvent>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/theme/color_style.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/modal_layer.h"
#include "features/collaboration/presentation/share_card.h"
#include "features/collaboration/presentation/widgets/external_comment_ui.h"
#include "features/comments/bloc/comments_cubit.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_style.h"
#include "features/projects/presentation/project_destination.h"
#include "core/widgets/shell_style.h"

namespace tellwick::collaboration {

namespace {

// Holds bare pointers, which works because errorPage fills them with string literals. showError
// reads title and message as Latin-1, so characters outside that set would come out garbled.
struct ErrorPage {
  const char* icon;
  const char* title;
  const char* message;
};

ErrorPage errorPage(SharedViewError error) {
  switch (error) {
    case SharedViewError::expired:
      return {"timer_off", "This link has expired",
              "The share link has expired and is no longer available. Ask the author to create a new link."};
    case SharedViewError::revoked:
      return {"block", "This link has been revoked", "The author has revoked access to this shared content."};
    case SharedViewError::notFound:
      return {"description_outlined", "Document not found",
              "The shared document could not be found. It may have been deleted by the author."};
    // Leaves the switch for the general page below, which therefore also serves a value that
    // matches no case.
    case SharedViewError::invalid: break;
  }
  return {"link_off", "This link is invalid",
          "The share link you followed does not exist. Please check the URL and try again."};
}

// "Shared via tellwick", centred, 48 above and below.
QWidget* brandingLine(const ThemeData& theme, QWidget* parent) {
  const ColorScheme s = projects::schemeOf(theme);
  auto* line = new QWidget(parent);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 48, 0, 48);
  row->setSpacing(6);
  row->addStretch(1);
  row->addWidget(shareIcon("menu_book", 16, s.onSurfaceVariant, line));
  auto* text = shareLabel(QStringLiteral("Shared via tellwick"), theme.textTheme.bodySmall, s.onSurfaceVariant, line);
  // Word-wrapped neighbours in the error card would otherwise squeeze it to nothing.
  text->setMinimumHeight(text->sizeHint().height());
  row->addWidget(text);
  row->addStretch(1);
  return line;
}

// A read-only text as tall as its content, so the page scrolls as one.
class PageText : public QTextBrowser {
 public:
  // Both scroll bars are off because the widget grows to its full text height and the surrounding
  // scroll area does the scrolling. The closing setTextSize call always takes effect, since
  // pixels_ still holds 0.
  explicit PageText(QWidget* parent) : QTextBrowser(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setOpenLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A page to read, not to type in: selection by keys stays, the caret is not drawn.
    setCursorWidth(0);
    viewport()->setAutoFillBackground(false);
    setTextSize(18);
  }
  // Through the style sheet, which the application's own would otherwise override on polish.
  void setTextSize(int pixels) {
    // applyWidth calls this on each resize, so an unchanged size returns before the style sheet is
    // set and the text measured again.
    if (pixels == pixels_) return;
    pixels_ = pixels;
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; border: none; font-size: %1px; }").arg(pixels));
    fit();
  }
  // Offered in the selection menu while a selection is made; empty: no entry.
  std::function<void(const QString& selection)> onAddComment;

  // The order matters: setPlainText replaces the content, the line height is then merged over all
  // of it, and headings are formatted on top. Merging leaves properties that the new format does
  // not name, so headings keep the line height set before.
  void setPlain(const QString& text, const std::vector<SharedHeading>& headings = {}) {
    setPlainText(text);
    // Line height 1.8 over every paragraph, headings too: they keep the body's spacing.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(180, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
    for (const SharedHeading& heading : headings) {
      // Each line of the plain text becomes one block, so a heading's line number, counted from 0,
      // is its block number. A number past the end gives an invalid block and the heading is
      // skipped.
      const QTextBlock block = document()->findBlockByNumber(heading.line);
      if (!block.isValid()) continue;
      QTextCursor line(block);
      // Selects the whole line, because a character format merged without a selection would not
      // reach the existing text.
      line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      QTextBlockFormat level;
      level.setHeadingLevel(heading.level);
      line.mergeBlockFormat(level);
      // The size step falls as the level rises: level 1 gives 4 - 1 = 3, level 2 gives 2, level 3
      // gives 1. Level 5 is clamped to 3 and also gives 1, so deep headings stay one step above
      // the body.
      QTextCharFormat look;
      look.setFontWeight(QFont::Bold);
      // As rich text sets its headings: larger by level, relative to the body's size.
      look.setProperty(QTextFormat::FontSizeAdjustment, 4 - std::clamp(heading.level, 1, 3));
      line.mergeCharFormat(look);
    }
    fit();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTextBrowser::resizeEvent(event);
    // A new width wraps the text differently, so the needed height has to be measured again.
    fit();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    // The caller owns the standard menu. exec below blocks until the menu closes, so the pointer
    // keeps it alive for as long as it is shown and deletes it afterwards.
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    // The selection as selected, with its paragraph breaks as line feeds.
    const QString selection = textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
    if (onAddComment && !selection.isEmpty()) {
      menu->addSeparator();
      QAction* add = menu->addAction(QStringLiteral("Add comment"));
      // The text is captured by value, so the comment gets what was selected when the menu opened.
      connect(add, &QAction::triggered, this, [this, selection] { onAddComment(selection); });
    }
    menu->exec(event->globalPos());
  }

 private:
  // Wraps the document to the visible width first, since its height depends on that, then makes
  // the result the minimum height. A document 412.6 high gives 412 + 8 = 420, so the spare 8 more
  // than covers the fraction cut off by the cast.
  void fit() {
    document()->setTextWidth(viewport()->width());
    const int height = static_cast<int>(document()->size().height()) + 8;
    // Setting the minimum height can resize the widget, which calls fit again; the comparison ends
    // that cycle once the height has settled.
    if (minimumHeight() != height) setMinimumHeight(height);
  }

  int pixels_ = 0;
};

// The grip at the top of the comments sheet: dragging it moves the sheet's
// top edge (the viewer clamps the height).
class SheetHandle : public QWidget {
 public:
  // dragTo receives the wanted top edge in window coordinates. It may be empty, in which case
  // moves are ignored.
  SheetHandle(QColor color, std::function<void(int windowY)> dragTo, QWidget* parent)
      : QWidget(parent), color_(color), dragTo_(std::move(dragTo)) {
    setFixedHeight(28);
    setCursor(Qt::SizeVerCursor);
    setAccessibleName(QStringLiteral("Drag to resize"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    // A bar 32 wide and 4 high, centred both ways: 12 above and 12 below fill the fixed height of
    // 28, and a handle 360 wide starts it at (360 - 32) / 2 = 164.
    painter.drawRoundedRect(QRectF((width() - 32) / 2.0, 12, 32, 4), 2, 2);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Remembers how far below the handle's top the press landed. Without it the sheet would jump
    // by that distance on the first move.
    grabOffset_ = event->position().toPoint().y();
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // A move event names no single button as its cause, so the set of held buttons is tested
    // instead.
    if (!(event->buttons() & Qt::LeftButton) || !dragTo_) return;
    // The handle moves along with the sheet, so its own coordinates shift during the drag and the
    // window's are used. Pressed at 10 inside the handle and moved to window position 310, it
    // reports 300.
    dragTo_(mapTo(window(), event->position().toPoint()).y() - grabOffset_);
  }

 private:
  QColor color_;
  std::function<void(int)> dragTo_;
  int grabOffset_ = 0;
};

}  // namespace

// Creates every widget before applyWidth runs, because that method uses the column, the text, the
// open button and the comments parts without null checks. Loading is left to the timer at the end.
SharedViewerScreen::SharedViewerScreen(QString token, SharedViewerServices services, QWidget* parent)
    : QWidget(parent), token_(std::move(token)), services_(std::move(services)) {
  setObjectName(QStringLiteral("sharedViewer"));
  setFocusPolicy(Qt::StrongFocus);
  const ThemeData& theme = services_.theme;
  const ColorScheme s = projects::schemeOf(theme);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, s.surface);
  setPalette(palette);
  stack_ = new QStackedLayout(this);

  // Loading.
  auto* loading = new QWidget(this);
  auto* loadingColumn = new QVBoxLayout(loading);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new LoadingSpinner(s.primary, loading, 48), 0, Qt::AlignHCenter);
  auto* loadingText = shareLabel(QStringLiteral("Loading shared content..."), theme.textTheme.bodyMedium,
                                  s.onSurfaceVariant, loading);
  loadingText->setAccessibleName(QStringLiteral("Loading shared content"));
  loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
  loadingColumn->addStretch(1);
  stack_->addWidget(loading);

  // The error page: one card, named by its title and valued with its message.
  errorPage_ = new QWidget(this);
  auto* errorOuter = new QVBoxLayout(errorPage_);
  errorOuter->addStretch(1);
  auto* card = new ShareCard(s.surfaceContainerLow, s.outlineVariant, 16, errorPage_);
  card->setObjectName(QStringLiteral("sharedErrorCard"));
  // The limits are those for a window 1280 wide and are set once; applyWidth does not touch the
  // card.
  const DialogWidthConstraints width = dialogConstraintsForWindowWidth(1280);
  card->setMaximumWidth(static_cast<int>(width.maxWidth));
  card->setMinimumWidth(static_cast<int>(width.minWidth));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(32, 32, 32, 8);
  cardColumn->setSpacing(12);
  errorIcon_ = new QLabel(card);
  errorIcon_->setAlignment(Qt::AlignCenter);
  cardColumn->addWidget(errorIcon_);
  errorTitle_ = shareLabel(QString(), theme.textTheme.titleLarge, s.onSurface, card, QFont::Bold);
  errorTitle_->setAlignment(Qt::AlignCenter);
  errorTitle_->setWordWrap(true);
  cardColumn->addWidget(errorTitle_);
  errorMessage_ = shareLabel(QString(), theme.textTheme.bodyMedium, s.onSurfaceVariant, card);
  errorMessage_->setAlignment(Qt::AlignCenter);
  errorMessage_->setWordWrap(true);
  cardColumn->addWidget(errorMessage_);
  cardColumn->addWidget(brandingLine(theme, card));
  errorOuter->addWidget(card, 0, Qt::AlignHCenter);
  errorOuter->addStretch(1);
  stack_->addWidget(errorPage_);

  // The document view: the top bar over one scrolling page.
  documentPage_ = new QWidget(this);
  auto* pageColumn = new QVBoxLayout(documentPage_);
  pageColumn->setContentsMargins(0, 0, 0, 0);
  pageColumn->setSpacing(0);
  auto* bar = new QWidget(documentPage_);
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 0, 12, 0);
  barRow->setSpacing(8);
  auto* help = new QToolButton(bar);
  help->setToolTip(QStringLiteral("Help"));
  help->setAccessibleName(QStringLiteral("Help"));
  help->setAutoRaise(true);
  help->setIcon(QIcon(projects::iconPixmap(projects::NavIcon{"help_outline"}, 22, s.onSurfaceVariant, 2.0)));
  help->setIconSize(QSize(22, 22));
  connect(help, &QToolButton::clicked, this, [this] {
    // The hook is optional; without it a click does nothing.
    if (services_.showTutorial) services_.showTutorial(this);
  });
  barRow->addWidget(help);
  // This stretch and the one after the name share the spare width equally, so the brand is centred
  // between the help button and the right-hand controls, not in the window as a whole.
  barRow->addStretch(1);
  barRow->addWidget(shareIcon("menu_book", 22, s.primary, bar));
  auto* brand = shareLabel(QStringLiteral("tellwick"), theme.textTheme.titleLarge, s.primary, bar, QFont::Bold);
  QFont brandFont = brand->font();
  brandFont.setFamilies({QStringLiteral("Helvetica Neue"), QStringLiteral("sans-serif")});
  brandFont.setStyleHint(QFont::SansSerif);
  brandFont.setItalic(true);
  brand->setFont(brandFont);
  brand->setAccessibleName(QStringLiteral("tellwick"));
  brand->setAccessibleDescription(QStringLiteral("heading"));
  barRow->addWidget(brand);
  barRow->addStretch(1);
  chip_ = new QFrame(bar);
  chip_->setObjectName(QStringLiteral("permissionChip"));
  chip_->setAccessibleName(QStringLiteral("Share permission"));
  chip_->setStyleSheet(QStringLiteral("QFrame#permissionChip { border: 1px solid %1; border-radius: 8px; }")
                           .arg(cssColor(s.outlineVariant)));
  auto* chipRow = new QHBoxLayout(chip_);
  chipRow->setContentsMargins(8, 4, 10, 4);
  chipRow->setSpacing(4);
  chipLabel_ = shareLabel(QString(), theme.textTheme.labelMedium, s.onSurface, chip_);
  chipRow->addWidget(chipLabel_);
  // Hidden until showDocument knows the permission to put in it.
  chip_->hide();
  chip_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  barRow->addWidget(chip_, 0, Qt::AlignVCenter);
  open_ = projects::dialogButton(QStringLiteral("Open in tellwick"), projects::ButtonLook::filled, theme, bar, "open_in_new");
  open_->setToolTip(QStringLiteral("Open this share in the tellwick app"));
  open_->setAutoDefault(false);
  connect(open_, &QPushButton::clicked, this, [this] {
    showAppSnackBar(this, QStringLiteral("To open this document in tellwick, make sure you have the app installed."),
                    SnackBarLevel::info, std::chrono::seconds(3));
  });
  barRow->addWidget(open_);
  pageColumn->addWidget(bar);

  auto* scroll = new QScrollArea(documentPage_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With the bar permanently there, the width left for the text does not depend on the text's
  // height. A bar that came and went would change the width, wrap the text anew and so change the
  // height again.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* page = new QWidget(scroll);
  page->setAutoFillBackground(false);
  auto* centred = new QHBoxLayout(page);
  centred->setContentsMargins(0, 0, 0, 0);
  column_ = new QWidget(page);
  // 720 for the text plus a margin of 48 on each side, 816 in all. applyWidth sets this limit and
  // the margins again, so a change here has to be made there too.
  column_->setMaximumWidth(720 + 2 * 48);
  columnLayout_ = new QVBoxLayout(column_);
  columnLayout_->setContentsMargins(48, 32, 48, 0);
  columnLayout_->setSpacing(8);
  projectName_ = shareLabel(QString(), theme.textTheme.titleSmall, s.primary, column_, QFont::DemiBold);
  QFont spaced = projectName_->font();
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  projectName_->setFont(spaced);
  projectName_->setWordWrap(true);
  projectName_->setAccessibleDescription(QStringLiteral("heading"));
  columnLayout_->addWidget(projectName_);
  documentTitle_ = shareLabel(QString(), theme.textTheme.headlineSmall, s.onSurface, column_, QFont::Bold);
  documentTitle_->setWordWrap(true);
  documentTitle_->setAccessibleDescription(QStringLiteral("heading"));
  columnLayout_->addWidget(documentTitle_);
  columnLayout_->addSpacing(16);
  auto* divider = new QFrame(column_);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(s.outlineVariant)));
  columnLayout_->addWidget(divider);
  columnLayout_->addSpacing(16);
  // The member is declared as QTextBrowser because PageText is local to this source file. The
  // later static_casts to PageText are valid only while this stays the sole assignment.
  text_ = new PageText(column_);
  text_->setAccessibleName(QStringLiteral("Shared document text"));
  QPalette textPalette = text_->palette();
  textPalette.setColor(QPalette::Text, s.onSurface);
  text_->setPalette(textPalette);
  columnLayout_->addWidget(text_);
  columnLayout_->addSpacing(16);
  columnLayout_->addWidget(brandingLine(theme, column_));
  // Takes up the spare height, so a short document stays at the top of the page.
  columnLayout_->addStretch(1);
  centred->addWidget(column_);
  scroll->setWidget(page);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(scroll, 1);
  // Sits next to the scroll area, not inside it, so the comments stay in place while the text
  // scrolls.
  commentsColumn_ = new QWidget(documentPage_);
  commentsColumn_->setObjectName(QStringLiteral("sharedCommentsColumn"));
  commentsColumn_->setFixedWidth(360);
  commentsColumn_->setStyleSheet(QStringLiteral("QWidget#sharedCommentsColumn { border-left: 1px solid %1; }")
                                     .arg(cssColor(s.outlineVariant)));
  commentsColumn_->setAttribute(Qt::WA_StyledBackground);
  new QVBoxLayout(commentsColumn_);
  // The left margin of 1 keeps the comments off the border line drawn there.
  commentsColumn_->layout()->setContentsMargins(1, 0, 0, 0);
  commentsColumn_->hide();
  body->addWidget(commentsColumn_);
  pageColumn->addLayout(body, 1);
  stack_->addWidget(documentPage_);
  // Belongs to no layout: it floats over the page, and placeCommentsButton has to position it
  // whenever the page size changes.
  commentsButton_ = projects::dialogButton(QStringLiteral("Comments"), projects::ButtonLook::filled, theme,
                                           documentPage_, "comment");
  commentsButton_->setObjectName(QStringLiteral("sharedCommentsButton"));
  commentsButton_->setToolTip(QStringLiteral("Open comments"));
  commentsButton_->setAutoDefault(false);
  commentsButton_->setMinimumHeight(56);
  commentsButton_->hide();
  connect(commentsButton_, &QPushButton::clicked, this, &SharedViewerScreen::openCommentsSheet);

  stack_->setCurrentIndex(0);
  applyWidth();
  // Loads after the loading view has been shown, and shows the tutorial
  // after the first frame.
  QPointer<SharedViewerScreen> self(this);
  // Passing this as context cancels the call if the screen is destroyed first. The pointer is
  // tested again after load, because a receiver of loaded() may delete the screen.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->load();
    if (self && self->services_.showTutorialIfNeeded) self->services_.showTutorialIfNeeded(self);
  });
}

SharedViewerScreen::~SharedViewerScreen() {
  if (sheet_) {
    // The comments go with the screen, not with the sheet's later deletion.
    returnCommentsToColumn();
    // If finishing the sheet calls returnCommentsToColumn once more, it finds the comments already
    // in the column and does nothing.
    sheet_->finish();
  }
  // Closed here while the comments widget still exists; the base class destructor deletes that
  // widget afterwards, along with the other children.
  if (commentsCubit_) commentsCubit_->close();
}

// Runs once, from the constructor's timer. Either it ends in showError with comments_ still null,
// or it creates the comments where possible and then calls showDocument.
void SharedViewerScreen::load() {
  if (!services_.shares || !services_.database) {
    showError(SharedViewError::invalid);
    return;
  }
  view_ = loadSharedView(*services_.shares, *services_.database, token_.toStdString());
  if (view_.error) {
    showError(*view_.error);
  } else {
    // Commenting needs a link that permits it, a document to attach comments to and a factory that
    // returns a cubit. If one is missing, the document is still shown, without comments and
    // without the menu entry.
    if (view_.link && view_.link->permission == SharePermission::readComment && view_.commentDocumentId &&
        services_.createCommentsCubit) {
      commentsCubit_ = services_.createCommentsCubit();
      if (commentsCubit_) {
        commentsCubit_->loadComments(*view_.commentDocumentId);
        comments_ = new ExternalCommentUI(*view_.commentDocumentId, commentsCubit_, services_.preferences,
                                          services_.theme, {}, commentsColumn_);
        commentsColumn_->layout()->addWidget(comments_);
        text_->setAccessibleName(QStringLiteral("Shared document text. Select text to add comments."));
        QPointer<SharedViewerScreen> self(this);
        // The hook is set only here, which is what makes the menu entry appear. It reads the cubit
        // and the document id when called, and does nothing if the screen is gone.
        static_cast<PageText*>(text_)->onAddComment = [self](const QString& selection) {
          if (!self || !self->commentsCubit_ || !self->view_.commentDocumentId) return;
          showAddCommentFromSelection(self, selection, *self->view_.commentDocumentId, self->commentsCubit_,
                                      self->services_.preferences, self->services_.theme);
        };
      }
    }
    // Comes after the comments are created, because it ends in applyWidth, which reads comments_
    // to choose between column and button.
    showDocument();
  }
  // Keys reach the page (Escape leaves it) also before anything was clicked.
  if (!isAncestorOf(QApplication::focusWidget())) {
    if (state_ == ViewState::loaded) {
      text_->setFocus(Qt::OtherFocusReason);
    } else {
      setFocus(Qt::OtherFocusReason);
    }
  }
  // Stays the last statement: a receiver may delete the screen, so no member may be used after it.
  emit loaded();
}

void SharedViewerScreen::showError(SharedViewError error) {
  const ErrorPage page = errorPage(error);
  const ColorScheme s = projects::schemeOf(services_.theme);
  errorIcon_->setPixmap(projects::iconPixmap(projects::NavIcon{page.icon}, 64, s.error, 2.0));
  errorTitle_->setText(QString::fromLatin1(page.title));
  errorMessage_->setText(QString::fromLatin1(page.message));
  errorPage_->setAccessibleName(errorTitle_->text());
  errorPage_->setAccessibleDescription(errorMessage_->text());
  // With any state but loaded, applyWidth keeps both the comments column and the comments button
  // hidden.
  state_ = ViewState::error;
  stack_->setCurrentWidget(errorPage_);
}

void SharedViewerScreen::showDocument() {
  // The chip follows the link's permission alone; whether comments_ exists plays no part.
  const bool comments = view_.link && view_.link->permission == SharePermission::readComment;
  chipLabel_->setText(comments ? QStringLiteral("View + Comment") : QStringLiteral("View only"));
  chip_->setAccessibleDescription(comments ? QStringLiteral("View and comment") : QStringLiteral("View only"));
  auto* chipRow = static_cast<QHBoxLayout*>(chip_->layout());
  // Index 0 places the icon before the label. Each call would add another icon, so this method
  // must run only once per screen.
  chipRow->insertWidget(0, shareIcon(comments ? "comment" : "visibility", 16,
                                      projects::schemeOf(services_.theme).onSurfaceVariant, chip_));
  chip_->show();
  projectName_->setText(QString::fromStdString(view_.projectName));
  // A link that names no document shows the project's name alone, without an empty title line.
  documentTitle_->setVisible(view_.link && view_.link->documentId);
  documentTitle_->setText(QString::fromStdString(view_.documentTitle));
  static_cast<PageText*>(text_)->setPlain(QString::fromStdString(view_.content), view_.headings);
  // State and current page are both set before applyWidth. It offers comments only in the loaded
  // state, and the button counts as visible, and so gets its position, only once its page is
  // shown.
  state_ = ViewState::loaded;
  stack_->setCurrentWidget(documentPage_);
  applyWidth();
}

void SharedViewerScreen::keyPressEvent(QKeyEvent* event) {
  // Arrow keys can carry the keypad flag, as they do on macOS, and Alt+Left would then fail the
  // exact comparison below.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const bool back = (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) ||
                    (event->key() == Qt::Key_Left && mods == Qt::AltModifier);
  // Without a back hook the key is passed on to the base class like any other.
  if (back && services_.back) {
    services_.back();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void SharedViewerScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidth();
}

// Can be called repeatedly, as it sets everything from the current width. At 500 the margins are
// 16, the text is 16 pixels and the column has no width limit; at 700 they are 48 and 18 with the
// limit of 816, and comments open from the button; at 1000 comments stand beside the text.
void SharedViewerScreen::applyWidth() {
  const bool compact = isCompactWidth(width());
  const int side = compact ? 16 : 48;
  columnLayout_->setContentsMargins(side, 32, side, 0);
  column_->setMaximumWidth(compact ? QWIDGETSIZE_MAX : 720 + 2 * 48);
  open_->setText(compact ? QStringLiteral("Open") : QStringLiteral("Open in tellwick"));
  static_cast<PageText*>(text_)->setTextSize(compact ? 16 : 18);
  const bool comments = state_ == ViewState::loaded && comments_;
  const bool wide = isWideEnoughForComments(width());
  // Widening the window moves an open sheet's comments back beside the text.
  if (wide && sheet_) sheet_->finish();
  // Column and button exclude each other through wide, and both stay hidden while nothing is
  // loaded or commenting is not possible.
  commentsColumn_->setVisible(comments && wide);
  commentsButton_->setVisible(comments && !wide);
  placeCommentsButton();
}

void SharedViewerScreen::placeCommentsButton() {
  // A hidden button is left alone. It is also not visible while another page of the stack is
  // shown, so it has to be placed again once the document page is current.
  if (!commentsButton_->isVisible()) return;
  commentsButton_->adjustSize();
  // Raises the height to at least 56. With a hint of 140 by 40 on a page of 600 by 800, the button
  // is 140 by 56 and sits at x = 600 - 140 - 16 = 444 and y = 800 - 56 - 16 = 728.
  const QSize size = commentsButton_->sizeHint().expandedTo(QSize(0, 56));
  commentsButton_->setGeometry(documentPage_->width() - size.width() - 16, documentPage_->height() - size.height() - 16,
                               size.width(), size.height());
  commentsButton_->raise();
}

void SharedViewerScreen::openCommentsSheet() {
  // sheet_ is a QPointer, so it turns null by itself when the layer is deleted, and a new sheet
  // can then be opened.
  if (!comments_ || sheet_) return;
  const ColorScheme s = projects::schemeOf(services_.theme);
  sheetBody_ = new QWidget;
  auto* column = new QVBoxLayout(sheetBody_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QPointer<SharedViewerScreen> self(this);
  // The handle is the first row, above the scroll area, so its top stands for the sheet's top edge
  // and it does not scroll away with the comments.
  column->addWidget(new SheetHandle(s.onSurfaceVariant, [self](int y) {
    if (self) self->dragCommentsSheetTo(y);
  }, sheetBody_));
  auto* scroll = new QScrollArea(sheetBody_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  // The same widget is moved, not rebuilt, so its state carries over. Changing the parent hides a
  // widget, hence the show() below.
  comments_->setParent(nullptr);
  scroll->setWidget(comments_);
  comments_->show();
  column->addWidget(scroll, 1);
  sheet_ = new ModalLayer(this, sheetBody_, ModalLayer::Placement::bottom, services_.theme);
  sheet_->setSheetSize(0, kSheetStart);
  // Connected before the sheet opens, so that no finish is missed. This is the path that brings
  // the comments back when the sheet is closed.
  connect(sheet_, &ModalLayer::finished, this, [self] {
    if (self) self->returnCommentsToColumn();
  });
  sheet_->open();
}

ModalLayer* SharedViewerScreen::commentsSheet() const { return sheet_; }

void SharedViewerScreen::dragCommentsSheetTo(int windowY) {
  if (!sheet_ || !window()) return;
  const int height = window()->height();
  // Guards the division below.
  if (height <= 0) return;
  // The sheet reaches from windowY to the window's bottom. In a window 1000 high, 300 gives 0.7;
  // 50 gives 0.95, cut to 0.9; 800 gives 0.2, raised to 0.3.
  const double fraction = std::clamp(double(height - windowY) / height, kSheetLeast, kSheetMost);
  sheet_->setSheetSize(0, fraction);
}

void SharedViewerScreen::returnCommentsToColumn() {
  // Makes repeated calls harmless, since both the destructor and the sheet's finished signal can
  // lead here.
  if (!comments_ || comments_->parentWidget() == commentsColumn_) return;
  // A scroll area keeps its widget inside a viewport, so the area itself is the grandparent of the
  // comments.
  if (auto* scroll = qobject_cast<QScrollArea*>(comments_->parentWidget() ? comments_->parentWidget()->parentWidget()
                                                                         : nullptr)) {
    // A scroll area owns the widget set on it. Taking it out first keeps the comments from being
    // deleted with the sheet.
    scroll->takeWidget();
  }
  comments_->setParent(commentsColumn_);
  commentsColumn_->layout()->addWidget(comments_);
  // Needed because the change of parent hid the widget; it appears on screen only while the column
  // itself is visible.
  comments_->show();
}

}  // namespace tellwick::collaboration
