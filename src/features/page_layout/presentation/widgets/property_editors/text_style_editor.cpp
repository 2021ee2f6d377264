/*
 * Builds a column of controls for a text frame and reports each edit as a changed copy of the
 * element through one callback. A style control sets or removes one key in the style of element_,
 * while the content box keeps its own copy of the element and its own timer. Sending does not
 * alter either copy; after construction only setElement replaces them. The owner therefore has to
 * pass each changed element back through setElement, or the next edit starts from the old values.
 */
#include "features/page_layout/presentation/widgets/property_editors/text_style_editor.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/page_layout/domain/entities/layout_content.h"
#include "features/page_layout/presentation/widgets/property_editors/color_picker_field.h"
#include "platform/json/json.h"

namespace tellwick::page_layout {

namespace {

// The position in this list is the segment index of the alignment control, both when a click is
// stored and when a stored value is shown. Reordering it means reordering the icons in the
// constructor too.
const QStringList kTextAlignments = {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right"),
                                 QStringLiteral("justified")};

QLabel* textStyleCaption(const QString& text, QWidget* parent) {
  const ThemeData theme = currentAppTheme();
  QLabel* caption = styledLabel(text, theme.textTheme.bodySmall, parent);
  QPalette pal = caption->palette();
  pal.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
  caption->setPalette(pal);
  return caption;
}

}  // namespace

QString extractPlainText(const std::optional<QString>& contentJson) { return extractFrameText(contentJson); }

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList& layoutFontFamilies() {
  static const QStringList families = {
      QStringLiteral("Garamond"),  QStringLiteral("Times New Roman"), QStringLiteral("Merriweather"),
      QStringLiteral("Source Serif"), QStringLiteral("Literata"),     QStringLiteral("Montserrat"),
      QStringLiteral("Palatino"),  QStringLiteral("Georgia"),         QStringLiteral("Atkinson Hyperlegible"),
      QStringLiteral("OpenDyslexic"), QStringLiteral("Roboto"),       QStringLiteral("Arial"),
      QStringLiteral("Helvetica")};
  return families;
}

// ---- Font Size ----

FontSizeField::FontSizeField(std::optional<double> value, std::function<void(std::optional<double>)> onChanged,
                             std::shared_ptr<TimerSource> timers, QWidget* parent)
    : PropertyField(QStringLiteral("Font Size"), FieldCharacters::unsignedNumber, std::move(timers), parent,
                    QStringLiteral("pt")),
      onChanged_(std::move(onChanged)) {
  showText(value ? PointsField::displayFor(*value) : QString());
}

// An edit still waiting to be reported wins over the incoming value, so a refresh of the panel
// cannot overwrite a number while it is typed.
void FontSizeField::setValue(std::optional<double> value) {
  if (hasPendingEdit()) return;
  const QString current = lineEdit()->text();
  // A typed size stays while the stored one is none.
  if (!value && parseLayoutNumber(current)) return;
  // 0.05 is half a step of the single decimal shown: a stored 11.97 is displayed as 12.0, which is
  // only 0.03 away from it.
  showText(resyncedNumberText(current, value ? PointsField::displayFor(*value) : QString(), value, 0.05, false));
}

// Empty text reports none, which the editor turns into removing the key. A 0 or text that does not
// parse reports nothing, so the stored size stays as it was.
void FontSizeField::report(const QString& text) {
  if (!onChanged_) return;
  if (text.isEmpty()) {
    onChanged_(std::nullopt);
    return;
  }
  const auto number = parseLayoutNumber(text);
  if (number && *number > 0) onChanged_(*number);
}

// ---- Content ----

ContentTextArea::ContentTextArea(const LayoutElement& element, ElementChanged onElementChanged,
                                 std::shared_ptr<TimerSource> timers, QWidget* parent)
    : QPlainTextEdit(parent),
      element_(element),
      onElementChanged_(std::move(onElementChanged)),
      timers_(timers ? std::move(timers) : makeQtTimerSource()) {
  setAccessibleName(QStringLiteral("Content"));
  setTabChangesFocus(true);
  const ThemeData theme = currentAppTheme();
  setFont(toFont(theme.textTheme.bodySmall));
  // The metrics are taken after setFont, since the height limits count lines of that font. With a
  // line spacing of 16, a frame width of 1 and a document margin of 4, frame is 10 and the box may
  // grow from 58 to 138 pixels.
  const int line = QFontMetrics(font()).lineSpacing();
  const int frame = 2 * (frameWidth() + static_cast<int>(document()->documentMargin()));
  setMinimumHeight(3 * line + frame);
  setMaximumHeight(8 * line + frame);
  setStyleSheet(QStringLiteral("QPlainTextEdit{border:1px solid %1;border-radius:4px;background:transparent;color:%2;}"
                               "QPlainTextEdit:focus{border:2px solid %3;}")
                    .arg(theme.colorScheme.outline.name(), theme.colorScheme.onSurface.name(),
                         theme.colorScheme.primary.name()));
  filling_ = true;
  setPlainText(extractPlainText(element.contentJson));
  filling_ = false;
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged also fires for setPlainText, so without this flag showing another element would
    // count as typing and send it back.
    if (filling_) return;
    // Each change replaces the timer and restarts the wait: keys at 0, 200 and 350 ms lead to one
    // send at 750 ms. Once the timer fires, pending_ is empty, so a focus loss during send finds
    // nothing to flush.
    pending_ = timers_->startSingleShot(kLayoutEditQuietMs, [this] {
      // Kept, not destroyed, from inside its own signal.
      spent_ = std::move(pending_);
      send();
    });
  });
}

