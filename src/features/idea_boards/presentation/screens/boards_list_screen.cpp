/*
 * Shows a project's boards as a scrolling grid of cards, or an invitation to create one when there
 * are none. setBoards replaces all the cards and picks which of the two views is visible;
 * placeCards then works out the columns and sizes the grid by hand, and runs again on each resize.
 * A card draws its own background, cover and border and lays out its labels itself. Taps and menu
 * choices travel from the card through the list's callbacks, with a copy of the board they
 * concern.
 */
#include "features/idea_boards/presentation/screens/boards_list_screen.h"

#include <QAction>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

#include <cmath>

#include "core/utils/safe_bottom_padding.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_style.h"
#include "core/widgets/shell_style.h"

namespace tellwick::idea_boards {

namespace {

// Height of the strip under the cover that holds the title, the count and the menu button.
// resizeEvent and paintEvent both measure from it, and the label offsets (the count ends 52 px
// down) must fit inside.
constexpr int kCardFooter = 64;

}  // namespace

// The button has no text, so the tooltip doubles as its accessible name. It is in no layout: the
// caller has to move it into place.
QPushButton* boardsFloatingButton(const QString& icon, const QString& tooltip, const ThemeData& theme, QWidget* parent) {
  auto* fab = new QPushButton(parent);
  fab->setToolTip(tooltip);
  fab->setAccessibleName(tooltip);
  fab->setIconSize({24, 24});
  fab->setFixedSize(56, 56);
  fab->setCursor(Qt::PointingHandCursor);
  styleBoardsFloatingButton(fab, icon, theme);
  return fab;
}

// Touches only the icon and the colours, so it can run again on a theme switch without undoing a
// size that the caller changed.
void styleBoardsFloatingButton(QPushButton* fab, const QString& icon, const ThemeData& theme) {
  const ColorScheme s = projects::schemeOf(theme);
  fab->setIcon(projects::homeIcon(icon, s.onPrimaryContainer, 24));
  fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 16px; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(s.primaryContainer.name(), s.primaryContainer.darker(106).name()));
}

// Only exactly one is singular; zero reads "0 items".
QString boardItemCountText(std::int64_t count) {
  return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}

// The body reads board_ and not the parameter, which has been moved from by then.
BoardCard::BoardCard(IdeaBoardEntity board, std::function<void()> onTap, std::function<void()> onRename,
                     std::function<void()> onDelete, const ThemeData& theme, QWidget* parent, QImage cover)
    : QFrame(parent), board_(std::move(board)), cover_(std::move(cover)), onTap_(std::move(onTap)), theme_(theme) {
  setObjectName(QStringLiteral("boardCard"));
  // Focus by Tab or click is what lets keyPressEvent open the card and paintEvent draw the focus
  // border.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  const QString title = QString::fromStdString(board_.title);
  setAccessibleName(title);
  setAccessibleDescription(boardItemCountText(board_.pinCount));
  const ColorScheme s = projects::schemeOf(theme_);
  // Created without text: the title is cut to the card's width, which is first known in
  // resizeEvent.
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  projects::styleLabel(title_, theme_.textTheme.titleSmall, s.onSurface, 600);
  count_ = new QLabel(boardItemCountText(board_.pinCount), this);
  projects::styleLabel(count_, theme_.textTheme.bodySmall, s.onSurfaceVariant);
  menu_ = new IconButton(QStringLiteral("more_vert"), false, QStringLiteral("Board options"), theme_, this);
  // The actions belong to the card and not to the menu. Each click builds a new menu that deletes
  // itself on closing, while the actions live on for the next one and for setTheme to recolour.
  rename_ = new QAction(projects::homeIcon(QStringLiteral("edit"), s.onSurface), QStringLiteral("Rename"), this);
  delete_ = new QAction(projects::homeIcon(QStringLiteral("delete"), s.onSurface), QStringLiteral("Delete"), this);
  connect(rename_, &QAction::triggered, this, [onRename = std::move(onRename)] {
    if (onRename) onRename();
  });
  connect(delete_, &QAction::triggered, this, [onDelete = std::move(onDelete)] {
    if (onDelete) onDelete();
  });
  connect(menu_, &QAbstractButton::clicked, this, [this] {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(rename_);
    menu->addAction(delete_);
    menu->popup(menu_->mapToGlobal(QPoint(0, menu_->height())));
  });
}

