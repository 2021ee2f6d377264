#pragma once

// One field of the account forms: its label, the line edit, an optional
// line under it and the message its rule gave on the last submit. A password
// field hides its text behind an eye button ("Show password" / "Hide
// password").

#include <QWidget>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace tellwick::auth {

class AuthField : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { email, password };
  AuthField(Kind kind, const QString& label, QWidget* parent = nullptr);

  QLineEdit* edit() const { return edit_; }
  QString text() const;
  QLabel* problemLabel() const { return problem_; }
  // Null for an e-mail field.
  QAbstractButton* eyeButton() const { return eye_; }
  void setHint(const QString& line);
  void setProblem(const std::optional<QString>& problem);
  bool isObscured() const;

 private:
  void setObscured(bool obscured);

  QLineEdit* edit_ = nullptr;
  QLabel* hint_ = nullptr;
  QLabel* problem_ = nullptr;
  QAbstractButton* eye_ = nullptr;
};

}  // namespace tellwick::auth
