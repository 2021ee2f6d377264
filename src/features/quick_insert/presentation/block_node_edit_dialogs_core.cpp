/*
 * Builds in-window edit dialogs for document blocks and returns each outcome through a future. A
 * show function creates a BlockEditDialogFrame, fills its column with outlined text fields, chip
 * rows or a row list, sets a collect callback that reads those widgets, and hands the frame to
 * showBlockEditFrame(). Save first checks the required fields, then stores the JSON from the
 * callback and accepts; the dialog's finish passes the stored result to the future. The frame
 * finds its fields by searching below its content widget, so a field placed elsewhere is neither
 * checked nor found.
 */
#include "features/quick_insert/presentation/block_node_edit_dialogs_core.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "core/router/app_router_extension.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_style.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::quick_insert {

namespace {

// The constructor adds this to the editor's top margin and boxRect() starts the outline at it, so
// both must use the same value. A floated label is centred on that edge, half above and half below
// it.
constexpr int kLabelRoom = 8;  // above the outline, where the floated label sits

// Space between the editor and its outline, above and below. The layout margins and boxRect() both
// read it here, which keeps the drawn outline in step with where the editor really sits.
int editPadding(bool compact) { return compact ? 8 : 14; }

}  // namespace

// ---- Growing text edit ----

GrowingTextEdit::GrowingTextEdit(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), minLines_(std::max(1, minLines)), maxLines_(std::max(minLines_, maxLines)) {
  // By now the limits are in order: minLines is at least 1 and maxLines at least minLines, which
  // std::clamp in fit() requires.
  setFrameShape(QFrame::NoFrame);
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // fit() allows only 4 pixels beyond the text lines, so the document's own margin must not take
  // any of that height.
  document()->setDocumentMargin(0);
  connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fit);
  fit();
}

// The fit() queued here may set a new height and so cause another resize. That ends by itself,
// because fit() leaves the height alone once it already matches.
void GrowingTextEdit::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  // Wrapping changes with the width; wait for the layout to have it.
  QTimer::singleShot(0, this, &GrowingTextEdit::fit);
}

// Sets the height to the number of wrapped lines, held between the two limits. With limits 3 and
// 5, one line gives a box of 3 lines; seven lines stop the count at 6, show 5 and turn the scroll
// bar on. At a line spacing of 20 pixels, 5 lines make 5 * 20 + 4 = 104.
void GrowingTextEdit::fit() {
  int lines = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    // A paragraph can wrap to several lines, so layout lines are counted and not blocks. A block
    // that has not been laid out yet reports 0 lines and still counts as one.
    lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    if (lines > maxLines_) break;  // a long paste needs no full count
  }
  const int shown = std::clamp(lines, minLines_, maxLines_);
  // Compares the raw count, not the clamped one: exactly maxLines_ lines still fit, and only one
  // more needs scrolling.
  setVerticalScrollBarPolicy(lines > maxLines_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  shownLines_ = shown;
  // Measured in the font as it is now: the dialog's style gives it after
  // construction, and a box sized in the old one cuts its lines through.
  const int height = fontMetrics().lineSpacing() * shown + 4;
  // A fixed height is a minimum equal to a maximum, so both are compared. Setting it only on a
  // difference keeps fit() from starting a new round of layout on each keystroke.
  if (height != minimumHeight() || height != maximumHeight()) setFixedHeight(height);
}

// Without this the height would stay measured in the earlier font until the next edit or resize.
void GrowingTextEdit::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fit();
}

// ---- Outlined text field ----

