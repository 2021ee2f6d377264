#pragma once

// The body of the design workspace: the theme palette, the place of the
// preview column and the style properties panel, laid out for the width the
// panel has. Desktop widths show the palette's cards 220 wide beside the
// preview and the style panel; tablet widths the cards 200 wide beside the
// style panel; mobile widths the strip of chips above it. The layouts are
// pages of one stack switched on resize: the palette and the style panel
// move between them, so what they hold survives the switch.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QDialog;

#include "core/theme/theme_data.h"
#include "core/utils/responsive.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "features/workspace/presentation/widgets/chapter_heading_panel.h"
#include "platform/stream/stream.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tellwick {
class AutoScrollExpansionTile;
class ChoiceChip;
}  // namespace tellwick

namespace tellwick::workspace {

class ThemePalette;
class TypographyPanel;
class RunningContentPanel;
class ChapterHeadingPanel;
class OrnamentPanel;
class MarginsPanel;
class PageLayoutPanel;
class VisualThemePanel;

// The stacked sections of theme editing under the active theme's name.
class StylePropertiesPanel : public QWidget {
  Q_OBJECT

 public:
  StylePropertiesPanel(DesignThemeCubit& cubit, const ThemeData& theme, QWidget* parent = nullptr,
                       ThemeImageServices images = {});

  QLabel* titleLabel() const { return title_; }
  ChoiceChip* resetChip() const { return reset_; }
  ChoiceChip* saveChip() const { return save_; }
  // The sections in their order, by title.
  AutoScrollExpansionTile* section(const QString& title) const;
  QStringList sectionTitles() const;
  TypographyPanel* typography() const { return typography_; }
  RunningContentPanel* runningContent() const { return running_; }
  ChapterHeadingPanel* chapterHeadings() const { return chapters_; }
  OrnamentPanel* ornaments() const { return ornaments_; }
  MarginsPanel* margins() const { return margins_; }
  PageLayoutPanel* pageLayout() const { return pageLayout_; }
  VisualThemePanel* visualTheme() const { return visualTheme_; }

  void openSaveDialog();

 private:
  void showState(const DesignThemeState& state);

  DesignThemeCubit& cubit_;
  ThemeData look_;
  QLabel* title_ = nullptr;
  QWidget* chips_ = nullptr;
  QWidget* gap_ = nullptr;
  ChoiceChip* reset_ = nullptr;
  ChoiceChip* save_ = nullptr;
  std::vector<AutoScrollExpansionTile*> sections_;
  TypographyPanel* typography_ = nullptr;
  RunningContentPanel* running_ = nullptr;
  ChapterHeadingPanel* chapters_ = nullptr;
  OrnamentPanel* ornaments_ = nullptr;
  MarginsPanel* margins_ = nullptr;
  PageLayoutPanel* pageLayout_ = nullptr;
  VisualThemePanel* visualTheme_ = nullptr;
  DesignTheme shownTheme_;
  bool shownModified_ = false;
  bool shownOnce_ = false;
  Subscription subscription_;
};

class DesignPanel : public QWidget {
  Q_OBJECT

 public:
  enum class Layout { desktop, tablet, mobile };
  static Layout layoutForWidth(double width);

  DesignPanel(DesignThemeCubit& cubit, const ThemeData& theme, QWidget* parent = nullptr,
              ThemeImageServices images = {});
  ~DesignPanel() override;

  // The middle column of the desktop layout, sharing the width 3 to the
  // style panel's 2; without one the style panel takes the whole rest.
  void setPreviewColumn(QWidget* column);
  // The narrow layouts' "Preview" button opens a dialog with the viewer this
  // makes; without one the button is absent.
  void setPreviewDialogContent(std::function<QWidget*()> makeViewer);
  QAbstractButton* previewButton() const;
  void openPreviewDialog();

  Layout currentLayout() const { return layout_; }
  // "desktop", "tablet" or "mobile".
  QString currentLayoutKey() const;
  QWidget* currentLayoutWidget() const;
  ThemePalette* verticalPalette() const { return verticalPalette_; }
  ThemePalette* horizontalPalette() const { return horizontalPalette_; }
  // The palette of the current layout.
  ThemePalette* palette() const;
  StylePropertiesPanel* styleProperties() const { return style_; }
  QWidget* progress() const { return progress_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showLoaded();
  void arrange(Layout layout);

  DesignThemeCubit& cubit_;
  ThemeData look_;
  ThemeImageServices images_;
  Layout layout_ = Layout::desktop;
  bool arranged_ = false;
  QStackedWidget* stack_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* pages_[3] = {nullptr, nullptr, nullptr};
  QVBoxLayout* paletteSlots_[3] = {nullptr, nullptr, nullptr};
  QVBoxLayout* styleSlots_[3] = {nullptr, nullptr, nullptr};
  QWidget* desktopPreview_ = nullptr;  // the slot of the preview column
  QWidget* desktopStyleHolder_ = nullptr;
  QAbstractButton* previewButtons_[2] = {nullptr, nullptr};  // tablet, mobile
  std::function<QWidget*()> makeViewer_;
  QPointer<QDialog> previewDialog_;
  ThemePalette* verticalPalette_ = nullptr;
  ThemePalette* horizontalPalette_ = nullptr;
  StylePropertiesPanel* style_ = nullptr;
  Subscription subscription_;
};

}  // namespace tellwick::workspace
