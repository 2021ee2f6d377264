// GCC 12 reports -Wmaybe-uninitialized inside <variant> for the account
// states moved through Bloc::add, a false positive of its inliner.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/auth/presentation/screens/sign_up_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/utils/app_snack_bar.h"
#include "core/widgets/icon_button.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/presentation/widgets/auth_field.h"
#include "features/auth/presentation/widgets/auth_form_parts.h"
#include "features/auth/presentation/widgets/auth_form_rules.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::auth {

namespace {

// A label whose press flips its checkbox, as the box itself would.
class ToggleLabel final : public QLabel {
 public:
  // Builds the text half of a check row. It takes plain text, wraps long wording, and shows the
  // hand cursor because a click here acts on the box.
  ToggleLabel(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The label stays enabled while render() disables the box, so the box's own enabled state is
  // checked here; without that, a click on the text could still flip it during a request. Only the
  // left button counts.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (box_ && box_->isEnabled() && event->button() == Qt::LeftButton) box_->toggle();
  }

 private:
  // A QPointer, so it turns null if the box is destroyed before the label.
  QPointer<QCheckBox> box_;
};

// Adds one row, a checkbox with its wrapping text beside it, to `column` and returns the box so
// the caller can keep it. The box has no text of its own, so its accessible name and description
// are set explicitly. Both widgets are children of `form`, which owns them.
QCheckBox* checkRow(QVBoxLayout* column, const QString& text, const QString& name, const QString& hint, QWidget* form) {
  auto* row = new QHBoxLayout;
  auto* box = new QCheckBox(form);
  box->setAccessibleName(name);
  box->setAccessibleDescription(hint);
  row->addWidget(box, 0, Qt::AlignTop);
  row->addWidget(new ToggleLabel(text, box, form), 1);
  column->addLayout(row);
  return box;
}

QPushButton* textButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setFlat(true);
  return button;
}

}  // namespace

// `deps` is moved into the member first, so the body and its lambdas must read deps_, never the
// emptied parameter. The widgets are created in visual order, and the bloc is listened to only
// after all of them exist, because render() dereferences each one.
SignUpScreen::SignUpScreen(SignUpScreenDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(makeAccountAppBar(this, QStringLiteral("Create Account"), tutorials::TutorialId::signUp, [this] {
    if (deps_.back) deps_.back();
  }));

  QWidget* form = nullptr;
  // addFormColumn sets `form`, which is null until then; the widgets below need it as their
  // parent.
  QVBoxLayout* column = addFormColumn(this, root, form);
  QLabel* heading = headingLabel(QStringLiteral("Create your tellwick account"), form);
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  QLabel* line = plainLabel(QStringLiteral("Sign up to sync your projects across devices"), form);
  line->setAlignment(Qt::AlignCenter);
  column->addWidget(line);

  google_ = makeGoogleButton(deps_.bloc, form);
  column->addWidget(google_);
  column->addWidget(wordDivider(QStringLiteral("or sign up with email"), form));

  email_ = new AuthField(AuthField::Kind::email, QStringLiteral("Email"), form);
  password_ = new AuthField(AuthField::Kind::password, QStringLiteral("Password"), form);
  password_->setHint(QStringLiteral("At least 8 characters"));
  confirm_ = new AuthField(AuthField::Kind::password, QStringLiteral("Confirm Password"), form);
  for (AuthField* field : {email_, password_, confirm_}) column->addWidget(field);
  // Return walks down the fields, from email to password to confirmation, and submits from the
  // last one.
  connect(email_->edit(), &QLineEdit::returnPressed, this, [this] { password_->edit()->setFocus(); });
  connect(password_->edit(), &QLineEdit::returnPressed, this, [this] { confirm_->edit()->setFocus(); });
  connect(confirm_->edit(), &QLineEdit::returnPressed, this, &SignUpScreen::submit);

  terms_ = checkRow(column, QStringLiteral("I agree to the Terms of Service and Privacy Policy"),
                    QStringLiteral("Accept the Terms of Service and Privacy Policy"),
                    QStringLiteral("Required. Double-click to toggle. Use View Terms and View Privacy buttons to read "
                                   "legal documents."),
                    form);
  auto* legal = new QHBoxLayout;
  // The left indent sets the two document buttons in from the checkboxes.
  legal->setContentsMargins(28, 0, 0, 0);
  viewTerms_ = textButton(QStringLiteral("View Terms"), form);
  viewPrivacy_ = textButton(QStringLiteral("View Privacy"), form);
  connect(viewTerms_, &QPushButton::clicked, this, [this] { LegalDocScreen::showTermsOfService(this, deps_.legal); });
  connect(viewPrivacy_, &QPushButton::clicked, this, [this] { LegalDocScreen::showPrivacyPolicy(this, deps_.legal); });
  legal->addWidget(viewTerms_);
  legal->addWidget(viewPrivacy_);
  legal->addStretch(1);
  column->addLayout(legal);
  age_ = checkRow(column, QStringLiteral("I confirm that I am at least 16 years old"),
                  QStringLiteral("Confirm you are at least sixteen years old"), QStringLiteral("Required. Double-click to toggle."),
                  form);

  submit_ = new SubmitButton(QStringLiteral("Create Account"), form);
  connect(submit_, &QPushButton::clicked, this, &SignUpScreen::submit);
  column->addWidget(submit_);
  auto* switchRow = new QHBoxLayout;
  switchRow->addStretch(1);
  switchRow->addWidget(plainLabel(QStringLiteral("Already have an account?"), form));
  signIn_ = textButton(QStringLiteral("Sign In"), form);
  connect(signIn_, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so an unset callback makes the button do nothing.
    if (deps_.back) deps_.back();
  });
  switchRow->addWidget(signIn_);
  switchRow->addStretch(1);
  column->addLayout(switchRow);
  column->addStretch(1);
  // The shortcut calls the same submit() as the button, so its loading check and box checks apply
  // here too.
  addSubmitShortcuts(form, [this] { submit(); });

  if (deps_.bloc) {
    QPointer<SignUpScreen> self(this);
    // Each new state first redraws the controls, then a success or an error adds its dialog or
    // snack bar; other states need nothing more. The callback holds a QPointer instead of a bare
    // `this`, so a state that arrives after the screen is destroyed is dropped.
    states_ = deps_.bloc->stream().listen([self](const AuthBlocState& state) {
      if (!self) return;
      self->render();
      if (const auto* created = std::get_if<AuthSignUpSuccess>(&state)) {
        // "OK" is pressed some time after this callback returns, so its handler checks the screen
        // again before navigating.
        showCheckYourEmailDialog(
            self,
            QStringLiteral("We sent a confirmation link to %1. Please verify your account, then sign in.").arg(created->email),
            [self] {
              if (self && self->deps_.goToSignIn) self->deps_.goToSignIn();
            });
      } else if (const auto* failed = std::get_if<AuthError>(&state)) {
        showAppSnackBar(self, userText(failed->code), SnackBarLevel::error);
      }
    });
  }
  // Sets the controls for the state the bloc is already in, without waiting for an event. With no
  // bloc it leaves them enabled.
  render();
}