BlockEditTextField::BlockEditTextField(Options options, const QString& text, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), theme_(theme) {
  // The key doubles as the object name, which is how BlockEditDialogFrame::field() finds this
  // widget.
  setObjectName(options_.key);
  // A required field without a label gets no star, so the label stays empty and the hint keeps
  // taking its place.
  label_ = options_.label.isEmpty() || !options_.required ? options_.label : options_.label + QStringLiteral(" *");
  // Kept apart from options_ because setHint() may replace it later, as a numbered row list does
  // when its rows shift.
  hint_ = options_.hint;
  const ColorScheme s = projects::resolvedScheme(theme_);
  // The outline holds the editor with its padding; the message line sits below it.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(4);
  auto* inner = new QVBoxLayout;
  const int pad = editPadding(options_.compact);
  const int side = options_.compact ? 12 : 16;
  // The top margin holds the label's room as well as the padding: 8 + 14 = 22 normally, 8 + 8 = 16
  // when compact.
  inner->setContentsMargins(side, kLabelRoom + pad, side, pad);
  outer->addLayout(inner);
  QWidget* edit = nullptr;
  const QFont font = projects::homeFont(theme_.textTheme.bodyLarge);
  // The choice between the two editors is made once. Exactly one of line_ and plain_ is created,
  // and text() and editor() rely on that to pick the right one.
  if (options_.maxLines <= 1) {
    line_ = new QLineEdit(this);
    line_->setFrame(false);
    // A stored or pasted text of any length is kept whole (the default stops at 32767).
    line_->setMaxLength(std::numeric_limits<int>::max());
    // Must follow the raised limit, since setText() cuts the text to the limit in force.
    line_->setText(text);
    line_->setModified(false);
    // Shows the start of a long text; setText() leaves the cursor, and so the visible part, at the
    // end.
    line_->setCursorPosition(0);
    // Connected only after the text is set. refresh() uses message_, which is created further
    // down, so a change signal during setup would reach it too early.
    connect(line_, &QLineEdit::textChanged, this, &BlockEditTextField::refresh);
    edit = line_;
  } else {
    plain_ = new GrowingTextEdit(options_.minLines, options_.maxLines, this);
    plain_->setFont(font);
    plain_->setPlainText(text);
    plain_->document()->setModified(false);
    connect(plain_, &QPlainTextEdit::textChanged, this, &BlockEditTextField::refresh);
    edit = plain_;
  }
  edit->setFont(font);
  // The label is painted by this widget and is not a child label, so assistive tools learn the
  // field's name only from here.
  edit->setAccessibleName(label_.isEmpty() ? hint_ : label_);
  // The background has to be transparent, because the resting label is painted by the parent
  // underneath the editor.
  edit->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;").arg(s.onSurface.name()));
  QPalette palette = edit->palette();
  palette.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
  palette.setColor(QPalette::Text, s.onSurface);
  edit->setPalette(palette);
  // Focus changes arrive at the editor, not at this widget, yet they move the label and recolour
  // the outline.
  edit->installEventFilter(this);
  inner->addWidget(edit);
  message_ = new QLabel(this);
  message_->setTextFormat(Qt::PlainText);
  message_->setWordWrap(true);
  message_->setFont(projects::homeFont(theme_.textTheme.bodySmall));
  message_->setContentsMargins(side, 0, side, 0);
  message_->hide();
  outer->addWidget(message_);
  setAttribute(Qt::WA_TranslucentBackground);
  // Brings the placeholder and the message in line with the initial text, which was set before the
  // change signal was connected.
  refresh();
}

// Returns the text exactly as typed; trimming is left to the caller.
QString BlockEditTextField::text() const { return line_ ? line_->text() : plain_->toPlainText(); }

QWidget* BlockEditTextField::editor() const { return line_ ? static_cast<QWidget*>(line_) : plain_; }

// A field without a label is named by its hint, so the accessible name has to follow it. With a
// label, that name stays.
void BlockEditTextField::setHint(const QString& hint) {
  hint_ = hint;
  if (label_.isEmpty()) editor()->setAccessibleName(hint_);
  refresh();
}

// An empty string clears the error and lets the note, if there is one, show again.
void BlockEditTextField::setErrorText(const QString& error) {
  error_ = error;
  refresh();
}

// Asks isHidden() and not isVisible(), so the message can be read even while the dialog itself is
// not on screen.
QString BlockEditTextField::messageText() const { return message_->isHidden() ? QString() : message_->text(); }

// Only marks the editor with a property; no focus is given here.
void BlockEditTextField::setInitialFocus() { editor()->setProperty("initialFocus", true); }

// Tells whether the label sits on the outline (true) or rests inside the box where the text would
// be (false). refresh() and paintEvent() must both decide by this, or label and placeholder would
// be drawn over each other.
bool BlockEditTextField::floated() const {
  // A field without a label shows its hint as the label would be.
  return label_.isEmpty() || editor()->hasFocus() || !text().isEmpty();
}

// Derives the placeholder and the message line from the current state, so it has to run after a
// change of text, focus, hint or error. It never changes the text, and so cannot trigger itself
// through the change signal.
void BlockEditTextField::refresh() {
  // While the label rests inside the box it takes the hint's place, so the placeholder stays empty
  // until the label floats.
  const QString placeholder = floated() ? hint_ : QString();
  if (line_ && line_->placeholderText() != placeholder) line_->setPlaceholderText(placeholder);
  if (plain_ && plain_->placeholderText() != placeholder) plain_->setPlaceholderText(placeholder);
  const ColorScheme s = projects::resolvedScheme(theme_);
  QString message = error_;
  bool isError = !error_.isEmpty();
  // The note is worked out anew from the current text on each refresh, but an error takes
  // precedence over it.
  if (!isError && options_.note) message = options_.note(text());
  // Hiding the label, rather than emptying it, also gives back its height in the layout.
  if (message.isEmpty()) {
    message_->hide();
  } else {
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, isError ? s.error : s.onSurfaceVariant);
    message_->setPalette(palette);
    message_->setText(message);
    message_->show();
  }
  // The outline and the label are painted by hand, so a change of focus or error shows only after
  // a repaint.
  update();
}

// The outline's rectangle, derived from where the layout put the editor, so it grows with a
// growing text and leaves the message line outside. With an editor 20 high at y = 22 and a padding
// of 14, the editor's bottom is 41, the sum 55, and the box runs from y = 8 with a height of 47.
QRect BlockEditTextField::boxRect() const {
  const int pad = editPadding(options_.compact);
  const int bottom = editor()->geometry().bottom() + pad;
  return QRect(1, kLabelRoom, width() - 2, bottom - kLabelRoom);
}

// Only watches: the base class gets the event and the editor still handles it. By the time a focus
// event is delivered, hasFocus() already gives the new state that refresh() reads.
bool BlockEditTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refresh();
  return QWidget::eventFilter(watched, event);
}

