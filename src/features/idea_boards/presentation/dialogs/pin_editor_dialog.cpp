/*
 * Builds the pin editor and a one-line text dialog, and hands what was entered to callbacks
 * supplied by the caller. The pin editor decodes its picture while it is constructed and closes
 * itself before it runs the save or delete callback. The text dialog sets its result only when
 * confirmed, so the handler that runs at closing can tell OK from cancel. The show functions
 * create the dialogs and pass them on for display, or delete them when there is no widget to show
 * them over.
 */
#include "features/idea_boards/presentation/dialogs/pin_editor_dialog.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "features/idea_boards/presentation/widgets/pins/pin_image_cache.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

namespace tellwick::idea_boards {

namespace {

// Height of the picture area. The decoder is asked for 1024 by 360, twice this height.
constexpr int kEditorImageHeight = 180;
constexpr int kEditorDecodeWidth = 1024;

QImage editorImage(const IdeaBoardPinEntity& pin) {
  // The editor shows the picture at its width: decode once, at that size.
  const QSize size(kEditorDecodeWidth, kEditorImageHeight * 2);
  auto decodeWithAspect = [&](const QByteArray& bytes) { return decodeImageAtSize(bytes, size); };
  // A path wins over embedded data: if the file cannot be used, the result is a null image and the
  // base64 text is not tried.
  if (pin.imagePath) {
    const QString path = QString::fromStdString(*pin.imagePath);
    if (!isPinImagePathReadable(path)) return {};
    QFile file(path);
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxLegacyImageFileBytes) return {};
    return decodeWithAspect(file.readAll());
  }
  // The limit counts base64 characters, about four for every three bytes, so text that is too long
  // is turned away before it is decoded.
  if (pin.imageBase64 && qsizetype(pin.imageBase64->size()) <= kMaxImageBase64Chars) {
    // With this option a single invalid character fails the whole decoding instead of being
    // skipped, and the placeholder is shown.
    auto bytes = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*pin.imageBase64),
                                                QByteArray::AbortOnBase64DecodingErrors);
    if (bytes) return decodeWithAspect(*bytes);
  }
  return {};
}

// QDialog makes its push buttons auto-default, so Enter in a line edit could press one. With that
// off, Enter leaves Cancel and Save alone in the pin editor, and the text dialog confirms through
// its own returnPressed connection.
QPushButton* actionButton(const QString& text, projects::ButtonLook look, const ThemeData& theme, QWidget* parent) {
  auto* button = projects::dialogButton(text, look, theme, parent);
  button->setAutoDefault(false);
  return button;
}

// Takes over the dialog. Without a context it is deleted at once, so the caller must not touch the
// pointer afterwards.
void showOrDrop(QWidget* context, QDialog* dialog, const ThemeData& theme) {
  if (!context) {
    delete dialog;
    return;
  }
  showInWindowDialog(context, dialog, theme);
}

}  // namespace

PinEditorImage::PinEditorImage(const IdeaBoardPinEntity& pin, const ThemeData& theme, QWidget* parent)
    : QWidget(parent), image_(editorImage(pin)), theme_(theme) {
  setFixedHeight(kEditorImageHeight);
  setAccessibleName(QStringLiteral("Item image"));
}

void PinEditorImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(rect(), 8, 8);
  // Set before either branch draws, so the placeholder and the picture get the same rounded
  // corners.
  painter.setClipPath(clip);
  const ColorScheme scheme = projects::schemeOf(theme_);
  if (image_.isNull()) {
    painter.fillRect(rect(), scheme.surfaceContainerHighest.isValid() ? scheme.surfaceContainerHighest
                                                                      : scheme.surface);
    formIcon(QStringLiteral("image"), scheme.onSurfaceVariant, 48)
        .paint(&painter, QRect(rect().center() - QPoint(24, 24), QSize(48, 48)));
    return;
  }
  // Cover the area, cropping what does not fit.
  const double s = std::max(double(width()) / image_.width(), double(height()) / image_.height());
  // The larger ratio wins: an 800 by 400 picture in a 400 by 180 area gives 0.5 against 0.45, so
  // it is drawn 400 by 200 and loses about 10 pixels at the top and at the bottom.
  const QSizeF shown(image_.width() * s, image_.height() * s);
  painter.drawImage(QRectF(QPointF(rect().center()) - QPointF(shown.width() / 2, shown.height() / 2), shown), image_);
}

