/*
 * Shows the design themes to choose from, as a column of cards or as a row of chips.
 * paletteEntries() turns the cubit's state into a flat list of entries, and
 * ThemePalette::rebuild() makes a new set of items whenever that list differs from the one shown.
 * Items only emit signals; the palette answers them by calling the cubit, whose stream brings the
 * new state back to rebuild(). Saving and deleting go through dialogs that can outlast the
 * palette, so their handlers check that it still exists.
 */
#include "features/workspace/presentation/widgets/theme_palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/errors/error_sanitizer.h"
#include "core/theme/text_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "features/workspace/domain/entities/design_theme_presets.h"

namespace tellwick::workspace {

namespace {

const QColor kAmber(0xFF, 0xB3, 0x00);

// Goes by id, so it also holds for a preset that is already in the state's own list, where
// addedAccessibility is false.
bool isAccessibilityPreset(const QString& id) {
  const auto& presets = accessibilityThemePresets();
  return std::any_of(presets.begin(), presets.end(), [&id](const DesignTheme& t) { return t.id == id; });
}

// fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
QColor argb(std::uint32_t value) { return QColor::fromRgba(value); }

// The fallback serves both a missing colour and a text that colorFromHex() cannot read.
QColor colorOr(const std::optional<QString>& hex, const QColor& fallback) {
  const auto parsed = colorFromHex(hex);
  return parsed ? argb(*parsed) : fallback;
}

// A button whose label gives way to its short form when the column is
// narrower than the label (the palette is 200 wide in the tablet layout, a
// little more at 1280 wide), and ends in an ellipsis only when even that
// does not fit; the whole label is its tooltip and accessible name.
class FittingButton final : public QPushButton {
 public:
  FittingButton(const QIcon& icon, const QString& label, const QString& shortLabel, QWidget* parent)
      : QPushButton(icon, label, parent), label_(label), short_(shortLabel) {
    setAccessibleName(label);
  }
  // With no minimum width the layout may squeeze the button below its label. Otherwise the label's
  // own width would hold the column open and fit() would never have to shorten anything.
  QSize minimumSizeHint() const override { return QSize(0, QPushButton::minimumSizeHint().height()); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPushButton::resizeEvent(event);
    fit();
  }
  // A new font or style changes the width of the text and of the padding around it, so the stored
  // chrome_ is thrown away and measured again by fit().
  void changeEvent(QEvent* event) override {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
      chrome_ = -1;
      fit();
    }
  }

 private:
  // Picks the longest text that fits. Say the full label is 150 wide and the size hint 190, so
  // chrome_ is 40. At a width of 180 the room is 140 and a short form of 100 is shown whole; at
  // 120 the room is 80 and the short form is elided.
  void fit() {
    const QFontMetrics metrics(font());
    if (chrome_ < 0) {
      // Icon, padding and frame: measured once with the whole label set.
      const QString shown = text();
      // sizeHint() measures the text that is set at the moment, so the full label has to be back
      // in place, or its width would be subtracted from the hint of a shorter text.
      if (shown != label_) setText(label_);
      chrome_ = QPushButton::sizeHint().width() - metrics.horizontalAdvance(label_);
    }
    const int room = std::max(0, width() - chrome_);
    QString shown = label_;
    if (metrics.horizontalAdvance(label_) > room) {
      shown = metrics.horizontalAdvance(short_) <= room ? short_ : metrics.elidedText(short_, Qt::ElideRight, room);
    }
    if (text() != shown) setText(shown);
    // The tooltip is needed only while the label is cut; an empty string removes it.
    setToolTip(shown == label_ ? QString() : label_);
  }