void BlockEditTextField::paintEvent(QPaintEvent*) {
  const ColorScheme s = projects::resolvedScheme(theme_);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool focused = editor()->hasFocus();
  // An error outranks focus: a focused field with an error stays in the error colour. The label's
  // ink further down follows the same order.
  QColor border = !error_.isEmpty() ? s.error : focused ? s.primary : s.outline;
  const double width = focused || !error_.isEmpty() ? 2 : 1;
  // A pen draws half its width to each side of the path. Moving the path inwards by that half, 1
  // pixel for a width of 2, keeps the whole stroke inside boxRect().
  const QRectF box = QRectF(boxRect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
  painter.setPen(QPen(border, width));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box, 4, 4);
  if (label_.isEmpty()) return;
  const QColor ink = !error_.isEmpty() ? s.error : focused ? s.primary : s.onSurfaceVariant;
  if (floated()) {
    const QFont font = projects::homeFont(theme_.textTheme.bodySmall);
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(label_);
    // Centred on the outline's top edge, with 4 pixels to spare on each side of the text. A label
    // 30 wide in a font 16 high gives a notch at x = 12, y = 0, sized 38 by 16.
    const QRectF notch(12, kLabelRoom - metrics.height() / 2.0, textWidth + 8, metrics.height());
    // The label cuts the outline: the panel's colour behind it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.surfaceContainerHigh);
    // Only a strip 4 pixels high is painted over, 2 above and 2 below the outline's top edge, from
    // y = 6 to 10. That covers the stroke without laying a block of colour into the box.
    painter.drawRect(notch.adjusted(0, metrics.height() / 2.0 - 2, 0, -metrics.height() / 2.0 + 2));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(notch, Qt::AlignCenter, label_);
  } else {
    // The resting label uses the editor's font and place, so it looks like a placeholder. A label
    // too long for the editor is shortened with an ellipsis.
    const QFont font = editor()->font();
    painter.setFont(font);
    painter.setPen(ink);
    const QRect at = editor()->geometry();
    const QFontMetrics metrics(font);
    painter.drawText(QRect(at.left(), at.top(), at.width(), metrics.lineSpacing() + 4),
                     Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(label_, Qt::ElideRight, at.width()));
  }
}

// ---- Frame ----

BlockEditDialogFrame::BlockEditDialogFrame(const QString& title, int preferredWidth, const ThemeData& theme)
    : title_(title), preferredWidth_(preferredWidth), theme_(theme) {
  setObjectName(QStringLiteral("blockEditDialog"));
  setAccessibleName(title);
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(title, theme, this));
  // Holds whatever the dialogs add. save() and field() search below this widget, at any depth.
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("blockEditContent"));
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(0, 4, 0, 0);
  column_->setSpacing(12);
  auto* body = projects::dialogScrollBody(content_, preferredWidth, this);
  body->setObjectName(QStringLiteral("blockEditBody"));
  column->addWidget(body, 1);
  auto* actions = projects::dialogActions(column);
  cancel_ = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  save_ = projects::dialogButton(QStringLiteral("Save"), projects::ButtonLook::filled, theme, this);
  // Enter belongs to the fields (a line break in the longer ones), never to a button.
  cancel_->setAutoDefault(false);
  save_->setAutoDefault(false);
  actions->addWidget(cancel_);
  actions->addWidget(save_);
  connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
  // Goes to save() and not straight to accept(), so the dialog stays open while a required field
  // is blank.
  connect(save_, &QAbstractButton::clicked, this, &BlockEditDialogFrame::save);
}

// Adds to the dialog's own column unless another layout is given. The field starts as a child of
// content_, and a layout already installed on a widget takes it over; that widget must itself sit
// below content_ for save() to reach the field.
BlockEditTextField* BlockEditDialogFrame::addTextField(BlockEditTextField::Options options, const QString& text,
                                                       QBoxLayout* into) {
  auto* field = new BlockEditTextField(std::move(options), text, theme_, content_);
  // Side by side, fields share the width.
  if (into) {
    into->addWidget(field, 1);
  } else {
    column_->addWidget(field);
  }
  return field;
}

// Null when no field has this key. Rows of a BlockEditRowList repeat their column keys, so a cell
// is to be fetched through the list's own field().
BlockEditTextField* BlockEditDialogFrame::field(const QString& key) const {
  return content_->findChild<BlockEditTextField*>(key);
}

// Without a linked id nothing is added. The banner lands at the column's current end, so the
// moment of the call decides its place.
void BlockEditDialogFrame::addCompendiumLinkBanner(const std::optional<QString>& linkedCompendiumId,
                                                   const QString& projectId, OpenCompendiumProfile open) {
  if (!linkedCompendiumId) return;
  column_->addWidget(compendiumLinkBanner(this, *linkedCompendiumId, projectId, theme_, std::move(open)));
}

