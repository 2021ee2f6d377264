// GCC 12 reports -Wmaybe-uninitialized inside <variant> for the account
// states moved through Bloc::add, a false positive of its inliner.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/auth/presentation/screens/reset_password_screen.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/presentation/widgets/auth_form_rules.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::auth {

namespace {

// A dialog that only its own button closes: Escape and a press beside it do nothing.
class ButtonOnlyDialog final : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override {}
};

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace

ResetPasswordScreen::ResetPasswordScreen(ResetPasswordDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setFixedHeight(64);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 0, 8, 0);
  auto* back = new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), bar, false);
  back->setObjectName(QStringLiteral("back"));
  connect(back, &QAbstractButton::clicked, this, [this] {
    if (deps_.back) deps_.back();
  });
  auto* title = plainLabel(QStringLiteral("Reset Password"), bar);
  title->setObjectName(QStringLiteral("title"));
  auto* help = new IconButton(QStringLiteral("help_outline"), QStringLiteral("Help and tutorial"), bar, false);
  help->setObjectName(QStringLiteral("help"));
  connect(help, &QAbstractButton::clicked, this,
          [this] { static_cast<void>(tutorials::showTutorial(this, tutorials::TutorialId::resetPassword)); });
  row->addWidget(back);
  row->addWidget(title, 1);
  row->addWidget(help);
  root->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* centring = new QHBoxLayout(body);
  auto* form = new QWidget(body);
  form->setMinimumWidth(400);
  form->setMaximumWidth(560);
  auto* column = new QVBoxLayout(form);
  column->setSpacing(12);
  auto* icon = new IconButton(QStringLiteral("lock_reset"), QString(), form, false);
  icon->setEnabled(false);
  icon->setFocusPolicy(Qt::NoFocus);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* heading = plainLabel(QStringLiteral("Forgot your password?"), form);
  heading->setAlignment(Qt::AlignCenter);
  QFont big = heading->font();
  big.setPointSizeF(big.pointSizeF() * 1.5);
  heading->setFont(big);
  heading->setAccessibleDescription(QStringLiteral("heading"));
  column->addWidget(heading);
  auto* line = plainLabel(QStringLiteral("Enter your email and we'll send you a link to reset your password."), form);
  line->setAlignment(Qt::AlignCenter);
  column->addWidget(line);

  column->addWidget(plainLabel(QStringLiteral("Email"), form));
  email_ = new QLineEdit(form);
  email_->setObjectName(QStringLiteral("reset-email-field"));
  email_->setAccessibleName(QStringLiteral("Email"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
  connect(email_, &QLineEdit::returnPressed, this, &ResetPasswordScreen::submit);
  column->addWidget(email_);
  emailError_ = plainLabel(QString(), form);
  emailError_->setObjectName(QStringLiteral("emailError"));
  emailError_->setStyleSheet(QStringLiteral("color: palette(bright-text);"));
  emailError_->hide();
  column->addWidget(emailError_);

  submit_ = new QPushButton(QStringLiteral("Send Reset Link"), form);
  submit_->setMinimumHeight(48);
  submit_->setDefault(true);
  connect(submit_, &QPushButton::clicked, this, &ResetPasswordScreen::submit);
  auto* inButton = new QHBoxLayout(submit_);
  inButton->setContentsMargins(0, 0, 0, 0);
  spinner_ = new LoadingSpinner(palette().color(QPalette::ButtonText), submit_, 20);
  inButton->addWidget(spinner_, 0, Qt::AlignCenter);
  spinner_->hide();
  column->addWidget(submit_);
  backToSignIn_ = new QPushButton(QStringLiteral("Back to Sign In"), form);
  backToSignIn_->setFlat(true);
  connect(backToSignIn_, &QPushButton::clicked, this, [this] {
    if (deps_.back) deps_.back();
  });
  column->addWidget(backToSignIn_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  centring->addStretch(1);
  centring->addWidget(form, 4);
  centring->addStretch(1);
  scroll->setWidget(body);
  root->addWidget(scroll, 1);

  // Ctrl+Enter (Cmd+Enter on macOS) anywhere in the form.
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, form);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &ResetPasswordScreen::submit);
  }

  if (deps_.bloc) {
    QPointer<ResetPasswordScreen> self(this);
    states_ = deps_.bloc->stream().listen([self](const AuthBlocState& state) {
      if (!self) return;
      self->render();
      if (const auto* sent = std::get_if<AuthPasswordResetSent>(&state)) {
        self->showSentDialog(sent->email);
      } else if (const auto* failed = std::get_if<AuthError>(&state)) {
        showAppSnackBar(self, userText(failed->code), SnackBarLevel::error);
      }
    });
  }
  render();
}

void ResetPasswordScreen::render() {
  const bool loading = deps_.bloc && std::holds_alternative<AuthLoading>(deps_.bloc->state());
  for (QWidget* control : {static_cast<QWidget*>(email_), static_cast<QWidget*>(submit_),
                           static_cast<QWidget*>(backToSignIn_)}) {
    control->setEnabled(!loading);
  }
  submit_->setText(loading ? QString() : QStringLiteral("Send Reset Link"));
  spinner_->setVisible(loading);
}

void ResetPasswordScreen::submit() {
  if (deps_.bloc && std::holds_alternative<AuthLoading>(deps_.bloc->state())) return;
  const std::optional<QString> problem = emailProblem(email_->text());
  emailError_->setText(problem.value_or(QString()));
  emailError_->setVisible(problem.has_value());
  if (problem) {
    email_->setFocus();
    return;
  }
  if (deps_.bloc) deps_.bloc->add(AuthResetPasswordRequested(email_->text().trimmed()));
}

void ResetPasswordScreen::showSentDialog(const QString& email) {
  auto* dialog = new ButtonOnlyDialog;
  dialog->setObjectName(QStringLiteral("checkYourEmail"));
  dialog->setWindowTitle(QStringLiteral("Check your email"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 16);
  auto* title = plainLabel(QStringLiteral("Check your email"), dialog);
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  title->setFont(big);
  column->addWidget(title);
  column->addWidget(plainLabel(QStringLiteral("We sent a password reset link to %1. Please check your email and click "
                                              "the link to reset your password.")
                                   .arg(email),
                               dialog));
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  column->addWidget(ok, 0, Qt::AlignRight);
  QPointer<ResetPasswordScreen> self(this);
  connect(ok, &QPushButton::clicked, dialog, [dialog, self] {
    dialog->accept();
    if (self && self->deps_.goToSignIn) self->deps_.goToSignIn();
  });
  showInWindowDialog(this, dialog, currentAppTheme(), true);
  ok->setFocus();
}

void ResetPasswordScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (tutorialShown_ || !deps_.tutorials) return;
  tutorialShown_ = true;
  QTimer::singleShot(0, this, [this] {
    static_cast<void>(tutorials::showTutorialIfNeeded(this, deps_.tutorials, tutorials::TutorialId::resetPassword));
  });
}

}  // namespace tellwick::auth
