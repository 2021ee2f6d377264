// GCC 12 reports -Wmaybe-uninitialized inside <variant> for the account
// states moved through Bloc::add, a false positive of its inliner.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/auth/presentation/screens/auth_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/presentation/widgets/auth_field.h"
#include "features/auth/presentation/widgets/auth_form_parts.h"
#include "features/auth/presentation/widgets/auth_form_rules.h"
#include "features/tutorials/presentation/show_tutorial.h"

namespace tellwick::auth {

namespace {

// The height is fixed, so switching tabs never moves the rest of the column. The sign-up page,
// which has one field more than the sign-in page, sits in its own scroll area and can scroll
// inside this height. The sign-in page has no such wrapper, so rows added there have to fit in it.
constexpr int kTabPagesHeight = 630;

QPushButton* flatButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setFlat(true);
  return button;
}

// get_if() gives null for every state but AuthLoading, so all others count as "not in flight". An
// AuthLoading whose flag is false still disables the form in render(), but brings up no banner.
bool isOAuthInFlight(const AuthBlocState& state) {
  const auto* loading = std::get_if<AuthLoading>(&state);
  return loading && loading->oauthInFlight;
}

}  // namespace

// The whole widget tree is built before the stream is listened to, because render() uses tabs_,
// both submit buttons and banner_ without null checks. The bloc and the service may both be unset;
// the screen then still builds and shows an enabled form.
AuthScreen::AuthScreen(AuthScreenDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(8, 8, 8, 0);
  top->addStretch(1);
  top->addWidget(makeHelpButton(this, tutorials::TutorialId::auth, this));
  root->addLayout(top);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* centring = new QHBoxLayout(body);
  auto* column_holder = new QWidget(body);
  // The column shares the width with two side stretches in the ratio 1:4:1, within these limits.
  // With 720 pixels to share it gets about 480; from 840 on it stays at 560 and the sides take the
  // rest.
  column_holder->setMinimumWidth(400);
  column_holder->setMaximumWidth(560);
  auto* column = new QVBoxLayout(column_holder);
  addHeroIcon(column, QStringLiteral("edit_note"), column_holder);
  QLabel* title = headingLabel(QStringLiteral("tellwick"), column_holder, 2.0);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  QLabel* line = plainLabel(QStringLiteral("Your writing, distraction-free"), column_holder);
  line->setAlignment(Qt::AlignCenter);
  column->addWidget(line);

  tabs_ = new QTabBar(column_holder);
  tabs_->addTab(QStringLiteral("Sign In"));
  tabs_->addTab(QStringLiteral("Sign Up"));
  tabs_->setExpanding(true);
  tabs_->setAccessibleName(QStringLiteral("Authentication tabs"));
  tabs_->setAccessibleDescription(QStringLiteral("Choose Sign In or Sign Up"));
  column->addWidget(tabs_);
  pages_ = new QStackedWidget(column_holder);
  pages_->setFixedHeight(kTabPagesHeight);
  // Pages must be added in the order of the tabs, since currentChanged passes its index straight
  // to setCurrentIndex(). Index 0 is Sign In and 1 is Sign Up; the links under the forms and the
  // "Check your email" callback rely on the same numbers.
  pages_->addWidget(buildSignInTab());
  auto* signUpScroll = new QScrollArea(pages_);
  signUpScroll->setWidgetResizable(true);
  signUpScroll->setFrameShape(QFrame::NoFrame);
  signUpScroll->setWidget(buildSignUpTab());
  pages_->addWidget(signUpScroll);
  // The tab bar leads and the pages follow. Code that wants another page sets the index on tabs_,
  // not on pages_, or the two would disagree.
  connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
  column->addWidget(pages_);
  column->addStretch(1);
  centring->addStretch(1);
  centring->addWidget(column_holder, 4);
  centring->addStretch(1);
  scroll->setWidget(body);
  root->addWidget(scroll, 1);

  // The browser sign-in's banner, over the top centre.
  banner_ = new QFrame(this);
  // The name is what the style sheet's selector matches, so the border and background apply to
  // this frame and are not taken over by the label and button inside it. The banner is in no
  // layout; placeBanner() positions it.
  banner_->setObjectName(QStringLiteral("oauthBanner"));
  banner_->setAutoFillBackground(true);
  banner_->setStyleSheet(QStringLiteral("#oauthBanner { background: palette(base); border: 1px solid palette(mid); "
                                        "border-radius: 12px; }"));
  auto* bannerRow = new QHBoxLayout(banner_);
  bannerRow->setContentsMargins(16, 8, 8, 8);
  bannerRow->addWidget(new LoadingSpinner(palette().color(QPalette::Highlight), banner_, 18));
  bannerRow->addWidget(plainLabel(QStringLiteral("Signing you in\u2026"), banner_));
  bannerCancel_ = flatButton(QStringLiteral("Cancel"), banner_);
  // The service is told before the bloc, and each is checked because either can be unset. The
  // handler does not hide the banner itself: that happens in render(), once the bloc's state is no
  // longer an in-flight AuthLoading.
  connect(bannerCancel_, &QPushButton::clicked, this, [this] {
    if (deps_.service) deps_.service->cancelPendingOAuth();
    if (deps_.bloc) deps_.bloc->add(AuthClearError{});
  });
  bannerRow->addWidget(bannerCancel_);
  banner_->hide();

  if (deps_.bloc) {
    // The listener holds a QPointer and not a bare this, so a state delivered after the screen is
    // destroyed is ignored. render() goes first, so the controls already match the bloc when a
    // snack bar or dialog appears. It reads the bloc's current state, while the branches below use
    // the state that was delivered.
    QPointer<AuthScreen> self(this);
    states_ = deps_.bloc->stream().listen([self](const AuthBlocState& state) {
      if (!self) return;
      self->render();
      if (const auto* failed = std::get_if<AuthError>(&state)) {
        showAppSnackBar(self, failed->message, SnackBarLevel::error);
      } else if (const auto* created = std::get_if<AuthSignUpSuccess>(&state)) {
        // The dialog's callback checks self again, because the screen can be gone by the time the
        // writer answers. Setting the tab index also switches the page, through the connection
        // made above.
        showCheckYourEmailDialog(self, QStringLiteral("We sent a confirmation link to %1.").arg(created->email), [self] {
          if (self) self->tabs_->setCurrentIndex(0);
        });
      }
    });
  }
  // Applies the state the bloc is already in, so a screen opened during a running sign-in starts
  // out disabled without waiting for the next state.
  render();
}

