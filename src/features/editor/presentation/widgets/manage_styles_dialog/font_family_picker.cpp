/*
 * Lets the user choose a built-in font, or the default, for a text style. The picker is a painted
 * field holding the current value; a left click, Space or Enter opens the chooser dialog, which
 * refills its list on each change of the search text. Clicking a row stores the choice and accepts
 * the dialog, and the picker then hands the family to its callback. The picker does not change its
 * own value at that point: the owner has to call setValue for the field to show the choice.
 */
#include "features/editor/presentation/widgets/manage_styles_dialog/font_family_picker.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

// With no family the theme's body face stays as it is, so the default font is drawn in the
// interface font and told apart by its italics.
QFont fontPickerFace(const ThemeData& theme, const std::optional<QString>& family, bool italic) {
  QFont f = toFont(theme.textTheme.bodyMedium);
  if (family) f.setFamilies({*family});
  f.setItalic(italic);
  return f;
}

// One dense row of the dialog: a check mark or a blank of its width, then the
// text in its own family.
class FontListRow : public QAbstractButton {
 public:
  FontListRow(const ThemeData& theme, const QString& text, std::optional<QString> family, bool selected, bool italic,
              QWidget* parent)
      : QAbstractButton(parent), theme_(theme), family_(std::move(family)), italic_(italic) {
    setText(text);
    setAccessibleName(text);
    // Being checkable is what carries the selection: painting and shownEntries both read
    // isChecked.
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(40);
  }
  QSize sizeHint() const override { return {300, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = theme_.colorScheme;
    // The selected fill comes first, so a selected row keeps its colour under the mouse or with
    // focus.
    if (isChecked()) p.fillRect(rect(), c.secondaryContainer);
    else if (underMouse() || hasFocus()) p.fillRect(rect(), c.surfaceContainerHighest);
    p.setPen(isChecked() ? c.primary : c.onSurface);
    // At the fixed height of 40 the 18-pixel icon starts at (40 - 18) / 2 = 11, which centres it.
    if (isChecked()) fonts::paintIcon(p, QRectF(16, (height() - 18) / 2.0, 18, 18), QStringLiteral("check"), false);
    p.setFont(fontPickerFace(theme_, family_, italic_));
    p.setPen(isChecked() ? c.onSecondaryContainer : c.onSurface);
    // The text starts at 48 with or without the check mark, so names line up. In a row 300 wide it
    // gets 300 - 56 = 244 pixels and ends at 292, leaving a margin of 8.
    p.drawText(QRectF(48, 0, width() - 56, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  ThemeData theme_;
  std::optional<QString> family_;
  bool italic_;
};

QFrame* fontPickerDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

// A stored value may be either the family or the display name, compared with case. An unset value
// matches no font, which leaves the "Default" row as the checked one.
bool fontMatchesValue(const AppFont& font, const std::optional<QString>& value) {
  return value && (font.family == *value || font.displayName == *value);
}

}  // namespace

// Gives none both for an unset value and for a name that no built-in font has; callers that must
// tell the two apart look at the value itself.
std::optional<AppFont> selectedBuiltInFont(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  for (const AppFont& font : builtInFonts()) {
    if (fontMatchesValue(font, value)) return font;
  }
  return std::nullopt;
}

std::vector<std::pair<FontCategory, std::vector<AppFont>>> fontChooserGroups(const QString& search) {
  const QString needle = search.toLower();
  std::vector<std::pair<FontCategory, std::vector<AppFont>>> groups;
  // Going through the categories outside and the fonts inside is what gives the promised order
  // without sorting.
  for (FontCategory category : kFontCategories) {
    std::vector<AppFont> fonts;
    for (const AppFont& font : builtInFonts()) {
      // Both sides are lowered before comparing: "GAR" becomes "gar" and is found in "eb
      // garamond". An empty search passes each font.
      if (font.category == category && (needle.isEmpty() || font.displayName.toLower().contains(needle))) {
        fonts.push_back(font);
      }
    }
    // A category with no match is left out, so the dialog shows no heading without rows.
    if (!fonts.empty()) groups.emplace_back(category, std::move(fonts));
  }
  return groups;
}

FontChooserDialog::FontChooserDialog(const ThemeData& theme, const std::optional<QString>& value, QWidget* parent)
    : QDialog(parent), theme_(theme), value_(value) {
  setWindowTitle(QStringLiteral("Choose Font"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 20, 0, 12);
  column->setSpacing(0);
  auto* title = styledLabel(QStringLiteral("Choose Font"), theme.textTheme.headlineSmall, this);
  title->setContentsMargins(24, 0, 24, 12);
  column->addWidget(title);

  auto* content = new QWidget(this);
  content->setFixedSize(340, 400);
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(8);
  search_ = new QLineEdit(content);
  search_->setPlaceholderText(QStringLiteral("Search fonts..."));
  search_->addAction(formIcon(QStringLiteral("search"), theme.colorScheme.onSurfaceVariant, 18),
                     QLineEdit::LeadingPosition);
  search_->setAccessibleName(QStringLiteral("Search fonts"));
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 0, 16, 0);
  searchRow->addWidget(search_);
  inner->addLayout(searchRow);
  inner->addWidget(fontPickerDivider(content));
  auto* scroll = new QScrollArea(content);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  list_ = new QWidget(scroll);
  listColumn_ = new QVBoxLayout(list_);
  listColumn_->setContentsMargins(0, 0, 0, 0);
  listColumn_->setSpacing(0);
  scroll->setWidget(list_);
  inner->addWidget(scroll, 1);
  column->addWidget(content);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  buttons->setContentsMargins(24, 8, 24, 0);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);

  // Connecting does not fire the signal, so the first fill is called by hand. By then search_,
  // list_ and listColumn_ must exist, because rebuild uses all three.
  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
  rebuild();
  search_->setFocus();
}

void FontChooserDialog::rebuild() {
  // takeAt hands over the layout item, which is deleted here, while its widget still belongs to
  // list_ and is released separately once control returns to the event loop. The closing stretch
  // is an item without a widget, hence the test.
  while (QLayoutItem* item = listColumn_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The choice has to be stored before accept, because accept emits the signal on which the picker
  // reads choice().
  const auto choose = [this](std::optional<QString> family) {
    choice_ = std::move(family);
    accept();
  };
  // This row is added before the search is applied, so the default can be chosen whatever is
  // typed.
  auto* defaultRow = new FontListRow(theme_, QStringLiteral("Default"), std::nullopt, !value_, true, list_);
  connect(defaultRow, &QAbstractButton::clicked, this, [choose] { choose(std::nullopt); });
  listColumn_->addWidget(defaultRow);
  listColumn_->addWidget(fontPickerDivider(list_));
  for (const auto& [category, fonts] : fontChooserGroups(search_->text())) {
    auto* heading = styledLabel(fontCategoryLabel(category), theme_.textTheme.labelMedium, list_, true, 0.7);
    heading->setObjectName(QStringLiteral("fontCategoryHeading"));
    heading->setContentsMargins(16, 10, 16, 4);
    listColumn_->addWidget(heading);
    for (const AppFont& font : fonts) {
      // If the current value is not a built-in font, no row here is checked, and neither is
      // "Default", since a value is set.
      auto* row = new FontListRow(theme_, font.displayName, font.family, fontMatchesValue(font, value_), false, list_);
      // The family is copied into the handler because the groups are a temporary that is gone once
      // the loop ends.
      connect(row, &QAbstractButton::clicked, this, [choose, family = font.family] { choose(family); });
      listColumn_->addWidget(row);
    }
  }
  // Takes up the spare height, so a short result stays at the top instead of spreading out.
  listColumn_->addStretch(1);
}

// Walks the layout rather than the children of list_, so rows taken out by a rebuild but not yet
// destroyed do not appear. Dividers and the stretch match neither cast and are skipped.
QStringList FontChooserDialog::shownEntries() const {
  QStringList out;
  for (int i = 0; i < listColumn_->count(); ++i) {
    QWidget* w = listColumn_->itemAt(i)->widget();
    if (auto* row = qobject_cast<QAbstractButton*>(w)) {
      out << (row->isChecked() ? QStringLiteral("*") : QString()) + row->text();
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      out << QStringLiteral("# ") + label->text();
    }
  }
  return out;
}

QAbstractButton* FontChooserDialog::row(const QString& text) const {
  for (int i = 0; i < listColumn_->count(); ++i) {
    auto* row = qobject_cast<QAbstractButton*>(listColumn_->itemAt(i)->widget());
    // Headings are labels, not buttons, so a category name does not match here. The text must be
    // equal, including case.
    if (row && row->text() == text) return row;
  }
  return nullptr;
}

FontFamilyPicker::FontFamilyPicker(const ThemeData& theme, std::function<void(const std::optional<QString>&)> changed,
                                   QWidget* parent)
    : QWidget(parent), theme_(theme), changed_(std::move(changed)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(QStringLiteral("Font Family"));
  setMinimumHeight(48);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Does not call the callback, so an owner may set the value in answer to a change without starting
// a loop.
void FontFamilyPicker::setValue(const std::optional<QString>& value) {
  if (value == value_) return;
  value_ = value;
  update();
}

// A value that no built-in font matches is shown as stored, while shownFamily gives none for it,
// so that name is drawn in the theme's body face.
QString FontFamilyPicker::shownText() const {
  if (const auto font = selectedBuiltInFont(value_)) return font->displayName;
  return value_.value_or(QStringLiteral("Default"));
}

std::optional<QString> FontFamilyPicker::shownFamily() const {
  if (const auto font = selectedBuiltInFont(value_)) return font->family;
  return std::nullopt;
}

FontChooserDialog* FontFamilyPicker::showFontPicker() {
  auto* dialog = new FontChooserDialog(theme_, value_);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    // The choice is an optional within an optional: an empty outer one means no row was chosen and
    // nothing is reported, while an empty inner one means "Default" and is reported as none.
    if (dialog->choice() && changed_) changed_(*dialog->choice());
  });
  showInWindowDialog(this, dialog, theme_, true);
  return dialog;
}

void FontFamilyPicker::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) showFontPicker();
  // Other buttons open nothing but are accepted too, so the press does not pass on to the parent
  // widget.
  event->accept();
}