  QString label_;
  QString short_;
  int chrome_ = -1;
};

void paintDot(QPainter& painter, const QPointF& centre, const QColor& ring) {
  painter.setPen(QPen(ring, 2));
  painter.setBrush(kAmber);
  painter.drawEllipse(centre, 5, 5);
}

// Presents a card or chip to assistive technology as a button that can also be selected. The state
// is read from the widget on each query, so nothing here has to be kept in step.
class PaletteItemAccessible : public QAccessibleWidget {
 public:
  explicit PaletteItemAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return widget()->accessibleName();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.selected = selected();
    s.focusable = true;
    return s;
  }
  // Replaces the base class's list, so pressing is the one action offered, and doAction() ignores
  // other names.
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name != pressAction()) return;
    // ThemeCard is a plain QWidget, so its signal is emitted directly. ThemeChip is a
    // QAbstractButton, and click() takes the button's usual path to clicked().
    if (auto* card = qobject_cast<ThemeCard*>(widget())) emit card->clicked();
    if (auto* chip = qobject_cast<ThemeChip*>(widget())) chip->click();
  }

 private:
  bool selected() const {
    if (auto* card = qobject_cast<ThemeCard*>(widget())) return card->isSelected();
    if (auto* chip = qobject_cast<ThemeChip*>(widget())) return chip->isSelected();
    return false;
  }
};

// Qt passes the full class name with its namespaces. The literals must follow a renamed class or
// namespace: nothing fails to compile if they don't, but the items lose this interface. Returning
// nullptr leaves the object to other factories.
QAccessibleInterface* paletteAccessibleFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String("tellwick::workspace::ThemeCard") ||
      className == QLatin1String("tellwick::workspace::ThemeChip")) {
    return new PaletteItemAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

// Plain text matters because theme names typed by the user end up here: a name such as
// "<b>Night</b>" is shown as typed instead of being read as markup. A weight of 0 keeps the weight
// of the style.
QLabel* plainLabel(const QString& text, const TextStyle& style, QWidget* parent, int weight = 0) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = toFont(style);
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  return label;
}

}  // namespace

QString themeDescription(const DesignTheme& theme) {
  // At least one decimal: 11 gives 11.0, 10.5 stays.
  QString size = QString::number(theme.fontSize, 'g', 10);
  // The 'g' format turns to an exponent for very large or small numbers, as in 1e+10, where an
  // added ".0" would spoil the number.
  if (!size.contains('.') && !size.contains('e')) size += QStringLiteral(".0");
  return theme.bodyFontFamily + ' ' + size + QStringLiteral("pt \u00B7 ") + sceneBreakLabel(theme.sceneBreakOrnament);
}

// Lists the state's themes in their own order, then the accessibility presets whose ids are not
// among them. With themes a and b in the state and presets b and c, the result is a, b, c, and
// only c has addedAccessibility set.
std::vector<PaletteEntry> paletteEntries(const DesignThemeState& state) {
  std::vector<PaletteEntry> out;
  const auto add = [&](const DesignTheme& theme, bool added) {
    PaletteEntry entry;
    entry.theme = theme;
    entry.selected = theme.id == state.activeTheme.id;
    // The state has a single modified flag, and it speaks of the active theme. Hence only the
    // selected entry can carry it, and only if that theme is built in.
    entry.modified = entry.selected && state.isModifiedFromPreset && theme.isBuiltIn;
    entry.addedAccessibility = added;
    out.push_back(std::move(entry));
  };
  for (const DesignTheme& theme : state.allThemes) add(theme, false);
  for (const DesignTheme& preset : accessibilityThemePresets()) {
    const bool listed = std::any_of(state.allThemes.begin(), state.allThemes.end(),
                                    [&preset](const DesignTheme& t) { return t.id == preset.id; });
    if (!listed) add(preset, true);
  }
  return out;
}

// Says in words what the items show by colour, dot and asterisk, for example "Classic theme,
// selected, modified".
QString themeAccessibleName(const PaletteEntry& entry) {
  QString name = entry.theme.name + QStringLiteral(" theme");
  if (entry.selected) name += QStringLiteral(", selected");
  if (entry.modified) name += QStringLiteral(", modified");
  return name;
}

void installThemePaletteAccessibility() {
  // The initialiser of a local static runs on the first call only, so further palettes do not
  // install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(paletteAccessibleFactory);
    return true;
  }();
  (void)installed;
}