// Builds the page without a parent; adding it to pages_ in the constructor gives it its owner.
// Besides returning the page, it fills the sign-in members and appends to controls_, so it has to
// run once and before the first render().
QWidget* AuthScreen::buildSignInTab() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setSpacing(12);
  QPushButton* google = makeGoogleButton(deps_.bloc, page);
  column->addWidget(google);
  column->addWidget(wordDivider(QStringLiteral("or use email"), page));
  signInEmail_ = new AuthField(AuthField::Kind::email, QStringLiteral("Email"), page);
  signInEmail_->edit()->setObjectName(QStringLiteral("signin-email-field"));
  signInPassword_ = new AuthField(AuthField::Kind::password, QStringLiteral("Password"), page);
  signInPassword_->edit()->setObjectName(QStringLiteral("signin-password-field"));
  column->addWidget(signInEmail_);
  column->addWidget(signInPassword_);
  // Return walks through the form: from the e-mail to the password, and from there to
  // submitSignIn(), the same slot the button and the page's shortcuts use.
  connect(signInEmail_->edit(), &QLineEdit::returnPressed, this, [this] { signInPassword_->edit()->setFocus(); });
  connect(signInPassword_->edit(), &QLineEdit::returnPressed, this, &AuthScreen::submitSignIn);
  forgot_ = flatButton(QStringLiteral("Forgot password?"), page);
  connect(forgot_, &QPushButton::clicked, this, &AuthScreen::showResetPassword);
  column->addWidget(forgot_, 0, Qt::AlignRight);
  signIn_ = new SubmitButton(QStringLiteral("Sign In"), page);
  connect(signIn_, &QPushButton::clicked, this, &AuthScreen::submitSignIn);
  column->addWidget(signIn_);
  magicLink_ = new QPushButton(QStringLiteral("Sign in with Magic Link (Coming Soon)"), page);
  // Permanently disabled, and for that reason left out of controls_: render() enables everything
  // in that list as soon as loading ends.
  magicLink_->setEnabled(false);
  magicLink_->setToolTip(QStringLiteral("Magic link sign in is coming soon"));
  column->addWidget(magicLink_);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(plainLabel(QStringLiteral("Don't have an account?"), page));
  QPushButton* toSignUp = flatButton(QStringLiteral("Sign Up"), page);
  connect(toSignUp, &QPushButton::clicked, this, [this] { tabs_->setCurrentIndex(1); });
  row->addWidget(toSignUp);
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  addSubmitShortcuts(page, [this] { submitSignIn(); });
  // Everything render() switches off while loading. signIn_ is missing on purpose, as it gets
  // setLoading() instead. A new control on this page must be added here to be disabled with the
  // others.
  controls_ << google << signInEmail_ << signInPassword_ << forgot_ << toSignUp;
  return page;
}

