// GCC 12 reports -Wmaybe-uninitialized inside <variant> for the account
// states moved through Bloc::add, a false positive of its inliner.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/settings/presentation/account_section.h"
#include "core/theme/color_style.h"

#include "core/utils/app_snack_bar.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/bloc/auth_event.h"
#include "features/auth/data/user_profile_repository.h"
#include "features/settings/bloc/sync_settings_cubit.h"
#include "features/settings/presentation/settings_dialog.h"
#include "platform/state/continue_in.h"
#include "features/settings/presentation/settings_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tellwick::settings {

// ---- ProfileDisplayNameTile ----

DisplayNameStore DisplayNameStore::of(std::shared_ptr<auth::UserProfileRepository> profiles) {
  // Flattens the two absences: no profile gives nullopt, and a profile gives its display name.
  // Both operations below share it, so a load and an update report the name in the same form.
  const auto nameOf = [](const std::optional<auth::UserProfile>& profile) -> std::optional<QString> {
    if (!profile) return std::nullopt;
    return profile->displayName;
  };
  // Each function holds its own copy of the shared pointer, so the repository lives as long as any
  // copy of the store does. The update resolves to the name in the profile the repository hands
  // back, not to the text that was passed in.
  return {[profiles, nameOf] { return profiles->getProfile().then(nameOf); },
          [profiles, nameOf](const QString& name) { return profiles->updateDisplayName(name).then(nameOf); }};
}

ProfileDisplayNameTile::ProfileDisplayNameTile(DisplayNameStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tile_ = new SettingsTile(QStringLiteral("badge"), QStringLiteral("Display Name"), this);
  layout->addWidget(tile_);
  connect(tile_, &QAbstractButton::clicked, this, &ProfileDisplayNameTile::editDisplayName);
  // Drawn once before the load starts, so the tile shows its waiting state until the name arrives.
  render();
  // A store without a load function has nothing to wait for, so the tile goes straight to its
  // editable form.
  if (!store_.load) {
    loading_ = false;
    render();
    return;
  }
  // The section is rebuilt on every sync status change, often before the
  // profile has come: a Qt `then` on a destroyed tile asserts.
  (void)continueIn(this, store_.load(), [this](const std::optional<QString>& name) {
    // A missing profile arrives here as nullopt and still ends the loading state. The tile then
    // reads "Not set" and can be edited.
    displayName_ = name;
    loading_ = false;
    render();
  });
}

// Redraws the tile from loading_ and displayName_, so both must be set before the call. While
// loading it stops early, and neither a subtitle nor the edit mark is set.
void ProfileDisplayNameTile::render() {
  if (loading_) {
    tile_->setBusy();
    return;
  }
  tile_->setInteractive(true);
  // Null and empty names count alike: nullopt and "" both show "Not set", while "Ann" shows
  // itself. The second argument of setSubtitle is true just for the placeholder.
  const bool set = displayName_ && !displayName_->isEmpty();
  tile_->setSubtitle(set ? *displayName_ : QStringLiteral("Not set"), !set);
  // The text takes the font of the tile's icon label, so the mark is drawn the same way as the
  // leading icon.
  auto* edit = new QLabel(QStringLiteral("edit"));
  edit->setFont(tile_->iconLabel()->font());
  tile_->setTrailing(edit);
}

void ProfileDisplayNameTile::editDisplayName() {
  // Until the load has ended the current name is unknown, and the field would open with the wrong
  // starting text.
  if (loading_) return;
  auto* dialog = new SettingsDialog(QStringLiteral("Edit Display Name"));
  QLineEdit* field = dialog->addField(QStringLiteral("Display Name"), QStringLiteral("Enter your name"),
                                      displayName_.value_or(QString()));
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* save = dialog->addFilledButton(QStringLiteral("Save"));
  // AccountSection replaces this tile on every rebuild, which can happen while the dialog is open.
  // The handlers below use the dialog as their context, so they can outlive the tile and must test
  // this pointer before touching a member.
  QPointer<ProfileDisplayNameTile> alive(this);
  // Both ways of finishing store the name trimmed of surrounding spaces.
  const auto finish = [this, alive, dialog, field] {
    const QString name = field->text().trimmed();
    dialog->accept();
    // The order of the tests matters: store_ is a member of the tile, so it may be read only once
    // the tile is known to exist.
    if (!alive || !store_.update) return;
    continueIn(this, store_.update(name), [this, alive](const std::optional<QString>& updated) {
      // An update that returns no profile leaves the old name on the tile and shows no
      // confirmation.
      if (!alive || !updated) return;
      displayName_ = updated;
      render();
      showAppSnackBar(this, QStringLiteral("Display name updated"), SnackBarLevel::success, std::chrono::seconds(2));
    });
  };
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(save, &QPushButton::clicked, dialog, finish);
  connect(field, &QLineEdit::returnPressed, dialog, finish);
  showSettingsDialog(this, dialog);
  field->setFocus();
}

