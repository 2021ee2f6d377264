// The co-editing state holder: the transport's connection as the screen's
// status, the lost-connection message that stays until the session ends,
// and a close that ends the session.

#include <gtest/gtest.h>

#include "brava_editor/default_editor/editor_fixture.h"
#include "features/collaboration/bloc/co_editing_cubit.h"
#include "features/collaboration/coediting_doubles.h"
#include "features/collaboration/data/services/crdt_document_adapter.h"
#include "features/collaboration/data/services/yjs_sync_service.h"

namespace tellwick::collaboration {
namespace {

using editor::testing::EditorFixture;
using editor::testing::para;

// Real cubit, transport and adapter run here over doubles for the channels and the wall clock, so
// a test moves the connection by calling the status callback that the transport gave to the
// channel. The adapter is built from the transport and must stay declared after it.
class CoEditingCubitTest : public ::testing::Test {
 protected:
  std::shared_ptr<ChannelsDouble> channels = std::make_shared<ChannelsDouble>();
  std::shared_ptr<YjsSyncService> transport = std::make_shared<YjsSyncService>(
      [this]() -> std::shared_ptr<RealtimeChannels> { return channels; }, std::make_shared<SteppedWallClock>());
  std::shared_ptr<CrdtDocumentAdapter> adapter = std::make_shared<CrdtDocumentAdapter>(transport);
  EditorFixture editor{{para(QStringLiteral("n1"), QStringLiteral("text"))}};
};

TEST_F(CoEditingCubitTest, TheStatusFollowsTheChannelAndALostConnectionIsSaidUntilTheSessionEnds) {
  CoEditingCubit cubit(transport, adapter);
  std::vector<CoEditingStatus> seen;
  Subscription s = cubit.stream().listen([&](const CoEditingState& state) { seen.push_back(state.status); });
  cubit.startSession(*editor.document, QStringLiteral("d1"), *editor.editor, QStringLiteral("u1"));
  // connect tears down first, so the start passes through inactive.
  EXPECT_EQ(seen, (std::vector{CoEditingStatus::connecting, CoEditingStatus::inactive, CoEditingStatus::connecting}));
  EXPECT_TRUE(adapter->isAttached());

  struct Case {
    const char* name;
    RealtimeChannelStatus report;
    CoEditingState expected;
  };
  const std::optional<QString> doc = QStringLiteral("d1");
  const std::optional<QString> lost = QStringLiteral("Connection lost");
  // The rows run in order on one cubit, each starting from the state the row before it left. The
  // message is absent in the first, set by the channel error, and then expected in the later ones,
  // so reordering them changes what is right.
  const Case cases[] = {
      {"subscribed", RealtimeChannelStatus::subscribed, {CoEditingStatus::active, doc, std::nullopt}},
      {"channel error", RealtimeChannelStatus::channelError, {CoEditingStatus::error, doc, lost}},
      {"subscribed again keeps the message", RealtimeChannelStatus::subscribed, {CoEditingStatus::active, doc, lost}},
      {"closed", RealtimeChannelStatus::closed, {CoEditingStatus::inactive, doc, lost}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // last() dereferences the newest opened channel, so a session must have been started before
    // this.
    channels->last().status(c.report, {});
    EXPECT_EQ(cubit.state(), c.expected);
  }
  cubit.endSession();
  // A default state has no document and no message, so this checks that both went along with the
  // status.
  EXPECT_EQ(cubit.state(), CoEditingState{});
  EXPECT_FALSE(adapter->isAttached());

  // Without a backend client the start goes straight to the error.
  auto offline = std::make_shared<YjsSyncService>([] { return nullptr; }, std::make_shared<SteppedWallClock>());
  // The fixture's adapter is bound to the other transport, so this cubit gets one of its own. The
  // state is read straight after the start, with no status reported by hand.
  CoEditingCubit alone(offline, std::make_shared<CrdtDocumentAdapter>(offline));
  alone.startSession(*editor.document, QStringLiteral("d1"), *editor.editor, QStringLiteral("u1"));
  EXPECT_EQ(alone.state(), (CoEditingState{CoEditingStatus::error, doc, lost}));
}

TEST_F(CoEditingCubitTest, ClosingEndsTheSessionAndDropsWhatWasQueued) {
  auto cubit = std::make_unique<CoEditingCubit>(transport, adapter);
  cubit->startSession(*editor.document, QStringLiteral("d1"), *editor.editor, QStringLiteral("u1"));
  // Offset 4 is the end of "text".
  editor.type(QStringLiteral("n1"), 4, QStringLiteral("!"));
  cubit->onLocalDocumentChanged();
  EXPECT_EQ(transport->pendingOperations().size(), 1u);  // not subscribed yet
  // Destroying the cubit is the close under test. The fixture still owns the adapter and the
  // transport, so both can be looked at afterwards.
  cubit.reset();
  EXPECT_FALSE(adapter->isAttached());
  EXPECT_TRUE(transport->pendingOperations().empty());
  EXPECT_EQ(transport->currentState(), coedit::SyncConnectionState::disconnected);
  EXPECT_EQ(channels->removed, 1);
}

}  // namespace
}  // namespace tellwick::collaboration