// ---- VisualPreviewStrip ----

VisualPreviewStrip::VisualPreviewStrip(const DesignTheme& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  setFixedHeight(36);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A press on the strip has to reach the ThemeCard beneath it, which handles the click.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VisualPreviewStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF band = rect();
  painter.fillRect(band, colorOr(theme_.pageBackgroundColorHex, Qt::white));
  if (theme_.pageBackgroundTexture != PageBackgroundTexture::none) {
    initPageTextures();
    const QPixmap texture(textureResourcePath(theme_.pageBackgroundTexture));
    if (!texture.isNull()) {
      painter.save();
      // The opacity is clamped to the range the painter takes, and save() and restore() keep it
      // from fading the sample text drawn afterwards.
      painter.setOpacity(std::clamp(theme_.pageBackgroundOpacity, 0.0, 1.0));
      painter.drawTiledPixmap(band, texture);
      painter.restore();
    }
  }
  QColor body = colorOr(theme_.bodyTextColorHex, QColor(0, 0, 0));
  // Without a readable colour the body text is black at 87 percent, a little softer than the
  // heading. A colour given by the theme keeps its own alpha.
  if (!colorFromHex(theme_.bodyTextColorHex)) body.setAlphaF(0.87);
  const QColor heading = colorOr(theme_.headingTextColorHex, QColor(0, 0, 0));
  QFont headingFont = font();
  headingFont.setPointSizeF(10);
  headingFont.setBold(true);
  QFont bodyFont = font();
  bodyFont.setPointSizeF(8);
  const QFontMetricsF headingMetrics(headingFont);
  const QFontMetricsF bodyMetrics(bodyFont);
  // The two lines are centred as one block. With heights of 17 and 13 the total is 30, which
  // leaves top at 3 in the 36 high band. drawText() takes the baseline at a point, so each line
  // adds its ascent: a heading ascent of 13 puts its baseline at 16.
  const double total = headingMetrics.height() + bodyMetrics.height();
  const double top = (band.height() - total) / 2;
  painter.setFont(headingFont);
  painter.setPen(heading);
  painter.drawText(QPointF(10, top + headingMetrics.ascent()), QStringLiteral("Heading"));
  painter.setFont(bodyFont);
  painter.setPen(body);
  painter.drawText(QPointF(10, top + headingMetrics.height() + bodyMetrics.ascent()), QStringLiteral("Body text sample..."));
}

// ---- ThemeCard ----

