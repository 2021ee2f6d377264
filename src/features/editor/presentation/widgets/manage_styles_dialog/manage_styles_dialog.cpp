/*
 * Edits a project's text styles on a working list held by the dialog, with the list on the left
 * and an editor for the selected style on the right. Each edit makes a new style definition, which
 * the dialog puts in place of the old one before rebuilding the list, leaving the editor itself
 * alone so typing is not interrupted. The selection is an index into the working list, so it has
 * to be corrected before list and editor are refreshed. Save hands the whole list to the save
 * function; Cancel closes the dialog without calling it.
 */
#include "features/editor/presentation/widgets/manage_styles_dialog/manage_styles_dialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/editor/presentation/widgets/manage_styles_dialog/font_family_picker.h"
#include "features/editor/presentation/widgets/manage_styles_dialog/style_editor_fields.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

// The order is shared with toggles_ and with the label and icon table in the editor's constructor:
// the same index must mean the same toggle in all three.
constexpr std::array<const char*, 3> kStyleToggleKeys = {"bold", "italic", "underline"};
// The icons and alignments_ follow this order too. "left" has to stay first, because
// showFormatting falls back to index 0.
constexpr std::array<const char*, 4> kStyleAlignments = {"left", "center", "right", "justify"};

// A missing key and a value of another type both read as none, so odd stored data shows as an
// unset field. Whole numbers pass as well: 12 is read as 12.0.
std::optional<double> styleNumber(const Json& formatting, const char* key) {
  const auto it = formatting.find(key);
  if (it == formatting.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<QString> styleText(const Json& formatting, const char* key) {
  const auto it = formatting.find(key);
  if (it == formatting.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// Absent, not a boolean and false all read as off, which fits the editor storing true or removing
// the key.
bool styleFlag(const Json& formatting, const char* key) {
  const auto it = formatting.find(key);
  return it != formatting.end() && it->is_boolean() && it->get<bool>();
}

QLabel* styleHeading(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* label = styledLabel(text, theme.textTheme.titleSmall, parent, true);
  label->setContentsMargins(0, 12, 0, 4);
  return label;
}

QLabel* styleDimmed(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* label = styledLabel(text, theme.textTheme.bodyMedium, parent, false, 0.6);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// One of the four connected alignment buttons.
class StyleAlignmentButton : public QAbstractButton {
 public:
  StyleAlignmentButton(const ThemeData& theme, const QString& value, const QString& icon, QWidget* parent)
      : QAbstractButton(parent), theme_(theme), icon_(icon) {
    setCheckable(true);
    setAccessibleName(value);
    // Makes the tooltip from the stored value: "center" becomes "Center".
    setToolTip(value.left(1).toUpper() + value.mid(1));
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(44, 36);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const ColorScheme& c = theme_.colorScheme;
    p.fillRect(rect(), isChecked() ? c.secondaryContainer : QColor(Qt::transparent));
    p.setPen(QPen(hasFocus() ? c.primary : c.outline, 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(isChecked() ? c.onSecondaryContainer : c.onSurfaceVariant);
    // Centres the 18-pixel icon in the fixed 44 by 36 button: (44 - 18) / 2 = 13 and (36 - 18) / 2
    // = 9.
    fonts::paintIcon(p, QRectF(13, 9, 18, 18), icon_, false);
  }

 private:
  ThemeData theme_;
  QString icon_;
};

// A row of the style list: the name over the type, and the delete button.
class StyleListRow : public QAbstractButton {
 public:
  StyleListRow(const ThemeData& theme, const StyleDefinition& style, bool selected, std::function<void()> onDelete,
               QWidget* parent)
      : QAbstractButton(parent), theme_(theme) {
    setCheckable(true);
    setChecked(selected);
    setText(style.name);
    type_ = style.type == StyleType::paragraph ? QStringLiteral("Paragraph") : QStringLiteral("Character");
    setAccessibleName(style.name);
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    auto* del = new IconButton(QStringLiteral("delete"), true, QStringLiteral("Delete style"), theme, this);
    del->setIconSize(18);
    del->setFixedSize(36, 36);
    del->setObjectName(QStringLiteral("deleteStyle"));
    delete_ = del;
    connect(del, &QAbstractButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
  }
  QString typeText() const { return type_; }

 protected:
  // The delete button is in no layout, so it is placed by hand on each resize. Being 36 wide and
  // starting 40 from the right edge, it leaves a gap of 4; in a row 48 high it sits at (48 - 36) /
  // 2 = 6.
  void resizeEvent(QResizeEvent*) override { delete_->move(width() - 40, (height() - 36) / 2); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const ColorScheme& c = theme_.colorScheme;
    if (isChecked()) p.fillRect(rect(), c.secondaryContainer);
    else if (underMouse()) p.fillRect(rect(), c.surfaceContainerHighest);
    // The text ends at 12 + width - 56, that is 44 from the right edge and 4 short of the delete
    // button.
    const QRectF textRect(12, 4, width() - 56, height() - 8);
    QFont name = toFont(theme_.textTheme.bodyMedium);
    p.setFont(name);
    p.setPen(isChecked() ? c.onSecondaryContainer : c.onSurface);
    // The two lines meet in the middle. In a row 48 high the text area is 40, so the name rests on
    // the bottom of the upper 20 pixels and the type hangs from the top of the lower 20.
    p.drawText(textRect.adjusted(0, 0, 0, -textRect.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
               QFontMetrics(name).elidedText(text(), Qt::ElideRight, static_cast<int>(textRect.width())));
    p.setFont(toFont(theme_.textTheme.bodySmall));
    p.setPen(c.onSurfaceVariant);
    p.drawText(textRect.adjusted(0, textRect.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, type_);
  }

 private:
  ThemeData theme_;
  QString type_;
  QWidget* delete_ = nullptr;
};

QFrame* styleRule(QWidget* parent, bool vertical = false) {
  auto* line = new QFrame(parent);
  line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

}  // namespace

// formatting_ is the copy that edits change, while style_ stays as passed in and serves as the
// base for each reported style. The controls must all be created before the closing showFormatting
// call, which uses the font field, toggles and alignment buttons without a null check.
StyleEditor::StyleEditor(const ThemeData& theme, const StyleDefinition& style,
                         std::function<void(const StyleDefinition&)> changed, QWidget* parent)
    : QWidget(parent), theme_(theme), style_(style), formatting_(style.formatting), changed_(std::move(changed)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(4);

  column->addWidget(styledLabel(QStringLiteral("Style Name"), theme.textTheme.bodySmall, body, false, 0.7));
  name_ = new QLineEdit(style.name, body);
  name_->setAccessibleName(QStringLiteral("Style Name"));
  column->addWidget(name_);
  // textEdited fires for the user's typing and not for a setText call, so filling the field from
  // code reports no change.
  connect(name_, &QLineEdit::textEdited, this, [this] { emitChange(); });

  column->addWidget(styleHeading(QStringLiteral("Font"), theme, body));
  font_ = new FontFamilyPicker(
      theme, [this](const std::optional<QString>& family) {
        setFormatting(QStringLiteral("fontFamily"),
                      family ? std::optional<Json>(family->toStdString()) : std::nullopt);
      },
      body);
  column->addWidget(font_);
  // The change handler keeps the key as a bare pointer, so the key must outlive the field; the
  // calls below pass string literals, which do.
  const auto numberField = [this, &theme, body](const QString& label, const QString& unit, NumberFieldRange range,
                                                const char* key) {
    auto* field = new StepperNumberField(
        theme, label, unit, range,
        [this, key](std::optional<double> v) {
          setFormatting(QLatin1String(key), v ? std::optional<Json>(*v) : std::nullopt);
        },
        body);
    // Number fields are filled here once. showFormatting leaves them out, so a change does not
    // overwrite what is being typed in them.
    field->setValue(styleNumber(formatting_, key));
    return field;
  };
  size_ = numberField(QStringLiteral("Size"), QStringLiteral("pt"), {4, 144, 1, 0}, "fontSize");
  column->addWidget(size_);
  column->addWidget(styleHeading(QStringLiteral("Spacing"), theme, body));
  lineHeight_ = numberField(QStringLiteral("Line Height"), QString(), {0.5, 5, 0.1, 1}, "lineHeight");
  column->addWidget(lineHeight_);
  indent_ = numberField(QStringLiteral("Indent"), QStringLiteral("px"), {0, 200, 4, 0}, "indent");
  column->addWidget(indent_);

  column->addWidget(styleHeading(QStringLiteral("Text Style"), theme, body));
  auto* toggleRow = new FlowLayout(nullptr, 8, 8);
  const std::array<std::pair<const char*, const char*>, 3> toggles = {
      {{"Bold", "format_bold"}, {"Italic", "format_italic"}, {"Underline", "format_underlined"}}};
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    const QString key = QLatin1String(kStyleToggleKeys[i]);
    // Switching off removes the key instead of storing false, so an untouched style and one
    // switched on and off again end up with the same formatting.
    toggles_[i] = new FormatToggle(
        theme, QLatin1String(toggles[i].first), QLatin1String(toggles[i].second),
        [this, key](bool on) { setFormatting(key, on ? std::optional<Json>(true) : std::nullopt); }, body);
    toggleRow->addWidget(toggles_[i]);
  }
  column->addLayout(toggleRow);

  column->addWidget(styleHeading(QStringLiteral("Alignment"), theme, body));
  auto* alignRow = new QHBoxLayout;
  alignRow->setSpacing(0);
  const std::array<const char*, 4> alignIcons = {"format_align_left", "format_align_center", "format_align_right",
                                                 "format_align_justify"};
  for (std::size_t i = 0; i < kStyleAlignments.size(); ++i) {
    const QString value = QLatin1String(kStyleAlignments[i]);
    alignments_[i] = new StyleAlignmentButton(theme, value, QLatin1String(alignIcons[i]), body);
    alignRow->addWidget(alignments_[i]);
    // "left" is the default and is stored as a missing key. A click also flips the button's own
    // check, so clicking the active "center" unchecks it at first; showFormatting, reached through
    // setFormatting, checks it again and keeps one button of the four checked.
    connect(alignments_[i], &QAbstractButton::clicked, this, [this, value] {
      setFormatting(QStringLiteral("alignment"),
                    value == QLatin1String("left") ? std::nullopt : std::optional<Json>(value.toStdString()));
    });
  }
  alignRow->addStretch(1);
  column->addLayout(alignRow);
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  showFormatting();
}

// Gives null for a key that is not one of the three toggles.
FormatToggle* StyleEditor::toggle(const QString& key) const {
  for (std::size_t i = 0; i < kStyleToggleKeys.size(); ++i) {
    if (key == QLatin1String(kStyleToggleKeys[i])) return toggles_[i];
  }
  return nullptr;
}

QAbstractButton* StyleEditor::alignmentButton(const QString& value) const {
  for (std::size_t i = 0; i < kStyleAlignments.size(); ++i) {
    if (value == QLatin1String(kStyleAlignments[i])) return alignments_[i];
  }
  return nullptr;
}

// The single path for each edit except the name. A value sets the key and none erases it: "bold"
// switched on gives a true entry, and switched off leaves no entry. The controls are brought in
// line before the owner is told, so both see the same state.
void StyleEditor::setFormatting(const QString& key, const std::optional<Json>& value) {
  const std::string k = key.toStdString();
  if (value) formatting_[k] = *value;
  else formatting_.erase(k);
  showFormatting();
  emitChange();
}

// Writes the stored formatting to the controls. Setting the font field calls no callback and
// setChecked emits no clicked signal, so neither starts another edit.
void StyleEditor::showFormatting() {
  font_->setValue(styleText(formatting_, "fontFamily"));
  for (std::size_t i = 0; i < kStyleToggleKeys.size(); ++i) toggles_[i]->setActive(styleFlag(formatting_, kStyleToggleKeys[i]));
  // A missing alignment, or one that is not text, counts as left.
  const QString alignment = styleText(formatting_, "alignment").value_or(QStringLiteral("left"));
  bool any = false;
  for (std::size_t i = 0; i < kStyleAlignments.size(); ++i) {
    const bool on = alignment == QLatin1String(kStyleAlignments[i]);
    alignments_[i]->setChecked(on);
    any = any || on;
  }
  // An alignment this editor does not offer reads as left.
  if (!any) alignments_[0]->setChecked(true);
}

void StyleEditor::emitChange() {
  // The trimming affects the reported name and not the text field, so a space typed between two
  // words is not taken away. "  Title " is reported as "Title", and a blank field as "Untitled".
  const QString name = name_->text().trimmed();
  const StyleDefinition next =
      style_.copyWith(std::nullopt, std::nullopt, name.isEmpty() ? QStringLiteral("Untitled") : name, formatting_);
  if (changed_) changed_(next);
}

ManageStylesDialog::ManageStylesDialog(const ThemeData& theme, QString projectId, std::vector<StyleDefinition> styles,
                                       SaveStyles save, QWidget* parent)
    : QDialog(parent), theme_(theme), projectId_(std::move(projectId)), styles_(std::move(styles)),
      save_(std::move(save)) {
  setWindowTitle(QStringLiteral("Manage Styles"));
  setMaximumSize(680, 560);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 20, 0, 12);
  auto* title = styledLabel(QStringLiteral("Manage Styles"), theme.textTheme.headlineSmall, this);
  title->setContentsMargins(24, 0, 24, 12);
  column->addWidget(title);

  auto* content = new QWidget(this);
  content->setFixedSize(640, 440);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* left = new QWidget(content);
  left->setFixedWidth(200);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(0);
  auto* listScroll = new QScrollArea(left);
  listScroll->setWidgetResizable(true);
  listScroll->setFrameShape(QFrame::NoFrame);
  listHost_ = new QWidget(listScroll);
  listColumn_ = new QVBoxLayout(listHost_);
  listColumn_->setContentsMargins(0, 0, 0, 0);
  listColumn_->setSpacing(0);
  listScroll->setWidget(listHost_);
  leftColumn->addWidget(listScroll, 1);
  leftColumn->addWidget(styleRule(left));
  auto* add = new QPushButton(formIcon(QStringLiteral("add"), theme.colorScheme.primary, 18), QStringLiteral("Add Style"),
                              left);
  add->setToolTip(QStringLiteral("Add new style"));
  add->setFlat(true);
  add->setMinimumHeight(44);
  connect(add, &QPushButton::clicked, this, [this] { addStyle(); });
  leftColumn->addWidget(add);
  row->addWidget(left);
  row->addWidget(styleRule(content, true));
  auto* right = new QWidget(content);
  rightColumn_ = new QVBoxLayout(right);
  rightColumn_->setContentsMargins(0, 0, 0, 0);
  placeholder_ = styleDimmed(QStringLiteral("Select a style to edit"), theme, right);
  rightColumn_->addWidget(placeholder_);
  row->addWidget(right, 1);
  column->addWidget(content);

  auto* buttons = new QDialogButtonBox(this);
  buttons->setContentsMargins(24, 8, 24, 0);
  cancelButton_ = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  saveButton_ = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
  connect(cancelButton_, &QAbstractButton::clicked, this, &QDialog::reject);
  // The this-> is needed: within the constructor the plain name means the parameter, which has
  // already been moved into save_, and not the method.
  connect(saveButton_, &QAbstractButton::clicked, this, [this] { this->save(); });
  column->addWidget(buttons);
  // Nothing is selected yet, so the list is filled and the placeholder stays visible instead of an
  // editor.
  rebuildList();
}

void ManageStylesDialog::addStyle() {
  StyleDefinition style;
  // The id has to be unique within the list, because showEditor compares ids to decide whether the
  // open editor still belongs to the selected style.
  style.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  style.projectId = projectId_;
  style.name = QStringLiteral("New Style");
  style.type = StyleType::paragraph;
  styles_.push_back(std::move(style));
  // Set after the push and before the rebuild, which reads the selection to check the new row at
  // the end.
  selected_ = styles_.size() - 1;
  rebuildList();
  showEditor();
}

// Takes an edit from the open editor. The rows are rebuilt to show a new name or order of text,
// but showEditor is left out on purpose of keeping focus and cursor in the name field.
void ManageStylesDialog::updateStyle(std::size_t index, const StyleDefinition& style) {
  if (index >= styles_.size()) return;
  styles_[index] = style;
  rebuildList();
}

// Removing an entry moves the later ones down by one, so a selection behind it must follow. With
// index 2 selected, deleting 0 makes it 1, still the same style; deleting 2 clears the selection,
// and deleting 3 leaves it alone.
void ManageStylesDialog::deleteStyle(std::size_t index) {
  if (index >= styles_.size()) return;
  styles_.erase(styles_.begin() + static_cast<std::ptrdiff_t>(index));
  if (selected_ == index) selected_.reset();
  else if (selected_ && index < *selected_) selected_ = *selected_ - 1;
  rebuildList();
  showEditor();
}

void ManageStylesDialog::selectStyle(std::size_t index) {
  if (index >= styles_.size()) return;
  selected_ = index;
  // Needed even if the same row is clicked again: the click has unchecked that row, and new rows
  // take their check from selected_.
  rebuildList();
  showEditor();
}

void ManageStylesDialog::save() {
  // A missing save function counts as a failed save. After a failure the dialog stays open with
  // the edits intact, so the user can try again.
  const bool stored = save_ && save_(styles_);
  // The message is shown on the parent because this dialog closes right after a successful save;
  // without a parent the dialog itself has to serve.
  QWidget* host = parentWidget() ? parentWidget() : this;
  if (!stored) {
    showAppErrorSnackBar(host, QStringLiteral("Failed to save styles"));
    return;
  }
  showAppSnackBar(host, QStringLiteral("Styles saved"), SnackBarLevel::success);
  accept();
}

QStringList ManageStylesDialog::listRows() const {
  QStringList out;
  if (styles_.empty()) return {emptyHint_ ? emptyHint_->text() : QString()};
  for (std::size_t i = 0; i < styles_.size(); ++i) {
    out << (selected_ == i ? QStringLiteral("*") : QString()) + styles_[i].name + QStringLiteral(" / ") +
               (styles_[i].type == StyleType::paragraph ? QStringLiteral("Paragraph") : QStringLiteral("Character"));
  }
  return out;
}

QString ManageStylesDialog::placeholderText() const {
  return editor_ ? QString() : placeholder_->text();
}

// Replaces the rows rather than updating them. Each row's handlers hold its index, which is right
// only for the list it was built from, so a change to styles_ must be followed by this call.
void ManageStylesDialog::rebuildList() {
  while (QLayoutItem* item = listColumn_->takeAt(0)) {
    // Deleted later, as the row whose click led here is still running its handler.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The old hint, if there was one, has just been queued for deletion, so the pointer must not be
  // kept.
  emptyHint_ = nullptr;
  if (styles_.empty()) {
    emptyHint_ = styleDimmed(QStringLiteral("No styles defined.\nTap + to create one."), theme_, listHost_);
    // The hint takes the full height through its stretch of 1, so its centred text lands in the
    // middle and no closing stretch is needed.
    listColumn_->addWidget(emptyHint_, 1);
    return;
  }
  for (std::size_t i = 0; i < styles_.size(); ++i) {
    auto* rowWidget = new StyleListRow(theme_, styles_[i], selected_ == i, [this, i] {
      // After this press's handling: the row that sent it goes with the list.
      QMetaObject::invokeMethod(this, [this, i] { deleteStyle(i); }, Qt::QueuedConnection);
    }, listHost_);
    connect(rowWidget, &QAbstractButton::clicked, this, [this, i] { selectStyle(i); });
    listColumn_->addWidget(rowWidget);
  }
  listColumn_->addStretch(1);
}

// Brings the right side in line with the selection: the matching editor stays, another one is
// replaced, and with nothing selected the placeholder comes back.
void ManageStylesDialog::showEditor() {
  const bool valid = selected_ && *selected_ < styles_.size();
  const QString id = valid ? styles_[*selected_].id : QString();
  // Compares ids and not indexes, since a deletion above the selected style changes its index but
  // not the style. The editor then keeps its text and focus.
  if (editor_ && valid && editor_->styleId() == id) return;
  if (editor_) {
    // Hidden at once because the deletion waits for the event loop; until then it would share the
    // column with its successor.
    editor_->hide();
    editor_->deleteLater();
    editor_ = nullptr;
  }
  placeholder_->setVisible(!valid);
  if (!valid) return;
  // The handler reads selected_ when an edit arrives instead of keeping the present index, so it
  // still hits the right style after a deletion has shifted the list.
  editor_ = new StyleEditor(theme_, styles_[*selected_], [this](const StyleDefinition& style) {
    if (selected_) updateStyle(*selected_, style);
  }, placeholder_->parentWidget());
  rightColumn_->addWidget(editor_);
}

}  // namespace tellwick::editor