// Checks each required field before stopping, so all blank ones are marked in one go, and puts the
// focus in the first of them. Text of nothing but spaces counts as blank. The callback runs only
// when the check has passed.
void BlockEditDialogFrame::save() {
  bool valid = true;
  BlockEditTextField* firstInvalid = nullptr;
  for (BlockEditTextField* f : content_->findChildren<BlockEditTextField*>()) {
    if (!f->isRequired()) continue;
    const bool blank = f->text().trimmed().isEmpty();
    // An error stays until the next Save, which clears or repeats it.
    f->setErrorText(blank ? QStringLiteral("Required") : QString());
    if (blank && !firstInvalid) firstInvalid = f;
    valid = valid && !blank;
  }
  if (!valid) {
    firstInvalid->editor()->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Has to be stored before accept(), because accept() emits finished, and the handler in
  // showBlockEditFrame() reads the result right then. Without a callback the result is an empty
  // object, which still differs from a cancelled dialog's missing value.
  result_ = collect_ ? collect_() : Json::object();
  accept();
}

void BlockEditDialogFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

// Takes over the frame and returns a future that finishes with the dialog. Call it last, after the
// fields and the callback are in place: the stretch added here has to stay below the final field.
// Without a context no dialog opens, the frame is deleted, and the future comes back already
// finished with no value.
QFuture<BlockEditResult> showBlockEditFrame(QWidget* context, BlockEditDialogFrame* frame) {
  // QPromise cannot be copied, so the function and the finished handler share one through a
  // pointer, which keeps it alive after this function returns.
  auto promise = std::make_shared<QPromise<BlockEditResult>>();
  QFuture<BlockEditResult> future = promise->future();
  promise->start();
  if (!context) {
    delete frame;
    promise->addResult(std::nullopt);
    promise->finish();
    return future;
  }
  // Height to spare goes below the last field, never into a row of chips.
  frame->column()->addStretch(1);
  applyResponsiveDialogConstraints(frame, context);
  // Connected before the dialog is shown, so no finish can be missed. Both ways out come through
  // here; Cancel never passes through save(), so no collected JSON is stored for it.
  QObject::connect(frame, &QDialog::finished, frame, [promise, frame](int) {
    promise->addResult(frame->result());
    promise->finish();
  });
  showInWindowDialog(context, frame, frame->theme());
  return future;
}

// ---- Compendium banner ----

QWidget* compendiumLinkBanner(QDialog* dialog, const QString& linkedCompendiumId, const QString& projectId,
                              const ThemeData& theme, OpenCompendiumProfile open) {
  const ColorScheme s = projects::resolvedScheme(theme);
  // Created without a parent: the caller must add it to a layout, which then owns it through its
  // widget.
  auto* banner = new QFrame;
  banner->setObjectName(QStringLiteral("compendiumLinkBanner"));
  banner->setStyleSheet(QStringLiteral("#compendiumLinkBanner { background-color: %1; border-radius: 8px; }")
                            .arg(s.primaryContainer.name()));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(12, 4, 4, 4);
  row->setSpacing(8);
  auto* icon = formIconLabel(QStringLiteral("link"), 16, banner);
  QPalette iconPalette = icon->palette();
  iconPalette.setColor(QPalette::WindowText, s.onPrimaryContainer);
  icon->setPalette(iconPalette);
  row->addWidget(icon);
  auto* text = new QLabel(QStringLiteral("Linked to compendium. Changes sync on save."), banner);
  projects::styleLabel(text, theme.textTheme.bodySmall, s.onPrimaryContainer);
  text->setWordWrap(true);
  row->addWidget(text, 1);
  auto* button = projects::dialogButton(QStringLiteral("Open in Compendium"), projects::ButtonLook::text, theme, banner);
  button->setAutoDefault(false);
  row->addWidget(button);
  // The banner does not own the dialog, so the click handler keeps a guarded pointer that turns
  // null if the dialog is gone.
  QPointer<QDialog> guarded(dialog);
  QObject::connect(button, &QAbstractButton::clicked, banner, [guarded, linkedCompendiumId, projectId, open] {
    // Closing first drops what was typed, so neither the block nor the entry changes.
    if (guarded) guarded->reject();
    // A caller's own way of opening the entry comes first. Otherwise the current router is used,
    // and with no router the click just closes the dialog.
    if (open) {
      open(projectId, linkedCompendiumId);
    } else if (const auto router = AppRouterExtension::current()) {
      router->goToCompendiumProfile(projectId, linkedCompendiumId);
    }
  });
  return banner;
}

// ---- Shared builders ----

QLabel* blockEditHeading(const QString& text, const ThemeData& theme, QWidget* parent, bool semiBold) {
  auto* label = new QLabel(text, parent);
  projects::styleLabel(label, theme.textTheme.titleSmall, projects::resolvedScheme(theme).onSurface,
                       semiBold ? QFont::DemiBold : 0);
  return label;
}

QPushButton* blockEditTextButton(const QString& text, const char* iconName, const ThemeData& theme, QWidget* parent) {
  auto* button = projects::dialogButton(text, projects::ButtonLook::text, theme, parent, iconName);
  // An auto-default button would take Enter away from the text fields, as in the frame's own
  // buttons.
  button->setAutoDefault(false);
  return button;
}

// Lays the written values over the given ones and wraps them under "fields". Given {a: 1, b: 2}
// and written {b: 3}, the result holds a = 1 and b = 3. Keys the dialog does not know are thereby
// kept, and of a key written twice the last value counts.
Json fieldMapResult(const editor::BlockFields& given, const std::vector<std::pair<QString, QString>>& written) {
  editor::BlockFields merged = given;
  for (const auto& [key, value] : written) merged.insert(key, value);
  Json out = Json::object();
  for (auto it = merged.begin(); it != merged.end(); ++it) out[it.key().toStdString()] = it.value().toStdString();
  return Json{{"fields", out}};
}

// A missing value and a JSON null both give the fallback, but an empty string is a value and stays
// empty. Strings come back without quotes; numbers, arrays and objects go through dumpJson().
QString blockEditJsonText(const Json* value, const QString& fallback) {
  if (!value || value->is_null()) return fallback;
  if (value->is_string()) return QString::fromStdString(value->get<std::string>());
  if (value->is_boolean()) return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return QString::fromStdString(dumpJson(*value));
}


// ---- Row lists ----

BlockEditRowList::BlockEditRowList(Options options, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), theme_(theme) {
  setObjectName(options_.objectName);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
}

// Appends one row. Fewer texts than columns leave the remaining fields empty, and extra texts are
// ignored. The stored JSON is not shown or changed; it stays attached to its row, so it still
// matches after other rows are removed.
void BlockEditRowList::addRow(const QStringList& texts, Json stored) {
  Line line;
  line.stored = std::move(stored);
  line.widget = new QWidget(this);
  line.widget->setObjectName(options_.objectName + QStringLiteral("Row"));
  auto* row = new QHBoxLayout(line.widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  if (options_.numbered) {
    line.number = new QLabel(line.widget);
    line.number->setObjectName(QStringLiteral("rowNumber"));
    projects::styleLabel(line.number, theme_.textTheme.bodyMedium, projects::resolvedScheme(theme_).onSurface,
                         QFont::Bold);
    line.number->setFixedWidth(32);
    row->addWidget(line.number);
  }
  for (std::size_t c = 0; c < options_.columns.size(); ++c) {
    const Column& column = options_.columns[c];
    // No label is set, so the hint is visible whenever the field is empty, focused or not.
    auto* field = new BlockEditTextField({.key = column.key, .hint = column.hint, .compact = true},
                                         c < static_cast<std::size_t>(texts.size()) ? texts[static_cast<qsizetype>(c)] : QString(),
                                         theme_, line.widget);
    if (column.fixedWidth > 0) field->setFixedWidth(column.fixedWidth);
    row->addWidget(field, column.fixedWidth > 0 ? 0 : column.stretch);
    line.fields.push_back(field);
  }
  auto* remove = new IconButton(QStringLiteral("close"), true, options_.removeLabel, theme_, line.widget);
  remove->setIconSize(18);
  remove->setFixedSize(32, 32);
  row->addWidget(remove);
  line.remove = remove;
  // Copied out before the line is moved into lines_, since both the click handler and the layout
  // still need it.
  QWidget* widget = line.widget;
  // Finds the row by its widget at the time of the click, because an index noted now would go
  // stale. Of three rows, once the first is removed, the last one's button must remove index 1,
  // not 2. Returning straight away matters too, as removeRow() has just changed the list being
  // looped over.
  connect(line.remove, &QAbstractButton::clicked, this, [this, widget] {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].widget == widget) return removeRow(static_cast<int>(i));
    }
  });
  lines_.push_back(std::move(line));
  column_->addWidget(widget);
  // Needs the row to be in lines_ already: it gives the new row its number and hint, and brings
  // back the first row's remove button when a second one joins it.
  renumber();
}