ThemeCard::ThemeCard(const PaletteEntry& entry, bool deletable, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), entry_(entry), look_(theme) {
  setAccessibleName(themeAccessibleName(entry));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(0);
  // Tests only that a colour is set, not that it can be read: an unreadable one still gets a
  // strip, painted white. A theme with a texture but no colour gets none.
  if (entry.theme.pageBackgroundColorHex) {
    strip_ = new VisualPreviewStrip(entry.theme, this);
    column->addWidget(strip_);
  }
  auto* row = new QHBoxLayout;
  row->setContentsMargins(10, 8, 6, 8);
  row->setSpacing(8);
  if (entry.addedAccessibility) {
    QLabel* icon = formIconLabel(QStringLiteral("accessibility_new"), 18, this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
  }
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = plainLabel(entry.theme.name + (entry.modified ? QStringLiteral(" *") : QString()), theme.textTheme.titleSmall,
                     this, entry.selected ? 700 : 500);
  description_ = plainLabel({}, theme.textTheme.bodySmall, this);
  description_->setToolTip(themeDescription(entry.theme));
  QPalette muted = description_->palette();
  muted.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
  description_->setPalette(muted);
  description_->setMinimumWidth(40);
  // The Ignored policy keeps a long description from widening the card. The label takes the width
  // that is left, and resizeEvent() cuts the text to it.
  description_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // One line with an ellipsis, at whatever width the card gets.
  description_->setText(themeDescription(entry.theme));
  for (QLabel* label : {name_, description_}) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (entry.selected) {
    // On the card's tint the page's text colours can all but vanish (black on black in high contrast).
    for (QLabel* label : {name_, description_}) {
      QPalette onTint = label->palette();
      onTint.setColor(QPalette::WindowText, theme.colorScheme.onPrimaryContainer);
      label->setPalette(onTint);
    }
  }
  texts->addWidget(name_);
  texts->addWidget(description_);
  row->addLayout(texts, 1);
  // The button handles its own left clicks, so deleting a theme does not also emit the card's
  // clicked() and choose it.
  if (deletable) {
    delete_ = new QToolButton(this);
    delete_->setIcon(formIcon(QStringLiteral("delete_outline"), theme.colorScheme.onSurfaceVariant, 18));
    delete_->setToolTip(QStringLiteral("Delete theme"));
    delete_->setAccessibleName(QStringLiteral("Delete theme"));
    delete_->setAutoRaise(true);
    connect(delete_, &QToolButton::clicked, this, &ThemeCard::deleteRequested);
    row->addWidget(delete_, 0, Qt::AlignVCenter);
  }
  column->addLayout(row);
}

void ThemeCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Inset by one because a pen 2 wide reaches 1 beyond its path on either side; on the bare
  // rectangle the border would be clipped.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath path;
  path.addRoundedRect(box, 12, 12);
  const ColorScheme& c = look_.colorScheme;
  if (entry_.selected) {
    // Raised: a soft shadow under the tinted card.
    QPainterPath shadow;
    // Drawn before the card and 1.5 lower, so the card covers all of it but a thin rim at the
    // bottom.
    shadow.addRoundedRect(box.translated(0, 1.5), 12, 12);
    QColor shade(0, 0, 0, 40);
    painter.fillPath(shadow, shade);
    QColor tint = c.primaryContainer;
    painter.fillPath(path, tint);
    painter.setPen(QPen(c.primary, 2));
  } else {
    painter.fillPath(path, c.surfaceContainerLow);
    painter.setPen(QPen(c.outlineVariant, 1));
  }
  painter.drawPath(path);
  if (entry_.modified) paintDot(painter, QPointF(box.right() - 8, box.top() + 8), c.primaryContainer);
  if (hasFocus()) {
    painter.setPen(QPen(c.primary, 1, Qt::DotLine));
    painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 10, 10);
  }
}

void ThemeCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The description keeps to one line at the width the label gets.
  const QString full = themeDescription(entry_.theme);
  // Cut from the full description each time, not from the text on show, so the hidden part returns
  // when the card grows wider.
  description_->setText(description_->fontMetrics().elidedText(full, Qt::ElideRight, std::max(40, description_->width())));
}

// Releasing outside the card cancels the click, as with an ordinary button. The base handler still
// runs after clicked(), by which time the palette may have replaced this card; that works because
// rebuild() drops old items with deleteLater().
void ThemeCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QWidget::mouseReleaseEvent(event);
}

// Gives the keyboard the same effect as a click. Key_Enter is the one on the keypad; other keys go
// on to the base class.
void ThemeCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit clicked();
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---- ThemeChip ----

ThemeChip::ThemeChip(const PaletteEntry& entry, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), entry_(entry), look_(theme) {
  setText(entry.theme.name + (entry.modified ? QStringLiteral(" *") : QString()));
  setAccessibleName(themeAccessibleName(entry));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFont(toFont(theme.textTheme.labelLarge));
  hold_ = new QTimer(this);
  hold_->setSingleShot(true);
  hold_->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
  // Fires while the button is still down. On an unmodified chip held_ stays false, so a long press
  // there ends as a normal click. On a modified one held_ tells mouseReleaseEvent() to swallow the
  // release.
  connect(hold_, &QTimer::timeout, this, [this] {
    if (!entry_.modified) return;
    held_ = true;
    emit menuRequested(mapToGlobal(pressPos_));
  });
}

