/*
 * Paints both halves of the button itself, from colours that setState works out and hands to each
 * half through setLook. Clicks only travel outwards: the left half reports the current colour key
 * and a menu entry the chosen one, and neither changes active_ or colorKey_. The owner has to
 * answer with setState before the look follows. The menu is made anew for each opening, so its
 * tick is placed by the colour key held at that moment.
 */
#include "features/editor/presentation/side_panels/annotation_toolbar_button.h"

#include <QHBoxLayout>
#include <QPainter>

#include "features/annotations/domain/annotation_attribution.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kAnnotationButtonSize = 32;

// One part of the split button, drawing an icon of the icon font.
class AnnotationPartButton final : public QToolButton {
 public:
  AnnotationPartButton(QString icon, int width, QWidget* parent) : QToolButton(parent), icon_(std::move(icon)) {
    setFixedSize(width, kAnnotationButtonSize);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
  }
  void setLook(const QColor& iconColor, const QColor& background) {
    iconColor_ = iconColor;
    background_ = background;
    update();
  }

 protected:
  // The base class is not called, so the hover wash and the active background appear only because
  // they are drawn here.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A transparent background stands for the plain look. Only then is the hover wash drawn, so an
    // active half does not change under the mouse.
    if (background_.alpha() > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(background_);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, -2), 6, 6);
    } else if (underMouse()) {
      QColor hover = iconColor_;
      hover.setAlphaF(0.08F);
      p.fillRect(rect(), hover);
    }
    p.setPen(iconColor_);
    constexpr double size = 18;
    // Centres an 18 pixel icon: in the 32 by 32 left half it starts at (7, 7), in the 18 pixel
    // wide arrow at (0, 7).
    fonts::paintIcon(p, QRectF((width() - size) / 2, (height() - size) / 2, size, size), icon_, false);
  }

 private:
  QString icon_;
  QColor iconColor_;
  QColor background_ = Qt::transparent;
};

QIcon annotationSwatch(const QColor& color) {
  QPixmap swatch(16, 16);
  swatch.fill(Qt::transparent);
  QPainter p(&swatch);
  QColor fill = color;
  fill.setAlphaF(0.5F);
  p.fillRect(QRect(0, 0, 16, 16), fill);
  p.setPen(color);
  // A one pixel pen draws the right and bottom edges at x + width and y + height, so 15 puts them
  // on the last pixels of the 16 pixel swatch; 16 would lose them.
  p.drawRect(QRect(0, 0, 15, 15));
  return QIcon(swatch);
}

}  // namespace

AnnotationToolbarButton::AnnotationToolbarButton(const ThemeData& theme, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), theme_(theme), callbacks_(std::move(callbacks)) {
  setToolTip(QStringLiteral("Annotate (Ctrl+Shift+H)"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  toggle_ = new AnnotationPartButton(QStringLiteral("border_color"), kAnnotationButtonSize, this);
  toggle_->setAccessibleName(QStringLiteral("Annotate"));
  toggle_->setToolTip(QStringLiteral("Annotate (Ctrl+Shift+H)"));
  arrow_ = new AnnotationPartButton(QStringLiteral("arrow_drop_down"), 18, this);
  arrow_->setAccessibleName(QStringLiteral("Annotation colour"));
  arrow_->setToolTip(QStringLiteral("Annotate (Ctrl+Shift+H)"));
  row->addWidget(toggle_);
  row->addWidget(arrow_);
  // Reads colorKey_ at the click, so it reports the colour of the latest setState.
  connect(toggle_, &QToolButton::clicked, this, [this] {
    if (callbacks_.onToggle) callbacks_.onToggle(colorKey_);
  });
  connect(arrow_, &QToolButton::clicked, this, [this] { openMenu(); });
  // Gives both halves their first colours, which they lack until setLook has run.
  setState(false, colorKey_);
}

QColor AnnotationToolbarButton::drawnColor() const {
  return QColor::fromRgba(annotations::annotationColorArgb(colorKey_));
}

void AnnotationToolbarButton::setState(bool active, const QString& colorKey) {
  active_ = active;
  colorKey_ = colorKey;
  QColor background = Qt::transparent;
  // A theme without this colour leaves it invalid; the widget's own text colour then takes its
  // place.
  QColor icon = theme_.colorScheme.onSurfaceVariant.isValid() ? theme_.colorScheme.onSurfaceVariant
                                                              : palette().color(QPalette::WindowText);
  if (active) {
    // drawnColor reads colorKey_, so the new key must be stored before this point.
    icon = drawnColor();
    background = drawnColor();
    background.setAlphaF(0.2F);
  }
  // The cast holds because the constructor makes both halves of this type; the header knows them
  // only as tool buttons.
  static_cast<AnnotationPartButton*>(toggle_)->setLook(icon, background);
  const QColor arrowColor = theme_.colorScheme.onSurfaceVariant.isValid() ? theme_.colorScheme.onSurfaceVariant
                                                                          : palette().color(QPalette::WindowText);
  static_cast<AnnotationPartButton*>(arrow_)->setLook(arrowColor, Qt::transparent);
}

QMenu* AnnotationToolbarButton::buildMenu() {
  auto* menu = new QMenu(this);
  // The menu deletes itself once closed. One that is built but never shown lives until this
  // button, its parent, goes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const annotations::AnnotationColor& color : annotations::annotationColors()) {
    const bool current = color.key == colorKey_;
    QAction* action = menu->addAction(annotationSwatch(QColor::fromRgba(color.argb)),
                                      current ? color.displayName + QStringLiteral("  ✓") : color.displayName);
    action->setData(color.key);
    if (current) {
      QFont bold = action->font();
      bold.setBold(true);
      action->setFont(bold);
    }
    connect(action, &QAction::triggered, this, [this, key = color.key] {
      if (callbacks_.onColorChosen) callbacks_.onColorChosen(key);
    });
  }
  return menu;
}

void AnnotationToolbarButton::openMenu() {
  if (!toggle_->isVisible() || toggle_->width() <= 0) return;
  QMenu* menu = buildMenu();
  // popup returns at once, so the menu is still open when this function ends.
  menu->popup(toggle_->mapToGlobal(QPoint(0, toggle_->height())));
}

}  // namespace tellwick::editor