// Does nothing for an index out of range, nor for the only row when keepsLastRow is set: one row
// is then fewer than the required two.
void BlockEditRowList::removeRow(int index) {
  const std::size_t least = options_.keepsLastRow ? 2 : 1;
  if (lines_.size() < least || index < 0 || index >= count()) return;
  QWidget* gone = lines_[static_cast<std::size_t>(index)].widget;
  lines_.erase(lines_.begin() + index);
  column_->removeWidget(gone);
  // Its buffers go with it, once the press that removed it has been handled.
  gone->hide();
  gone->deleteLater();
  renumber();
}

QString BlockEditRowList::text(int row, int column) const { return field(row, column)->text(); }

// Row and column must be in range, counted from 0. A row's index shifts down when one above it is
// removed, so it should not be kept across removals.
BlockEditTextField* BlockEditRowList::field(int row, int column) const {
  return lines_.at(static_cast<std::size_t>(row)).fields.at(static_cast<std::size_t>(column));
}

// Only a numbered list creates this label.
QLabel* BlockEditRowList::number(int row) const { return lines_.at(static_cast<std::size_t>(row)).number; }

QAbstractButton* BlockEditRowList::removeButton(int row) const { return lines_.at(static_cast<std::size_t>(row)).remove; }

const Json& BlockEditRowList::stored(int row) const { return lines_.at(static_cast<std::size_t>(row)).stored; }

