/*
 * Builds the form for adding or editing a plotline and turns its fields into a PlotlineEntity. The
 * constructor fills the widgets from the given plotline or from defaults, and clicking a swatch
 * goes through choose(), which keeps color_ and the selected marks in step. save() checks the
 * name, assembles the entity, passes it to the onSave callback and accepts the dialog. Swatches
 * paint themselves and pick a black or white check from the luminance of their own colour.
 * showPlotlineEditDialog() creates, sizes and shows the dialog over a context widget.
 */
#include "features/plotting/presentation/widgets/plotline_edit_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>

#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "features/documents/domain/node_id.h"
#include "features/plotting/utils/color_utils.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::plotting {

namespace {

// Both in pixels: a swatch widget measures 36 + 2 * 4 = 44 on each side, and the spacings around
// the palette subtract kGlowRoom to allow for that border.
constexpr int kSwatch = 36;
constexpr int kGlowRoom = 4;  // half the palette's gap of 8, where the glow shows

// Undoes the sRGB gamma of one 0 to 255 channel, giving 0 to 1. Values up to 10 (10 / 255 =
// 0.0392) take the straight segment near black, and 11 and above take the power curve.
double linearChannel(int value) {
  const double c = value / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QLabel* caption(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  projects::styleLabel(label, theme.textTheme.labelSmall, projects::schemeOf(theme).onSurfaceVariant);
  return label;
}

QLabel* fieldLabel(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  projects::styleLabel(label, theme.textTheme.bodySmall, projects::schemeOf(theme).onSurfaceVariant);
  return label;
}

// A text box of `lines` lines of its font, plus its frame.
void fitLines(QPlainTextEdit* edit, int lines) {
  // The height comes from the font the box has at this moment, so a later font change needs
  // another call. With a line spacing of 16 and a document margin of 4, three lines give 48 + 8 +
  // 6 = 62.
  const QFontMetrics metrics(edit->font());
  edit->setFixedHeight(metrics.lineSpacing() * lines + 2 * static_cast<int>(edit->document()->documentMargin()) + 6);
}

}  // namespace

// The alpha byte is ignored. Green weighs most because the eye is most sensitive to it, and the
// three weights add up to 1, so white gives 1.
double relativeLuminance(std::uint32_t argb) {
  const QColor c = QColor::fromRgba(argb);
  return 0.2126 * linearChannel(c.red()) + 0.7152 * linearChannel(c.green()) + 0.0722 * linearChannel(c.blue());
}

PlotlineColorSwatch::PlotlineColorSwatch(std::uint32_t argb, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), argb_(argb), primary_(projects::schemeOf(theme).primary) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The swatch is only painted and has no text, so the hex value is what a screen reader can
  // announce.
  setAccessibleName(QString::fromStdString(colorToHex(argb)));
}

QSize PlotlineColorSwatch::sizeHint() const { return {kSwatch + 2 * kGlowRoom, kSwatch + 2 * kGlowRoom}; }