// For a card of 240 × 224 with a 40 px button, the footer starts at 160, the button sits at (196,
// 172), and the text is 180 wide. It ends at 192, which leaves 4 px before the button.
void BoardCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  const int footerTop = height() - kCardFooter;
  const QSize button = menu_->sizeHint();
  menu_->setGeometry(width() - button.width() - 4, footerTop + (kCardFooter - button.height()) / 2, button.width(),
                     button.height());
  // A card narrower than its button and margins would give a negative width; zero is the floor.
  const int textWidth = std::max(0, width() - 12 - button.width() - 8);
  title_->setGeometry(12, footerTop + 10, textWidth, 22);
  // Shortens from the full board title and not from the label's text, so letters that were cut
  // come back when the card widens.
  title_->setText(title_->fontMetrics().elidedText(QString::fromStdString(board_.title), Qt::ElideRight, textWidth));
  count_->setGeometry(12, footerTop + 34, textWidth, 18);
}

void BoardCard::setTheme(const ThemeData& theme) {
  theme_ = theme;
  const ColorScheme s = projects::schemeOf(theme_);
  projects::styleLabel(title_, theme_.textTheme.titleSmall, s.onSurface, 600);
  projects::styleLabel(count_, theme_.textTheme.bodySmall, s.onSurfaceVariant);
  menu_->setTheme(theme_);
  rename_->setIcon(projects::homeIcon(QStringLiteral("edit"), s.onSurface));
  delete_->setIcon(projects::homeIcon(QStringLiteral("delete"), s.onSurface));
  // The background, icon and border are painted from theme_ directly, so a repaint has to be
  // requested.
  update();
}

void BoardCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme s = projects::schemeOf(theme_);
  QPainterPath shape;
  // The half-pixel inset centres the 1 px border on whole pixels, so it is drawn crisp and inside
  // the card.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  painter.fillPath(shape, s.surfaceContainerLow.isValid() ? s.surfaceContainerLow : s.surface);
  // Everything up to setClipping(false) is cut to the rounded corners, the cover included.
  painter.setClipPath(shape);
  // The board's first picture fills the panel; without one, the collections icon.
  const QRectF panel(0, 0, width(), height() - kCardFooter);
  painter.fillRect(panel, s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surfaceVariant);
  if (!cover_.isNull() && !panel.isEmpty()) {
    // Scales the cover until it fills the panel both ways, then centres it. A 400 × 200 cover in a
    // 200 × 160 panel becomes 320 × 160 and starts at x = -60, so 60 px are lost on each side.
    const QSizeF filled = QSizeF(cover_.size()).scaled(panel.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(panel.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, cover_);
  } else {
    QColor dim = s.onSurfaceVariant;
    dim.setAlphaF(0.5);
    projects::paintHomeIcon(painter, QRectF(panel.center() - QPointF(24, 24), QSizeF(48, 48)),
                            QStringLiteral("collections"), dim);
  }
  // The border comes last and unclipped; the clip would cut off the outer half of its stroke.
  painter.setClipping(false);
  painter.setPen(hasFocus() ? QPen(s.primary, 2) : QPen(s.outlineVariant, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(shape);
}

void BoardCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // Tests the point of release, so a press that is dragged off the card before letting go opens
  // nothing.
  if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void BoardCard::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    // A handled key stops here. Other keys go to the base class, which leaves them to the parent
    // widgets.
    return;
  }
  QFrame::keyPressEvent(event);
}

// The scroll area and the empty view share the same place in the column, and setBoards shows one
// of them at a time. Starting with an empty list settles that before any boards arrive.
BoardsListScreen::BoardsListScreen(BoardsListCallbacks callbacks, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), theme_(theme) {
  setObjectName(QStringLiteral("boardsListScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  auto* title = new QLabel(QStringLiteral("Idea Boards"), appBar);
  title_ = title;
  projects::markAccessibleHeading(title);
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, appBar);
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.onHelp) callbacks_.onHelp();
  });
  bar->addWidget(title, 1);
  bar->addWidget(help_);
  column->addWidget(appBar);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The grid has no layout of its own, so placeCards sets its size and the scroll area must not
  // override it.
  scroll_->setWidgetResizable(false);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_ = new QWidget;
  scroll_->setWidget(grid_);
  column->addWidget(scroll_, 1);

  empty_ = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setAlignment(Qt::AlignCenter);
  emptyColumn->setSpacing(12);
  emptyIcon_ = new QLabel(empty_);
  projects::markDecorative(emptyIcon_);
  emptyColumn->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
  emptyHeading_ = new QLabel(QStringLiteral("No idea boards yet"), empty_);
  emptyColumn->addWidget(emptyHeading_, 0, Qt::AlignHCenter);
  emptyText_ = new QLabel(QStringLiteral("Collect visual inspiration for your characters, locations, and scenes."), empty_);
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  emptyColumn->addWidget(emptyText_, 0, Qt::AlignHCenter);
  createBoard_ = projects::dialogButton(QStringLiteral("Create Board"), projects::ButtonLook::filled, theme_, empty_, "add");
  connect(createBoard_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onCreate) callbacks_.onCreate();
  });
  emptyColumn->addWidget(createBoard_, 0, Qt::AlignHCenter);
  column->addWidget(empty_, 1);

  fab_ = boardsFloatingButton(QStringLiteral("add"), QStringLiteral("New Board"), theme_, this);
  fab_->setObjectName(QStringLiteral("newBoardFab"));
  connect(fab_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onCreate) callbacks_.onCreate();
  });
  applyLook();
  setBoards({});
}