// Brings whatever depends on a row's position up to date after adding or removing. With the hint
// "Row ", the first two rows read "Row 1" and "Row 2"; removing the first turns the second into
// "Row 1".
void BlockEditRowList::renumber() {
  // Hides the remove button of a lone row that has to stay, matching the refusal in removeRow().
  const bool removable = !options_.keepsLastRow || lines_.size() >= 2;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const QString n = QString::number(i + 1);
    if (lines_[i].number) lines_[i].number->setText(n);
    for (std::size_t c = 0; c < options_.columns.size(); ++c) {
      if (options_.columns[c].numberedHint) lines_[i].fields[c]->setHint(options_.columns[c].hint + n);
    }
    lines_[i].remove->setVisible(removable);
  }
}

// ---- The value blocks' dialogs ----

namespace {

std::string trimmedText(const BlockEditTextField* field) { return field->text().trimmed().toStdString(); }

// A wrapping row of choice chips of which the one equal to the current value
// is selected; a press on the selected chip keeps it, and a current value
// outside the choices selects none until one is pressed.
QWidget* choiceChipRow(QWidget* parent, const QString& objectName,
                       const std::vector<std::pair<QString, QString>>& choices,  // value, icon
                       std::shared_ptr<QString> current, const std::function<QString(const QString&)>& labelOf) {
  auto* host = new QWidget(parent);
  host->setObjectName(objectName);
  auto* flow = new FlowLayout(host, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  // Shared so that each click handler sees the finished list. The handlers are made while the list
  // is still being filled, and a copy taken then would lack the chips that follow.
  auto chips = std::make_shared<std::vector<std::pair<QString, ChoiceChip*>>>();
  for (const auto& [value, icon] : choices) {
    auto* chip = new ChoiceChip(labelOf(value), icon, host);
    chip->setSelected(value == *current);
    chips->emplace_back(value, chip);
    flow->addWidget(chip);
    // Writes to the string the caller also holds, which is how a collect callback reads the choice
    // at Save. All chips are then set from that string, so at most one value stays selected.
    QObject::connect(chip, &QAbstractButton::clicked, host, [current, chips, value = value] {
      *current = value;
      for (const auto& [v, c] : *chips) c->setSelected(v == *current);
    });
  }
  return host;
}

// Re-lays a dialog out when the window holding it changes width.
class WindowWidthFollower : public QObject {
 public:
  WindowWidthFollower(QWidget* window, std::function<void(int)> apply, QObject* parent)
      : QObject(parent), window_(window), apply_(std::move(apply)) {
    if (window_) window_->installEventFilter(this);
  }
  ~WindowWidthFollower() override {
    if (window_) window_->removeEventFilter(this);
  }

 protected:
  // A widget has its new size before the resize event is sent, so width() is already current here.
  // Returning false lets the window handle the event as usual. Changes of height alone also call
  // apply_, which therefore has to bear being repeated.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Resize) apply_(window_->width());
    return false;
  }

 private:
  QPointer<QWidget> window_;
  std::function<void(int)> apply_;
};

// Window width from which the two speakers stand next to each other: 600 does, 599 still stacks
// them.
constexpr int kDualDialogueSideBySide = 600;

}  // namespace

// Edits the callout's type and text. The type lives in a shared string that the chips write and
// the collect callback reads, so an unknown type passed in comes back unchanged if no chip is
// pressed.
QFuture<BlockEditResult> showCalloutBoxEditDialog(QWidget* context, const QString& calloutType, const QString& text,
                                                  const ThemeData& theme) {
  auto* frame = new BlockEditDialogFrame(QStringLiteral("Edit Callout Box"), 500, theme);
  auto type = std::make_shared<QString>(calloutType);
  static const std::vector<std::pair<QString, QString>> kTypes = {{QStringLiteral("info"), QStringLiteral("info")},
                                                                  {QStringLiteral("warning"), QStringLiteral("warning_amber")},
                                                                  {QStringLiteral("tip"), QStringLiteral("lightbulb")},
                                                                  {QStringLiteral("danger"), QStringLiteral("dangerous")}};
  frame->column()->addWidget(choiceChipRow(frame->contentWidget(), QStringLiteral("calloutTypes"), kTypes, type,
                                           [](const QString& value) { return value.left(1).toUpper() + value.mid(1); }));
  auto* body = frame->addTextField({.key = QStringLiteral("text"), .label = QStringLiteral("Text"), .minLines = 3,
                                    .maxLines = 5},
                                   text);
  body->setContentsMargins(0, 4, 0, 0);  // 16 in all below the chips
  // The type is returned as chosen, untrimmed.
  frame->setCollect([type, body] { return Json{{"calloutType", type->toStdString()}, {"text", trimmedText(body)}}; });
  return showBlockEditFrame(context, frame);
}

// The number appears only in the title; the result holds nothing but the trimmed body text.
QFuture<BlockEditResult> showFootnoteEditDialog(QWidget* context, int footnoteNumber, const QString& bodyText,
                                                const ThemeData& theme) {
  auto* frame = new BlockEditDialogFrame(QStringLiteral("Edit Footnote ") + QString::number(footnoteNumber), 400, theme);
  auto* body = frame->addTextField({.key = QStringLiteral("bodyText"), .label = QStringLiteral("Footnote text"),
                                    .minLines = 3, .maxLines = 5},
                                   bodyText);
  body->setInitialFocus();
  frame->setCollect([body] { return Json{{"bodyText", trimmedText(body)}}; });
  return showBlockEditFrame(context, frame);
}

