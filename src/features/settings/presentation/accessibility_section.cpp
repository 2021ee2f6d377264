/*
 * Builds two settings panels, one for dyslexia support and one for the reading guide, each bound
 * to its own cubit. Control runs in a circle: a widget calls a cubit setter, the cubit's stream
 * delivers a new state, and render copies that state back into the widgets. Each constructor
 * creates the rows first, renders the current state and then subscribes, since render uses nearly
 * every row. The panels share helpers that build rows and switch between the loading, off and on
 * views. Choices with more than two values open a sheet that reads the current value when it is
 * built.
 */
#include "features/settings/presentation/accessibility_section.h"

#include "core/widgets/home_style.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "features/settings/presentation/settings_widgets.h"
#include "platform/fonts/icon_font.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <charconv>
#include <cmath>
#include <functional>

namespace tellwick::settings {

namespace {

// Slider values keep to the precision of their steps, so 1 + 7 × 0.1 reads
// as 1.7.
double a11yStepValue(double value) { return std::round(value * 1e6) / 1e6; }

// The shortest text that reads back as the same number, with ".0" on whole
// numbers ("1.5", "2.0").
QString a11yShortestDecimal(double value) {
  // The shortest form of a double takes at most 24 characters, so 32 always suffice and the error
  // code needs no check. No terminating zero is written, which is why the length is passed on
  // below.
  std::array<char, 32> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  QString text = QString::fromLatin1(buffer.data(), int(end - buffer.data()));
  // 2 comes out as "2" and becomes "2.0", while 1.5 is left alone. An exponent form such as 1e+30
  // must not get the suffix, as "1e+30.0" is no number.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

QString a11yFixed(double value, int decimals) { return QString::number(value, 'f', decimals); }
// Rounds instead of cutting off: 0.29 * 100 is 28.999999999999996 in binary, which has to read as
// 29%.
QString a11yPercent(double value) { return QString::number(std::lround(value * 100)) + QStringLiteral("%"); }

// fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would ignore it and make
// the colour opaque.
QColor a11yArgb(std::uint32_t argb) { return QColor::fromRgba(argb); }

// Looked up on every call, so each render takes the highlight colour of the palette in force at
// that moment.
QColor a11yPrimary() { return QApplication::palette().color(QPalette::Highlight); }

// Display data for one mode. The plain character pointers refer to string literals, which lets the
// table below be constexpr.
struct GuideModeRow {
  settings::ReadingGuideMode mode;
  const char* icon;
  const char* text;
  const char* description;
};

// The order here is the order of the mode sheet. Rows are found by mode and not by index, so they
// can be rearranged without touching stored values, but "Off" must stay first as the lookup's
// fallback.
constexpr std::array kGuideModeRows{
    GuideModeRow{ReadingGuideMode::off, "visibility_off", "Off", "No reading guide"},
    GuideModeRow{ReadingGuideMode::underline, "format_underline", "Underline", "Shows a line below the current line"},
    GuideModeRow{ReadingGuideMode::highlight, "highlight", "Highlight Line", "Highlights the current line background"},
    GuideModeRow{ReadingGuideMode::focus, "center_focus_strong", "Focus Mode", "Dims all lines except current"},
    GuideModeRow{ReadingGuideMode::focusParagraph, "format_align_justify", "Focus Paragraph",
                 "Dims all paragraphs except current"},
    GuideModeRow{ReadingGuideMode::focusSentence, "short_text", "Focus Sentence",
                 "Dims all text except current sentence"},
};

const GuideModeRow& guideModeRow(ReadingGuideMode mode) {
  for (const GuideModeRow& row : kGuideModeRows) {
    if (row.mode == mode) return row;
  }
  return kGuideModeRows.front();
}

struct GuideColor {
  std::uint32_t argb;
  const char* name;
};

// The colours the sheet offers, the first being the default guide colour. A stored colour doesn't
// have to be one of them; it then reads as "custom" and no swatch is checked.
constexpr std::array kGuideColors{
    GuideColor{0xFF2196F3u, "blue"},   GuideColor{0xFF4CAF50u, "green"}, GuideColor{0xFFFF9800u, "orange"},
    GuideColor{0xFF9C27B0u, "purple"}, GuideColor{0xFFF44336u, "red"},   GuideColor{0xFFFFEB3Bu, "yellow"},
    GuideColor{0xFF009688u, "teal"},   GuideColor{0xFFE91E63u, "pink"},
};

// Installs the layout on `widget`, so rows added to it later become that widget's children. Zero
// margins and spacing leave the padding to the rows themselves.
QVBoxLayout* a11yColumn(QWidget* widget) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// Holds a button at the row's start, indented like the rows' text.
QWidget* a11yButtonRow(QPushButton* button) {
  // Adding the button to this layout makes the row its parent. a11yShowParts relies on that: it
  // reaches the row through the button's parentWidget().
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->addWidget(button);
  layout->addStretch();
  return row;
}

// The busy row a section shows until its settings are read.
SettingsTile* a11yLoadingTile(QWidget* section, QVBoxLayout* layout, const QString& icon, const QString& title) {
  auto* tile = new SettingsTile(icon, title, section);
  tile->setBusy();
  layout->addWidget(tile);
  return tile;
}

// "Apply recommended settings", named by its section: Settings shows two of them.
QPushButton* a11yRecommendedButton(QWidget* section, QVBoxLayout* layout, const QString& sectionName,
                                   const std::function<void()>& apply) {
  QPushButton* button = settingsOutlinedButton(QStringLiteral("auto_fix_high"), QStringLiteral("Apply recommended settings"));
  button->setAccessibleName(QStringLiteral("Apply recommended settings for ") + sectionName);
  // Using the section as context drops the connection when the section is destroyed, so `apply`
  // can't run with a dead `this`.
  QObject::connect(button, &QPushButton::clicked, section, apply);
  layout->addWidget(a11yButtonRow(button));
  return button;
}

// A row with a switch, `toggled` getting each change.
SettingsTile* a11ySwitchRow(QWidget* section, QVBoxLayout* rows, const QString& icon, const QString& title,
                            const QString& subtitle, bool on, const std::function<void(bool)>& toggled) {
  auto* tile = new SettingsTile(icon, title);
  tile->setSubtitle(subtitle);
  // toggled also fires when code changes the switch, not just on a click. Whoever sets the switch
  // from a state must block its signals, as both render methods do.
  QObject::connect(tile->makeSwitch(on), &QAbstractButton::toggled, section, toggled);
  rows->addWidget(tile);
  return tile;
}

// The button at the details' end that gives the section's settings back their defaults.
QPushButton* a11yResetButton(QWidget* section, QVBoxLayout* rows, const QString& text,
                             const std::function<void()>& reset) {
  QPushButton* button = settingsOutlinedButton(QStringLiteral("restore"), text);
  QObject::connect(button, &QPushButton::clicked, section, reset);
  rows->addWidget(a11yButtonRow(button));
  return button;
}

// A slider row whose steps go to the cubit's setter at their precision. Typed
// and with its captures named: a generic lambda that took `this` by reference
// handed the inner one a null `this`.
template <class Cubit>
SettingsSliderRow* a11ySlider(QWidget* section, QVBoxLayout* rows, Cubit* cubit, SettingsSliderRow* row,
                              void (Cubit::*setter)(double)) {
  // Both captures are copies, because the connection outlives this call. The cubit is held by
  // plain pointer and must live as long as the section. A slider value of 1.7000000000000002
  // reaches the setter as 1.7.
  QObject::connect(row, &SettingsSliderRow::valueChanged, section,
                   [cubit, setter](double v) { (cubit->*setter)(a11yStepValue(v)); });
  rows->addWidget(row);
  return row;
}

// While loading only the busy row; then the mode row with the recommended
// button when the feature is off or its details when on, what shows
// following the mode in the Tab order. False while loading.
bool a11yShowParts(SettingsTile* loading, SettingsTile* mode, QPushButton* recommended, QWidget* details,
                   bool isLoading, bool on) {
  // At most two of the four parts are shown at a time. Loading hides everything but the busy row,
  // whatever `on` says, so defaults aren't shown as if they were the user's settings.
  projects::setShown(loading, isLoading);
  projects::setShown(mode, !isLoading);
  // Hides the whole row around the button; hiding the button alone would leave the row's margins
  // as a gap.
  projects::setShown(recommended->parentWidget(), !isLoading && !on);
  projects::setShown(details, !isLoading && on);
  if (isLoading) return false;
  // The target changes with the mode, so the Tab order is set again on every render that isn't
  // loading.
  followInTabOrder(mode, on ? details : recommended->parentWidget());
  return true;
}

// The preview's box: the tint, or the highest surface colour at half
// opacity, with rounded corners and a divider-coloured border.
class DyslexiaPreviewBox : public QWidget {
 public:
  using QWidget::QWidget;
  // Only stores the value and schedules a repaint; an empty tint brings back the surface colour.
  void setTint(std::optional<std::uint32_t> tint) {
    tint_ = tint;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is inset by 16 and 8 pixels, plus half a pixel so that the 1-pixel border falls on
    // whole pixels instead of blurring across two. The label's margins, 32 and 24, then leave 16
    // pixels of padding inside the box.
    const QRectF box = QRectF(rect()).adjusted(16.5, 8.5, -16.5, -8.5);
    QColor fill;
    if (tint_) {
      fill = a11yArgb(*tint_);
    } else {
      // The scheme is resolved during painting, so a repaint after a theme change picks up the new
      // colour.
      fill = projects::resolvedScheme(currentAppTheme()).surfaceContainerHighest;
      fill.setAlphaF(0.5);
    }
    painter.setBrush(fill);
    painter.setPen(QPen(palette().color(QPalette::Midlight), 1));
    painter.drawRoundedRect(box, 12, 12);
  }

 private:
  std::optional<std::uint32_t> tint_;
};

}  // namespace

// Composes the sample text from the settings. Atkinson Hyperlegible at 18.4 points and line height
// 2 without a tint starts "Font: Atkinson Hyperlegible, 18pt, 2.0x line height". The second line
// is fixed; render counts on there being two when it reserves height.
QString dyslexiaPreviewText(const DyslexiaSettings& s) {
  QString text = QStringLiteral("Font: ") + label(s.font) + QStringLiteral(", ") +
                 QString::number(std::lround(s.fontSize)) + QStringLiteral("pt, ") + a11yShortestDecimal(s.lineHeight) +
                 QStringLiteral("x line height");
  if (s.tintedBackground != TintedBackground::none) {
    text += QStringLiteral(", ") + label(s.tintedBackground) + QStringLiteral(" background");
  }
  return text + QStringLiteral("\nThese settings override your writing font when enabled.");
}

// Compares all 32 bits, alpha included: 0xFF2196F3 is "blue", but 0x802196F3 is "custom".
QString guideColorName(std::uint32_t argb) {
  for (const GuideColor& c : kGuideColors) {
    if (c.argb == argb) return QLatin1String(c.name);
  }
  return QStringLiteral("custom");
}

// ---- swatches ----

ColorSwatchView::ColorSwatchView(QColor color, int size, bool round, QWidget* parent)
    : QWidget(parent), color_(color), size_(size), round_(round) {
  setFixedSize(size, size);
  // Lets clicks fall through to the row beneath, so pressing the swatch works like pressing the
  // tile.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorSwatchView::setColor(QColor color) {
  color_ = color;
  update();
}

void ColorSwatchView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(color_);
  painter.setPen(QPen(palette().color(QPalette::Midlight), 1));
  // Half a pixel in on each side keeps the 1-pixel outline sharp and within the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (round_) {
    painter.drawEllipse(r);
  } else {
    painter.drawRoundedRect(r, 4, 4);
  }
}

