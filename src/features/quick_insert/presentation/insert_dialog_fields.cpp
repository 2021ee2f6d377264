/*
 * Gives dialog text fields their input rules and the message line that explains a refusal. Each
 * rule is a validator set on the line edit plus two connections: inputRejected puts the message
 * up, and the next textEdited takes it down. The label keeps that input message apart from the
 * check message, so clearing the first brings the second back.
 */
#include "features/quick_insert/presentation/insert_dialog_fields.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

#include "core/theme/color_scheme.h"

namespace tellwick::quick_insert {

namespace {

// Refuses a change that would grow the text past the larger of the limit and
// the length last accepted: a stored longer text stays until shortened. (The
// line edit validates its new text in place, so the old length is kept here.)
class LengthValidator final : public QValidator {
 public:
  // The ceiling follows the text down, but not below the limit: with a limit of 255 and a stored
  // text of 300, deleting ten characters lowers it to 290, and those ten can't be typed back.
  LengthValidator(QLineEdit* edit, int limit)
      : QValidator(edit), limit_(limit), ceiling_(std::max<qsizetype>(limit, edit->text().size())) {
    connect(edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { ceiling_ = std::max<qsizetype>(limit_, text.size()); });
  }

  State validate(QString& input, int&) const override { return input.size() > ceiling_ ? Invalid : Acceptable; }

 private:
  int limit_;
  qsizetype ceiling_;
};

}  // namespace

FieldMessageLabel::FieldMessageLabel(const ColorScheme& scheme, QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("fieldMessage"));
  setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(scheme.error.name()));
  setWordWrap(true);
  hide();
}

void FieldMessageLabel::setInputMessage(const QString& message) {
  input_ = message;
  refresh();
}

void FieldMessageLabel::setCheckMessage(const QString& message) {
  check_ = message;
  refresh();
}

void FieldMessageLabel::refresh() {
  setText(input_.isEmpty() ? check_ : input_);
  // Reads back the text just set, so it has to come second.
  setVisible(!text().isEmpty());
}

void makeDigitsOnly(QLineEdit* edit, FieldMessageLabel* message) {
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  edit->setInputMethodHints(Qt::ImhDigitsOnly);
  QObject::connect(edit, &QLineEdit::inputRejected, message,
                   [message] { message->setInputMessage(QStringLiteral("Digits only")); });
  // textEdited fires for the user's edits and not for setText, so filling the field from code
  // leaves the message standing.
  QObject::connect(edit, &QLineEdit::textEdited, message, [message] { message->setInputMessage({}); });
}

void limitLength(QLineEdit* edit, FieldMessageLabel* message, int limit) {
  // An edit holds one validator, so this replaces one set earlier, makeDigitsOnly's included.
  edit->setValidator(new LengthValidator(edit, limit));
  QObject::connect(edit, &QLineEdit::inputRejected, message, [message, limit] {
    message->setInputMessage(QStringLiteral("At most %1 characters").arg(limit));
  });
  QObject::connect(edit, &QLineEdit::textEdited, message, [message] { message->setInputMessage({}); });
}

QString requiredMessage(const QString& text) {
  return text.trimmed().isEmpty() ? QStringLiteral("Required") : QString();
}

}  // namespace tellwick::quick_insert
