#pragma once

// The one stylesheet of an EPUB book: a base sheet by layout type, the
// design theme's overrides and one rule per named style. Values from outside
// (themes and styles from imports or sync) are written only in forms that
// cannot end a rule or fetch a remote file.

#include <QString>
#include <optional>
#include <vector>

#include "features/documents/domain/style_definition.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::exporting::epub {

QString proseBaseSheet();  // with its tabletop section
QString screenplayBaseSheet();
QString stagePlayBaseSheet();
QString generatePresetCss(WritingLayoutType type);

// "#RRGGBB" of a theme colour (AARRGGBB or RRGGBB, with or without "#").
std::optional<QString> cssHex(const std::optional<QString>& hex);
// textureInPackage: the background-image lines only point at a file that exists.
QString generateDesignThemeCss(const workspace::DesignTheme& theme, bool textureInPackage);
// Throws EpubRenderError for a colour that is not text.
QString generateNamedStylesCss(const std::vector<StyleDefinition>& styles);
QString createPresetStylesCss(WritingLayoutType type, const workspace::DesignTheme* theme,
                              const std::vector<StyleDefinition>& styles, bool textureInPackage);

}  // namespace tellwick::exporting::epub
