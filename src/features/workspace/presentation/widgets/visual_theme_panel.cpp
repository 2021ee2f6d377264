/*
 * Edits the look of the active theme: page texture, its opacity, and the colours of text,
 * headings, accents and cards. A click on a texture swatch or a colour entered in a row's dialog
 * becomes one changed field passed to change(); the new active theme then comes back through
 * apply(), which sets the swatches, rows and slider. A colour row only reports a choice through
 * its callback and shows a new one when setValue() is called. Colours travel as optional hex text,
 * where an absent value means that the theme sets none. The swatches paint themselves with the app
 * theme read at each repaint.
 */
#include "features/workspace/presentation/widgets/visual_theme_panel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/theme/current_theme.h"
#include "core/theme/text_theme.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::workspace {

namespace {

// Empty text passes; the caller's length checks turn it away.
bool allHexDigits(const QString& text) {
  for (const QChar c : text) {
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) return false;
  }
  return true;
}

// Relative luminance of the sRGB colour, 0 (black) to 1 (white).
double colorLuminance(const QColor& c) {
  // Undoes the sRGB curve, which is straight near black and a power above it. The three weights
  // add up to 1, so white gives 1; alpha plays no part.
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QLabel* visualHeading(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, currentAppTheme().textTheme.labelLarge, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Text that colorFromHex() can't turn into a colour counts as no colour. fromRgba() keeps the
// alpha, which the QColor constructor taking a QRgb would drop.
std::optional<QColor> storedSwatchColor(const std::optional<QString>& hex) {
  const auto argb = colorFromHex(hex);
  if (!argb) return std::nullopt;
  return QColor::fromRgba(*argb);
}

}  // namespace

// Turns stored text into what the dialog's field starts with. "FF8B0000" becomes "#8B0000", as
// full opacity goes without saying, while "808B0000" keeps its alpha as "#808B0000". Only eight
// digits are shortened, so the six of "FF0000" stay whole.
QString colorDialogText(const std::optional<QString>& stored) {
  if (!stored) return QStringLiteral("#");
  QString digits = stored->trimmed();
  if (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
  if (digits.size() == 8 && digits.left(2).compare(QStringLiteral("FF"), Qt::CaseInsensitive) == 0) digits.remove(0, 2);
  return QStringLiteral("#") + digits;
}

// Turns typed text into the stored form, alpha first and in upper case: "#8b0000" gives
// "FF8B0000", and eight digits keep their own alpha. No value means the text is unusable, as with
// a lone "#" or three digits; it is not a request to reset.
std::optional<QString> appliedColorText(const QString& text) {
  QString digits = text;
  const qsizetype hash = digits.indexOf(QLatin1Char('#'));
  // One "#" is removed wherever it stands, and the trim comes afterwards so that "# 8B0000" works
  // too.
  if (hash >= 0) digits.remove(hash, 1);
  digits = digits.trimmed();
  if (!allHexDigits(digits)) return std::nullopt;
  if (digits.size() == 6) return (QStringLiteral("FF") + digits).toUpper();
  if (digits.size() == 8) return digits.toUpper();
  return std::nullopt;
}

// The order here is the order of the swatches in the panel. The colour is just the sample painted
// on the swatch; choosing a texture sends the enum value alone.
const std::vector<TextureInfo>& textureSwatchInfo() {
  static const std::vector<TextureInfo> info{
      {PageBackgroundTexture::none, QStringLiteral("None"), QColor(0xFF, 0xFF, 0xFF)},
      {PageBackgroundTexture::parchment, QStringLiteral("Parchment"), QColor(0xF5, 0xE6, 0xD3)},
      {PageBackgroundTexture::darkParchment, QStringLiteral("Dark Parchment"), QColor(0x3A, 0x34, 0x28)},
      {PageBackgroundTexture::agedPaper, QStringLiteral("Aged Paper"), QColor(0xFA, 0xF3, 0xE0)},
      {PageBackgroundTexture::slate, QStringLiteral("Slate"), QColor(0x2A, 0x2A, 0x3E)},
      {PageBackgroundTexture::metallic, QStringLiteral("Metallic"), QColor(0x1B, 0x28, 0x38)},
      {PageBackgroundTexture::linen, QStringLiteral("Linen"), QColor(0xF0, 0xEB, 0xE0)},
  };
  return info;
}

// ---- TextureSwatch ----

TextureSwatch::TextureSwatch(const TextureInfo& info, QWidget* parent)
    : QAbstractButton(parent), texture_(info.texture), sample_(info.sample) {
  setCheckable(true);
  setFixedSize(48, 48);
  setToolTip(info.name);
  setAccessibleName(info.name);
  setCursor(Qt::PointingHandCursor);
}

void TextureSwatch::paintEvent(QPaintEvent*) {
  const ThemeData theme = currentAppTheme();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double border = isChecked() ? 2.5 : 1;
  // A pen is centred on its outline, so the box shrinks by half the border. At 2.5 the inset is
  // 1.25 and the line ends at the widget's edge instead of being cut off.
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  painter.setBrush(sample_);
  // A colour scheme may leave outlineVariant unset, and an invalid colour would not give a usable
  // edge. The checked state overrides either choice.
  QColor edge = theme.colorScheme.outlineVariant.isValid() ? theme.colorScheme.outlineVariant : theme.colorScheme.onBackground;
  if (isChecked()) edge = theme.colorScheme.primary;
  painter.setPen(QPen(edge, border));
  painter.drawRoundedRect(box, 6, 6);
  if (isDown()) painter.fillRect(box, QColor(0, 0, 0, 30));
  if (!isChecked()) return;
  // The mark must stand out from the sample: Parchment has a luminance of about 0.81 and gets a
  // dark check, Slate about 0.03 and gets a light one.
  const bool light = colorLuminance(sample_) > 0.5;
  QColor mark = light ? QColor(0, 0, 0) : QColor(255, 255, 255);
  mark.setAlphaF(light ? 0.54 : 0.70);
  const QPixmap check = formIcon(QStringLiteral("check"), mark, 20).pixmap(20, 20);
  // Centred, as 14 + 20 + 14 = 48. Passing the pixmap's full rectangle as the source scales all of
  // it into place, whatever its pixel size.
  painter.drawPixmap(QRectF(14, 14, 20, 20), check, QRectF(check.rect()));
}

// ---- ColorSwatch ----

ColorSwatch::ColorSwatch(QWidget* parent) : QAbstractButton(parent) {
  setFixedSize(32, 32);
  setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::setColor(std::optional<QColor> color) {
  color_ = color;
  update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
  const ThemeData theme = currentAppTheme();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel of inset puts the one-pixel line on whole pixels, which keeps it sharp under
  // antialiasing.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(theme.colorScheme.outlineVariant, 1));
  painter.setBrush(color_ ? QBrush(*color_) : QBrush(Qt::transparent));
  painter.drawRoundedRect(box, 4, 4);
  // The plus stands for "no colour set" and is centred too: 8 + 16 + 8 = 32.
  if (color_) return;
  const QPixmap plus = formIcon(QStringLiteral("add"), theme.colorScheme.onSurfaceVariant, 16).pixmap(16, 16);
  painter.drawPixmap(QRectF(8, 8, 16, 16), plus, QRectF(plus.rect()));
}

// ---- ColorRow ----

ColorRow::ColorRow(const QString& label, std::function<void(std::optional<QString>)> onChange, QWidget* parent)
    : QWidget(parent), label_(label), onChange_(std::move(onChange)) {
  const ThemeData theme = currentAppTheme();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  QLabel* text = styledLabel(label, theme.textTheme.bodyMedium, this);
  text->setTextFormat(Qt::PlainText);
  row->addWidget(text, 1);
  swatch_ = new ColorSwatch(this);
  swatch_->setAccessibleName(label + QStringLiteral(" colour"));
  row->addWidget(swatch_);
  reset_ = new QToolButton(this);
  reset_->setObjectName(QStringLiteral("resetColor"));
  reset_->setFixedSize(28, 28);
  reset_->setIcon(formIcon(QStringLiteral("close"), theme.colorScheme.onSurfaceVariant, 16));
  reset_->setIconSize(QSize(16, 16));
  reset_->setAutoRaise(true);
  reset_->setToolTip(QStringLiteral("Reset to default"));
  reset_->setAccessibleName(QStringLiteral("Reset %1 to default").arg(label));
  row->addWidget(reset_);
  connect(swatch_, &QAbstractButton::clicked, this, [this] { openDialog(); });
  // The row doesn't clear itself here. It reports the absent value, and its own display changes at
  // the next setValue().
  connect(reset_, &QToolButton::clicked, this, [this] { onChange_(std::nullopt); });
  // Starts in the empty state, with the plus shown and the reset button hidden.
  setValue(std::nullopt);
}

// Empty text is treated like an absent value. The reset button depends on the stored text, not on
// the colour, so text that can't be read as a colour still offers a reset beside an empty swatch.
void ColorRow::setValue(const std::optional<QString>& stored) {
  stored_ = stored && !stored->isEmpty() ? stored : std::nullopt;
  swatch_->setColor(storedSwatchColor(stored_));
  reset_->setVisible(stored_.has_value());
}

// Opens the hex dialog filled from the stored value and returns it; the answer arrives later
// through the callback.
QWidget* ColorRow::openDialog() {
  const ThemeData look = currentAppTheme();
  auto* dialog = new QDialog;
  dialog->setObjectName(QStringLiteral("colorHexDialog"));
  dialog->setAccessibleName(label_);
  QVBoxLayout* column = projects::dialogColumn(dialog);
  column->addWidget(projects::dialogTitle(label_, look, dialog));
  auto* field = new DenseTextField(QStringLiteral("Color (hex)"), {}, QStringLiteral("#8B0000"), dialog);
  field->lineEdit()->setText(colorDialogText(stored_));
  column->addWidget(field);
  QHBoxLayout* actions = projects::dialogActions(column);
  QPushButton* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, look, dialog);
  QPushButton* apply = projects::dialogButton(QStringLiteral("Apply"), projects::ButtonLook::filled, look, dialog);
  actions->addWidget(cancel);
  actions->addWidget(apply);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The dialog is created without a parent and may outlive the row, for instance when the panel is
  // rebuilt while it is open. The guarded pointer turns null then, and the answer is dropped.
  QPointer<ColorRow> self(this);
  auto finish = [dialog, field, self] {
    // The text is read before accept(), while the field is sure to exist. Unusable text closes the
    // dialog without reporting anything, so the theme stays as it was.
    const std::optional<QString> color = appliedColorText(field->lineEdit()->text());
    dialog->accept();
    if (color && self) self->onChange_(color);
  };
  connect(apply, &QPushButton::clicked, dialog, finish);
  connect(field->lineEdit(), &QLineEdit::returnPressed, dialog, finish);
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, look, true);
  field->lineEdit()->setFocus();
  return dialog;
}

// ---- VisualThemePanel ----

VisualThemePanel::VisualThemePanel(DesignThemeCubit& cubit, QWidget* parent) : ThemePanelBase(cubit, parent) {
  // The rows are created in display order, and follow() comes last because its first apply()
  // touches every control made here.
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  column->addWidget(visualHeading(QStringLiteral("Page Background"), this));
  auto* swatches = new QWidget(this);
  auto* flow = new FlowLayout(swatches, 8, 8);
  for (const TextureInfo& info : textureSwatchInfo()) {
    auto* swatch = new TextureSwatch(info, swatches);
    flow->addWidget(swatch);
    swatches_.push_back(swatch);
    // Captured by value, so each handler keeps the texture of its own swatch.
    const PageBackgroundTexture texture = info.texture;
    connect(swatch, &QAbstractButton::clicked, this, [this, texture] { change({.pageBackgroundTexture = texture}); });
  }
  column->addWidget(swatches);
  // As in the other colour rows, the value is either eight upper-case hex digits from the dialog
  // or absent from the reset button.
  background_ = new ColorRow(QStringLiteral("Background Color"),
                             [this](std::optional<QString> v) { change({.pageBackgroundColorHex = v}); }, this);
  column->addWidget(background_);
  opacityRow_ = new QWidget(this);
  auto* opacityLine = new QHBoxLayout(opacityRow_);
  opacityLine->setContentsMargins(0, 0, 0, 0);
  opacityLine->setSpacing(12);
  QLabel* opacityLabel = styledLabel(QStringLiteral("Opacity"), theme.textTheme.bodyMedium, opacityRow_);
  opacityLabel->setTextFormat(Qt::PlainText);
  opacityLine->addWidget(opacityLabel);
  // Nine divisions from 0.1 to 1.0 make steps of 0.1. The percentage is rounded, not cut, because
  // a product such as 0.57 * 100 falls just below 57 in floating point.
  opacity_ = new SliderRow({}, 0.1, 1.0, 9, [](double v) { return QStringLiteral("%1%").arg(std::lround(v * 100)); },
                           opacityRow_);
  // Leaves the percentage as the slider's one visible label. The "Opacity" text belongs to the
  // surrounding row, not to the slider, and is not touched.
  for (QLabel* label : opacity_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->text() != opacity_->caption()) label->hide();
  }
  opacityLine->addWidget(opacity_, 1);
  column->addWidget(opacityRow_);
  connect(opacity_, &SliderRow::valueChanged, this, [this](double v) { change({.pageBackgroundOpacity = v}); });

  column->addSpacing(8);
  column->addWidget(visualHeading(QStringLiteral("Colors"), this));
  bodyText_ = new ColorRow(QStringLiteral("Body Text"), [this](std::optional<QString> v) { change({.bodyTextColorHex = v}); }, this);
  headings_ = new ColorRow(QStringLiteral("Headings"), [this](std::optional<QString> v) { change({.headingTextColorHex = v}); }, this);
  accent_ = new ColorRow(QStringLiteral("Accent"), [this](std::optional<QString> v) { change({.accentColorHex = v}); }, this);
  column->addWidget(bodyText_);
  column->addWidget(headings_);
  column->addWidget(accent_);

  column->addSpacing(8);
  column->addWidget(visualHeading(QStringLiteral("Entity Cards"), this));
  cardAccent_ = new ColorRow(QStringLiteral("Card Accent"),
                             [this](std::optional<QString> v) { change({.entityAccentColorHex = v}); }, this);
  cardBackground_ = new ColorRow(QStringLiteral("Card Background"),
                                 [this](std::optional<QString> v) { change({.entityBackgroundColorHex = v}); }, this);
  column->addWidget(cardAccent_);
  column->addWidget(cardBackground_);
  follow();
}

void VisualThemePanel::apply(const DesignTheme& theme) {
  for (TextureSwatch* swatch : swatches_) {
    // setChecked() emits toggled; the blocker keeps this update silent, as the base class asks of
    // apply().
    const QSignalBlocker quiet(swatch);
    swatch->setChecked(swatch->texture() == theme.pageBackgroundTexture);
  }
  background_->setValue(theme.pageBackgroundColorHex);
  // Opacity is offered only with a texture. The value is set even while the row is hidden, so it
  // is current once a texture is chosen.
  opacityRow_->setVisible(theme.pageBackgroundTexture != PageBackgroundTexture::none);
  opacity_->setValue(theme.pageBackgroundOpacity);
  bodyText_->setValue(theme.bodyTextColorHex);
  headings_->setValue(theme.headingTextColorHex);
  accent_->setValue(theme.accentColorHex);
  // Cards without an accent of their own are drawn in the accent colour.
  cardAccent_->setValue(theme.entityAccentColorHex ? theme.entityAccentColorHex : theme.accentColorHex);
  // Unlike the card accent, the card background borrows no other colour: when absent, the row
  // shows the plus.
  cardBackground_->setValue(theme.entityBackgroundColorHex);
}

}  // namespace tellwick::workspace