QSize ThemeChip::sizeHint() const {
  // Must agree with paintEvent(), which moves the text 24 to the right for an icon or swatch. The
  // 28 covers its left inset of 12 and right inset of 8, with 8 to spare. A name 60 wide with a
  // swatch gives 60 + 28 + 24 = 112.
  const int lead = isAccessibilityPreset(entry_.theme.id) || colorFromHex(entry_.theme.pageBackgroundColorHex) ? 24 : 0;
  return {fontMetrics().horizontalAdvance(text()) + 28 + lead, 32};
}

void ThemeChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& c = look_.colorScheme;
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(QPen(entry_.selected ? c.secondaryContainer : c.outlineVariant, 1));
  painter.setBrush(entry_.selected ? c.secondaryContainer : QColor(Qt::transparent));
  painter.drawRoundedRect(box, 8, 8);
  double x = 12;
  // The icon comes first, so an accessibility preset with a page colour shows no swatch. Only one
  // of the two is drawn, which is why a single lead of 24 in sizeHint() is enough.
  if (isAccessibilityPreset(entry_.theme.id)) {
    formIcon(QStringLiteral("accessibility_new"), c.onSurfaceVariant, 18).paint(&painter, QRect(int(x), 7, 18, 18));
    x += 24;
  } else if (const auto swatch = colorFromHex(entry_.theme.pageBackgroundColorHex)) {
    painter.setPen(QPen(c.outline, 0.5));
    painter.setBrush(argb(*swatch));
    painter.drawEllipse(QRectF(x, 8, 16, 16));
    x += 24;
  }
  painter.setPen(entry_.selected ? c.onSecondaryContainer : c.onSurfaceVariant);
  painter.drawText(QRectF(x, 0, width() - x - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  if (entry_.modified) paintDot(painter, QPointF(box.right() - 5, box.top() + 5), c.primaryContainer);
  if (hasFocus()) {
    painter.setPen(QPen(c.primary, 1, Qt::DotLine));
    // The painter still holds the brush of the last fill, which would paint over the name and not
    // just outline the chip.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), 6, 6);
  }
}

// Starts each press afresh: held_ is cleared and the position kept for the menu, since the timer
// has no event to take it from.
void ThemeChip::mousePressEvent(QMouseEvent* event) {
  held_ = false;
  pressPos_ = event->position().toPoint();
  if (event->button() == Qt::LeftButton) hold_->start();
  QAbstractButton::mousePressEvent(event);
}

void ThemeChip::mouseReleaseEvent(QMouseEvent* event) {
  // Stopped first, so a short press can't open the menu after the button is up.
  hold_->stop();
  if (held_) {
    // The long press opened the menu: the release chooses nothing.
    held_ = false;
    // The base handler is skipped here and would have lifted the button, so the pressed state is
    // cleared by hand.
    setDown(false);
    event->accept();
    return;
  }
  QAbstractButton::mouseReleaseEvent(event);
}

void ThemeChip::contextMenuEvent(QContextMenuEvent* event) {
  // The same rule as for the long press: only a modified chip has a menu.
  if (!entry_.modified) return;
  emit menuRequested(event->globalPos());
}

// ---- ThemePalette ----

ThemePalette::ThemePalette(DesignThemeCubit& cubit, bool horizontal, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), cubit_(cubit), horizontal_(horizontal), look_(theme) {
  // Installed before the first items are built, so that they are covered from the start.
  installThemePaletteAccessibility();
  setAccessibleName(QStringLiteral("Theme palette"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Leaves a chip its height of 32 between the row's margins of 8 above and below.
  if (horizontal) setFixedHeight(48);
  // The first build takes the current state directly and does not wait for the stream. The layout
  // has to be in place by now, because rebuild() adds to it through layout().
  rebuild(cubit.state());
  subscription_ = cubit.stream().listen([this](const DesignThemeState& state) { rebuild(state); });
}

// Empty until a loaded state has been built, and also in the horizontal form, which has chips
// instead. Searching body_ alone leaves out old cards that are still waiting for deletion.
std::vector<ThemeCard*> ThemePalette::cards() const {
  std::vector<ThemeCard*> out;
  if (!body_) return out;
  for (ThemeCard* card : body_->findChildren<ThemeCard*>()) out.push_back(card);
  return out;
}

std::vector<ThemeChip*> ThemePalette::chips() const {
  std::vector<ThemeChip*> out;
  if (!body_) return out;
  for (ThemeChip* chip : body_->findChildren<ThemeChip*>()) out.push_back(chip);
  return out;
}

// Brings the items in line with a state. Until the themes are loaded it shows a spinner, of which
// progress_ allows only one however many such states arrive. After that it builds a new body_ when
// the entries have changed.
void ThemePalette::rebuild(const DesignThemeState& state) {
  if (!state.isLoaded) {
    if (!progress_) {
      auto* holder = new QWidget(this);
      auto* centre = new QVBoxLayout(holder);
      centre->addWidget(new LoadingSpinner(look_.colorScheme.primary, holder, 20), 0, Qt::AlignCenter);
      progress_ = holder;
      layout()->addWidget(holder);
    }
    return;
  }
  std::vector<PaletteEntry> entries = paletteEntries(state);
  // Equal entries leave the items alone, which keeps focus and scroll position through state
  // changes that don't show here. built_ is needed for the first pass: an empty list would equal
  // the still empty shown_, and not even the save button would be made.
  if (built_ && entries == shown_) return;
  built_ = true;
  shown_ = entries;
  if (progress_) {
    progress_->hide();
    progress_->deleteLater();
    progress_ = nullptr;
  }
  // The old items may be the ones whose press led here: they go later.
  if (body_) {
    // Hidden and taken out of the layout at once, since deleteLater() acts only when control is
    // back in the event loop, and until then both bodies would share the space.
    body_->hide();
    layout()->removeWidget(body_);
    body_->deleteLater();
  }
  // These pointed into the old body. Neither builder sets all three in every case, so they are
  // cleared first or they would dangle.
  accessibilityHeading_ = nullptr;
  save_ = nullptr;
  reset_ = nullptr;
  body_ = new QWidget(this);
  layout()->addWidget(body_);
  if (horizontal_) {
    buildHorizontal(entries);
  } else {
    buildVertical(entries);
  }
}

// The title and the save button lie outside the scroll area and so stay in view however long the
// list is.
void ThemePalette::buildVertical(const std::vector<PaletteEntry>& entries) {
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(10, 12, 10, 12);
  column->setSpacing(8);
  column->addWidget(plainLabel(QStringLiteral("Themes"), look_.textTheme.titleMedium, body_, 600));
  auto* scroll = new QScrollArea(body_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll);
  auto* items = new QVBoxLayout(list);
  items->setContentsMargins(0, 0, 4, 0);
  items->setSpacing(8);
  bool headed = false;
  for (const PaletteEntry& entry : entries) {
    // paletteEntries() puts the added presets last, so one heading before the first of them is
    // enough to set them apart.
    if (entry.addedAccessibility && !headed) {
      headed = true;
      auto* heading = new QWidget(list);
      heading->setObjectName(QStringLiteral("accessibilityHeading"));
      auto* row = new QHBoxLayout(heading);
      row->setContentsMargins(4, 8, 4, 0);
      row->setSpacing(6);
      row->addWidget(formIconLabel(QStringLiteral("accessibility_new"), 16, heading));
      row->addWidget(plainLabel(QStringLiteral("Accessibility"), look_.textTheme.labelLarge, heading, 700), 1);
      items->addWidget(heading);
      accessibilityHeading_ = heading;
    }
    auto* card = new ThemeCard(entry, !entry.theme.isBuiltIn, look_, list);
    items->addWidget(card);
    // The entry is captured by value: the vector belongs to rebuild() and is gone by the time
    // anyone clicks.
    connect(card, &ThemeCard::clicked, this, [this, entry] { choose(entry); });
    connect(card, &ThemeCard::deleteRequested, this, [this, theme = entry.theme] { confirmDelete(theme); });
    // The Reset button sits right below its card. It needs no theme id, because an entry flagged
    // as modified is the active theme, which is the one resetToDefault() concerns.
    if (entry.modified) {
      auto* reset = new QPushButton(formIcon(QStringLiteral("restore"), kAmber, 16), QStringLiteral("Reset"), list);
      reset->setFlat(true);
      reset->setCursor(Qt::PointingHandCursor);
      reset->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:2px 8px;text-align:left;}")
                               .arg(kAmber.darker(130).name()));
      items->addWidget(reset, 0, Qt::AlignLeft);
      connect(reset, &QPushButton::clicked, this, [this] { cubit_.resetToDefault(); });
      reset_ = reset;
    }
  }
  // Takes up the spare height when the list is shorter than the view, so the cards stay together
  // at the top.
  items->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  auto* save = new FittingButton(formIcon(QStringLiteral("add"), look_.colorScheme.onSecondaryContainer, 18),
                                 QStringLiteral("Save Current as Custom"), QStringLiteral("Save as Custom"), body_);
  save->setCursor(Qt::PointingHandCursor);
  save->setMinimumHeight(40);
  save->setFont(toFont(look_.textTheme.labelLarge));
  // The radius of 20 is half the minimum height of 40, which rounds the ends fully.
  save->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:20px;padding:0 10px;}")
                          .arg(look_.colorScheme.secondaryContainer.name(), look_.colorScheme.onSecondaryContainer.name()));
  connect(save, &QPushButton::clicked, this, &ThemePalette::openSaveDialog);
  column->addWidget(save);
  save_ = save;
}