// Neither field is required, so both may be saved empty, and an emptied field returns an empty
// string under its key.
QFuture<BlockEditResult> showDmNoteEditDialog(QWidget* context, const QString& gmTitle, const QString& noteText,
                                              const ThemeData& theme) {
  auto* frame = new BlockEditDialogFrame(QStringLiteral("Edit GM Note"), 400, theme);
  auto* title = frame->addTextField({.key = QStringLiteral("gmTitle"), .label = QStringLiteral("Title"),
                                     .hint = QStringLiteral("e.g., Pacing Note, Encounter Tip")},
                                    gmTitle);
  auto* note = frame->addTextField({.key = QStringLiteral("noteText"), .label = QStringLiteral("Note Text"),
                                    .hint = QStringLiteral("Notes for the GM running this adventure"), .minLines = 3,
                                    .maxLines = 5},
                                   noteText);
  frame->setCollect([title, note] { return Json{{"gmTitle", trimmedText(title)}, {"noteText", trimmedText(note)}}; });
  return showBlockEditFrame(context, frame);
}

QFuture<BlockEditResult> showNpcDialogueEditDialog(QWidget* context, const QString& npcName,
                                                   const QString& dialogueText, const ThemeData& theme) {
  auto* frame = new BlockEditDialogFrame(QStringLiteral("Edit NPC Dialogue"), 400, theme);
  auto* name = frame->addTextField({.key = QStringLiteral("npcName"), .label = QStringLiteral("NPC Name"),
                                    .hint = QStringLiteral("e.g., Captain Brynn")},
                                   npcName);
  auto* dialogue = frame->addTextField({.key = QStringLiteral("dialogueText"), .label = QStringLiteral("Dialogue"),
                                        .hint = QStringLiteral("What does this NPC say?"), .minLines = 3, .maxLines = 5},
                                       dialogueText);
  frame->setCollect(
      [name, dialogue] { return Json{{"npcName", trimmedText(name)}, {"dialogueText", trimmedText(dialogue)}}; });
  return showBlockEditFrame(context, frame);
}

// Builds one group per speaker, each with a name and a dialogue field, and lays the groups out by
// the window's width. The result has four flat, trimmed values.
QFuture<BlockEditResult> showDualDialogueEditDialog(QWidget* context, const QString& character1,
                                                    const QString& dialogue1, const QString& character2,
                                                    const QString& dialogue2, const ThemeData& theme) {
  auto* frame = new BlockEditDialogFrame(QStringLiteral("Edit Dual Dialogue"), 500, theme);
  auto* groups = new QWidget(frame->contentWidget());
  groups->setObjectName(QStringLiteral("dualDialogueGroups"));
  auto* groupsLayout = new QBoxLayout(QBoxLayout::TopToBottom, groups);
  groupsLayout->setContentsMargins(0, 0, 0, 0);
  // Filled in the order character 1, dialogue 1, character 2, dialogue 2. The collect callback
  // reads it by index, so the order of the calls in the loop must not change.
  std::vector<BlockEditTextField*> fields;
  std::vector<QWidget*> boxes;
  const std::pair<QString, QString> values[] = {{character1, dialogue1}, {character2, dialogue2}};
  for (int i = 0; i < 2; ++i) {
    auto* group = new QWidget(groups);
    group->setObjectName(QStringLiteral("speaker%1").arg(i + 1));
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QString n = QString::number(i + 1);
    fields.push_back(frame->addTextField({.key = QStringLiteral("character") + n, .label = QStringLiteral("Character ") + n},
                                         values[i].first, column));
    fields.push_back(frame->addTextField({.key = QStringLiteral("dialogue") + n, .label = QStringLiteral("Dialogue ") + n,
                                          .minLines = 2, .maxLines = 4},
                                         values[i].second, column));
    column->addStretch();
    groupsLayout->addWidget(group, 1);
    boxes.push_back(group);
  }
  frame->column()->addWidget(groups);
  // The window's width decides, not the dialog's; the same widgets move, so typed text stays.
  const auto apply = [groups, groupsLayout, boxes](int windowWidth) {
    const bool sideBySide = windowWidth >= kDualDialogueSideBySide;
    groupsLayout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    groupsLayout->setSpacing(sideBySide ? 12 : 16);
    for (QWidget* box : boxes) groupsLayout->setAlignment(box, sideBySide ? Qt::AlignTop : Qt::Alignment());
    groups->setProperty("sideBySide", sideBySide);
  };
  QWidget* window = context ? context->window() : nullptr;
  // Sets the first arrangement, since the follower acts only on later resizes. Without a window
  // the width counts as 0, which stacks the groups.
  apply(window ? window->width() : 0);
  // Owned by the frame, so it stops watching the window when the dialog is destroyed.
  new WindowWidthFollower(window, apply, frame);
  frame->setCollect([fields] {
    return Json{{"character1", trimmedText(fields[0])}, {"dialogue1", trimmedText(fields[1])},
                {"character2", trimmedText(fields[2])}, {"dialogue2", trimmedText(fields[3])}};
  });
  return showBlockEditFrame(context, frame);
}