QPushButton* SignUpScreen::submitButton() const { return submit_; }

// Brings the controls in line with the bloc's current state; it reads state() rather than taking
// an argument, so the constructor and the listener can both call it. A control added to this
// screen that must be locked during a request has to join the list below.
void SignUpScreen::render() {
  const bool loading = deps_.bloc && std::holds_alternative<AuthLoading>(deps_.bloc->state());
  for (QWidget* control : std::initializer_list<QWidget*>{email_, password_, confirm_, terms_, age_, viewTerms_,
                                                         viewPrivacy_, google_, signIn_}) {
    control->setEnabled(!loading);
  }
  // The submit button is left out of the list because setLoading() also sets its enabled state,
  // along with the spinner.
  submit_->setLoading(loading);
}

// Runs the checks in a fixed order and sends the request only when all pass. The shortcut can
// reach this while the button is disabled, so a running request is checked first to avoid a second
// sign-up. A missing box stops here with one snack bar, before the field rules run, so messages
// already under the fields stay as they were.
void SignUpScreen::submit() {
  if (deps_.bloc && std::holds_alternative<AuthLoading>(deps_.bloc->state())) return;
  if (!terms_->isChecked()) {
    showAppSnackBar(this, QStringLiteral("Please accept the Terms of Service and Privacy Policy to continue."),
                    SnackBarLevel::warning);
    return;
  }
  if (!age_->isChecked()) {
    showAppSnackBar(this, QStringLiteral("You must be at least 16 years old to create an account."), SnackBarLevel::warning);
    return;
  }
  // All three rules run before any result is used, so every failing field shows its message at
  // once. With the password "abc1234" and the confirmation "abc123", the first fails on length (7
  // is below 8) and the second on the mismatch. Passing an empty result to setProblem() clears the
  // message of an earlier submit.
  const auto emailIssue = emailProblem(email_->text());
  const auto passwordIssue = signUpPasswordProblem(password_->text());
  const auto confirmIssue = confirmationProblem(confirm_->text(), password_->text());
  email_->setProblem(emailIssue);
  password_->setProblem(passwordIssue);
  confirm_->setProblem(confirmIssue);
  if (emailIssue || passwordIssue || confirmIssue) return;
  if (deps_.bloc) deps_.bloc->add(AuthSignUpRequested(email_->text().trimmed(), password_->text()));
}

// A widget can be shown many times; tutorialShown_ is passed by reference so that the helper can
// record the first time and skip the rest.
void SignUpScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  showTutorialAfterFirstFrame(this, tutorialShown_, deps_.tutorials, tutorials::TutorialId::signUp);
}

}  // namespace tellwick::auth
