// GCC 12 reports moves of a std::variant holding QStrings inside the
// bloc's std::function sink as maybe-uninitialized (a false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The settings' account controls, signed in against the test backend.

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>

#include "core/backend/supabase_service.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/data/user_profile_repository.h"
#include "features/settings/bloc/sync_settings_cubit.h"
#include "features/settings/presentation/account_section.h"
#include "features/settings/presentation/settings_dialog.h"
#include "features/settings/presentation/settings_widgets.h"
#include "features/settings/presentation/tutorial_section.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::settings {
namespace {

using tellwick::testing::waitUntil;

// Searches the whole widget tree under `in` and returns the first button whose text matches
// exactly. Visibility is judged relative to the top-level window, so a button inside a hidden
// subtree is skipped while one in a window not yet shown still counts. Gives nullptr when nothing
// matches.
QAbstractButton* buttonTitled(const QWidget* in, const QString& text) {
  for (auto* button : in->findChildren<QAbstractButton*>()) {
    if (button->text() == text && button->isVisibleTo(in->window())) return button;
  }
  return nullptr;
}

TEST(AccountBackendTest, SigningOutAndTheOnboardingFlagReachTheBackend) {
  testing::TestTenant* tenant = testing::TestServer::tenant();
  ASSERT_NE(tenant, nullptr);
  // The tenant comes from a static accessor that more than one test uses, so rows left by an
  // earlier test must be cleared before a user is added.
  tenant->reset();
  const testing::TestUser user = tenant->addUser(QStringLiteral("writer@example.test"));
  // Dependencies, reset and environment text all come before initialize(), which starts the client
  // that the rest of the test uses. The in-memory secure store keeps the run away from the
  // machine's own.
  SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), nullptr, nullptr, nullptr});
  SupabaseService::resetForTesting();
  SupabaseService::loadEnvFromText(tenant->envText());
  auto ready = SupabaseService::initialize();
  // Start-up is asynchronous. The wait is bounded, so a backend that never answers fails the
  // assertion here, and result() is read only once the future has finished.
  ASSERT_TRUE(waitUntil([&] { return ready.isFinished(); }, 15000));
  ASSERT_TRUE(ready.result().ok());

  // The service gets a callable rather than a client, so the client is looked up on each call. A
  // failed lookup becomes a null pointer.
  auto service = std::make_shared<auth::AuthService>([]() -> std::shared_ptr<SupabaseClient> {
    auto client = SupabaseService::requireClient();
    return client ? client.value() : nullptr;
  });
  auto bloc = std::make_shared<auth::AuthBloc>(service);
  bloc->add(auth::AuthSignInRequested(user.email, user.password));
  // add() only hands the event over. The sections below are built after this wait so that they
  // start from a signed-in state.
  ASSERT_TRUE(waitUntil([&] { return auth::isSignedIn(bloc->state()); }, 15000));

  auto preferences = std::make_shared<InMemoryPreferenceStore>();
  SyncSettingsDependencies syncDeps;
  syncDeps.preferences = preferences;
  syncDeps.isCloudSyncEnabledInEnv = [] { return true; };
  syncDeps.areCredentialsConfigured = [] { return true; };
  // The cubit hears that sync is enabled and configured but that the backend is not initialized,
  // although SupabaseService is running. Its view comes from these lambdas alone.
  syncDeps.isBackendInitialized = [] { return false; };
  // Declared before the window, so the window and the sections it owns are destroyed first and the
  // cubit outlives them.
  SyncSettingsCubit sync(std::move(syncDeps));
  QWidget window;
  // No display name store is supplied here; the next test covers that tile.
  auto* account = new AccountSection(sync, AccountSectionDeps{bloc, {}, std::nullopt}, &window);
  auto* tutorials = new TutorialSection(std::make_shared<tutorials::TutorialCubit>(preferences, service), preferences,
                                        service, &window);
  // The window has no layout, so both sections would otherwise sit on top of each other at the
  // origin.
  tutorials->move(0, 400);
  window.resize(600, 800);
  window.show();
  QApplication::processEvents();

  // The onboarding flag lands in the user's metadata on the backend.
  tutorials->onboardingButton()->click();
  // The click starts a write that arrives later, so the row is polled. The match is on the
  // metadata's text form, including the single space after the colon, and it expects the flag to
  // be present with the value false.
  EXPECT_TRUE(waitUntil([&] {
    const QJsonArray rows = tenant->sql(QStringLiteral("SELECT metadata::text AS m FROM tw_auth_users WHERE id = $1"), {user.id});
    return !rows.isEmpty() && rows[0].toObject().value(QStringLiteral("m")).toString().contains("\"onboarding_completed\": false");
  }, 15000));

  QAbstractButton* signOut = buttonTitled(account, QStringLiteral("Sign Out"));
  ASSERT_NE(signOut, nullptr);
  signOut->click();
  QApplication::processEvents();
  SettingsDialog* dialog = openSettingsDialog(account);
  ASSERT_NE(dialog, nullptr);
  // The section and its confirmation dialog both have a button titled "Sign Out". Searching inside
  // the dialog picks the confirming one; the first click alone does not sign the user out.
  QAbstractButton* confirm = buttonTitled(dialog, QStringLiteral("Sign Out"));
  ASSERT_NE(confirm, nullptr);
  confirm->click();
  ASSERT_TRUE(waitUntil([&] { return bloc->state() == auth::AuthBlocState(auth::AuthUnauthenticated{}); }, 15000));
  EXPECT_FALSE(service->isSignedIn());
  // Lets the section handle the new state before its "Sign In" button is looked for.
  QApplication::processEvents();
  EXPECT_NE(buttonTitled(account, QStringLiteral("Sign In")), nullptr);
  // The backend took the sign-out: the session's refresh token no longer works.
  EXPECT_TRUE(waitUntil([&] {
    // Selects only tokens that are still live, so an empty result means none of this user's tokens
    // can be used. It is polled because the local state can change before the backend's row does.
    return tenant->sql(QStringLiteral("SELECT 1 FROM tw_refresh_tokens WHERE user_id = $1 AND NOT revoked"), {user.id})
        .isEmpty();
  }));

  // SupabaseService is static and outlives the test, so after the local references are dropped it
  // is reset and its dependencies go back to defaults.
  bloc.reset();
  service.reset();
  SupabaseService::resetForTesting();
  SupabaseService::setDependencies({});
}

