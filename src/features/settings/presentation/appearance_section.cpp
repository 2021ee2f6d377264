/*
 * Stacks the theme tile above the font tiles in one column without margins or gaps, passing each
 * tile its cubit and moving the file picker into the font tiles.
 */
#include "features/settings/presentation/appearance_section.h"

#include "features/settings/presentation/theme_selector_tile.h"

#include <QVBoxLayout>

namespace tellwick::settings {

AppearanceSection::AppearanceSection(ThemeCubit& theme, FontCubit& fonts, FontFilePicker picker, QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  theme_ = new ThemeSelectorTile(theme, this);
  fonts_ = new FontSettingsTiles(fonts, std::move(picker), this);
  layout->addWidget(theme_);
  layout->addWidget(fonts_);
}

}  // namespace tellwick::settings