// Lays out the same entries as chips in a row that scrolls sideways. There is no accessibility
// heading, as the chips mark those presets with an icon, and no way to delete; resetting is found
// in a modified chip's menu.
void ThemePalette::buildHorizontal(const std::vector<PaletteEntry>& entries) {
  auto* outer = new QHBoxLayout(body_);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(body_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* strip = new QWidget(scroll);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(8);
  for (const PaletteEntry& entry : entries) {
    auto* chip = new ThemeChip(entry, look_, strip);
    row->addWidget(chip);
    connect(chip, &ThemeChip::clicked, this, [this, entry] { choose(entry); });
    connect(chip, &ThemeChip::menuRequested, this, &ThemePalette::openChipMenu);
  }
  auto* save = new ChoiceChip(QStringLiteral("Save Custom"), QStringLiteral("add"), strip);
  connect(save, &QAbstractButton::clicked, this, &ThemePalette::openSaveDialog);
  // Part of the strip, so unlike the button in the vertical form it scrolls along with the chips.
  row->addWidget(save);
  row->addStretch(1);
  save_ = save;
  scroll->setWidget(strip);
  outer->addWidget(scroll);
}

void ThemePalette::choose(const PaletteEntry& entry) {
  // An added preset is not in the state's list, so it is not picked by id; the whole theme
  // replaces the current one. The function ignores the theme it is given and returns its own copy
  // of the preset.
  if (entry.addedAccessibility) {
    const DesignTheme preset = entry.theme;
    cubit_.updateTheme([preset](const DesignTheme&) { return preset; });
  } else {
    cubit_.selectTheme(entry.theme.id);
  }
}

// Serves both the long press and the context menu event. popup() returns at once, so the menu
// lives on the heap and deletes itself on closing. Its parent is the palette and not the chip, so
// a rebuild that drops the chip leaves it alone.
void ThemePalette::openChipMenu(const QPoint& globalPos) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(QStringLiteral("Reset to Default"), this, [this] { cubit_.resetToDefault(); })->setData("reset");
  menu->addAction(QStringLiteral("Save as Custom"), this, &ThemePalette::openSaveDialog)->setData("save");
  menu_ = menu;
  menu->popup(globalPos);
}

