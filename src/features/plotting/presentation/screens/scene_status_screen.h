#pragma once

// Document Status: the manuscript's chapters, scenes and beats as index
// cards in one column per writing status (the project's own statuses, or
// Draft, Revised and Final). A card dragged to another column changes its
// document's status, a card dragged by its handle moves within its column,
// and the label dot colours it; a focused card does the same by the keys. The board has no store of its own: it shows
// its own binder state holder's documents and writes every change as a
// binder event; the add and edit dialogs write through the project shell's.

#include <QColor>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/project_statuses_table.h"
#include "core/theme/theme_data.h"
#include "features/documents/domain/document_entity.h"
#include "platform/stream/stream.h"

class QAction;
class QLabel;
class QStackedLayout;

namespace tellwick {
class IconButton;
}

namespace tellwick::binder {
class BinderBloc;
class StatusLabelCubit;
}  // namespace tellwick::binder

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::plotting {

class IndexCard;
class PlanningErrorView;

// One column of the board: its title, colour and the status text a drop stores.
struct StatusColumnInfo {
  QString title;
  QColor color;
  std::string statusValue;  // "draft", "revised", "final" or a custom status id
  friend bool operator==(const StatusColumnInfo&, const StatusColumnInfo&) = default;
};

// One column per custom status in their order, else Draft, Revised, Final.
std::vector<StatusColumnInfo> chooseStatusColumns(const std::vector<database::ProjectStatusEntry>& statuses);

// The column of each document, in the documents' order. A document whose
// stored status text is the id of a custom status goes there; otherwise its
// status key decides: a status with that id, else the first whose name is
// the key's default name in any letter case ("First Draft", "Revised Draft",
// "Final Draft"), else the first column.
std::vector<std::size_t> placeDocuments(const std::vector<binder::DocumentEntity>& documents,
                                        const std::vector<database::ProjectStatusEntry>& statuses);

// The column's ids after a handle drag reported as (old index, new index),
// the new index counted before the card is taken out; none when nothing moves.
std::optional<std::vector<std::string>> reorderedColumnIds(const std::vector<std::string>& ids, int oldIndex,
                                                           int newIndex);

// What a card carries to another column; only the board that made it takes it.
class BoardCardMimeData : public QMimeData {
 public:
  BoardCardMimeData(const QObject* board, std::string documentId);
  const QObject* board() const { return board_; }
  const std::string& documentId() const { return documentId_; }

 private:
  QPointer<const QObject> board_;
  std::string documentId_;
};
inline constexpr char kBoardCardMimeType[] = "application/x-tellwick-board-card";

class StatusColumn;

// The columns and their cards. Cards are kept by document id across
// rebuilds, so a rebuild after one change touches only what changed.
class SceneStatusBoard : public QWidget {
  Q_OBJECT

 public:
  SceneStatusBoard(const ThemeData& theme, QWidget* parent = nullptr);
  ~SceneStatusBoard() override;

  // `documents` in board order (binder order, manuscript items only).
  void rebuild(const std::vector<binder::DocumentEntity>& documents,
               const std::vector<database::ProjectStatusEntry>& statuses, const std::optional<std::string>& selectedId);

  int columnCount() const { return static_cast<int>(columns_.size()); }
  QString columnTitle(int column) const;
  std::vector<std::string> columnCardIds(int column) const;
  QWidget* column(int column) const;
  // The column's "Drop cards here" text, null while it has cards.
  QLabel* emptyText(int column) const;
  IndexCard* card(const std::string& documentId) const;
  bool scrollsSideways() const { return sideways_; }

  // Drag data of this board, as a card's drag makes it.
  QMimeData* makeDragData(const std::string& documentId) const;

  std::function<void(const std::string& documentId, const std::string& status)> onDrop;
  std::function<void(const std::string& documentId)> onTap;
  std::function<void(const std::string& documentId)> onEdit;
  std::function<void(const std::string& documentId)> onLabel;
  std::function<void(const std::vector<std::string>& ids)> onReorder;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class StatusColumn;
  void startCardDrag(IndexCard* card);
  void layColumns(bool sideways);
  // The keys of a focused card (see IndexCard).
  int columnIndexOf(const IndexCard* card) const;
  void stepFocus(IndexCard* card, int rowStep, int columnStep);
  void moveToColumn(IndexCard* card, int columnStep);
  void moveInColumn(IndexCard* card, int rowStep);
  void reveal(IndexCard* card);

  ThemeData theme_;
  std::vector<StatusColumnInfo> columnInfos_;
  std::vector<StatusColumn*> columns_;
  std::map<std::string, IndexCard*> cards_;
  QWidget* row_ = nullptr;
  QWidget* scroller_ = nullptr;
  bool sideways_ = false;
};

struct SceneStatusServices {
  // The board's own state holders (the locator's factories).
  std::function<std::shared_ptr<binder::BinderBloc>()> createBinderBloc;
  std::function<std::shared_ptr<binder::StatusLabelCubit>()> createStatusLabelCubit;
  // The project shell's binder, which the add and edit dialogs write
  // through; none: the board's own.
  std::function<binder::BinderBloc*(const QWidget* screen)> hostBinder;
  std::function<ThemeData()> theme;
  std::shared_ptr<tutorials::TutorialCubit> tutorials;
};

class SceneStatusScreen : public QWidget {
  Q_OBJECT

 public:
  SceneStatusScreen(QString projectId, SceneStatusServices services, QWidget* parent = nullptr);
  ~SceneStatusScreen() override;

  binder::BinderBloc& binderBloc() const { return *binder_; }
  SceneStatusBoard* board() const { return board_; }
  const std::optional<std::string>& selectedId() const { return selectedId_; }
  IconButton* addButton() const { return add_; }
  QAction* refreshAction() const { return refresh_; }
  // The text in the middle while there is no board ("Loading...", the error).
  QString messageText() const;

  void openAddDialog();
  void openEditDialog(const std::string& documentId);
  void openLabelPicker(const std::string& documentId);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showState();
  binder::BinderBloc& dialogBinder();

  QString projectId_;
  SceneStatusServices services_;
  ThemeData theme_;
  std::shared_ptr<binder::BinderBloc> binder_;
  std::shared_ptr<binder::StatusLabelCubit> statuses_;
  Subscription binderWatch_;
  Subscription statusWatch_;
  std::optional<std::string> selectedId_;
  QStackedLayout* stack_ = nullptr;
  SceneStatusBoard* board_ = nullptr;
  PlanningErrorView* message_ = nullptr;  // the error, or "Loading..."
  QWidget* spinner_ = nullptr;
  QWidget* actions_ = nullptr;
  IconButton* add_ = nullptr;
  QAction* refresh_ = nullptr;
  bool shownOnce_ = false;
};

}  // namespace tellwick::plotting