// The tooltip is worded for the selection at construction and isn't updated afterwards. That is
// enough here because the colour sheet makes new swatches each time it opens.
GuideColorSwatch::GuideColorSwatch(std::uint32_t argb, const QString& name, bool selected, QWidget* parent)
    : QAbstractButton(parent), argb_(argb) {
  setCheckable(true);
  setChecked(selected);
  setFixedSize(48, 48);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("Set guide color to ") + name);
  setToolTip(selected ? name + QStringLiteral(" (selected)") : QStringLiteral("Set guide color to ") + name);
}

// Paints from back to front: glow, circle, check mark, focus ring. A later layer would be covered
// if it were drawn earlier.
void GuideColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour = a11yArgb(argb_);
  const QRectF circle = QRectF(rect()).adjusted(4, 4, -4, -4);
  if (isChecked()) {
    // The glow: the colour at half opacity, spread past the circle.
    QColor glow = colour;
    glow.setAlphaF(0.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QRectF(rect()));
  }
  painter.setBrush(colour);
  painter.setPen(isChecked() ? QPen(Qt::white, 3) : Qt::NoPen);
  // The outline is centred on the path, so the path moves in by half of the 3-pixel pen. In a
  // 48-pixel button the circle area is 40 wide, the path 37, and the white ring reaches exactly 40
  // again.
  painter.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
  if (isChecked()) {
    painter.setPen(Qt::white);
    painter.setFont(fonts::iconFont(false, 24));
    painter.drawText(circle, Qt::AlignCenter, QStringLiteral("check"));
  }
  if (hasFocus()) {
    // Without this the ring's ellipse would be filled with the brush still set from the circle and
    // hide the check mark.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

// ---- AccessibilitySection ----

AccessibilitySection::AccessibilitySection(DyslexiaSettingsCubit& cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit) {
  QVBoxLayout* layout = a11yColumn(this);
  loading_ = a11yLoadingTile(this, layout, QStringLiteral("accessibility_new"), QStringLiteral("Dyslexia Support"));

  mode_ = new SettingsTile(QStringLiteral("accessibility_new"), QStringLiteral("Dyslexia-Friendly Mode"), this);
  mode_->setSubtitle(QStringLiteral("Enable accessibility features for reading"));
  // The switch starts off only as a placeholder; the render call at the end of the constructor
  // sets it once the settings are loaded.
  connect(mode_->makeSwitch(false), &QAbstractButton::toggled, this, [this](bool on) { cubit_.toggleEnabled(on); });
  layout->addWidget(mode_);

  recommended_ = a11yRecommendedButton(this, layout, QStringLiteral("Dyslexia Support"),
                                       [this] { cubit_.applyRecommendedSettings(); });

  details_ = new QWidget(this);
  QVBoxLayout* rows = a11yColumn(details_);
  rows->addWidget(settingsDivider());
  auto* box = new DyslexiaPreviewBox;
  // Kept as a plain widget pointer, which render casts back to DyslexiaPreviewBox without a check.
  // Any replacement must be of that type.
  previewBox_ = box;
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(32, 24, 32, 24);
  preview_ = new QLabel(box);
  preview_->setObjectName(QStringLiteral("dyslexiaPreview"));
  preview_->setTextFormat(Qt::PlainText);
  preview_->setWordWrap(true);
  boxLayout->addWidget(preview_);
  rows->addWidget(box);

  font_ = new SettingsTile(QStringLiteral("font_download"), QStringLiteral("Font"));
  font_->setChevron();
  connect(font_, &QAbstractButton::clicked, this, &AccessibilitySection::openFontSheet);
  rows->addWidget(font_);

  // Names the cubit's setter type once, so that each slider below can pass just a member pointer.
  // `rows` is captured by value, but the lambda is used only within this constructor.
  const auto add = [this, rows](SettingsSliderRow* row, void (DyslexiaSettingsCubit::*setter)(double)) {
    return a11ySlider(this, rows, &cubit_, row, setter);
  };
  // The last number is the count of steps: 12 to 32 in 20 steps moves by 1 point. Likewise letter
  // spacing moves by 0.05, line spacing by 0.1 and word spacing by 0.05. The ranges repeat the
  // limits declared in DyslexiaSettings, so change both together.
  fontSize_ = add(new SettingsSliderRow(QStringLiteral("format_size"), QStringLiteral("Font Size"), 12, 32, 20,
                                        [](double v) { return QString::number(std::lround(v)) + QStringLiteral("pt"); }),
                  &DyslexiaSettingsCubit::setFontSize);
  letterSpacing_ = add(new SettingsSliderRow(QStringLiteral("text_fields"), QStringLiteral("Letter Spacing"), -0.1, 0.3, 8,
                                             [](double v) { return a11yFixed(v, 2); }),
                       &DyslexiaSettingsCubit::setLetterSpacing);
  lineSpacing_ = add(new SettingsSliderRow(QStringLiteral("format_line_spacing"), QStringLiteral("Line Spacing"), 1, 3, 20,
                                           [](double v) { return a11yFixed(v, 1); }),
                     &DyslexiaSettingsCubit::setLineHeight);
  wordSpacing_ = add(new SettingsSliderRow(QStringLiteral("space_bar"), QStringLiteral("Word Spacing"), 0, 0.5, 10,
                                           [](double v) { return a11yFixed(v, 2); }),
                     &DyslexiaSettingsCubit::setWordSpacing);

  // Gets no chevron here because its trailing widget depends on the tint, which render decides.
  tint_ = new SettingsTile(QStringLiteral("format_color_fill"), QStringLiteral("Background Tint"));
  connect(tint_, &QAbstractButton::clicked, this, &AccessibilitySection::openTintSheet);
  rows->addWidget(tint_);
  bionic_ = new SettingsTile(QStringLiteral("visibility"), QStringLiteral("Bionic Reading"));
  bionic_->setChevron();
  connect(bionic_, &QAbstractButton::clicked, this, &AccessibilitySection::openBionicSheet);
  rows->addWidget(bionic_);
  reduceAnimations_ = a11ySwitchRow(this, rows, QStringLiteral("animation"), QStringLiteral("Reduce Animations"),
                                    QStringLiteral("Minimize motion for comfort"), false,
                                    [this](bool on) { cubit_.toggleReduceAnimations(on); });
  reset_ = a11yResetButton(this, rows, QStringLiteral("Reset to Defaults"), [this] { cubit_.resetToDefaults(); });
  layout->addWidget(details_);

  // Has to follow the creation of the rows, which render dereferences. Rendering before listening
  // shows the current state without relying on the stream to repeat it.
  render(cubit_.state());
  subscription_ = cubit_.stream().listen([this](const DyslexiaSettingsState& state) { render(state); });
}

void AccessibilitySection::render(const DyslexiaSettingsState& state) {
  const DyslexiaSettings& s = state.settings;
  // While loading, the settings aren't the stored ones yet, so no control is updated from them.
  if (!a11yShowParts(loading_, mode_, recommended_, details_, state.isLoading, s.enabled)) return;

  {
    // Setting the switch would otherwise emit toggled and send the state just received back to the
    // cubit as if the user had changed it. The block's braces end the silence right after the
    // change.
    const QSignalBlocker quiet(mode_->switchButton());
    mode_->switchButton()->setChecked(s.enabled);
  }
  mode_->setIconColor(s.enabled ? std::optional<QColor>(a11yPrimary()) : std::nullopt);
  // The details are hidden while the mode is off, so their rows may hold old values; the render
  // that shows them again also refreshes them.
  if (!s.enabled) return;

  preview_->setText(dyslexiaPreviewText(s));
  QFont previewFont = preview_->font();
  if (const auto family = fontFamily(s.font)) {
    previewFont.setFamily(*family);
  } else {
    // The font is a copy of the label's present one, so a family chosen earlier would stick unless
    // it is replaced here.
    previewFont.setFamily(QApplication::font().family());
  }
  // The preview stays between 13 and 16 pixels whatever size is set: 12 shows as 13 and 32 as 16.
  // The text states the real size.
  previewFont.setPixelSize(int(std::lround(std::clamp(s.fontSize, 13.0, 16.0))));
  // AbsoluteSpacing makes the value an offset in pixels; the other spacing type would take it as a
  // percentage.
  previewFont.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
  previewFont.setWordSpacing(s.wordSpacing);
  preview_->setFont(previewFont);
  // QLabel has no line height: extra leading comes from the margin.
  preview_->setMinimumHeight(int(std::ceil(QFontMetricsF(previewFont).height() * s.lineHeight * 2)));
  static_cast<DyslexiaPreviewBox*>(previewBox_)->setTint(tintColor(s.tintedBackground));

  font_->setSubtitle(label(s.font));
  fontSize_->setValue(s.fontSize);
  letterSpacing_->setValue(s.letterSpacing);
  lineSpacing_->setValue(s.lineHeight);
  wordSpacing_->setValue(s.wordSpacing);
  tint_->setSubtitle(label(s.tintedBackground));
  // The trailing spot shows a sample of the tint, or the usual chevron when there is no tint to
  // show.
  if (const auto tint = tintColor(s.tintedBackground)) {
    tint_->setTrailing(new ColorSwatchView(a11yArgb(*tint), 24, false));
  } else {
    tint_->setChevron();
  }
  bionic_->setSubtitle(label(s.bionicReading));
  {
    const QSignalBlocker quiet(reduceAnimations_->switchButton());
    reduceAnimations_->switchButton()->setChecked(s.reduceAnimations);
  }
}

void AccessibilitySection::openFontSheet() {
  auto* sheet = new SettingsSheet(this, QStringLiteral("Select Font"));
  const DyslexiaFont current = cubit_.state().settings.font;
  for (DyslexiaFont f : kDyslexiaFonts) {
    // The font is captured by value because the callback runs long after the loop variable is
    // gone. The cubit is the only thing changed; the tile's subtitle follows through render.
    sheet->addChoice(label(f), f == current, [this, f] { cubit_.setFont(f); });
  }
  // Closed by a choice or by Escape, the keyboard is back on "Font".
  QPointer<SettingsTile> font = font_;
  connect(sheet, &SettingsSheet::closed, this, [font] {
    // A zero timer waits for the event loop, so the focus moves after the sheet's closing has run
    // its course. By then the tile may be gone or hidden, hence the second check.
    QTimer::singleShot(0, font, [font] {
      if (font && font->isVisible()) font->setFocus(Qt::OtherFocusReason);
    });
  });
  sheet->showSheet();
}

void AccessibilitySection::openTintSheet() {
  auto* sheet = new SettingsSheet(this, QStringLiteral("Background Tint"));
  const TintedBackground current = cubit_.state().settings.tintedBackground;
  for (TintedBackground t : kTintedBackgrounds) {
    SettingsTile* row = sheet->addChoice(label(t), t == current, [this, t] { cubit_.setTintedBackground(t); });
    // Tints with a colour lead with a sample of it; "none" has nothing to sample and gets an icon
    // instead.
    if (const auto colour = tintColor(t)) {
      row->setLeading(new ColorSwatchView(a11yArgb(*colour), 24, false));
    } else {
      row->setIcon(QStringLiteral("format_color_reset"));
    }
  }
  sheet->showSheet();
}

void AccessibilitySection::openBionicSheet() {
  auto* sheet = new SettingsSheet(this, QStringLiteral("Bionic Reading Mode"));
  sheet->addNote(QStringLiteral("Highlights the first portion of each word to guide reading. Note: Editor preview "
                                "coming in a future update."));
  const BionicReadingMode current = cubit_.state().settings.bionicReading;
  for (BionicReadingMode m : kBionicReadingModes) {
    // The number replaces "%1" and the percent sign after it stays, so a ratio of 0.4 reads
    // "Highlights first 40% of words". Off highlights nothing and gets no subtitle.
    const QString subtitle =
        m == BionicReadingMode::off
            ? QString()
            : QStringLiteral("Highlights first %1% of words").arg(std::lround(highlightRatio(m) * 100));
    sheet->addChoice(label(m), m == current, [this, m] { cubit_.setBionicReading(m); }, subtitle);
  }
  sheet->showSheet();
}

// ---- ReadingGuideSection ----

ReadingGuideSection::ReadingGuideSection(ReadingGuideSettingsCubit& cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit) {
  QVBoxLayout* layout = a11yColumn(this);
  loading_ = a11yLoadingTile(this, layout, QStringLiteral("visibility"), QStringLiteral("Reading Guide"));

  mode_ = new SettingsTile(QStringLiteral("visibility_off"), QStringLiteral("Reading Guide Mode"), this);
  mode_->setChevron();
  connect(mode_, &QAbstractButton::clicked, this, &ReadingGuideSection::openModeSheet);
  layout->addWidget(mode_);

  recommended_ = a11yRecommendedButton(this, layout, QStringLiteral("Reading Guide"),
                                       [this] { cubit_.applyRecommendedSettings(); });

  details_ = new QWidget(this);
  QVBoxLayout* rows = a11yColumn(details_);
  rows->addWidget(settingsDivider());
  color_ = new SettingsTile(QStringLiteral("palette"), QStringLiteral("Guide Color"));
  // Starts in the default colour and is kept in a member, so render can recolour this one swatch
  // instead of replacing it.
  colorSwatch_ = new ColorSwatchView(a11yArgb(ReadingGuideSettings{}.guideColor), 24, true);
  color_->setTrailing(colorSwatch_);
  connect(color_, &QAbstractButton::clicked, this, &ReadingGuideSection::openColorSheet);
  rows->addWidget(color_);

  const auto add = [this, rows](SettingsSliderRow* row, void (ReadingGuideSettingsCubit::*setter)(double)) {
    return a11ySlider(this, rows, &cubit_, row, setter);
  };
  // 0.1 to 0.8 in 14 steps moves by 0.05, shown as 5%. Thickness moves by 1 pixel and the dim
  // amount by 0.05. These ranges repeat the limits in ReadingGuideSettings.
  opacity_ = add(new SettingsSliderRow(QStringLiteral("opacity"), QStringLiteral("Opacity"), 0.1, 0.8, 14, a11yPercent),
                 &ReadingGuideSettingsCubit::setGuideOpacity);
  thickness_ = add(new SettingsSliderRow(QStringLiteral("line_weight"), QStringLiteral("Line Thickness"), 1, 8, 7,
                                         [](double v) { return QString::number(std::lround(v)) + QStringLiteral("px"); }),
                   &ReadingGuideSettingsCubit::setGuideThickness);
  dim_ = add(new SettingsSliderRow(QStringLiteral("brightness_6"), QStringLiteral("Dim Amount"), 0.2, 0.8, 12, a11yPercent),
             &ReadingGuideSettingsCubit::setFocusDimAmount);
  animate_ = a11ySwitchRow(this, rows, QStringLiteral("animation"), QStringLiteral("Animate Transitions"),
                           QStringLiteral("Smooth movement when cursor moves"), true,
                           [this](bool on) { cubit_.toggleAnimateTransitions(on); });
  // A reset can serve as the off switch because the default mode is off. It isn't a pause: colour,
  // opacity and the other values go back to their defaults as well.
  turnOff_ = a11yResetButton(this, rows, QStringLiteral("Turn off reading guide"), [this] { cubit_.resetToDefaults(); });
  layout->addWidget(details_);

  // Comes last for the same reason as in the section above: render needs the rows to exist.
  render(cubit_.state());
  subscription_ = cubit_.stream().listen([this](const ReadingGuideState& state) { render(state); });
}

void ReadingGuideSection::render(const ReadingGuideState& state) {
  const ReadingGuideSettings& s = state.settings;
  const bool off = s.mode == ReadingGuideMode::off;
  // There is no separate enabled flag; any mode other than off counts as on and shows the details.
  if (!a11yShowParts(loading_, mode_, recommended_, details_, state.isLoading, !off)) return;

  const GuideModeRow& row = guideModeRow(s.mode);
  mode_->setIcon(off ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
  mode_->setIconColor(off ? std::nullopt : std::optional<QColor>(a11yPrimary()));
  mode_->setSubtitle(QLatin1String(row.text));
  if (off) return;

  colorSwatch_->setColor(a11yArgb(s.guideColor));
  // The swatch shows the colour only visually, so its name is given to screen readers here.
  color_->setAccessibleDescription(guideColorName(s.guideColor));
  opacity_->setValue(s.guideOpacity);
  thickness_->setValue(s.guideThickness);
  dim_->setValue(s.focusDimAmount);
  // Thickness applies to the drawn line, so its slider appears only in underline mode.
  projects::setShown(thickness_, s.mode == ReadingGuideMode::underline);
  projects::setShown(dim_, s.mode == ReadingGuideMode::focus);
  // Stays in force until the function returns, so anything added below that must emit this
  // switch's signals would be silenced too.
  const QSignalBlocker quiet(animate_->switchButton());
  animate_->switchButton()->setChecked(s.animateTransitions);
}

void ReadingGuideSection::openModeSheet() {
  auto* sheet = new SettingsSheet(this, QStringLiteral("Reading Guide Mode"));
  const ReadingGuideMode current = cubit_.state().settings.mode;
  for (const GuideModeRow& row : kGuideModeRows) {
    // A copy of the mode for the callback, which can run after this loop has ended.
    const ReadingGuideMode mode = row.mode;
    SettingsTile* tile = sheet->addChoice(QLatin1String(row.text), mode == current,
                                          [this, mode] { cubit_.setMode(mode); }, QLatin1String(row.description));
    tile->setIcon(QLatin1String(row.icon));
  }
  sheet->showSheet();
}

void ReadingGuideSection::openColorSheet() {
  auto* sheet = new SettingsSheet(this, QStringLiteral("Guide Color"));
  auto* wrap = new QWidget;
  auto* grid = new QGridLayout(wrap);
  grid->setContentsMargins(24, 0, 24, 8);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(12);
  const std::uint32_t current = cubit_.state().settings.guideColor;
  // Changing the colour runs the cubit's listeners, which might take the sheet down before dismiss
  // is reached. The guarded pointer then reads as null.
  QPointer<SettingsSheet> alive(sheet);
  for (std::size_t i = 0; i < kGuideColors.size(); ++i) {
    const GuideColor c = kGuideColors[i];
    auto* swatch = new GuideColorSwatch(c.argb, QLatin1String(c.name), c.argb == current, wrap);
    // All swatches share row 0. Eight of 48 pixels with seven gaps of 12 take 468 pixels, or 516
    // with the side margins.
    grid->addWidget(swatch, 0, int(i));
    connect(swatch, &QAbstractButton::clicked, sheet, [this, alive, c] {
      cubit_.setGuideColor(c.argb);
      // The swatches are plain content and not rows made by addChoice, so the sheet is closed
      // explicitly after a pick.
      if (alive) alive->dismiss();
    });
  }
  // The empty column after the last swatch takes up the spare width, which keeps the swatches
  // together at the start of the row.
  grid->setColumnStretch(int(kGuideColors.size()), 1);
  sheet->addContent(wrap);
  sheet->showSheet();
}

}  // namespace tellwick::settings