// Asks for a name and saves the current theme under it. The Save button and Return in the field
// share one handler, so both treat the name alike.
void ThemePalette::openSaveDialog() {
  auto* dialog = new QDialog;
  dialog->setObjectName(QStringLiteral("saveCustomThemeDialog"));
  dialog->setAccessibleName(QStringLiteral("Save Custom Theme"));
  QVBoxLayout* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(QStringLiteral("Save Custom Theme"), look_, dialog));
  auto* field = new DenseTextField(QStringLiteral("Theme name"), {}, QStringLiteral("My Custom Theme"), dialog);
  column->addWidget(field);
  QHBoxLayout* actions = projects::dialogActions(column);
  QPushButton* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, look_, dialog);
  QPushButton* save = projects::dialogButton(QStringLiteral("Save"), projects::ButtonLook::filled, look_, dialog);
  actions->addWidget(cancel);
  actions->addWidget(save);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The handler is tied to the dialog and not to the palette, so it may run after the palette is
  // gone; the QPointer is null then.
  QPointer<ThemePalette> self(this);
  auto finish = [dialog, field, self] {
    // Read before accept(), after which the field is not touched again. "  Night " is saved as
    // "Night"; a name of blanks only closes the dialog and saves nothing.
    const QString name = field->lineEdit()->text().trimmed();
    dialog->accept();
    if (name.isEmpty() || !self) return;
    const Result<void, PreferenceError> saved = self->cubit_.saveAsCustom(name);
    // Checked a second time because saving can send out a new state, and whatever listens to it
    // may take the palette down before the message is shown.
    if (!self) return;
    if (!saved) {
      showAppErrorSnackBar(self, ErrorInfo{ErrorClass::general, QString::fromStdString(saved.error().message)},
                           QStringLiteral("Failed to save theme"));
      return;
    }
    showAppSnackBar(self, QStringLiteral("Theme \"%1\" saved").arg(name), SnackBarLevel::success);
  };
  connect(save, &QPushButton::clicked, dialog, finish);
  connect(field->lineEdit(), &QLineEdit::returnPressed, dialog, finish);
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, look_, true);
  field->lineEdit()->setFocus();
}

