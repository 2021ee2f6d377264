/*
 * Turns a design theme into the brush that fills the page: the page colour alone, or a
 * texture-sized tile with the texture blended over that colour.
 */
#include "features/editor/presentation/view/design_page_look.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::editor {

bool designGivesPageLook(const workspace::DesignTheme* theme) {
  return theme && (theme->pageBackgroundColorHex || theme->pageBackgroundTexture != workspace::PageBackgroundTexture::none);
}

std::optional<QBrush> designPageBrush(const workspace::DesignTheme& theme, const QColor& surface) {
  if (!designGivesPageLook(&theme)) return std::nullopt;
  // A colour that cannot be parsed falls back to `surface`, just like a missing one.
  const auto argb = workspace::colorFromHex(theme.pageBackgroundColorHex);
  const QColor page = argb ? QColor::fromRgba(*argb) : surface;
  workspace::initPageTextures();
  const QString path = workspace::textureResourcePath(theme.pageBackgroundTexture);
  const QImage texture = path.isEmpty() ? QImage() : QImage(path);
  if (texture.isNull()) return QBrush(page);
  QPixmap tile(texture.size());
  tile.fill(page);
  QPainter p(&tile);
  p.setOpacity(std::clamp(theme.pageBackgroundOpacity, 0.0, 1.0));
  p.drawImage(0, 0, texture);
  // The painter has to let go of the tile before the brush takes its copy.
  p.end();
  return QBrush(tile);
}

}  // namespace tellwick::editor
