#pragma once

// The look a design theme gives the editor's page: below the page container
// (panels) and the editor's view, which both paint it.

#include <QBrush>
#include <QColor>

#include <optional>

namespace tellwick::workspace {
struct DesignTheme;
}

namespace tellwick::editor {

// Whether the theme gives the page a colour or a texture of its own.
bool designGivesPageLook(const workspace::DesignTheme* theme);

// What the text is drawn on while a design theme gives the page a look of its
// own: its page colour (else `surface`) with its texture over it at its
// opacity, as one tile. None when the theme gives no page look. The editor's
// view fills with it, so the text always lies on the design's page.
std::optional<QBrush> designPageBrush(const workspace::DesignTheme& theme, const QColor& surface);

}  // namespace tellwick::editor
