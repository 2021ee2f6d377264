/*
 * Builds the controls for the text settings of the active theme and keeps them in step with it.
 * The constructor lays the rows out from top to bottom, wires each control to send one changed
 * field through change(), and ends in follow(), which runs apply() for the first time. From then
 * on a choice goes to the cubit and comes back as a new active theme, from which apply() sets the
 * whole panel again. The four sliders share one bubble label, placed by a tracker per slider, so
 * the layout and the bubble must exist before the first addSlider() call.
 */
#include "features/workspace/presentation/widgets/typography_panel.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/theme/text_theme.h"
#include "core/widgets/form_controls.h"

namespace tellwick::workspace {

namespace {

const QStringList kOrdinaryFonts = {"Garamond", "Times New Roman", "Merriweather", "Source Serif",
                                    "Literata", "Montserrat",      "Palatino",     "Georgia"};
const QStringList kAccessibilityFonts = {"Atkinson Hyperlegible", "OpenDyslexic"};

QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Keeps the bubble over the thumb while the slider is held.
class BubbleTracker : public QObject {
 public:
  // The slider becomes the parent and so the owner. The value comes through a function because a
  // QSlider counts in whole numbers, while the text needs the setting's own unit.
  BubbleTracker(QSlider* slider, QLabel* bubble, std::function<QString(double)> text, std::function<double()> value)
      : QObject(slider), slider_(slider), bubble_(bubble), text_(std::move(text)), value_(std::move(value)) {
    connect(slider, &QSlider::sliderPressed, this, &BubbleTracker::place);
    // valueChanged also fires for keys and for setValue(); without the isSliderDown() test the
    // bubble would appear then, with no release to hide it.
    connect(slider, &QSlider::valueChanged, this, [this] {
      if (slider_->isSliderDown()) place();
    });
    connect(slider, &QSlider::sliderReleased, bubble, &QLabel::hide);
  }

 private:
  void place() {
    bubble_->setText(text_(value_()));
    // Sized before it is placed, since the new text's width and height enter the position below.
    bubble_->adjustSize();
    QStyleOptionSlider option;
    // QSlider::initStyleOption() is protected, so the range, position and orientation from which
    // the style works out the handle are filled in by hand.
    option.initFrom(slider_);
    option.orientation = Qt::Horizontal;
    option.minimum = slider_->minimum();
    option.maximum = slider_->maximum();
    option.sliderPosition = slider_->sliderPosition();
    option.sliderValue = slider_->value();
    const QRect handle = slider_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider_);
    QWidget* host = bubble_->parentWidget();
    // move() counts from the bubble's parent, so both points are mapped there. With the handle
    // centred at x 120, the slider's top at y 60 and a bubble of 40 by 20, the bubble lands at x
    // 100, y 38.
    const QPoint centre = slider_->mapTo(host, handle.center());
    bubble_->move(centre.x() - bubble_->width() / 2, slider_->mapTo(host, QPoint(0, 0)).y() - bubble_->height() - 2);
    // The slider rows are created after the bubble and would otherwise be stacked above it.
    bubble_->raise();
    bubble_->show();
  }