// The ids are compared before element_ is overwritten. The copy is taken even for the same id, so
// that a later send carries the newest style and position along with the text.
void ContentTextArea::setElement(const LayoutElement& element) {
  const bool other = element.id != element_.id;
  element_ = element;
  if (!other) return;
  // Dropped rather than flushed: element_ is already the new element, and a flush here would write
  // the old element's text into it.
  pending_.reset();
  filling_ = true;
  setPlainText(extractPlainText(element.contentJson));
  filling_ = false;
}

// Clears pending_ before sending, so a callback that leads back here does not send the same text
// twice.
void ContentTextArea::flush() {
  if (!pending_) return;
  pending_.reset();
  send();
}

void ContentTextArea::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  flush();
}

// The text Hi is stored as a JSON string with its quotes, and line breaks in it are escaped. An
// emptied box stores no content at all instead of an empty JSON string.
void ContentTextArea::send() {
  const QString text = toPlainText();
  std::optional<QString> content;
  if (!text.isEmpty()) content = dumpJsonString(Json(text.toStdString()));
  if (onElementChanged_) onElementChanged_(element_.copyWith({.contentJson = setText(content)}));
}

// ---- The editor ----

TextStyleEditor::TextStyleEditor(const LayoutElement& element, ElementChanged onElementChanged,
                                 std::shared_ptr<TimerSource> timers, QWidget* parent)
    : QWidget(parent), element_(element), onElementChanged_(std::move(onElementChanged)) {
  auto send = [this](const LayoutElement& changed) {
    if (onElementChanged_) onElementChanged_(changed);
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->setAlignment(Qt::AlignTop);

  auto* contentBox = new QVBoxLayout;
  contentBox->setSpacing(2);
  contentBox->addWidget(textStyleCaption(QStringLiteral("Content"), this));
  content_ = new ContentTextArea(element, send, timers, this);
  contentBox->addWidget(content_);
  column->addLayout(contentBox);

  // Inherit carries an empty string as its value; the handler below reads that as the order to
  // remove the fontFamily key.
  std::vector<DropDownField::Item> families = {{QStringLiteral("Inherit"), QString()}};
  for (const QString& family : layoutFontFamilies()) families.push_back({family, family});
  family_ = new DropDownField(QStringLiteral("Font Family"), {}, families, this);
  column->addWidget(family_);
  connect(family_, &DropDownField::chosen, this, [this, send](const QVariant& value) {
    const QString family = value.toString();
    send(family.isEmpty() ? withoutStyleKey(element_, "fontFamily")
                          : withStyleValue(element_, "fontFamily", family.toStdString()));
  });

  size_ = new FontSizeField(
      element.fontSize(),
      [this, send](std::optional<double> v) {
        send(v ? withStyleValue(element_, "fontSize", *v) : withoutStyleKey(element_, "fontSize"));
      },
      timers, this);
  column->addWidget(size_);

  color_ = new ColorPickerField(
      QStringLiteral("Text Color"), element.textColorHex(),
      [this, send](std::optional<QString> v) {
        send(v ? withStyleValue(element_, "textColorHex", v->toStdString()) : withoutStyleKey(element_, "textColorHex"));
      },
      timers, this);
  column->addWidget(color_);

  column->addWidget(textStyleCaption(QStringLiteral("Text Alignment"), this));
  alignment_ = new SegmentedButton({{QString(), QStringLiteral("format_align_left")},
                                    {QString(), QStringLiteral("format_align_center")},
                                    {QString(), QStringLiteral("format_align_right")},
                                    {QString(), QStringLiteral("format_align_justify")}},
                                   0, this);
  // The segments show only icons, so the capitalised name, such as Left for left, serves as both
  // tooltip and accessible name.
  for (int i = 0; i < kTextAlignments.size(); ++i) {
    QString tip = kTextAlignments[i];
    tip[0] = tip[0].toUpper();
    alignment_->segment(i)->setToolTip(tip);
    alignment_->segment(i)->setAccessibleName(tip);
    alignment_->segment(i)->setIconSize(QSize(18, 18));
    alignment_->segment(i)->setMinimumHeight(32);
  }
  column->addWidget(alignment_);
  connect(alignment_, &SegmentedButton::selectionChanged, this, [this, send](int index) {
    if (index >= 0 && index < kTextAlignments.size()) {
      send(withStyleValue(element_, "textAlignment", kTextAlignments[index].toStdString()));
    }
  });

  padding_ = new PaddingField(
      element.padding(), [this, send](double v) { send(withStyleValue(element_, "padding", v)); }, timers, this);
  column->addWidget(padding_);
  // The family list and the alignment were built without the element's values; this call fills
  // them in and has to come after all the controls exist.
  setElement(element);
}

void TextStyleEditor::setElement(const LayoutElement& element) {
  element_ = element;
  content_->setElement(element);
  const auto family = element.fontFamily();
  // The match is exact. A stored family outside the list is displayed as Inherit, while element_
  // still holds the stored name.
  family_->setCurrentValue(family && layoutFontFamilies().contains(*family) ? *family : QString());
  size_->setValue(element.fontSize());
  color_->setValue(element.textColorHex());
  const int alignment = static_cast<int>(kTextAlignments.indexOf(element.textAlignment()));
  // indexOf gives -1 for an unknown alignment, which is displayed as the first segment, left.
  alignment_->setSelectedIndex(alignment < 0 ? 0 : alignment);
  padding_->setValue(element.padding());
}

}  // namespace tellwick::page_layout
