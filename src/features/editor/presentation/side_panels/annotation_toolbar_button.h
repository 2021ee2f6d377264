#pragma once

// The toolbar's split button for colour annotations: the left part toggles
// an annotation over the selection in the current colour, the right part
// opens the palette to choose that colour. It keeps no state of its own.

#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "core/theme/theme_data.h"

namespace tellwick::editor {

class AnnotationToolbarButton : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(const QString& colorKey)> onToggle;
    std::function<void(const QString& colorKey)> onColorChosen;
  };

  AnnotationToolbarButton(const ThemeData& theme, Callbacks callbacks, QWidget* parent = nullptr);

  // Whether an annotation covers the character at the caret, and the current colour.
  void setState(bool active, const QString& colorKey);
  bool isActive() const { return active_; }
  const QString& colorKey() const { return colorKey_; }
  // The colour the left part is drawn in: the current one, yellow's for a key outside the palette.
  QColor drawnColor() const;

  QToolButton* toggleButton() const { return toggle_; }
  QToolButton* menuButton() const { return arrow_; }
  // The palette menu as it would open now (tests read its items).
  QMenu* buildMenu();
  // Opens the menu below the left part; nothing while the button is not laid out.
  void openMenu();

 private:
  ThemeData theme_;
  Callbacks callbacks_;
  bool active_ = false;
  QString colorKey_ = QStringLiteral("yellow");
  QToolButton* toggle_ = nullptr;
  QToolButton* arrow_ = nullptr;
};

}  // namespace tellwick::editor
