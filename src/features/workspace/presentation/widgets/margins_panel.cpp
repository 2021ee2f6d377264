/*
 * Edits the theme's page margins through presets, four text fields and two switches. Data runs in
 * a circle: a widget sends a change to the theme, and the new theme comes back through apply,
 * which writes it into the widgets. The text fields break that circle by ignoring text they set
 * themselves and by leaving alone what the writer typed when it already means the stored number.
 * Text is filtered first, then parsed, and only the parsed number or none reaches the theme.
 */
#include "features/workspace/presentation/widgets/margins_panel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>

#include "core/widgets/form_controls.h"
#include "features/workspace/domain/entities/trim_size.h"

namespace tellwick::workspace {

namespace {

QString threeDecimals(double value) { return QString::number(value, 'f', 3); }

// A theme that lacks even one of the four margins matches no preset. The tolerance absorbs
// rounding: 0.7504 counts as 0.75, while 0.752 does not.
bool marginsMatch(const DesignTheme& theme, const MarginPresetInfo& preset) {
  if (!theme.marginInside || !theme.marginOutside || !theme.marginTop || !theme.marginBottom) return false;
  return std::abs(*theme.marginInside - preset.inside) < 0.001 && std::abs(*theme.marginOutside - preset.outside) < 0.001 &&
         std::abs(*theme.marginTop - preset.top) < 0.001 && std::abs(*theme.marginBottom - preset.bottom) < 0.001;
}

}  // namespace

// Rewrites the input in place and accepts the result, so a pasted text loses its other characters
// and is not rejected as a whole. The cursor moves back by the number of characters dropped before
// it: "1a2" with the cursor at 3 becomes "12" with the cursor at 2. Text such as "1.2.3" still
// passes here; parsedMargin turns it down.
QValidator::State MarginTextFilter::validate(QString& input, int& pos) const {
  QString kept;
  int newPos = 0;
  for (int i = 0; i < input.size(); ++i) {
    const QChar c = input.at(i);
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')) {
      kept += c;
      if (i < pos) ++newPos;
    }
  }
  input = kept;
  pos = newPos;
  return Acceptable;
}

