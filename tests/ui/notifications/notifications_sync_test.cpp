// A notification the backend writes for the signed-in writer reaches the
// bell through the sync stream.

#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/backend/supabase_service.h"
#include "core/database/app_database.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/sync_net/streaming_sync_engine.h"
#include "core/sync_net/supabase_powersync_connector.h"
#include "core/theme/app_theme.h"
#include "features/notifications/bloc/notifications_cubit.h"
#include "features/notifications/data/notification_repository.h"
#include "features/notifications/presentation/notification_bell.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/sql/database.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::notifications {
namespace {

using tellwick::testing::waitUntil;

// SupabaseService is reached through static calls, so its state outlives a test; the teardown
// clears it so that a signed-in client and its secure store do not carry over to the next test.
class NotificationsSyncTest : public tellwick::testing::TempDirTest {
 protected:
  void TearDown() override {
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({});
  }
};

TEST_F(NotificationsSyncTest, ARowTheBackendWritesReachesTheBellsBadge) {
  testing::TestTenant* tenant = testing::TestServer::tenant();
  ASSERT_NE(tenant, nullptr);
  // The tenant is reset before the users are added, so the row counts below start from nothing.
  tenant->reset();
  const testing::TestUser user = tenant->addUser(QStringLiteral("noticed@example.test"));
  const testing::TestUser other = tenant->addUser(QStringLiteral("elsewhere@example.test"));
  // Dependencies go in before the reset and initialize(), and the in-memory store keeps the
  // session out of the machine's real one.
  SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), nullptr, nullptr, nullptr});
  SupabaseService::resetForTesting();
  SupabaseService::loadEnvFromText(tenant->envText());
  auto ready = SupabaseService::initialize();
  ASSERT_TRUE(waitUntil([&] { return ready.isFinished(); }, 15000));
  ASSERT_TRUE(ready.result().ok());
  auto signedIn = SupabaseService::requireClient().value()->auth().signInWithPassword(user.email, user.password);
  ASSERT_TRUE(waitUntil([&] { return signedIn.isFinished(); }, 15000));
  ASSERT_TRUE(signedIn.result().ok());

  std::shared_ptr<sync::SyncDatabase> database = sync::plaintextDatabaseFactory(sync::powerSyncSchema(), path("db"));
  ASSERT_TRUE(database->initialize());
  // The app database shares the sync database's connection, so what the engine writes is what the
  // repository and the cubit read.
  auto app = database::AppDatabase::powersync(database->connection(), database.get());
  auto cubit = std::make_shared<NotificationsCubit>(std::make_shared<NotificationRepository>(*app));
  // The cubit loads and the bell follows it before the engine connects, so the badge can change
  // through a live update alone, not through a first load that already finds the row.
  cubit->loadForUser(user.id.toStdString());
  NotificationBell bell(AppTheme::lightTheme());
  bell.follow(cubit);
  EXPECT_EQ(bell.toolTip(), QStringLiteral("Notifications"));

  sync::StreamingSyncEngineDependencies deps;
  // The id is captured by value, so the callback does not depend on the life of the local user.
  deps.currentUserId = [id = user.id.toStdString()]() -> std::optional<std::string> { return id; };
  sync::StreamingSyncEngine engine(database, deps);
  auto connected = engine.connect(std::make_shared<sync::SupabasePowerSyncConnector>());
  ASSERT_TRUE(waitUntil([&] { return connected.isFinished(); }, 15000));
  ASSERT_TRUE(connected.result().ok());

  // As the backend writes them: one for this writer, one for someone else.
  const QString insert = QStringLiteral(
      "INSERT INTO notifications (id, user_id, type, title, body, actor_name, is_read, created_at) "
      "VALUES ($1, $2, 'externalComment', 'New comment', 'On chapter one', 'Rin', 0, '2026-12-19T10:00:00.000Z')");
  tenant->sql(insert, {QStringLiteral("3c9d2a10-5e4f-4a7b-8c6d-1e2f3a4b5c01"), user.id});
  // The same unread row but for its id and owner: if it reached this writer, the count and the
  // list would hold two.
  tenant->sql(insert, {QStringLiteral("3c9d2a10-5e4f-4a7b-8c6d-1e2f3a4b5c02"), other.id});
  EXPECT_TRUE(waitUntil([&] { return bell.unreadCount() == 1; }, 15000));
  EXPECT_EQ(bell.toolTip(), QStringLiteral("1 unread notification"));
  // An assertion, because the next line indexes the first entry.
  ASSERT_EQ(cubit->state().notifications.size(), 1u);
  EXPECT_EQ(cubit->state().notifications[0].actorName, "Rin");

  // The stream is stopped and awaited while the database and the cubit it feeds still exist.
  auto stopped = engine.disconnect();
  EXPECT_TRUE(waitUntil([&] { return stopped.isFinished(); }, 15000));
  cubit->close();
}

}  // namespace
}  // namespace tellwick::notifications
