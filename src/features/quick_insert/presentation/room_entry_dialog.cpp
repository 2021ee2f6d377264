/*
 * Builds the form for a new room entry and returns its five texts as keyed values. Insert runs
 * onInsert(), which checks the name first and stores the values only when the check passes;
 * otherwise the dialog stays open with the message under the name. Cancel rejects without touching
 * result_, so the future from the show function carries values only after a successful Insert.
 */
#include "features/quick_insert/presentation/room_entry_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/quick_insert/presentation/insert_dialog_fields.h"
#include "features/quick_insert/presentation/tabletop_dialog_frame.h"

namespace tellwick::quick_insert {

namespace {

// Makes a text box between two and four lines high, measured in its own font. With a line spacing
// of 16 and a frame width of 1, frame is 2 * (1 + 4) = 10, so the height runs from 42 to 74.
// Longer text scrolls inside the box.
QPlainTextEdit* textArea(const QString& name, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setAccessibleName(name);
  // Tab moves on to the next field; by default a QPlainTextEdit would insert a tab character and
  // hold the keyboard.
  edit->setTabChangesFocus(true);
  const int line = edit->fontMetrics().lineSpacing();
  const int frame = 2 * (edit->frameWidth() + 4);
  edit->setMinimumHeight(2 * line + frame);
  edit->setMaximumHeight(4 * line + frame);
  return edit;
}

}  // namespace

RoomEntryDialog::RoomEntryDialog(const ThemeData& theme, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("roomEntryDialog"));
  TabletopDialogFrame frame(this, QStringLiteral("Insert Room Entry"), theme, 500, true);
  QVBoxLayout* column = frame.column();
  QWidget* content = frame.content();

  column->addWidget(frame.caption(QStringLiteral("Room Name *")));
  name_ = new QLineEdit(content);
  name_->setObjectName(QStringLiteral("roomName"));
  name_->setAccessibleName(QStringLiteral("Room Name *"));
  nameMessage_ = new FieldMessageLabel(theme.colorScheme, content);
  // The name becomes the compendium entry's title.
  limitLength(name_, nameMessage_);
  column->addWidget(name_);
  column->addWidget(nameMessage_);
  column->addWidget(frame.caption(QStringLiteral("Read-Aloud Text")));
  readAloud_ = textArea(QStringLiteral("Read-Aloud Text"), content);
  column->addWidget(readAloud_);
  column->addWidget(frame.caption(QStringLiteral("Description")));
  description_ = textArea(QStringLiteral("Description"), content);
  column->addWidget(description_);
  column->addWidget(frame.caption(QStringLiteral("Monsters")));
  monsters_ = new QLineEdit(content);
  monsters_->setAccessibleName(QStringLiteral("Monsters"));
  column->addWidget(monsters_);
  column->addWidget(frame.caption(QStringLiteral("Treasure")));
  treasure_ = new QLineEdit(content);
  treasure_->setAccessibleName(QStringLiteral("Treasure"));
  column->addWidget(treasure_);
  // Takes up spare height, so the fields stay together at the top.
  column->addStretch();

  cancel_ = frame.addButton(QStringLiteral("Cancel"));
  insert_ = frame.addButton(QStringLiteral("Insert Block"));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(insert_, &QPushButton::clicked, this, &RoomEntryDialog::onInsert);
  // Typing starts in the required field.
  name_->setFocus();
}

// All five keys are present even when a text is blank. Trimming affects the ends only, so line
// breaks inside the two long texts are kept. The name isn't checked here; that is done in
// onInsert().
RoomEntryValues RoomEntryDialog::collectValues() const {
  return RoomEntryValues{{QStringLiteral("roomName"), name_->text().trimmed()},
                         {QStringLiteral("readAloud"), readAloud_->toPlainText().trimmed()},
                         {QStringLiteral("description"), description_->toPlainText().trimmed()},
                         {QStringLiteral("monsters"), monsters_->text().trimmed()},
                         {QStringLiteral("treasure"), treasure_->text().trimmed()}};
}

QString RoomEntryDialog::nameMessage() const { return nameMessage_->message(); }

void RoomEntryDialog::onInsert() {
  const QString error = requiredMessage(name_->text());
  // Set on every attempt, also with an empty error, so the label follows the latest check and not
  // an earlier one.
  nameMessage_->setCheckMessage(error);
  if (!error.isEmpty()) return;
  result_ = collectValues();
  accept();
}

QFuture<std::optional<RoomEntryValues>> showRoomEntryDialog(QWidget* context, const ThemeData& theme) {
  return showTabletopDialog<RoomEntryDialog, RoomEntryValues>(context, new RoomEntryDialog(theme), theme,
                                                              [](const RoomEntryDialog& d) { return d.result(); });
}

}  // namespace tellwick::quick_insert
