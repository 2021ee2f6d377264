#pragma once

// One open board: the title bar ("Back to Boards", the board's title, the
// "<n> linked" chip, "Manage Links", "Keyboard Shortcuts", Help) over the
// canvas, and the floating "Add Item". Also the image pick that adds a pin
// and the "Linked Entities" dialog. None of them keeps state: every action
// goes back to the workspace.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/idea_boards/domain/entities/canvas_drawing_entity.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"
#include "features/idea_boards/presentation/widgets/canvas_board_widget.h"

class QLabel;
class QPushButton;

namespace tellwick {
class IconButton;
namespace projects {
class ElidedLabel;
}
}

namespace tellwick::idea_boards {

inline constexpr int kMaxAddedImageSide = 2048;

// What an added pin stores: the picture as base64, never the picked path.
struct AddPinResult {
  std::optional<std::string> imagePath;
  std::optional<std::string> imageBase64;
};

// The picked file read through the pin picture checks, scaled to fit 2048 ×
// 2048 when larger and encoded again (PNG with alpha, JPEG 85 without); none
// when it is not a readable picture.
std::optional<std::string> encodePickedImage(const QString& path);
// Asks for one picture file; none when cancelled. `pickFile` replaces the
// file dialog (tests).
std::optional<AddPinResult> showAddPinDialog(QWidget* context,
                                             const std::function<std::optional<QString>(QWidget*)>& pickFile = {});

struct BoardDetailCallbacks {
  std::function<void()> onBack;
  std::function<void()> onAddPin;
  // A pin of text only: a caption and notes, no picture.
  std::function<void()> onAddNote;
  std::function<void()> onManageLinks;
  std::function<void()> onHelp;
  CanvasBoardCallbacks canvas;
  // Wraps the canvas before it is placed (the first-visit tutorial); takes
  // ownership of the canvas and returns the widget to place.
  std::function<QWidget*(QWidget* canvas)> wrapCanvas;
};

class BoardDetailScreen : public QWidget {
  Q_OBJECT

 public:
  BoardDetailScreen(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins, std::vector<IdeaBoardLinkEntity> links,
                    std::vector<CanvasDrawingEntity> drawings, BoardDetailCallbacks callbacks, const ThemeData& theme,
                    QWidget* parent = nullptr);

  void setInputs(IdeaBoardEntity board, std::vector<IdeaBoardPinEntity> pins, std::vector<IdeaBoardLinkEntity> links,
                 std::vector<CanvasDrawingEntity> drawings);

  const IdeaBoardEntity& board() const { return board_; }
  // A switched look, in place: the canvas keeps its view, tool and typed text.
  void setTheme(const ThemeData& theme);
  CanvasBoardWidget* canvas() const { return canvas_; }
  projects::ElidedLabel* titleLabel() const { return title_; }
  QPushButton* linkedChip() const { return chip_; }
  IconButton* backButton() const { return back_; }
  IconButton* manageLinksButton() const { return manageLinks_; }
  IconButton* shortcutsButton() const { return shortcuts_; }
  IconButton* helpButton() const { return help_; }
  QPushButton* addItemButton() const { return fab_; }
  QPushButton* addNoteButton() const { return noteFab_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showBar(const std::vector<IdeaBoardLinkEntity>& links);
  void applyBarLook();

  IdeaBoardEntity board_;
  BoardDetailCallbacks callbacks_;
  ThemeData theme_;
  CanvasBoardWidget* canvas_ = nullptr;
  projects::ElidedLabel* title_ = nullptr;
  QPushButton* chip_ = nullptr;
  IconButton* back_ = nullptr;
  IconButton* manageLinks_ = nullptr;
  IconButton* shortcuts_ = nullptr;
  IconButton* help_ = nullptr;
  QPushButton* fab_ = nullptr;
  QPushButton* noteFab_ = nullptr;
};

// "Linked Entities": the board's links with a remove button each, and
// "Character" / "Location" to add one (the dialog closes first).
class ManageLinksDialog : public QDialog {
  Q_OBJECT

 public:
  ManageLinksDialog(std::vector<IdeaBoardLinkEntity> links, std::function<void()> onAddCharacter,
                    std::function<void()> onAddLocation, std::function<void(const IdeaBoardLinkEntity&)> onRemove,
                    const ThemeData& theme, QWidget* parent = nullptr);

  QPushButton* characterButton() const { return character_; }
  QPushButton* locationButton() const { return location_; }
  QPushButton* closeButton() const { return close_; }
  const std::vector<IconButton*>& removeButtons() const { return removes_; }
  QStringList rowTitles() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeData theme_;
  std::vector<QLabel*> titles_;
  std::vector<IconButton*> removes_;
  QPushButton* character_ = nullptr;
  QPushButton* location_ = nullptr;
  QPushButton* close_ = nullptr;
};

ManageLinksDialog* showManageLinksDialog(QWidget* context, std::vector<IdeaBoardLinkEntity> links,
                                         std::function<void()> onAddCharacter, std::function<void()> onAddLocation,
                                         std::function<void(const IdeaBoardLinkEntity&)> onRemove,
                                         const ThemeData& theme);

}  // namespace tellwick::idea_boards