TEST(AccountBackendTest, TheDisplayNameTileReadsAndWritesTheProfileRow) {
  testing::TestTenant* tenant = testing::TestServer::tenant();
  ASSERT_NE(tenant, nullptr);
  tenant->reset();
  const testing::TestUser user = tenant->addUser(QStringLiteral("named@example.test"));
  // An UPDATE changes nothing if the profile row is missing, so this relies on addUser having led
  // to one. Without it the wait for "Mara Quill" below would fail.
  tenant->sql(QStringLiteral("UPDATE user_profiles SET display_name = 'Mara Quill' WHERE id = $1"), {user.id});
  SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), nullptr, nullptr, nullptr});
  SupabaseService::resetForTesting();
  SupabaseService::loadEnvFromText(tenant->envText());
  auto ready = SupabaseService::initialize();
  ASSERT_TRUE(waitUntil([&] { return ready.isFinished(); }, 15000));
  auto service = std::make_shared<auth::AuthService>([]() -> std::shared_ptr<SupabaseClient> {
    auto client = SupabaseService::requireClient();
    return client ? client.value() : nullptr;
  });
  auto bloc = std::make_shared<auth::AuthBloc>(service);
  bloc->add(auth::AuthSignInRequested(user.email, user.password));
  ASSERT_TRUE(waitUntil([&] { return auth::isSignedIn(bloc->state()); }, 15000));

  auto preferences = std::make_shared<InMemoryPreferenceStore>();
  auto profiles =
      std::make_shared<auth::UserProfileRepository>(auth::UserProfileDependencies::standard(preferences));
  SyncSettingsDependencies syncDeps;
  syncDeps.preferences = preferences;
  syncDeps.isCloudSyncEnabledInEnv = [] { return true; };
  syncDeps.areCredentialsConfigured = [] { return true; };
  syncDeps.isBackendInitialized = [] { return false; };
  SyncSettingsCubit sync(std::move(syncDeps));
  QWidget window;
  // Passing a store built on the repository is what gives the section its display name tile.
  auto* account = new AccountSection(sync, AccountSectionDeps{bloc, {}, DisplayNameStore::of(profiles)}, &window);
  window.resize(600, 800);
  window.show();
  auto* tile = account->findChild<ProfileDisplayNameTile*>();
  ASSERT_NE(tile, nullptr);
  // The name is loaded asynchronously, so the dialog must not be opened before the subtitle shows
  // it; the prefilled text is checked against the same name.
  ASSERT_TRUE(waitUntil([&] { return tile->tile()->subtitleLabel()->text() == QStringLiteral("Mara Quill"); }, 15000));

  tile->editDisplayName();
  SettingsDialog* dialog = openSettingsDialog(account);
  ASSERT_NE(dialog, nullptr);
  auto* field = dialog->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), QStringLiteral("Mara Quill"));
  // The padding is deliberate: "  Mara Vell " must come back as "Mara Vell" in both the subtitle
  // and the stored row.
  field->setText(QStringLiteral("  Mara Vell "));
  buttonTitled(dialog, QStringLiteral("Save"))->click();
  ASSERT_TRUE(waitUntil([&] { return tile->tile()->subtitleLabel()->text() == QStringLiteral("Mara Vell"); }, 15000));
  // The label could change without anything being stored, so the row itself is read as well.
  const QJsonArray rows = tenant->sql(QStringLiteral("SELECT display_name FROM user_profiles WHERE id = $1"), {user.id});
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].toObject().value(QStringLiteral("display_name")).toString(), QStringLiteral("Mara Vell"));

  profiles.reset();
  bloc.reset();
  service.reset();
  SupabaseService::resetForTesting();
  SupabaseService::setDependencies({});
}

