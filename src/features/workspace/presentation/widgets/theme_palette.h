#pragma once

// The theme chooser of the design workspace: the project's presets, its
// custom themes and the accessibility presets not already listed, with the
// active one marked and an edited preset shown as modified. A vertical list
// of cards beside the preview on wide windows, a strip of chips on narrow
// ones. It keeps no state of its own: everything comes from the latest
// state of the cubit it follows.

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "platform/stream/stream.h"

class QBoxLayout;
class QLabel;

class QTimer;
class QToolButton;

namespace tellwick::workspace {

// "<body font> <size>pt · <ornament label>", the size with at least one decimal.
QString themeDescription(const DesignTheme& theme);

// One entry of the shown list, with what is derived for it.
struct PaletteEntry {
  DesignTheme theme;
  bool selected = false;
  bool modified = false;
  bool addedAccessibility = false;  // an accessibility preset not in the state's themes

  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
std::vector<PaletteEntry> paletteEntries(const DesignThemeState& state);

// "<name> theme", then ", selected" and ", modified" where they hold.
QString themeAccessibleName(const PaletteEntry& entry);

// Announces the painted cards and chips as buttons with their selected state.
void installThemePaletteAccessibility();

// A band showing how a page of the theme looks: its background colour and
// texture, a heading and a line of body text in its colours.
class VisualPreviewStrip : public QWidget {
  Q_OBJECT

 public:
  explicit VisualPreviewStrip(const DesignTheme& theme, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {160, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DesignTheme theme_;
};

class ThemeCard : public QWidget {
  Q_OBJECT

 public:
  ThemeCard(const PaletteEntry& entry, bool deletable, const ThemeData& theme, QWidget* parent = nullptr);

  const PaletteEntry& entry() const { return entry_; }
  bool isSelected() const { return entry_.selected; }
  QToolButton* deleteButton() const { return delete_; }
  QLabel* nameLabel() const { return name_; }
  QLabel* descriptionLabel() const { return description_; }
  VisualPreviewStrip* strip() const { return strip_; }

 signals:
  void clicked();
  void deleteRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  PaletteEntry entry_;
  ThemeData look_;
  VisualPreviewStrip* strip_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* description_ = nullptr;
  QToolButton* delete_ = nullptr;
};

// A chip of the strip: a swatch or accessibility mark, the name (" *" when
// modified) and an amber dot when modified. A long press or a right-click
// asks for its menu.
class ThemeChip : public QAbstractButton {
  Q_OBJECT

 public:
  ThemeChip(const PaletteEntry& entry, const ThemeData& theme, QWidget* parent = nullptr);

  const PaletteEntry& entry() const { return entry_; }
  bool isSelected() const { return entry_.selected; }
  QSize sizeHint() const override;

 signals:
  void menuRequested(const QPoint& globalPos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  PaletteEntry entry_;
  ThemeData look_;
  QTimer* hold_ = nullptr;
  QPoint pressPos_;
  bool held_ = false;
};

class ThemePalette : public QWidget {
  Q_OBJECT

 public:
  ThemePalette(DesignThemeCubit& cubit, bool horizontal, const ThemeData& theme, QWidget* parent = nullptr);

  bool isHorizontal() const { return horizontal_; }
  std::vector<ThemeCard*> cards() const;
  std::vector<ThemeChip*> chips() const;
  QAbstractButton* saveButton() const { return save_; }
  QWidget* accessibilityHeading() const { return accessibilityHeading_; }
  QWidget* progress() const { return progress_; }
  // The "Reset" under the modified card (vertical form); null when none.
  QAbstractButton* resetButton() const { return reset_; }
  // The chip menu opened last, while it is open.
  QMenu* openMenu() const { return menu_; }

  void choose(const PaletteEntry& entry);
  void openSaveDialog();
  void confirmDelete(const DesignTheme& theme);
  void openChipMenu(const QPoint& globalPos);

 private:
  void rebuild(const DesignThemeState& state);
  void buildVertical(const std::vector<PaletteEntry>& entries);
  void buildHorizontal(const std::vector<PaletteEntry>& entries);

  DesignThemeCubit& cubit_;
  bool horizontal_;
  ThemeData look_;
  std::vector<PaletteEntry> shown_;
  bool built_ = false;
  QWidget* body_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* accessibilityHeading_ = nullptr;
  QAbstractButton* save_ = nullptr;
  QAbstractButton* reset_ = nullptr;
  QPointer<QMenu> menu_;
  Subscription subscription_;
};

}  // namespace tellwick::workspace