PinEditorDialog::PinEditorDialog(IdeaBoardPinEntity pin, std::function<void(QString, QString)> onSave,
                                 std::function<void()> onDelete, const ThemeData& theme, QWidget* parent)
    : QDialog(parent), pin_(std::move(pin)), onSave_(std::move(onSave)), onDelete_(std::move(onDelete)),
      theme_(theme) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Edit Item"));
  const int windowHeight = parent && parent->window() ? parent->window()->height() : 750;
  setMinimumWidth(360);
  setMaximumWidth(560);
  // Four fifths of the window's height, held between 300 and 600: a window of 700 gives 560, one
  // of 300 gives 300.
  setMaximumHeight(std::clamp(int(windowHeight * 0.8), 300, 600));
  auto* column = projects::dialogColumn(this);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  // A pin not stored yet (a new note) has nothing to delete.
  const bool adding = pin_.id.empty();
  header->addWidget(projects::dialogTitle(adding ? QStringLiteral("Add Note") : QStringLiteral("Edit Item"), theme, this),
                    1);
  auto* remove = new IconButton(QStringLiteral("delete"), true, QStringLiteral("Delete Item"), theme, this);
  remove->setAccessibleName(QStringLiteral("Delete Item"));
  remove->setIconColor(projects::schemeOf(theme).error);
  delete_ = remove;
  header->addWidget(remove);
  remove->setVisible(!adding);
  column->addLayout(header);
  column->addSpacing(16);

  // A picture that is set but cannot be decoded still gets its area, which then shows the
  // placeholder icon.
  if (pin_.imagePath || pin_.imageBase64) {
    image_ = new PinEditorImage(pin_, theme, this);
    column->addWidget(image_);
    column->addSpacing(16);
  }
  caption_ = new QLineEdit(QString::fromStdString(pin_.caption), this);
  caption_->setPlaceholderText(QStringLiteral("Caption"));
  caption_->setAccessibleName(QStringLiteral("Caption"));
  caption_->setProperty("initialFocus", true);
  auto* captionLabel = new QLabel(QStringLiteral("Caption"), this);
  projects::styleLabel(captionLabel, theme.textTheme.labelMedium, projects::schemeOf(theme).onSurfaceVariant);
  column->addWidget(captionLabel);
  column->addWidget(caption_);
  column->addSpacing(12);
  auto* notesLabel = new QLabel(QStringLiteral("Notes"), this);
  projects::styleLabel(notesLabel, theme.textTheme.labelMedium, projects::schemeOf(theme).onSurfaceVariant);
  column->addWidget(notesLabel);
  notes_ = new QPlainTextEdit(QString::fromStdString(pin_.notes), this);
  notes_->setAccessibleName(QStringLiteral("Notes"));
  // Tab moves on to the next control instead of typing a tab into the notes.
  notes_->setTabChangesFocus(true);
  const int line = notes_->fontMetrics().lineSpacing();
  const int frame = 2 * (notes_->frameWidth() + int(notes_->document()->documentMargin()));
  // Two to four lines tall. Frame and document margin are added on both sides so that whole lines
  // fit: lines of 16 pixels with 10 pixels around them give 42 to 74.
  notes_->setMinimumHeight(2 * line + frame);
  notes_->setMaximumHeight(4 * line + frame);
  column->addWidget(notes_);
  column->addSpacing(20);

  auto* actions = projects::dialogActions(column);
  cancel_ = actionButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  save_ = actionButton(QStringLiteral("Save"), projects::ButtonLook::filled, theme, this);
  actions->addWidget(cancel_);
  actions->addSpacing(8);
  actions->addWidget(save_);

  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, [this] {
    const QString caption = caption_->text();
    const QString notes = notes_->toPlainText();
    // The texts and the callback are copied out before closing, so nothing below reads the dialog
    // once accept has run.
    auto report = onSave_;
    accept();  // closed before the workspace saves
    if (report) report(caption, notes);
  });
  connect(remove, &QAbstractButton::clicked, this, [this] {
    auto report = onDelete_;
    onDelete_ = nullptr;  // once, however often the button is pressed
    // Deleting ends as a rejection, just like Cancel, so the dialog's result code does not tell
    // them apart; only the callback does.
    reject();
    if (report) report();
  });
}

void PinEditorDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

PinEditorDialog* showPinEditorDialog(QWidget* context, const IdeaBoardPinEntity& pin,
                                     std::function<void(QString, QString)> onSave, std::function<void()> onDelete,
                                     const ThemeData& theme) {
  auto* dialog = new PinEditorDialog(pin, std::move(onSave), std::move(onDelete), theme,
                                     context ? context->window() : nullptr);
  showOrDrop(context, dialog, theme);
  // Null without a context, because the dialog has been deleted by then.
  return context ? dialog : nullptr;
}

TextInputDialog::TextInputDialog(const QString& title, const QString& hintText, const QString& initialValue,
                                 const ThemeData& theme, QWidget* parent)
    : QDialog(parent), theme_(theme) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(title);
  setMinimumWidth(320);
  auto* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(title, theme, this));
  field_ = new QLineEdit(initialValue, this);
  field_->setPlaceholderText(hintText);
  field_->setAccessibleName(hintText);
  field_->setProperty("initialFocus", true);
  column->addWidget(field_);
  auto* actions = projects::dialogActions(column);
  cancel_ = actionButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme, this);
  ok_ = actionButton(QStringLiteral("OK"), projects::ButtonLook::filled, theme, this);
  actions->addWidget(cancel_);
  actions->addWidget(ok_);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok_, &QPushButton::clicked, this, &TextInputDialog::confirm);
  connect(field_, &QLineEdit::returnPressed, this, &TextInputDialog::confirm);
  // What the writer types replaces the offered name instead of running on from it.
  field_->selectAll();
  field_->setFocus();
}

void TextInputDialog::confirm() {
  // Must come before accept, which emits finished: the handler in showTextInputDialog reads the
  // result at that moment.
  result_ = field_->text();
  accept();
}

void TextInputDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

TextInputDialog* showTextInputDialog(QWidget* context, const QString& title, const QString& initialValue,
                                     std::function<void(std::optional<QString>)> done, const ThemeData& theme) {
  // Without a context `done` is not called at all, not even with none.
  if (!context) return nullptr;
  auto* dialog = new TextInputDialog(title, QStringLiteral("Board name"), initialValue, theme, context->window());
  // finished comes for OK and for cancel, so `done` hears of both. The result read here is the
  // optional text, which hides QDialog's integer code of the same name.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)] {
    if (done) done(dialog->result());
  });
  showOrDrop(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::idea_boards