// A rebuild of the section (a sync status change) can drop the tile while
// its save is on the wire; the late answer must find nothing to touch.
TEST(AccountBackendTest, ADisplayNameSaveAnsweredAfterItsTileIsGoneTouchesNothing) {
  // A hand-driven promise lets the test choose when the save is answered. After start() the future
  // stays pending until finish() is called below.
  QPromise<std::optional<QString>> answer;
  answer.start();
  DisplayNameStore store;
  store.load = [] { return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("Mara"))); };
  // Captures the promise by reference, which holds because it is declared before the store and so
  // outlives it.
  store.update = [&answer](const QString&) { return answer.future(); };
  QWidget window;
  auto* tile = new ProfileDisplayNameTile(store, &window);
  window.resize(600, 400);
  window.show();
  tile->editDisplayName();
  SettingsDialog* dialog = openSettingsDialog(tile);
  ASSERT_NE(dialog, nullptr);
  buttonTitled(dialog, QStringLiteral("Save"))->click();
  // Deleted while the save is still pending. A child widget detaches from its parent when
  // destroyed, so the window will not delete it a second time.
  delete tile;
  answer.addResult(std::optional<QString>(QStringLiteral("Mara Vell")));
  answer.finish();
  // Two passes, so that a continuation queued by the answer runs and so does anything it posts in
  // turn.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // There is no value to compare: the test passes by getting here without a crash from a
  // continuation that used the deleted tile.
  SUCCEED();
}

}  // namespace
}  // namespace tellwick::settings