// The room name is required, so Save refuses a blank one and shows the message under that field.
// The other four may be empty.
QFuture<BlockEditResult> showRoomEntryEditDialog(QWidget* context, const QString& roomName, const QString& readAloud,
                                                 const QString& description, const QString& monsters,
                                                 const QString& treasure, const ThemeData& theme) {
  auto* frame = new BlockEditDialogFrame(QStringLiteral("Edit Room Entry"), 500, theme);
  auto* name = frame->addTextField({.key = QStringLiteral("roomName"), .label = QStringLiteral("Room Name"),
                                    .hint = QStringLiteral("e.g., The Sealed Vault"), .required = true},
                                   roomName);
  auto* aloud = frame->addTextField({.key = QStringLiteral("readAloud"), .label = QStringLiteral("Read Aloud"),
                                     .hint = QStringLiteral("Descriptive text to read aloud to players"), .minLines = 2,
                                     .maxLines = 3},
                                    readAloud);
  auto* details = frame->addTextField({.key = QStringLiteral("description"), .label = QStringLiteral("Description"),
                                       .hint = QStringLiteral("Additional details for the GM"), .minLines = 2,
                                       .maxLines = 3},
                                      description);
  auto* foes = frame->addTextField({.key = QStringLiteral("monsters"), .label = QStringLiteral("Monsters"),
                                    .hint = QStringLiteral("e.g., 2x Skeleton Guard, 1x Shadow Wraith")},
                                   monsters);
  auto* loot = frame->addTextField({.key = QStringLiteral("treasure"), .label = QStringLiteral("Treasure"),
                                    .hint = QStringLiteral("e.g., 150 coin, Crown Fragment")},
                                   treasure);
  frame->setCollect([name, aloud, details, foes, loot] {
    return Json{{"roomName", trimmedText(name)}, {"readAloud", trimmedText(aloud)},
                {"description", trimmedText(details)}, {"monsters", trimmedText(foes)},
                {"treasure", trimmedText(loot)}};
  });
  return showBlockEditFrame(context, frame);
}

// Edits title, die and rows independently: choosing another die neither adds nor removes rows. A
// die outside the listed ones selects no chip and is returned as given unless one is pressed.
QFuture<BlockEditResult> showRandomTableEditDialog(QWidget* context, const QString& dieType,
                                                   const std::optional<QString>& title, const QStringList& rows,
                                                   const ThemeData& theme) {
  auto* frame = new BlockEditDialogFrame(QStringLiteral("Edit Random Table"), 500, theme);
  auto* titleField = frame->addTextField(
      {.key = QStringLiteral("title"), .label = QStringLiteral("Title (optional)")}, title.value_or(QString()));
  auto die = std::make_shared<QString>(dieType);
  std::vector<std::pair<QString, QString>> dice;
  for (const char* d : {"d4", "d6", "d8", "d10", "d12", "d20", "d100"}) dice.emplace_back(QString::fromLatin1(d), QString());
  frame->column()->addWidget(
      choiceChipRow(frame->contentWidget(), QStringLiteral("dieTypes"), dice, die, [](const QString& v) { return v; }));
  auto* section = new QWidget(frame->contentWidget());
  section->setContentsMargins(0, 4, 0, 0);  // 16 in all below the chips
  auto* sectionColumn = new QVBoxLayout(section);
  sectionColumn->setContentsMargins(0, 0, 0, 0);
  sectionColumn->setSpacing(8);
  sectionColumn->addWidget(blockEditHeading(QStringLiteral("Rows"), theme, section));
  auto* list = new BlockEditRowList({.objectName = QStringLiteral("randomTableRows"),
                                     .columns = {{.key = QStringLiteral("row"), .hint = QStringLiteral("Row "),
                                                  .numberedHint = true}},
                                     .numbered = true,
                                     .keepsLastRow = true,
                                     .removeLabel = QStringLiteral("Remove row")},
                                    theme, section);
  // An empty list opens without any row. keepsLastRow only prevents removing the last one; it does
  // not create one.
  for (const QString& row : rows) list->addRow({row});
  sectionColumn->addWidget(list);
  auto* add = blockEditTextButton(QStringLiteral("Add Row"), "add", theme, section);
  add->setObjectName(QStringLiteral("addRow"));
  // Adds a blank row at the end. The list is the connection's context, so the handler cannot run
  // once the list is gone.
  QObject::connect(add, &QAbstractButton::clicked, list, [list] { list->addRow({}); });
  sectionColumn->addWidget(add, 0, Qt::AlignLeft);
  frame->column()->addWidget(section);
  frame->setCollect([titleField, die, list] {
    // A title that is blank after trimming is returned as JSON null, not as an empty string, which
    // matches the optional title passed in.
    const QString trimmed = titleField->text().trimmed();
    return Json{{"dieType", die->toStdString()},
                {"title", trimmed.isEmpty() ? Json() : Json(trimmed.toStdString())},
                {"rows", [list] {
                   // Rows are returned in display order and blank ones are kept, so three rows
                   // with an empty second one still give an array of three.
                   Json texts = Json::array();
                   for (int i = 0; i < list->count(); ++i) texts.push_back(list->text(i, 0).toStdString());  // as typed
                   return texts;
                 }()}};
  });
  return showBlockEditFrame(context, frame);
}

}  // namespace tellwick::quick_insert
