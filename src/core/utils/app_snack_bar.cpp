/*
 * Shows one message bar at a time near the bottom of a window. showAppSnackBar dismisses the bars
 * already there, picks colours from the current scheme and creates the new bar as a child of the
 * window. The bar places itself, moves when the window resizes or a button appears, and goes
 * through dismiss whether the timer, a button or a newer bar ends it.
 */
#include "core/utils/app_snack_bar.h"
#include "core/theme/color_style.h"

#include <QAbstractButton>
#include <QEvent>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/utils/eink_helpers.h"
#include "core/widgets/modal_layer.h"

namespace tellwick {

namespace {

constexpr int kMargin = 16;
constexpr int kMaxWidth = 600;
constexpr int kRadius = 8;

// Empty until a provider is set; currentScheme then uses the sepia theme.
std::function<ColorScheme()>& schemeProvider() {
  static std::function<ColorScheme()> provider;
  return provider;
}

ColorScheme currentScheme() {
  if (schemeProvider()) return schemeProvider()();
  return AppTheme::sepiaTheme().colorScheme;
}

QColor orElse(const QColor& color, const QColor& fallback) { return color.isValid() ? color : fallback; }

// An "x" in the bar's foreground colour, with a 48 by 48 target.
class CloseButton final : public QAbstractButton {
 public:
  CloseButton(QColor color, QWidget* parent) : QAbstractButton(parent), color_(std::move(color)) {
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
    // Tab reaches the button, but a click does not take the focus from where the user was working.
    setFocusPolicy(Qt::TabFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap));
    // In the 48 pixel square the cross runs from 18 to 30 both ways.
    const QRectF cross(width() / 2.0 - 6, height() / 2.0 - 6, 12, 12);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
  }

 private:
  QColor color_;
};

// A warning is amber. The schemes' tertiary roles fall back to the secondary
// one, which is green in several looks and read as a success. The e-ink and
// other colourless looks keep their own ink.
SnackBarColors warningColors(const ColorScheme& s) {
  // Black, white and greys have an HSL saturation of 0, so both roles must be without hue to count
  // as colourless.
  const bool colourless = s.primary.hslSaturation() == 0 && s.secondary.hslSaturation() == 0;
  if (colourless) return {s.tertiaryContainer, s.onTertiaryContainer};
  if (s.brightness == Brightness::dark) return {QColor::fromRgb(0x5C, 0x43, 0x00), QColor::fromRgb(0xFF, 0xE0, 0x8A)};
  return {QColor::fromRgb(0xFF, 0xE0, 0x82), QColor::fromRgb(0x3E, 0x2A, 0x00)};
}

}  // namespace

// Each colour falls back by itself when the scheme leaves it invalid, from the container role to
// the plain one.
SnackBarColors snackBarColors(SnackBarLevel level, const ColorScheme& raw) {
  const ColorScheme s = raw.resolved();
  switch (level) {
    case SnackBarLevel::info:
      return {orElse(s.inverseSurface, s.onSurface), orElse(s.onInverseSurface, s.surface)};
    case SnackBarLevel::success:
      return {orElse(s.primaryContainer, s.primary), orElse(s.onPrimaryContainer, s.onPrimary)};
    case SnackBarLevel::warning:
      return warningColors(s);
    case SnackBarLevel::error:
      return {orElse(s.errorContainer, s.error), orElse(s.onErrorContainer, s.onError)};
  }
  return {s.inverseSurface, s.onInverseSurface};
}

// Read each time a bar is shown; a bar already on screen keeps the colours it was created with.
void setAppSnackBarColorSchemeProvider(std::function<ColorScheme()> provider) {
  schemeProvider() = std::move(provider);
}

// `window` becomes the parent and must not be null. The children are added before place(), which
// needs their size to work out the height.
AppSnackBar::AppSnackBar(QWidget* window, const QString& text, SnackBarLevel level, const SnackBarColors& colors,
                         std::chrono::milliseconds duration, bool showCloseIcon, SnackBarAction action)
    : QFrame(window), level_(level), colors_(colors) {
  setObjectName(QStringLiteral("appSnackBar"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto* layout = new QHBoxLayout(this);
  // The close button needs no right margin, as its target already leaves 18 pixels beside the
  // cross.
  layout->setContentsMargins(16, 4, showCloseIcon ? 0 : 16, 4);
  layout->setSpacing(8);

  label_ = new QLabel(this);
  label_->setTextFormat(Qt::PlainText);  // messages may carry names from user data
  label_->setText(text);
  label_->setWordWrap(true);
  label_->setMinimumHeight(40);
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, colors_.foreground);
  label_->setPalette(palette);
  layout->addWidget(label_, 1);

  if (!action.label.isEmpty()) {
    auto* button = new QPushButton(action.label, this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    button->setAccessibleName(action.label);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                         " font-weight: 600; padding: 0 12px; }")
                              .arg(cssColor(colors_.foreground)));
    connect(button, &QPushButton::clicked, this, [this, onPressed = std::move(action.onPressed)] {
      // The handler may destroy the bar, so it is checked before use. If the handler shows a newer
      // bar, this one is already dismissed and the second call does nothing.
      QPointer<AppSnackBar> self(this);
      if (onPressed) onPressed();
      if (self) dismiss();
    });
    actionButton_ = button;
    layout->addWidget(button, 0, Qt::AlignVCenter);
  }

  if (showCloseIcon) {
    closeButton_ = new CloseButton(colors_.foreground, this);
    connect(closeButton_, &QAbstractButton::clicked, this, &AppSnackBar::dismiss);
    layout->addWidget(closeButton_, 0, Qt::AlignVCenter);
  }
  setAccessibleName(text);

  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &AppSnackBar::dismiss);
  // A bar with an action waits for the user: the action, the close icon or a newer bar.
  if (!actionButton_) timer_->start(duration);

  window->installEventFilter(this);
  // Buttons that appear after the bar (a section the change just filled) stay reachable too.
  qApp->installEventFilter(this);
  place();
  raise();
  show();
}

