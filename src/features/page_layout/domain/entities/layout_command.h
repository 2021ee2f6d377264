/*
 * The abstract base offers a kind and an English label but no data, so code that applies a command
 * goes from kind() to the matching final struct and takes the old or new values from its public
 * fields. That makes the pairing of kind and struct a rule to keep: a struct answering with
 * another's kind would be cast to the wrong type. Commands travel as shared pointers to const, so
 * one record can sit in several lists or batches without being copied, and nobody changes it
 * through them.
 */
#pragma once

// A finished layout edit, recorded with what it takes to reverse and repeat
// it. Commands do not run themselves: the editor applies them by kind. The
// elements and pages they hold are snapshots taken when the edit was made.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/domain/entities/layout_page.h"

namespace tellwick::page_layout {

// One value for each final struct below; a new command needs a value here, a struct whose kind()
// returns it, and handling where kinds are told apart.
enum class LayoutCommandKind {
  moveElement,
  resizeElement,
  rotateElement,
  addElement,
  deleteElement,
  changeProperty,
  changeZIndex,
  addPage,
  deletePage,
  batch,
};

class LayoutCommand {
 public:
  // Needed so that deleting a command through a base pointer also frees the strings, elements and
  // vectors its struct owns.
  virtual ~LayoutCommand() = default;
  virtual LayoutCommandKind kind() const = 0;
  virtual QString description() const = 0;
};

using LayoutCommandPtr = std::shared_ptr<const LayoutCommand>;

// Holds absolute positions, not a distance: a move from (10, 20) to (15, 20) keeps all four
// numbers, so undo can put back exactly 10 and 20 with no rounding from a subtraction.
struct MoveElementCommand final : LayoutCommand {
  // The parameters share the members' names; inside the parentheses the name means the parameter.
  // The four doubles also compile in any order, so callers must give the old pair first.
  MoveElementCommand(QString elementId, double previousX, double previousY, double x, double y)
      : elementId(std::move(elementId)), previousX(previousX), previousY(previousY), x(x), y(y) {}
  LayoutCommandKind kind() const override { return LayoutCommandKind::moveElement; }
  QString description() const override { return QStringLiteral("Move element"); }
  QString elementId;
  double previousX, previousY, x, y;
};

// The position is kept beside the size because pulling a left or top edge changes both: a box at x
// 50, 100 wide, pulled 10 to the left ends at x 40, 110 wide.
struct ResizeElementCommand final : LayoutCommand {
  ResizeElementCommand(QString elementId, double previousX, double previousY, double previousWidth,
                       double previousHeight, double x, double y, double width, double height)
      : elementId(std::move(elementId)),
        previousX(previousX),
        previousY(previousY),
        previousWidth(previousWidth),
        previousHeight(previousHeight),
        x(x),
        y(y),
        width(width),
        height(height) {}
  LayoutCommandKind kind() const override { return LayoutCommandKind::resizeElement; }
  QString description() const override { return QStringLiteral("Resize element"); }
  QString elementId;
  double previousX, previousY, previousWidth, previousHeight, x, y, width, height;
};

// No position is needed: an element turns about its box centre, so x and y stay as they were.
struct RotateElementCommand final : LayoutCommand {
  RotateElementCommand(QString elementId, double previousRotation, double rotation)
      : elementId(std::move(elementId)), previousRotation(previousRotation), rotation(rotation) {}
  LayoutCommandKind kind() const override { return LayoutCommandKind::rotateElement; }
  QString description() const override { return QStringLiteral("Rotate element"); }
  QString elementId;
  double previousRotation, rotation;
};

// The whole element is kept because redo has to insert it again under the same id, which later
// commands may name; undo needs only the id.
struct AddElementCommand final : LayoutCommand {
  explicit AddElementCommand(LayoutElement element) : element(std::move(element)) {}
  LayoutCommandKind kind() const override { return LayoutCommandKind::addElement; }
  QString description() const override { return QStringLiteral("Add element"); }
  LayoutElement element;
};

// Here undo is the side that needs the full snapshot, content and style included.
struct DeleteElementCommand final : LayoutCommand {
  explicit DeleteElementCommand(LayoutElement element) : element(std::move(element)) {}
  LayoutCommandKind kind() const override { return LayoutCommandKind::deleteElement; }
  QString description() const override { return QStringLiteral("Delete element"); }
  LayoutElement element;
};

// Both sides are whole elements, so putting one back also resets fields this edit did not touch.
// That is right only when later edits to the element have been undone first.
struct ChangePropertyCommand final : LayoutCommand {
  ChangePropertyCommand(QString elementId, LayoutElement previousElement, LayoutElement element)
      : elementId(std::move(elementId)), previousElement(std::move(previousElement)), element(std::move(element)) {}
  LayoutCommandKind kind() const override { return LayoutCommandKind::changeProperty; }
  QString description() const override { return QStringLiteral("Change property"); }
  QString elementId;
  LayoutElement previousElement;
  LayoutElement element;
};

// Covers one element; swapping two layers takes two of these, which a batch can hold together.
struct ChangeZIndexCommand final : LayoutCommand {
  ChangeZIndexCommand(QString elementId, std::int64_t previousZIndex, std::int64_t zIndex)
      : elementId(std::move(elementId)), previousZIndex(previousZIndex), zIndex(zIndex) {}
  LayoutCommandKind kind() const override { return LayoutCommandKind::changeZIndex; }
  QString description() const override { return QStringLiteral("Change layer order"); }
  QString elementId;
  std::int64_t previousZIndex, zIndex;
};

struct AddPageCommand final : LayoutCommand {
  explicit AddPageCommand(LayoutPage page) : page(std::move(page)) {}
  LayoutCommandKind kind() const override { return LayoutCommandKind::addPage; }
  QString description() const override { return QStringLiteral("Add page"); }
  LayoutPage page;
};

// The repository reads elements apart from pages, so those that stood on the page need records of
// their own if undo is to bring them back.
struct DeletePageCommand final : LayoutCommand {
  explicit DeletePageCommand(LayoutPage page) : page(std::move(page)) {}
  LayoutCommandKind kind() const override { return LayoutCommandKind::deletePage; }
  QString description() const override { return QStringLiteral("Delete page"); }
  LayoutPage page;
};

// Undone member by member from the last, redone from the first.
struct BatchCommand final : LayoutCommand {
  // Members must not be null: description() follows the only member's pointer without a test.
  explicit BatchCommand(std::vector<LayoutCommandPtr> commands) : commands(std::move(commands)) {}
  LayoutCommandKind kind() const override { return LayoutCommandKind::batch; }
  // "Batch (empty)", the one member's own, or "Batch (<n> changes)".
  QString description() const override {
    if (commands.empty()) return QStringLiteral("Batch (empty)");
    // This also goes through nesting: a batch holding a batch of one move still reads "Move
    // element".
    if (commands.size() == 1) return commands.front()->description();
    return QStringLiteral("Batch (%1 changes)").arg(commands.size());
  }
  std::vector<LayoutCommandPtr> commands;
};

}  // namespace tellwick::page_layout