// The counterpart of buildSignInTab(), with the same side effects on members and controls_. The
// page it returns is owned by the scroll area it is set into.
QWidget* AuthScreen::buildSignUpTab() {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setSpacing(12);
  QPushButton* google = makeGoogleButton(deps_.bloc, page);
  column->addWidget(google);
  column->addWidget(wordDivider(QStringLiteral("or sign up with email"), page));
  signUpEmail_ = new AuthField(AuthField::Kind::email, QStringLiteral("Email"), page);
  signUpPassword_ = new AuthField(AuthField::Kind::password, QStringLiteral("Password"), page);
  // This is display text only. The check made on submit is signUpPasswordProblem(), so changing
  // the minimum means looking at both.
  signUpPassword_->setHint(QStringLiteral("At least 8 characters"));
  signUpConfirm_ = new AuthField(AuthField::Kind::password, QStringLiteral("Confirm Password"), page);
  for (AuthField* field : {signUpEmail_, signUpPassword_, signUpConfirm_}) column->addWidget(field);
  connect(signUpEmail_->edit(), &QLineEdit::returnPressed, this, [this] { signUpPassword_->edit()->setFocus(); });
  connect(signUpPassword_->edit(), &QLineEdit::returnPressed, this, [this] { signUpConfirm_->edit()->setFocus(); });
  connect(signUpConfirm_->edit(), &QLineEdit::returnPressed, this, &AuthScreen::submitSignUp);
  createAccount_ = new SubmitButton(QStringLiteral("Create Account"), page);
  connect(createAccount_, &QPushButton::clicked, this, &AuthScreen::submitSignUp);
  column->addWidget(createAccount_);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(plainLabel(QStringLiteral("Already have an account?"), page));
  QPushButton* toSignIn = flatButton(QStringLiteral("Sign In"), page);
  connect(toSignIn, &QPushButton::clicked, this, [this] { tabs_->setCurrentIndex(0); });
  row->addWidget(toSignIn);
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  addSubmitShortcuts(page, [this] { submitSignUp(); });
  // Appends to the entries of the sign-in page, so render() disables both pages together,
  // including the hidden one. createAccount_ is handled through setLoading().
  controls_ << google << signUpEmail_ << signUpPassword_ << signUpConfirm_ << toSignIn;
  return page;
}

// Defined here because the header only forward-declares SubmitButton, and turning it into a
// QPushButton pointer needs the complete type.
QPushButton* AuthScreen::signInButton() const { return signIn_; }
QPushButton* AuthScreen::createAccountButton() const { return createAccount_; }

// Derives every enabled, loading and visible flag from the bloc's current state and keeps nothing
// between calls, so it can be called at any time. Without a bloc the state counts as
// AuthUnauthenticated, which leaves the form usable.
void AuthScreen::render() {
  const AuthBlocState state = deps_.bloc ? deps_.bloc->state() : AuthBlocState(AuthUnauthenticated{});
  const bool loading = std::holds_alternative<AuthLoading>(state);
  for (QWidget* control : controls_) control->setEnabled(!loading);
  tabs_->setEnabled(!loading);
  signIn_->setLoading(loading);
  createAccount_->setLoading(loading);
  banner_->setVisible(isOAuthInFlight(state));
  if (banner_->isVisible()) placeBanner();
}

// The size is settled first because the centring needs the final width: on a screen 800 wide, a
// banner of 240 goes to x = (800 - 240) / 2 = 280. raise() keeps it above the sibling widgets it
// overlaps.
void AuthScreen::placeBanner() {
  banner_->adjustSize();
  banner_->move((width() - banner_->width()) / 2, 8);
  banner_->raise();
}

void AuthScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the banner, so it has to be centred again whenever the width changes.
  if (banner_->isVisible()) placeBanner();
}

void AuthScreen::submitSignIn() {
  // Return and the shortcuts reach this slot without going through the button, so a running
  // request is checked for here as well as in the look of the controls.
  if (deps_.bloc && std::holds_alternative<AuthLoading>(deps_.bloc->state())) return;
  const auto emailIssue = emailProblem(signInEmail_->text());
  const auto passwordIssue = signInPasswordProblem(signInPassword_->text());
  // Both fields are judged before anything returns, so two mistakes show up together. The results
  // are handed over even when they hold no problem, which keeps the fields in step with the latest
  // attempt.
  signInEmail_->setProblem(emailIssue);
  signInPassword_->setProblem(passwordIssue);
  if (emailIssue || passwordIssue) return;
  // Spaces around the address are dropped, but the password goes out exactly as typed, since
  // spaces can be part of it.
  if (deps_.bloc) deps_.bloc->add(AuthSignInRequested(signInEmail_->text().trimmed(), signInPassword_->text()));
}

void AuthScreen::submitSignUp() {
  if (deps_.bloc && std::holds_alternative<AuthLoading>(deps_.bloc->state())) return;
  const auto emailIssue = emailProblem(signUpEmail_->text());
  const auto passwordIssue = signUpPasswordProblem(signUpPassword_->text());
  // The confirmation comes first and the password second. Both are strings, so the compiler would
  // not notice a swap.
  const auto confirmIssue = confirmationProblem(signUpConfirm_->text(), signUpPassword_->text());
  signUpEmail_->setProblem(emailIssue);
  signUpPassword_->setProblem(passwordIssue);
  signUpConfirm_->setProblem(confirmIssue);
  if (emailIssue || passwordIssue || confirmIssue) return;
  // The confirmation has done its work by now and is not part of the request.
  if (deps_.bloc) deps_.bloc->add(AuthSignUpRequested(signUpEmail_->text().trimmed(), signUpPassword_->text()));
}

void AuthScreen::showResetPassword() {
  auto* dialog = new QDialog;
  dialog->setObjectName(QStringLiteral("resetPassword"));
  dialog->setWindowTitle(QStringLiteral("Reset Password"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 16);
  column->addWidget(headingLabel(QStringLiteral("Reset Password"), dialog, 1.3));
  column->addWidget(plainLabel(QStringLiteral("Enter your email to receive a password reset link."), dialog));
  auto* field = new AuthField(AuthField::Kind::email, QStringLiteral("Email"), dialog);
  // Starts from whatever is in the Sign In tab, even if incomplete; it is trimmed only when sent.
  field->edit()->setText(signInEmail_->text());
  column->addWidget(field);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  QPushButton* cancel = flatButton(QStringLiteral("Cancel"), dialog);
  auto* send = new QPushButton(QStringLiteral("Send Reset Link"), dialog);
  buttons->addWidget(cancel);
  buttons->addWidget(send);
  column->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QPointer<AuthScreen> self(this);
  // Nothing is validated: the backend answers, and a refusal arrives later as an error.
  const auto sendReset = [dialog, field, self] {
    // The address is copied before accept(), because the field belongs to the dialog and must not
    // be read once the dialog may be going away. After that only self is used, and only if the
    // screen still exists.
    const QString email = field->text().trimmed();
    dialog->accept();
    if (!self) return;
    // Shown before the request goes out, so a refusal replaces it.
    showAppSnackBar(self, QStringLiteral("Password reset email sent if account exists"), SnackBarLevel::success);
    if (self->deps_.bloc) self->deps_.bloc->add(AuthResetPasswordRequested(email));
  };
  // The dialog is the context object of both connections, so Qt drops them when it is destroyed
  // and the captured dialog and field pointers are not used afterwards.
  connect(send, &QPushButton::clicked, dialog, sendReset);
  connect(field->edit(), &QLineEdit::returnPressed, dialog, sendReset);
  showInWindowDialog(this, dialog, currentAppTheme(), true);
  field->edit()->setFocus();
}

// A widget can be shown many times. tutorialShown_ lives in the screen and is passed along on each
// show, so the flag outlasts a single event.
void AuthScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  showTutorialAfterFirstFrame(this, tutorialShown_, deps_.tutorials, tutorials::TutorialId::auth);
}

}  // namespace tellwick::auth