QString AppSnackBar::text() const { return label_->text(); }

// Safe to call repeatedly: deletion waits for the event loop, and until then the flag keeps
// `dismissed` from being emitted twice.
void AppSnackBar::dismiss() {
  if (dismissed_) return;
  dismissed_ = true;
  timer_->stop();
  hide();
  emit dismissed();
  deleteLater();
}

// Only watches, and leaves the result to the base class. The window's own events come through both
// filters, which merely works out the same place twice.
bool AppSnackBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
  if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
    auto* shown = static_cast<QWidget*>(watched);
    // Only a button in the bar's own window can be covered by it; the bar's own buttons are left
    // out.
    if (qobject_cast<QAbstractButton*>(shown) && shown->window() == parentWidget() && !isAncestorOf(shown)) {
      // Placed once the layouts have given it its place.
      QTimer::singleShot(0, this, [this] {
        if (!dismissed_) place();
      });
    }
  }
  return QFrame::eventFilter(watched, event);
}

void AppSnackBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // Without shadows an e-ink bar needs an edge: 2 pixels in its text colour.
  const bool eink = isEinkTheme(this);
  // The 2 pixel pen is centred on the path, so moving the path in by 1 keeps the whole edge inside
  // the widget.
  const QRectF box = eink ? QRectF(rect()).adjusted(1, 1, -1, -1) : QRectF(rect());
  shape.addRoundedRect(box, kRadius, kRadius);
  painter.fillPath(shape, colors_.background);
  if (eink) {
    painter.setPen(QPen(colors_.foreground, 2));
    painter.drawPath(shape);
  }
}

// Works in window coordinates: centred at the bottom first, then clear of buttons, then clear of
// an open dialog. A window 1000 wide gives a bar of 600 at x 200; one 500 wide gives 468 at x 16.
void AppSnackBar::place() {
  const QWidget* window = parentWidget();
  if (!window) return;
  const int width = std::max(0, std::min(kMaxWidth, window->width() - 2 * kMargin));
  const int height = std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
  QRect wanted((window->width() - width) / 2, window->height() - height - kMargin, width, height);
  // The page's own buttons stay reachable: the bar rises above any it would cover.
  const auto buttons = window->findChildren<QAbstractButton*>();
  // Repeats until nothing moves, since the new place may cover another button. Every move goes
  // upwards, so the loop ends.
  for (bool moved = true; moved;) {
    moved = false;
    for (const QAbstractButton* button : buttons) {
      if (!button->isVisible() || isAncestorOf(button)) continue;
      const QRect area(button->mapTo(window, QPoint(0, 0)), button->size());
      // A button without room above it for the bar and its margin is passed over, which keeps the
      // bar from leaving the top of the window.
      if (!area.intersects(wanted) || area.top() - kMargin - height < 0) continue;
      // QRect's bottom is the last row inside, hence the extra 1: for a button at 630 the bar ends
      // at row 613 and 16 rows stay free.
      wanted.moveBottom(area.top() - kMargin - 1);
      moved = true;
    }
  }
  // An open dialog's card stays readable: the bar goes below it, else above it.
  if (const ModalLayer* layer = ModalLayer::openOver(window); layer && layer->panel() && layer->panel()->isVisible()) {
    const QRect card(layer->panel()->mapTo(window, QPoint(0, 0)), layer->panel()->size());
    if (card.intersects(wanted)) {
      // In a window 700 high, a bar of 48 goes below a card whose next free row is 600, as 600 +
      // 16 + 48 fits. From row 640 it would need 704, so the space above is tried; if that is too
      // small as well, the bar stays where it was.
      if (card.bottom() + 1 + kMargin + height <= window->height()) wanted.moveTop(card.bottom() + 1 + kMargin);
      else if (card.top() - kMargin - height >= 0) wanted.moveBottom(card.top() - kMargin - 1);
    }
  }
  setGeometry(wanted);
}

QPointer<AppSnackBar> showAppSnackBar(QWidget* host, const QString& text, SnackBarLevel level,
                                      std::chrono::milliseconds duration, bool showCloseIcon) {
  return showAppSnackBar(host, text, level, duration, showCloseIcon, SnackBarAction{});
}

// The window owns the bar, and the returned pointer turns null once the bar is deleted. Without a
// host nothing is shown.
QPointer<AppSnackBar> showAppSnackBar(QWidget* host, const QString& text, SnackBarLevel level,
                                      std::chrono::milliseconds duration, bool showCloseIcon,
                                      SnackBarAction action) {
  if (!host) return {};
  QWidget* window = host->window();
  for (AppSnackBar* shown : window->findChildren<AppSnackBar*>(Qt::FindDirectChildrenOnly)) shown->dismiss();
  // Read now, because `action` is moved into the bar on the next line.
  const bool acts = !action.label.isEmpty();
  QPointer<AppSnackBar> bar = new AppSnackBar(window, text, level, snackBarColors(level, currentScheme()), duration,
                                              showCloseIcon, std::move(action));
  // An action belongs to the view that offered it (the binder's Undo): the
  // bar goes with that view rather than following the writer elsewhere.
  if (acts && host != window) QObject::connect(host, &QObject::destroyed, bar, &AppSnackBar::dismiss);
  return bar;
}

}  // namespace tellwick
