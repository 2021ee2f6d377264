/*
 * Paints a centred page on a backdrop and lays one child widget over it. The tint and the design
 * values are stored by their setters, and refresh() then decides whether a texture image is kept.
 * Colours and border are worked out from the stored values whenever they are asked for, so
 * painting needs no cached result. A tint outranks the design's colour and texture, and the
 * theme's surface is the last resort.
 */
#include "features/editor/presentation/panels/editor_page_container.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "core/utils/eink_helpers.h"
#include "features/settings/domain/dyslexia_settings.h"
#include "features/workspace/domain/entities/design_theme.h"

namespace tellwick::editor {

std::optional<QColor> readingPaperColor(const settings::DyslexiaSettings& reading) {
  if (const auto argb = settings::activeTintColor(reading)) return QColor::fromRgba(*argb);
  return std::nullopt;
}

EditorPageContainer::EditorPageContainer(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  setObjectName(QStringLiteral("editorPageContainer"));
  workspace::initPageTextures();
}

QWidget* EditorPageContainer::setChild(QWidget* child) {
  QWidget* previous = child_;
  // Null here means nothing was displaced, so the caller does not take back a widget that is still
  // in use.
  if (previous == child) return nullptr;
  if (previous) {
    previous->hide();
    // Without a parent this container no longer deletes the widget; that falls to whoever receives
    // it.
    previous->setParent(nullptr);
  }
  child_ = child;
  if (child_) {
    child_->setParent(this);
    // setParent() hides a widget, so it has to be shown again.
    child_->show();
  }
  place();
  return previous;
}

void EditorPageContainer::setTint(const std::optional<QColor>& paperColor) {
  paper_ = paperColor && paperColor->isValid() ? paperColor : std::nullopt;
  refresh();
}

void EditorPageContainer::setDesignTheme(const workspace::DesignTheme* theme) {
  // Everything is reset first, so a null theme or an unreadable colour leaves no trace of the
  // previous design.
  designPage_.reset();
  texturePath_.clear();
  textureOpacity_ = 1;
  if (theme) {
    if (const auto argb = workspace::colorFromHex(theme->pageBackgroundColorHex)) {
      designPage_ = QColor::fromRgba(*argb);
    }
    texturePath_ = workspace::textureResourcePath(theme->pageBackgroundTexture);
    textureOpacity_ = std::clamp(theme->pageBackgroundOpacity, 0.0, 1.0);
  }
  refresh();
}

void EditorPageContainer::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
}

bool EditorPageContainer::givesPageLook(const workspace::DesignTheme* theme) { return designGivesPageLook(theme); }

double EditorPageContainer::relativeLuminance(const QColor& color) {
  // Undoes the sRGB curve before weighting: a mid grey of 128 out of 255 comes to about 0.22, not
  // 0.5.
  const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

void EditorPageContainer::refresh() {
  // A reading tint is the whole paper: no design texture over it.
  const bool textured = !paper_ && !texturePath_.isEmpty();
  if (!textured) {
    texture_ = QImage();
  } else if (texture_.isNull() || texture_.text(QStringLiteral("path")) != texturePath_) {
    texture_ = QImage(texturePath_);
    if (!texture_.isNull()) texture_.setText(QStringLiteral("path"), texturePath_);
  }
  update();
}

QColor EditorPageContainer::pageColor() const {
  if (paper_) {
    const QColor& tint = *paper_;
    if (tint.alphaF() >= 1) return tint;
    // A translucent tint lies over the surface.
    const QColor base = theme_.colorScheme.surface;
    // Blended by hand into an opaque colour: a red of 1.0 at alpha 0.5 over a surface red of 0.2
    // gives 0.6.
    const double a = tint.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + tint.redF() * a, base.greenF() * (1 - a) + tint.greenF() * a,
                            base.blueF() * (1 - a) + tint.blueF() * a);
  }
  return designPage_.value_or(theme_.colorScheme.surface);
}

QColor EditorPageContainer::backdropColor() const {
  const QColor scaffold =
      theme_.scaffoldBackgroundColor.isValid() ? theme_.scaffoldBackgroundColor : theme_.colorScheme.surface;
  // Only a dark design page that really shows changes the backdrop. Grey 128 has a luminance near
  // 0.22, so its lightness drops from about 0.50 to 0.35.
  if (paper_ || !designPage_ || relativeLuminance(*designPage_) >= 0.5) return scaffold;
  const QColor hsl = designPage_->toHsl();
  return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), std::clamp(hsl.lightnessF() * 0.7, 0.0, 1.0),
                          hsl.alphaF())
      .toRgb();
}

BorderSide EditorPageContainer::border() const {
  if (isEinkTheme(this)) {
    const QColor divider =
        theme_.dividerTheme.color.isValid() ? theme_.dividerTheme.color : theme_.colorScheme.outlineVariant;
    return BorderSide{divider, theme_.dividerTheme.thickness > 0 ? theme_.dividerTheme.thickness : 1};
  }
  if (theme_.brightness() == Brightness::dark) {
    QColor faint = theme_.colorScheme.outlineVariant;
    faint.setAlpha(60);
    return BorderSide{faint, 1};
  }
  return BorderSide::none();
}

QRect EditorPageContainer::pageRect() const {
  const int width = std::min(kMaxPageWidth, this->width());
  // A widget 1000 wide puts the page at x = 100; one narrower than the limit is filled from edge
  // to edge.
  return {(this->width() - width) / 2, 0, width, height()};
}

void EditorPageContainer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void EditorPageContainer::place() {
  if (!child_) return;
  const BorderSide side = border();
  // Rounded up so the child never covers part of a fractional border: a width of 1.5 insets it by
  // 2.
  const int inset = side.isNone() ? 0 : int(std::ceil(side.width));
  child_->setGeometry(pageRect().adjusted(inset, inset, -inset, -inset));
}

void EditorPageContainer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), backdropColor());
  const QRect page = pageRect();
  p.fillRect(page, pageColor());
  if (!texture_.isNull()) {
    // The opacity is for the texture alone; restoring the painter keeps the border at full
    // strength.
    p.save();
    p.setOpacity(textureOpacity_);
    p.drawTiledPixmap(page, QPixmap::fromImage(texture_));
    p.restore();
  }
  const BorderSide side = border();
  if (!side.isNone()) {
    QPen pen(side.color, side.width);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving in by half its width keeps the whole stroke inside
    // the page.
    const double half = side.width / 2;
    p.drawRect(QRectF(page).adjusted(half, half, -half, -half));
  }
}

}  // namespace tellwick::editor