// ---- AccountSection ----

AccountSection::AccountSection(SyncSettingsCubit& sync, AccountSectionDeps deps, QWidget* parent)
    : QWidget(parent), sync_(sync), deps_(std::move(deps)) {
  // The layout has to exist before the first rebuild, which casts layout() to this type and adds
  // the content to it.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  rebuild();
  // The state passed in is ignored because rebuild reads the current state from the cubit itself.
  // The auth listener below relies on rebuild in the same way.
  syncSubscription_ = sync_.stream().listen([this](const SyncSettingsState&) { rebuild(); });
  if (deps_.authBloc) {
    authSubscription_ = deps_.authBloc->stream().listen([this](const auth::AuthBlocState& state) {
      // Deletion and sign-out are separate states with separate messages. Either one then reaches
      // the rebuild below, which falls through to the "Sign In" row.
      if (std::holds_alternative<auth::AuthAccountDeleted>(state)) {
        showAppSnackBar(this, QStringLiteral("Account deleted. Local data remains on this device."));
      } else if (std::holds_alternative<auth::AuthUnauthenticated>(state)) {
        showAppSnackBar(this, QStringLiteral("Signed out successfully"), SnackBarLevel::success,
                        std::chrono::seconds(2));
      }
      rebuild();
    });
  }
}