// Asks before a theme is removed. It is reached from a card's delete button, which buildVertical()
// gives only to themes that are not built in.
void ThemePalette::confirmDelete(const DesignTheme& theme) {
  auto* dialog = new QDialog;
  dialog->setObjectName(QStringLiteral("deleteThemeDialog"));
  dialog->setAccessibleName(QStringLiteral("Delete Theme"));
  QVBoxLayout* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(QStringLiteral("Delete Theme"), look_, dialog));
  QLabel* text = plainLabel(QStringLiteral("Delete \"%1\"? This cannot be undone.").arg(theme.name),
                            look_.textTheme.bodyMedium, dialog);
  text->setObjectName(QStringLiteral("dialogContent"));
  text->setWordWrap(true);
  column->addWidget(text);
  QHBoxLayout* actions = projects::dialogActions(column);
  QPushButton* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, look_, dialog);
  QPushButton* remove =
      projects::dialogButton(QStringLiteral("Delete"), projects::ButtonLook::filledError, look_, dialog);
  actions->addWidget(cancel);
  actions->addWidget(remove);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QPointer<ThemePalette> self(this);
  // Copies the id and name because the reference belongs to the card's connection, and a rebuild
  // while the dialog is open deletes that card. The name is still needed for the message once the
  // theme is gone.
  connect(remove, &QPushButton::clicked, dialog, [dialog, self, id = theme.id, name = theme.name] {
    dialog->accept();
    if (!self) return;
    const Result<void, PreferenceError> deleted = self->cubit_.deleteCustomTheme(id);
    // As with saving, the palette may have gone during the call, and both messages below need it.
    if (!self) return;
    if (!deleted) {
      showAppErrorSnackBar(self, ErrorInfo{ErrorClass::general, QString::fromStdString(deleted.error().message)},
                           QStringLiteral("Failed to delete theme"));
      return;
    }
    showAppSnackBar(self, QStringLiteral("Theme \"%1\" deleted").arg(name), SnackBarLevel::info);
  });
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, look_, true);
}

}  // namespace tellwick::workspace
