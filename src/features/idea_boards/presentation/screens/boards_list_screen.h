#pragma once

// The project's idea boards as a grid of cards (at most 300 wide, a little
// taller than wide), the empty state, the "New Board" button and Help. It
// keeps no state of its own: every action goes back to the workspace.

#include <QFrame>
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"

class QAction;
class QLabel;
class QPushButton;
class QScrollArea;

namespace tellwick {
class IconButton;
}

namespace tellwick::idea_boards {

// The round floating button of the board screens.
QPushButton* boardsFloatingButton(const QString& icon, const QString& tooltip, const ThemeData& theme, QWidget* parent);
// Its colours in `theme` (a switched look).
void styleBoardsFloatingButton(QPushButton* fab, const QString& icon, const ThemeData& theme);

// "<n> item" for exactly one, "<n> items" otherwise.
QString boardItemCountText(std::int64_t count);

class BoardCard : public QFrame {
  Q_OBJECT

 public:
  // `cover`: the board's first picture; none paints the collections icon.
  BoardCard(IdeaBoardEntity board, std::function<void()> onTap, std::function<void()> onRename,
            std::function<void()> onDelete, const ThemeData& theme, QWidget* parent = nullptr, QImage cover = {});

  const IdeaBoardEntity& board() const { return board_; }
  const QImage& cover() const { return cover_; }
  void setTheme(const ThemeData& theme);
  QLabel* titleLabel() const { return title_; }
  QLabel* countLabel() const { return count_; }
  QAction* renameAction() const { return rename_; }
  QAction* deleteAction() const { return delete_; }
  IconButton* menuButton() const { return menu_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  IdeaBoardEntity board_;
  QImage cover_;
  std::function<void()> onTap_;
  ThemeData theme_;
  QLabel* title_ = nullptr;
  QLabel* count_ = nullptr;
  IconButton* menu_ = nullptr;
  QAction* rename_ = nullptr;
  QAction* delete_ = nullptr;
};

struct BoardsListCallbacks {
  std::function<void()> onCreate;
  std::function<void(const IdeaBoardEntity&)> onOpen;
  std::function<void(const IdeaBoardEntity&)> onRename;
  std::function<void(const IdeaBoardEntity&)> onDelete;
  std::function<void()> onHelp;
};

class BoardsListScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxCardWidth = 300;
  static constexpr double kCardAspect = 0.85;
  static constexpr int kSpacing = 12;

  BoardsListScreen(BoardsListCallbacks callbacks, const ThemeData& theme, QWidget* parent = nullptr);

  // `covers`: each board's first picture by board id.
  void setBoards(std::vector<IdeaBoardEntity> boards, const std::map<std::string, QImage>& covers = {});
  // A switched look, in place: the cards, the scroll and the focus stay.
  void setTheme(const ThemeData& theme);
  QLabel* titleLabel() const { return title_; }
  const std::vector<BoardCard*>& cards() const { return cards_; }
  QWidget* emptyState() const { return empty_; }
  QPushButton* createBoardButton() const { return createBoard_; }
  QPushButton* newBoardButton() const { return fab_; }
  IconButton* helpButton() const { return help_; }
  // Columns that fit `width`, each at most 300 wide.
  static int columnsFor(int width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeCards();
  void applyLook();

  BoardsListCallbacks callbacks_;
  ThemeData theme_;
  std::vector<IdeaBoardEntity> boards_;
  std::vector<BoardCard*> cards_;
  QScrollArea* scroll_ = nullptr;
  QWidget* grid_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* emptyIcon_ = nullptr;
  QLabel* emptyHeading_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QPushButton* createBoard_ = nullptr;
  QPushButton* fab_ = nullptr;
  IconButton* help_ = nullptr;
};

}  // namespace tellwick::idea_boards
