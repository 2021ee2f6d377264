#pragma once

// The Appearance section: the theme tile, then the font tiles.

#include <QWidget>

// Its header needs the sheet complete for its QPointer.
#include "features/settings/presentation/font_picker_sheet.h"
#include "features/settings/presentation/font_settings_tiles.h"

namespace tellwick {

class ThemeCubit;
class FontCubit;
class ThemeSelectorTile;

namespace settings {

class AppearanceSection : public QWidget {
  Q_OBJECT

 public:
  AppearanceSection(ThemeCubit& theme, FontCubit& fonts, FontFilePicker picker = {}, QWidget* parent = nullptr);

  ThemeSelectorTile* themeTile() const { return theme_; }
  FontSettingsTiles* fontTiles() const { return fonts_; }

 private:
  ThemeSelectorTile* theme_ = nullptr;
  FontSettingsTiles* fonts_ = nullptr;
};

}  // namespace settings
}  // namespace tellwick