void PlotlineColorSwatch::setSelected(bool selected) {
  // choose() calls this on each swatch, so the early return limits repainting to those whose state
  // changes.
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

QColor PlotlineColorSwatch::checkColor() const {
  // Palette yellow FFEB3B has a luminance of about 0.81 and gets a black check; blue 2196F3 has
  // about 0.29 and gets a white one.
  return relativeLuminance(argb_) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

// Paints from back to front: glow, disc, ring, check, focus outline. The glow has to come before
// the disc, which covers its strong middle and leaves only the fading rim visible.
void PlotlineColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = QColor::fromRgba(argb_);
  const QRectF circle(kGlowRoom, kGlowRoom, kSwatch, kSwatch);
  if (selected_) {
    // The glow: its own colour at 0.4, spread 1 and blurred over 8.
    QColor glow = color;
    glow.setAlphaF(0.4);
    QColor clear = glow;
    clear.setAlpha(0);
    // The reach is 18 + 1 + 4 = 23, and the full glow colour holds until 15 / 23, about 0.65 of
    // it, so the fade begins 3 pixels inside the disc's edge.
    const double reach = kSwatch / 2.0 + 1 + kGlowRoom;
    QRadialGradient gradient(circle.center(), reach);
    gradient.setColorAt((kSwatch / 2.0 - 3) / reach, glow);
    gradient.setColorAt(1.0, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(circle.center(), reach, reach);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(circle);
  if (selected_) {
    painter.setPen(QPen(primary_, 3));
    painter.setBrush(Qt::NoBrush);
    // A 3 pixel pen straddles its path, so the inset of 1.5 keeps the whole ring inside the disc.
    painter.drawEllipse(circle.adjusted(1.5, 1.5, -1.5, -1.5));
    painter.setPen(checkColor());
    fonts::paintIcon(painter, QRectF(circle.center().x() - 10, circle.center().y() - 10, 20, 20),
                     QStringLiteral("check"), false);
  }
  // Focus is separate from selection: the keyboard can rest on an unselected swatch. The outline
  // lies 2 pixels outside the disc, within the kGlowRoom border.
  if (hasFocus()) {
    painter.setPen(QPen(primary_, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(-2, -2, 2, 2));
  }
}

PlotlineEditDialog::PlotlineEditDialog(std::optional<PlotlineEntity> plotline, std::string projectId,
                                       SaveAction onSave, const ThemeData& theme, QWidget* parent)
    : QDialog(parent),
      plotline_(std::move(plotline)),
      projectId_(std::move(projectId)),
      onSave_(std::move(onSave)),
      theme_(theme) {
  // The window background stays transparent, so what shows behind the fields is the panel drawn in
  // paintEvent().
  setAttribute(Qt::WA_TranslucentBackground);
  // Reads the member, because the parameter of nearly the same name has already been moved from.
  const bool editing = plotline_.has_value();
  const QString titleText = editing ? QStringLiteral("Edit Plotline") : QStringLiteral("Add Plotline");
  setAccessibleName(titleText);
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(titleText, theme, this));

  auto* content = new QWidget(this);
  auto* fields = new QVBoxLayout(content);
  fields->setContentsMargins(0, 0, 0, 0);
  fields->setSpacing(0);
  fields->addWidget(fieldLabel(QStringLiteral("Name"), theme, content));
  name_ = new QLineEdit(editing ? QString::fromStdString(plotline_->name) : QString(), content);
  name_->setAccessibleName(QStringLiteral("Name"));
  name_->setPlaceholderText(QStringLiteral("Enter plotline name"));
  name_->setProperty("initialFocus", true);
  // The name is kept as the writer types it; no capitals are forced on it.
  fields->addWidget(name_);
  fields->addSpacing(16);
  fields->addWidget(caption(QStringLiteral("Type"), theme, content));
  fields->addSpacing(8);
  type_ = new QComboBox(content);
  type_->setAccessibleName(QStringLiteral("Type"));
  // Relies on PlotlineType running without gaps from 0 to custom as its last value. Each item's
  // index then equals its enum value, which setCurrentIndex() below depends on; a type added after
  // custom would not be listed.
  for (int i = 0; i <= static_cast<int>(PlotlineType::custom); ++i) {
    type_->addItem(QString::fromStdString(plotlineTypeLabel(static_cast<PlotlineType>(i))), i);
  }
  type_->setCurrentIndex(static_cast<int>(editing ? plotline_->type : PlotlineType::subplot));
  fields->addWidget(type_);
  fields->addSpacing(16);
  fields->addWidget(caption(QStringLiteral("Color"), theme, content));
  // The swatch's own 4 pixel border supplies the other half, so the circles start 8 below the
  // caption.
  fields->addSpacing(8 - kGlowRoom);
  auto* palette = new QWidget(content);
  // The swatches carry half the gap each, so the circles stand 8 apart.
  auto* flow = new FlowLayout(palette, 0, 0);
  flow->setContentsMargins(-kGlowRoom, 0, 0, 0);
  // A stored colour that is not in the palette leaves every swatch unselected, yet stays in color_
  // and is saved again unless a swatch is clicked.
  color_ = editing ? colorFromHex(plotline_->color) : kPlotlinePalette[0];
  for (std::uint32_t argb : kPlotlinePalette) {
    auto* swatch = new PlotlineColorSwatch(argb, theme, palette);
    swatch->setSelected(argb == color_);
    connect(swatch, &QAbstractButton::clicked, this, [this, argb] { choose(argb); });
    flow->addWidget(swatch);
    // These are plain pointers for choose() and the accessor; the palette widget is the swatches'
    // parent and deletes them.
    swatches_.push_back(swatch);
  }
  fields->addWidget(palette);
  fields->addSpacing(16 - kGlowRoom);
  fields->addWidget(fieldLabel(QStringLiteral("Description (optional)"), theme, content));
  description_ = new QPlainTextEdit(content);
  description_->setAccessibleName(QStringLiteral("Description (optional)"));
  description_->setPlaceholderText(QStringLiteral("Describe this plotline"));
  // Without this, Tab would type a tab character and keyboard users could not leave the box with
  // it.
  description_->setTabChangesFocus(true);
  // Filled before textChanged is connected, so loading a stored description does not run the
  // capitalising handler.
  if (editing) description_->setPlainText(QString::fromStdString(plotline_->description));
  fitLines(description_, 3);
  fields->addWidget(description_);
  // A sentence starts with a capital as it is typed.
  connect(description_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = description_->toPlainText();
    QTextCursor cursor = description_->textCursor();
    const int at = cursor.position() - 1;
    // Looks only at the character just before the cursor, the one last typed, and leaves early
    // unless it is a lowercase letter.
    if (at < 0 || at >= text.size() || !text.at(at).isLower()) return;
    int back = at - 1;
    while (back >= 0 && text.at(back) == QLatin1Char(' ')) --back;
    // After skipping spaces, a sentence starts at the beginning of the text or after a stop, an
    // exclamation or question mark, or a line break.
    const bool startsSentence = back < 0 || QStringLiteral(".!?\n").contains(text.at(back));
    // Punctuation needs a space after it, while a line break does not: in "Hi. a" the a is raised,
    // but in "e.g" the g directly after the stop is left alone.
    if (!startsSentence || (back >= 0 && back == at - 1 && text.at(back) != QLatin1Char('\n'))) return;
    // Selects that one letter, so that insertText() replaces it instead of adding a second one.
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
    cursor.insertText(text.at(at).toUpper());
  });
  column->addWidget(projects::dialogScrollBody(content, 0, this), 1);

  auto* actions = projects::dialogActions(column);
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  // An auto-default button can be clicked by Enter anywhere in a QDialog. Turning this off on both
  // buttons leaves Enter in the name field to the returnPressed connection below.
  cancel->setAutoDefault(false);
  save_ = projects::dialogButton(editing ? QStringLiteral("Save") : QStringLiteral("Add"), projects::ButtonLook::filled,
                                 theme, this);
  save_->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(save_);
  connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(save_, &QAbstractButton::clicked, this, &PlotlineEditDialog::save);
  connect(name_, &QLineEdit::returnPressed, this, &PlotlineEditDialog::save);
}

void PlotlineEditDialog::choose(std::uint32_t argb) {
  color_ = argb;
  // Palette colours are all different, so exactly one swatch ends up selected and the previous one
  // is cleared in the same pass.
  for (PlotlineColorSwatch* swatch : swatches_) swatch->setSelected(swatch->color() == argb);
}

// Reached from the save button and from Enter in the name field. A name of only spaces is trimmed
// to nothing, which shows a warning and keeps the dialog open with its contents; an empty
// description is accepted.
void PlotlineEditDialog::save() {
  const std::string name = name_->text().trimmed().toStdString();
  if (name.empty()) {
    showAppSnackBar(this, QStringLiteral("Please enter a name"), SnackBarLevel::warning);
    return;
  }
  const std::string description = description_->toPlainText().trimmed().toStdString();
  const auto type = static_cast<PlotlineType>(type_->currentData().toInt());
  // Taken once, so a new plotline gets identical createdAt and updatedAt values.
  const DateTime now = DateTime::nowUtc();
  PlotlineEntity result;
  if (plotline_) {
    // An edit passes only the form's four values and the new updatedAt; id, sortOrder, isVisible
    // and createdAt are not touched here.
    result = plotline_->copyWith(
        {.name = name, .description = description, .color = colorToHex(color_), .type = type, .updatedAt = now});
  } else {
    result = PlotlineEntity{.id = projects::createNodeId(),
                            .projectId = projectId_,
                            .name = name,
                            .description = description,
                            .color = colorToHex(color_),
                            .type = type,
                            .sortOrder = 0,
                            .isVisible = true,
                            .createdAt = now,
                            .updatedAt = now};
  }
  // The check matters because calling an empty std::function throws. The callback runs before
  // accept(), while the dialog is still open.
  if (onSave_) onSave_(result);
  accept();
}

void PlotlineEditDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

// The finished plotline reaches the caller through onSave, not through the returned pointer. With
// a null context nothing is created and onSave is never called.
PlotlineEditDialog* showPlotlineEditDialog(QWidget* context, std::optional<PlotlineEntity> plotline,
                                           std::string projectId, PlotlineEditDialog::SaveAction onSave,
                                           const ThemeData& theme) {
  if (!context) return nullptr;
  auto* dialog = new PlotlineEditDialog(std::move(plotline), std::move(projectId), std::move(onSave), theme);
  applyResponsiveDialogConstraints(dialog, context);
  showInWindowDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::plotting