void FontFamilyPicker::keyPressEvent(QKeyEvent* event) {
  // Key_Return is the main key and Key_Enter the one on the keypad, so both are tested. Other keys
  // go to the base class, which lets them travel on to the parent.
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    showFontPicker();
    return;
  }
  QWidget::keyPressEvent(event);
}

void FontFamilyPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& c = theme_.colorScheme;
  // The top edge is lowered to 8.5 so that the 16-pixel label is centred on it, and the half
  // pixels put a one-pixel line on pixel centres. At a height of 48 the box runs from 8.5 to 47.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 8.5, -0.5, -0.5);
  p.setPen(QPen(hasFocus() ? c.primary : c.outline, hasFocus() ? 2 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box, 4, 4);
  // The floating label sits on the border.
  QFont labelFont = toFont(theme_.textTheme.bodySmall);
  p.setFont(labelFont);
  const QString label = QStringLiteral("Font Family");
  const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(label) + 8;
  // Covers the border behind the label, so it must come after the box and before the text. The 8
  // extra pixels leave 4 on each side, as the patch starts at 8 and the text at 12.
  p.fillRect(QRectF(8, 0, labelWidth, 16), c.surfaceContainerHigh);
  p.setPen(hasFocus() ? c.primary : c.onSurfaceVariant);
  p.drawText(QRectF(12, 0, labelWidth, 16), Qt::AlignLeft | Qt::AlignVCenter, label);

  const QFont face = fontPickerFace(theme_, shownFamily(), shownItalic());
  p.setFont(face);
  QColor ink = c.onSurface;
  // Half strength marks "Default" as the absence of a value rather than a chosen font.
  if (!value_) ink.setAlphaF(0.5);
  p.setPen(ink);
  // Keeps 36 pixels free for the arrow, which starts 30 from the right edge. With a field 240 wide
  // the box is 239 and the text gets 239 - 12 - 36 = 191 pixels before it is cut with an ellipsis.
  const QRectF textRect = box.adjusted(12, 0, -36, 0);
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(face).elidedText(shownText(), Qt::ElideRight, static_cast<int>(textRect.width())));
  p.setPen(c.onSurfaceVariant);
  fonts::paintIcon(p, QRectF(box.right() - 30, box.center().y() - 10, 20, 20), QStringLiteral("arrow_drop_down"),
                   false);
}

}  // namespace tellwick::editor