// Throws away the whole content widget and builds a new one from the current sync and auth states.
// Nothing kept in a row survives this, so lasting state belongs in the cubit, the bloc or the
// profile store.
void AccountSection::rebuild() {
  if (content_) {
    // Deletion is deferred because a rebuild may start from a signal of one of these rows, and
    // destroying the sender during its own signal is unsafe. Hiding it first keeps the old rows
    // from showing beside the new ones meanwhile.
    content_->hide();
    content_->deleteLater();
    content_ = nullptr;
  }
  // Without configured credentials the whole section disappears, the sign-in row included.
  // content_ stays null until a later rebuild finds credentials and makes the section visible
  // again.
  if (!sync_.state().credentialsConfigured) {
    setVisible(false);
    return;
  }
  content_ = new QWidget(this);
  auto* rows = new QVBoxLayout(content_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addWidget(buildSettingsSectionHeader(QStringLiteral("Account"), content_));

  // Taken as a copy, so the pointer from get_if below stays valid while the rows are built. Having
  // no bloc is treated as being signed out.
  const auth::AuthBlocState state = deps_.authBloc ? deps_.authBloc->state() : auth::AuthBlocState(auth::AuthUnauthenticated{});
  if (const auto* signedIn = std::get_if<auth::AuthAuthenticated>(&state)) {
    auto* who = new SettingsTile(QStringLiteral("account_circle"), QStringLiteral("Signed in as"), content_);
    who->setSubtitle(signedIn->user.email.isEmpty() ? QStringLiteral("Unknown") : signedIn->user.email);
    who->setInteractive(false);
    rows->addWidget(who);
    // The tile receives its own copy of the store and loads the name afresh on each rebuild.
    if (deps_.displayName) rows->addWidget(new ProfileDisplayNameTile(*deps_.displayName, content_));
    auto* signOut = new SettingsTile(QStringLiteral("logout"), QStringLiteral("Sign Out"), content_);
    connect(signOut, &QAbstractButton::clicked, this, &AccountSection::confirmSignOut);
    rows->addWidget(signOut);
    auto* remove = new SettingsTile(QStringLiteral("delete_forever"), QStringLiteral("Delete My Account"), content_);
    const QColor error = QApplication::palette().color(QPalette::BrightText);
    remove->setTitleColor(error);
    remove->setIconColor(error);
    remove->setSubtitle(QStringLiteral("Permanently delete your account and cloud data"));
    connect(remove, &QAbstractButton::clicked, this, &AccountSection::confirmDeleteAccount);
    rows->addWidget(remove);
  } else if (std::holds_alternative<auth::AuthLoading>(state)) {
    auto* loading = new SettingsTile(QStringLiteral("account_circle"), QStringLiteral("Account"), content_);
    loading->setBusy();
    rows->addWidget(loading);
  } else {
    // Every state other than authenticated or loading ends here, including the one that follows an
    // account deletion.
    auto* signIn = new SettingsTile(QStringLiteral("login"), QStringLiteral("Sign In"), content_);
    signIn->setSubtitle(QStringLiteral("Sign in to sync your projects"));
    connect(signIn, &QAbstractButton::clicked, this, [this] {
      if (deps_.push) deps_.push(QStringLiteral("/auth/sign-in"));
    });
    rows->addWidget(signIn);
  }
  rows->addWidget(settingsDivider(content_));
  static_cast<QVBoxLayout*>(layout())->addWidget(content_);
  setVisible(true);
}

void AccountSection::confirmSignOut() {
  // Read once, at the click. With 0 changes waiting the plain question below is asked; with 3 the
  // other dialog takes over and offers to upload them first.
  const std::int64_t waiting = sync_.pendingUploadCount();
  if (waiting > 0) return confirmSignOutWithChangesWaiting(waiting);
  auto* dialog = new SettingsDialog(QStringLiteral("Sign Out"));
  dialog->addParagraph(
      QStringLiteral("Are you sure you want to sign out? Your local data will remain, but sync will be disabled."));
  connect(dialog->addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, dialog, &QDialog::reject);
  // The handler holds the bloc itself rather than this, so the button still works if the section
  // is destroyed while the dialog is open.
  std::shared_ptr<auth::AuthBloc> bloc = deps_.authBloc;
  connect(dialog->addFilledButton(QStringLiteral("Sign Out")), &QPushButton::clicked, dialog, [dialog, bloc] {
    dialog->accept();
    if (bloc) bloc->add(auth::AuthSignOutRequested{});
  });
  showSettingsDialog(this, dialog);
}

// Signing out clears this device's synced data: changes that have not
// reached the server would be gone, so the writer chooses.
void AccountSection::confirmSignOutWithChangesWaiting(std::int64_t waiting) {
  auto* dialog = new SettingsDialog(QStringLiteral("Sign Out"));
  dialog->setObjectName(QStringLiteral("signOutWithChangesDialog"));
  dialog->addParagraph(pendingChangesText(waiting) +
                       QStringLiteral(" Signing out removes them from this device before they are saved online."));
  connect(dialog->addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, dialog, &QDialog::reject);
  std::shared_ptr<auth::AuthBloc> bloc = deps_.authBloc;
  connect(dialog->addTextButton(QStringLiteral("Sign out anyway")), &QPushButton::clicked, dialog, [dialog, bloc] {
    dialog->accept();
    if (bloc) bloc->add(auth::AuthSignOutRequested{});
  });
  // Unlike "Sign out anyway", this button needs the section for its sync cubit and messages, so it
  // must check that the section still exists.
  QPointer<AccountSection> alive(this);
  connect(dialog->addFilledButton(QStringLiteral("Upload and sign out")), &QPushButton::clicked, dialog,
          [this, alive, dialog, bloc] {
            dialog->accept();
            if (!alive) return;
            showAppSnackBar(this, QStringLiteral("Uploading your changes..."), SnackBarLevel::info,
                            std::chrono::seconds(2));
            (void)continueIn(this, sync_.uploadPendingChanges(), [this, bloc](bool emptied) {
              // Sign-out is requested only after the upload reports that nothing is left waiting.
              // On false the user stays signed in and the changes stay on the device for another
              // try.
              if (!emptied) {
                showAppSnackBar(this,
                                QStringLiteral("Your changes could not all be uploaded, so you are still signed in. "
                                               "Check your connection and try again."),
                                SnackBarLevel::error, std::chrono::seconds(6));
                return;
              }
              if (bloc) bloc->add(auth::AuthSignOutRequested{});
            });
          });
  showSettingsDialog(this, dialog);
}

void AccountSection::confirmDeleteAccount() {
  auto* dialog = new SettingsDialog(QStringLiteral("Delete Account"));
  dialog->addParagraph(QStringLiteral("This will permanently delete your account and all cloud data. Local data on "
                                      "this device will not be removed."));
  dialog->addParagraph(QStringLiteral("This action cannot be undone."));
  connect(dialog->addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, dialog, &QDialog::reject);
  QPushButton* remove = dialog->addFilledButton(QStringLiteral("Delete Account"));
  const QColor error = QApplication::palette().color(QPalette::BrightText);
  remove->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }").arg(cssColor(error)));
  std::shared_ptr<auth::AuthBloc> bloc = deps_.authBloc;
  // The click only sends the request. The outcome comes back through the auth listener set up in
  // the constructor, which shows the message and rebuilds the rows.
  connect(remove, &QPushButton::clicked, dialog, [dialog, bloc] {
    dialog->accept();
    if (bloc) bloc->add(auth::AuthDeleteAccountRequested{});
  });
  showSettingsDialog(this, dialog);
}

}  // namespace tellwick::settings