std::optional<double> parsedMargin(const QString& text) {
  bool ok = false;
  // The C locale makes the point the decimal sign whatever the system's language, in line with the
  // filter, which drops commas. Empty text and text with two points fail to convert and give none.
  const double value = QLocale::c().toDouble(text, &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString resyncedMarginText(const QString& text, std::optional<double> value) {
  if (!value) {
    // With no stored number, text that is neither a number nor on its way to one is cleared:
    // "1.2.3" becomes empty, while "1.2." stays because more may follow the point.
    if (text.isEmpty() || parsedMargin(text) || text.endsWith(QLatin1Char('.'))) return text;
    return {};
  }
  if (text == threeDecimals(*value) || text.endsWith(QLatin1Char('.'))) return text;
  const auto typed = parsedMargin(text);
  // Compares numbers, not spellings, so that "0.8" stays when the theme answers with 0.8. If the
  // theme holds 0.75 instead, the difference of 0.05 is too large and the text becomes "0.750".
  if (typed && std::abs(*typed - *value) < 0.0001) return text;
  return threeDecimals(*value);
}

MarginField::MarginField(const QString& label, std::function<void(std::optional<double>)> onChange, QWidget* parent)
    : QWidget(parent), field_(new DenseTextField(label, {}, {}, this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(field_);
  QLineEdit* edit = field_->lineEdit();
  edit->setValidator(new MarginTextFilter(edit));
  edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  edit->setAccessibleName(label);
  // The unit sits at the end of the field.
  auto* suffix = new QLabel(QStringLiteral("in"), edit);
  suffix->setTextFormat(Qt::PlainText);
  // Clicks on the unit fall through to the line edit, which then takes the focus and places the
  // cursor as usual.
  suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
  suffix->setObjectName(QStringLiteral("marginUnit"));
  // Keeps typed text out of the 20 pixels at the right, where the unit is drawn over the field.
  edit->setTextMargins(0, 0, 20, 0);
  auto* place = new QHBoxLayout(edit);
  place->setContentsMargins(0, 0, 6, 0);
  place->addStretch(1);
  place->addWidget(suffix);
  // textChanged also fires for setText, so setValue marks its own writes with the "resyncing"
  // property. Without that check, showing a theme would send a change back to it.
  connect(edit, &QLineEdit::textChanged, this, [this, onChange = std::move(onChange)](const QString& text) {
    if (!field_->lineEdit()->property("resyncing").toBool()) onChange(parsedMargin(text));
  });
}

QLineEdit* MarginField::lineEdit() const { return field_->lineEdit(); }

void MarginField::setValue(std::optional<double> value) {
  QLineEdit* edit = field_->lineEdit();
  const QString text = shownOnce_ ? resyncedMarginText(edit->text(), value)
                                  : (value ? QString::number(*value, 'f', 3) : QString());
  shownOnce_ = true;
  // Equal text is not set again, because setText would move the cursor to the end and clear the
  // field's undo history in the middle of typing.
  if (text == edit->text()) return;
  edit->setProperty("resyncing", true);
  edit->setText(text);
  edit->setProperty("resyncing", false);
}

MarginsPanel::MarginsPanel(DesignThemeCubit& cubit, QWidget* parent) : ThemePanelBase(cubit, parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  std::vector<SegmentedButton::Segment> segments;
  // Segments are added in the order of marginPresets(), so a segment's index is also the index of
  // its preset, both here and in apply.
  for (const MarginPresetInfo& preset : marginPresets()) segments.push_back({preset.label, {}});
  presets_ = new SegmentedButton(segments, 0, this);
  column->addWidget(presets_);
  connect(presets_, &SegmentedButton::selectionChanged, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(marginPresets().size())) return;
    const MarginPresetInfo& preset = marginPresets()[static_cast<std::size_t>(index)];
    // All four margins go out in one change, so the theme does not pass through a mix of old and
    // new values that matches no preset.
    change({.marginInside = std::optional<double>(preset.inside),
            .marginOutside = std::optional<double>(preset.outside),
            .marginTop = std::optional<double>(preset.top),
            .marginBottom = std::optional<double>(preset.bottom)});
  });

  auto pair = [column](MarginField* left, MarginField* right) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    column->addLayout(row);
  };
  // Each field sends only its own margin, and sends none when its text does not parse, for example
  // after it was emptied.
  inside_ = new MarginField(QStringLiteral("Inside"), [this](std::optional<double> v) { change({.marginInside = v}); }, this);
  outside_ = new MarginField(QStringLiteral("Outside"), [this](std::optional<double> v) { change({.marginOutside = v}); }, this);
  top_ = new MarginField(QStringLiteral("Top"), [this](std::optional<double> v) { change({.marginTop = v}); }, this);
  bottom_ = new MarginField(QStringLiteral("Bottom"), [this](std::optional<double> v) { change({.marginBottom = v}); }, this);
  pair(inside_, outside_);
  pair(top_, bottom_);

  mirror_ = new SwitchRow(QStringLiteral("Mirror margins"), QStringLiteral("Swap inside/outside margins on facing pages"),
                          {}, true, this);
  column->addWidget(mirror_);
  connect(mirror_, &SwitchRow::toggled, this, [this](bool on) { change({.mirrorMargins = on}); });
  gutter_ = new SwitchRow(
      QStringLiteral("Auto KDP gutter"),
      QStringLiteral("Automatically add extra inside margin for KDP spine requirements based on page count"), {}, false, this);
  column->addWidget(gutter_);
  connect(gutter_, &SwitchRow::toggled, this, [this](bool on) { change({.autoKdpGutter = on}); });
  // Comes last because apply dereferences every widget made above.
  follow();
}

void MarginsPanel::apply(const DesignTheme& theme) {
  int match = -1;
  for (std::size_t i = 0; i < marginPresets().size(); ++i) {
    if (marginsMatch(theme, marginPresets()[i])) {
      match = static_cast<int>(i);
      break;
    }
  }
  if (match >= 0) {
    presets_->setSelectedIndex(match);
  } else {
    // Loosen the exclusive group to show no preset.
    QButtonGroup* group = presets_->segment(0)->group();
    const QSignalBlocker blocker(group);
    group->setExclusive(false);
    for (std::size_t i = 0; i < marginPresets().size(); ++i) {
      QAbstractButton* button = presets_->segment(static_cast<int>(i));
      const QSignalBlocker quiet(button);
      button->setChecked(false);
    }
    group->setExclusive(true);
  }
  inside_->setValue(theme.marginInside);
  outside_->setValue(theme.marginOutside);
  top_->setValue(theme.marginTop);
  bottom_->setValue(theme.marginBottom);
  mirror_->setChecked(theme.mirrorMargins);
  gutter_->setChecked(theme.autoKdpGutter);
}

}  // namespace tellwick::workspace