  QSlider* slider_;
  QLabel* bubble_;
  std::function<QString(double)> text_;
  std::function<double()> value_;
};

QLabel* heading(const QString& text, QWidget* parent) {
  const ThemeData theme = currentAppTheme();
  QLabel* label = styledLabel(text, theme.textTheme.titleSmall, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

const QStringList& typographyFontFamilies() {
  // Joined once, on the first call; the returned reference stays valid after that.
  static const QStringList all = kOrdinaryFonts + kAccessibilityFonts;
  return all;
}

// The match is exact and case-sensitive. Only the display falls back: the theme keeps its unlisted
// family until another one is chosen.
QString shownFontFamily(const QString& family) {
  return typographyFontFamilies().contains(family) ? family : QStringLiteral("Garamond");
}

TypographyPanel::TypographyPanel(DesignThemeCubit& cubit, QWidget* parent) : ThemePanelBase(cubit, parent) {
  const ThemeData theme = currentAppTheme();
  const QColor muted = theme.colorScheme.onSurfaceVariant;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // The font list with its heading: a model of our own under the field.
  font_ = new DropDownField(QStringLiteral("Body Font"), {}, {}, this);
  auto* model = new QStandardItemModel(0, 1, font_->comboBox());
  for (const QString& family : kOrdinaryFonts) {
    auto* item = new QStandardItem(family);
    // Qt::UserRole is the role QComboBox reads item data from by default, so the family travels as
    // data beside the visible text.
    item->setData(family, Qt::UserRole);
    model->appendRow(item);
  }
  auto* group = new QStandardItem(QStringLiteral("Accessibility"));
  // Without flags the group title is neither enabled nor selectable, and it carries no family in
  // its data.
  group->setFlags(Qt::NoItemFlags);
  QFont bold = toFont(theme.textTheme.labelSmall);
  bold.setWeight(QFont::Bold);
  group->setFont(bold);
  group->setForeground(muted);
  model->appendRow(group);
  const QIcon accessible = formIcon(QStringLiteral("accessibility_new"), muted, 14);
  for (const QString& family : kAccessibilityFonts) {
    auto* item = new QStandardItem(accessible, family);
    item->setData(family, Qt::UserRole);
    model->appendRow(item);
  }
  font_->comboBox()->setModel(model);
  font_->comboBox()->setIconSize(QSize(14, 14));
  column->addWidget(font_);
  connect(font_, &DropDownField::chosen, this, [this](const QVariant& value) {
    const QString family = value.toString();
    // A row without a family must not blank the theme's font.
    if (family.isEmpty()) return;
    change({.bodyFontFamily = family});
  });

  bubble_ = new QLabel(this);
  bubble_->setObjectName(QStringLiteral("sliderBubble"));
  bubble_->setTextFormat(Qt::PlainText);
  bubble_->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:10px;padding:2px 8px;}")
                             .arg(theme.colorScheme.primary.name(), theme.colorScheme.onPrimary.name()));
  // The bubble floats over other controls, so the mouse has to reach what lies beneath it.
  bubble_->setAttribute(Qt::WA_TransparentForMouseEvents);
  bubble_->hide();

  // The range over the divisions gives the step: (18 - 8) / 20 = 0.5 pt, hence one decimal. Line
  // height moves by 0.1, indent and spacing by 1 pt.
  fontSize_ = addSlider(
      8, 18, 20, [](double v) { return QStringLiteral("Font Size: %1 pt").arg(fixed(v, 1)); },
      [](double v) { return fixed(v, 1) + QStringLiteral(" pt"); }, [this](double v) { change({.fontSize = v}); });
  lineHeight_ = addSlider(
      1, 2, 10, [](double v) { return QStringLiteral("Line Height: %1").arg(fixed(v, 1)); },
      [](double v) { return fixed(v, 1); }, [this](double v) { change({.lineHeight = v}); });

  column->addWidget(heading(QStringLiteral("Paragraph Style"), this));
  paragraphStyle_ = new SegmentedButton({{QStringLiteral("First-line Indent"), {}}, {QStringLiteral("Block Paragraphs"), {}}},
                                        0, this);
  column->addWidget(paragraphStyle_);
  // The segment order is fixed by hand here and again in apply(); reordering the labels means
  // changing both.
  connect(paragraphStyle_, &SegmentedButton::selectionChanged, this, [this](int index) {
    change({.paragraphStyle = index == 0 ? ParagraphStyle::firstLineIndent : ParagraphStyle::blockParagraph});
  });

  indent_ = addSlider(
      12, 36, 24, [](double v) { return QStringLiteral("Paragraph Indent: %1 pt").arg(fixed(v, 0)); },
      [](double v) { return fixed(v, 0) + QStringLiteral(" pt"); }, [this](double v) { change({.paragraphIndent = v}); });
  spacing_ = addSlider(
      0, 24, 24, [](double v) { return QStringLiteral("Paragraph Spacing: %1 pt").arg(fixed(v, 0)); },
      [](double v) { return fixed(v, 0) + QStringLiteral(" pt"); },
      [this](double v) { change({.paragraphSpacing = v}); });

  column->addWidget(heading(QStringLiteral("Text Alignment"), this));
  alignment_ = new SegmentedButton({{QStringLiteral("Justified"), {}}, {QStringLiteral("Left-aligned"), {}}}, 0, this);
  column->addWidget(alignment_);
  connect(alignment_, &SegmentedButton::selectionChanged, this, [this](int index) {
    change({.textAlignment = index == 0 ? BodyTextAlignment::justified : BodyTextAlignment::left});
  });
  follow();
}

SliderRow* TypographyPanel::addSlider(double min, double max, int divisions, std::function<QString(double)> caption,
                                      std::function<QString(double)> bubble, std::function<void(double)> onChange) {
  auto* row = new SliderRow({}, min, max, divisions, caption, this);
  // No icon beside these sliders: the caption names them.
  for (QLabel* label : row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    // Labels are told apart by text alone, so the one equal to the row's caption is the one that
    // stays visible.
    if (label->text() != row->caption()) label->hide();
  }
  static_cast<QVBoxLayout*>(layout())->addWidget(row);
  // The group's name is the caption in sentence case, with its value.
  auto name = [row] {
    QString text = row->caption();
    const int colon = text.indexOf(':');
    // "Font Size: 11.0 pt" has its colon at 9: "F", then "ont Size" in lower case, then the rest
    // give "Font size: 11.0 pt". Text without a colon stays as it is.
    if (colon > 0) text = text.left(1) + text.mid(1, colon - 1).toLower() + text.mid(colon);
    row->setAccessibleName(text);
  };
  connect(row, &SliderRow::valueChanged, this, [onChange, name](double v) {
    name();
    onChange(v);
  });
  new BubbleTracker(row->slider(), bubble_, bubble, [row] { return row->value(); });
  return row;
}

// Sliders must be set without reporting back, so the accessible name is worked out here too
// instead of relying on the valueChanged handler.
void TypographyPanel::apply(const DesignTheme& theme) {
  font_->setCurrentValue(shownFontFamily(theme.bodyFontFamily));
  const auto set = [](SliderRow* row, double value) {
    row->setValue(value);
    QString text = row->caption();
    const int colon = text.indexOf(':');
    if (colon > 0) text = text.left(1) + text.mid(1, colon - 1).toLower() + text.mid(colon);
    row->setAccessibleName(text);
  };
  set(fontSize_, theme.fontSize);
  set(lineHeight_, theme.lineHeight);
  set(indent_, theme.paragraphIndent);
  set(spacing_, theme.paragraphSpacing);
  paragraphStyle_->setSelectedIndex(theme.paragraphStyle == ParagraphStyle::firstLineIndent ? 0 : 1);
  alignment_->setSelectedIndex(theme.textAlignment == BodyTextAlignment::justified ? 0 : 1);
  // The indent row shows only while first-line indent is chosen; its value is set above even when
  // hidden, so it is right when it returns.
  indent_->setVisible(theme.paragraphStyle == ParagraphStyle::firstLineIndent);
}

}  // namespace tellwick::workspace
