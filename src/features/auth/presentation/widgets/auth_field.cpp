/*
 * Builds a labelled line edit with a hint line and a problem line beneath it, both hidden until
 * they have something to show. A password field also gets an eye button that switches the edit
 * between hidden and readable text. The echo mode of the edit is the single record of that state:
 * the button reads it, flips it, and then updates its own icon and wording to match.
 */
#include "features/auth/presentation/widgets/auth_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/widgets/icon_button.h"

namespace tellwick::auth {

namespace {

// Makes a wrapping plain-text line that starts hidden, so that an unused hint or problem takes no
// room in the column.
QLabel* line(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->hide();
  return label;
}

}  // namespace

AuthField::AuthField(Kind kind, const QString& label, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* title = new QLabel(label, this);
  title->setTextFormat(Qt::PlainText);
  column->addWidget(title);
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  edit_ = new QLineEdit(this);
  edit_->setAccessibleName(label);
  edit_->setMinimumHeight(40);
  // The buddy ties the title to the edit, so a mnemonic in the label would move focus there.
  title->setBuddy(edit_);
  row->addWidget(edit_, 1);
  if (kind == Kind::email) {
    edit_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  } else {
    edit_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    eye_ = new IconButton(QStringLiteral("visibility"), QStringLiteral("Show password"), this, false);
    eye_->setObjectName(QStringLiteral("eye"));
    connect(eye_, &QAbstractButton::clicked, this, [this] { setObscured(!isObscured()); });
    row->addWidget(eye_);
    // Must come after both edit_ and eye_ are created, since setObscured() uses the two of them.
    setObscured(true);
  }
  column->addLayout(row);
  hint_ = line(this);
  column->addWidget(hint_);
  problem_ = line(this);
  problem_->setObjectName(QStringLiteral("problem"));
  problem_->setStyleSheet(QStringLiteral("color: palette(bright-text);"));
  column->addWidget(problem_);
}

QString AuthField::text() const { return edit_->text(); }

void AuthField::setHint(const QString& text) {
  hint_->setText(text);
  hint_->setVisible(!text.isEmpty());
}

// Shows the message, or clears and hides the line when given none. The same text becomes the
// accessible description of the edit, so a screen reader can report it with the field and not just
// as a separate label.
void AuthField::setProblem(const std::optional<QString>& problem) {
  problem_->setText(problem.value_or(QString()));
  problem_->setVisible(problem.has_value());
  edit_->setAccessibleDescription(problem.value_or(QString()));
}

bool AuthField::isObscured() const { return edit_->echoMode() == QLineEdit::Password; }

// Private because it dereferences eye_, which is null in an email field; its callers are all in
// the password branch of the constructor. The tip names what the next press will do, not the
// current state.
void AuthField::setObscured(bool obscured) {
  edit_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
  if (auto* icon = qobject_cast<IconButton*>(eye_)) icon->setIconName(obscured ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
  const QString tip = obscured ? QStringLiteral("Show password") : QStringLiteral("Hide password");
  eye_->setToolTip(tip);
  eye_->setAccessibleName(tip);
}

}  // namespace tellwick::auth