// Restyles the existing cards in place, so the scroll position and the focus survive a theme
// switch.
void BoardsListScreen::setTheme(const ThemeData& theme) {
  theme_ = theme;
  applyLook();
  projects::styleDialogButton(createBoard_, projects::ButtonLook::filled, theme_, "add");
  styleBoardsFloatingButton(fab_, QStringLiteral("add"), theme_);
  help_->setTheme(theme_);
  for (BoardCard* card : cards_) card->setTheme(theme_);
}

void BoardsListScreen::applyLook() {
  const ColorScheme s = projects::schemeOf(theme_);
  projects::styleLabel(title_, theme_.textTheme.titleLarge, s.onSurface);
  emptyIcon_->setPixmap(projects::homeIcon(QStringLiteral("dashboard"), s.onSurfaceVariant, 80).pixmap(80, 80));
  projects::styleLabel(emptyHeading_, theme_.textTheme.titleLarge, s.onSurface);
  projects::styleLabel(emptyText_, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
}

// Rounds up, so that a card never exceeds kMaxCardWidth. If the spacing were 16 and the limit 280,
// a width of 1000 would leave 968 after the margins; 984 / 296 is 3.3, so 4 columns of 230. The
// result is at least 1, even for a tiny width.
int BoardsListScreen::columnsFor(int width) {
  const int available = std::max(1, width - 32);
  return std::max(1, int(std::ceil(double(available + kSpacing) / (kMaxCardWidth + kSpacing))));
}

void BoardsListScreen::setBoards(std::vector<IdeaBoardEntity> boards, const std::map<std::string, QImage>& covers) {
  boards_ = std::move(boards);
  // A card's own callback may lead here, so cards are deleted later and not while their handler is
  // still running. cards_ is cleared at once, which keeps the other methods off the old ones.
  for (BoardCard* card : cards_) card->deleteLater();
  cards_.clear();
  for (const IdeaBoardEntity& board : boards_) {
    auto* card = new BoardCard(
        board, [this, board] { if (callbacks_.onOpen) callbacks_.onOpen(board); },
        [this, board] { if (callbacks_.onRename) callbacks_.onRename(board); },
        [this, board] { if (callbacks_.onDelete) callbacks_.onDelete(board); }, theme_, grid_,
        covers.count(board.id) ? covers.at(board.id) : QImage());
    // A child added to a parent that is already visible stays hidden until it is shown.
    card->show();
    cards_.push_back(card);
  }
  scroll_->setVisible(!boards_.empty());
  empty_->setVisible(boards_.empty());
  placeCards();
}

void BoardsListScreen::placeCards() {
  // Falls back to the page's own width while the viewport has none.
  const int width = scroll_->viewport()->width() > 0 ? scroll_->viewport()->width() : this->width();
  const int columns = columnsFor(width);
  // The exact, fractional cell width is kept for the x positions, so rounding errors don't add up
  // from column to column. The cards themselves use the whole-number width.
  const double cell = (width - 32 - kSpacing * (columns - 1)) / double(columns);
  const int cardWidth = std::max(1, int(cell));
  const int cardHeight = int(std::round(cardWidth / kCardAspect));
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    const int row = int(i) / columns;
    const int col = int(i) % columns;
    cards_[i]->setGeometry(16 + int(std::round(col * (cell + kSpacing))), 16 + row * (cardHeight + kSpacing),
                           cardWidth, cardHeight);
  }
  // Nine cards in 4 columns give 8 / 4 + 1 = 3 rows. The empty case is split off because size() -
  // 1 would wrap around at zero.
  const int rows = cards_.empty() ? 0 : int(cards_.size() - 1) / columns + 1;
  const int bottom = 16 + int(safeBottomPadding(this, true));
  // Adds up the top margin, the rows, one gap fewer than there are rows, and the bottom margin
  // with its safe area.
  grid_->resize(width, 16 + rows * cardHeight + std::max(0, rows - 1) * kSpacing + bottom);
}

void BoardsListScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCards();
  fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
  fab_->raise();
}

}  // namespace tellwick::idea_boards
