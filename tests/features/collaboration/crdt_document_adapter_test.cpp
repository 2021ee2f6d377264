// The document adapter: local text changes become at most one deletion and
// one insertion per node, received edits are shifted past later local ones
// and applied through the editor's requests, and the writer's caret and
// undo history stay the writer's own.

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "brava_editor/default_editor/editor_fixture.h"
#include "features/collaboration/coediting_doubles.h"
#include "features/collaboration/data/services/crdt_document_adapter.h"
#include "features/collaboration/data/services/yjs_sync_service.h"
#include "platform/log/debug_log.h"

namespace tellwick::collaboration {
namespace {

using editor::DocumentPosition;
using editor::testing::EditorFixture;
using editor::testing::para;

// An edit by the other user, u2. Kinds other than insert lose the text that makeInsert filled in;
// a deletion's count is left to the caller.
EditOperation remoteOp(const QString& type, qint64 ts, qint64 offset, const QString& node = QStringLiteral("n1")) {
  EditOperation o = makeInsert(QStringLiteral("d1"), ts, QStringLiteral("u2"));
  o.type = type;
  o.nodeId = node;
  o.offset = offset;
  if (type != QLatin1String("insert")) o.text.reset();
  return o;
}

// The shifting tests look at offsets and lengths, so the text is a filler of the wanted length.
EditOperation localInsert(qint64 ts, qint64 offset, int units) {
  EditOperation o = makeInsert(QStringLiteral("d1"), ts, QStringLiteral("u1"), QString(units, u'l'));
  o.offset = offset;
  return o;
}

// remoteOp has already built the id from u2, so changing the user means setting the id again too.
EditOperation localDelete(qint64 ts, qint64 offset, qint64 count) {
  EditOperation o = remoteOp(QStringLiteral("delete"), ts, offset);
  o.userId = QStringLiteral("u1");
  o.id = QStringLiteral("u1_") + QString::number(ts);
  o.deleteCount = count;
  return o;
}

TEST(CrdtDocumentAdapterTest, ADiffIsOneDeletionThenOneInsertionBetweenPrefixAndSuffix) {
  const QString big(100 * 1024, u'a');
  QString changed = big;
  changed.replace(50000, 3, QStringLiteral("xyz"));
  struct Case {
    const char* name;
    QString before, after;
    std::optional<std::pair<int, int>> deletion;
    std::optional<std::pair<int, QString>> insertion;
  };
  // Prefix first, then suffix: "the cat" and "the hat" share "the " and "at", which leaves c
  // against h at offset 4. For "aa" to "aaa" the prefix takes both letters, so the new one is
  // placed at 2, not at 0.
  const Case cases[] = {
      {"one letter replaced", "the cat", "the hat", std::pair{4, 1}, std::pair{4, QStringLiteral("h")}},
      {"typed at the end", "the cat", "the cats", std::nullopt, std::pair{7, QStringLiteral("s")}},
      {"last letter deleted", "the cat", "the ca", std::pair{6, 1}, std::nullopt},
      {"equal", "the cat", "the cat", std::nullopt, std::nullopt},
      {"a repeated letter typed", "aa", "aaa", std::nullopt, std::pair{2, QStringLiteral("a")}},
      {"the middle of 100 KB", big, changed, std::pair{50000, 3}, std::pair{50000, QStringLiteral("xyz")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextDiff diff = CrdtDocumentAdapter::computeDiff(c.before, c.after);
    EXPECT_EQ(diff.deletion, c.deletion);
    EXPECT_EQ(diff.insertion, c.insertion);
  }
}

TEST(CrdtDocumentAdapterTest, AReceivedEditIsShiftedPastTheLaterLocalOnesOnly) {
  struct Case {
    const char* name;
    EditOperation remote;
    std::deque<EditOperation> local;
    std::vector<std::pair<qint64, qint64>> expected;  // offset, count (0 for an insert)
  };
  // Takes the end of the range, not a count: del(10, 2, 6) covers units 2 to 5. localDelete takes
  // a count instead.
  auto del = [](qint64 ts, qint64 from, qint64 to) {
    EditOperation o = remoteOp(QStringLiteral("delete"), ts, from);
    o.deleteCount = to - from;
    return o;
  };
  // Remote edits have timestamp 10, so local ones at 11 shift them and the one at 9 does not.
  // Deleting 2 to 6 across two units inserted at 4 splits into two units at 6 and two at 2; the
  // rear piece comes first, so applying it leaves the front offset valid. In the last row 15 to 40
  // moves to 16 to 41 and is cut at 20, leaving four.
  const Case cases[] = {
      {"insert after a later local insert before it", remoteOp("insert", 10, 5), {localInsert(11, 2, 3)}, {{8, 0}}},
      {"insert at the same offset as a later local one", remoteOp("insert", 10, 5), {localInsert(11, 5, 3)}, {{5, 0}}},
      {"an earlier local insert is known already", remoteOp("insert", 10, 5), {localInsert(9, 2, 3)}, {{5, 0}}},
      {"insert past a later local deletion", remoteOp("insert", 10, 8), {localDelete(11, 2, 3)}, {{5, 0}}},
      {"insert inside a later local deletion", remoteOp("insert", 10, 4), {localDelete(11, 2, 5)}, {{2, 0}}},
      {"delete across a later local insert", del(10, 2, 6), {localInsert(11, 4, 2)}, {{6, 2}, {2, 2}}},
      {"delete overlapping a later local delete", del(10, 2, 6), {localDelete(11, 3, 6)}, {{2, 1}}},
      {"delete wholly deleted already", del(10, 3, 5), {localDelete(11, 2, 6)}, {}},
      {"delete clamped to the node", del(10, 15, 40), {localInsert(11, 0, 1)}, {{16, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<qint64, qint64>> got;
    for (const EditOperation& o : CrdtDocumentAdapter::transformIncoming(c.remote, c.local, 20))
      got.emplace_back(o.offset, o.deleteCount.value_or(0));
    EXPECT_EQ(got, c.expected);
  }
}

class CrdtDocumentAdapterAttachedTest : public ::testing::Test {
 protected:
  // connect opens the channel that last() needs, and subscribed is reported before attaching, so
  // local edits are sent at once instead of queued.
  void SetUp() override {
    transport->connect(QStringLiteral("d1"), QStringLiteral("u1"));
    channels->last().status(RealtimeChannelStatus::subscribed, {});
    adapter.attach(*editor.document, *editor.editor);
  }
  // The edit takes the wire's route through JSON. Sending the posted events makes the transport
  // hand it on before the test looks at the document.
  void receive(const EditOperation& o) {
    channels->last().receive(o.toJson());
    QCoreApplication::sendPostedEvents();
  }
  void typed(const QString& node, int offset, const QString& text) {
    editor.type(node, offset, text);
    adapter.onLocalDocumentChanged();
  }
  // Type and offset of what the channel accepted, in sending order.
  std::vector<std::pair<QString, qint64>> sent() const {
    std::vector<std::pair<QString, qint64>> out;
    for (const Json& p : channels->last().sent) out.emplace_back(jsonString(p, "type"), jsonInt(p, "offset"));
    return out;
  }

  std::shared_ptr<ChannelsDouble> channels = std::make_shared<ChannelsDouble>();
  std::shared_ptr<SteppedWallClock> wall = std::make_shared<SteppedWallClock>();
  std::shared_ptr<YjsSyncService> transport = std::make_shared<YjsSyncService>(
      [this]() -> std::shared_ptr<RealtimeChannels> { return channels; }, wall);
  CrdtDocumentAdapter adapter{transport};
  // n1 has 16 units and n2 has 266; the long tail gives the last test 256 units to delete one at a
  // time.
  EditorFixture editor{{para(QStringLiteral("n1"), QStringLiteral("0123456789ABCDEF")),
                        para(QStringLiteral("n2"), QStringLiteral("0123456789") + QString(256, u'z'))}};
};

TEST_F(CrdtDocumentAdapterAttachedTest, LocalChangesTravelAndANewNodesTextGoesAsOneInsertionAtZero) {
  typed(QStringLiteral("n1"), 4, QStringLiteral("xy"));
  EXPECT_EQ(sent(), (std::vector<std::pair<QString, qint64>>{{"insert", 4}}));
  // Index 2 is behind n1 and n2. The adapter has no earlier text for the new node, so its whole
  // text counts as inserted.
  editor.run(std::make_shared<editor::InsertNodeAtIndexRequest>(2, para(QStringLiteral("n3"), QStringLiteral("fresh"))));
  adapter.onLocalDocumentChanged();
  ASSERT_EQ(channels->last().sent.size(), 2u);
  const Json& fresh = channels->last().sent.back();
  EXPECT_EQ(jsonString(fresh, "nodeId"), QStringLiteral("n3"));
  EXPECT_EQ(jsonInt(fresh, "offset"), 0);
  EXPECT_EQ(jsonString(fresh, "text"), QStringLiteral("fresh"));
  adapter.onLocalDocumentChanged();  // nothing changed: nothing sent
  EXPECT_EQ(channels->last().sent.size(), 2u);

  // A node removed here: its snapshot goes, and an edit received for it is skipped.
  LogCapture log;
  editor.run(std::make_shared<editor::DeleteNodeRequest>(QStringLiteral("n3")));
  adapter.onLocalDocumentChanged();
  receive(remoteOp(QStringLiteral("insert"), 1, 0, QStringLiteral("n3")));
  EXPECT_TRUE(log.contains(QStringLiteral("CrdtDocumentAdapter: Node n3 not found, skipping")));
}

TEST_F(CrdtDocumentAdapterAttachedTest, ReceivedEditsApplyOnceClampedAndUnknownKindsAreLogged) {
  LogCapture log;
  // 999 is far past the 16 units of n1, so the insertion lands at the end.
  EditOperation past = remoteOp(QStringLiteral("insert"), 1, 999);
  past.text = QStringLiteral("!");
  receive(past);
  EXPECT_EQ(editor.textOf("n1"), QStringLiteral("0123456789ABCDEF!"));
  // Local edits are stamped from the stepped wall clock, far above the received timestamps 1 and
  // 2, so this one counts as later than both.
  typed(QStringLiteral("n1"), 0, QStringLiteral("<"));
  receive(past);  // the same id again, after the node changed
  EXPECT_EQ(editor.textOf("n1"), QStringLiteral("<0123456789ABCDEF!"));

  // Shifted past the later "<", then stopped at the end.
  EditOperation tail = remoteOp(QStringLiteral("delete"), 2, 15);
  // The "<" moves the start from 15 to 16. The text now has 18 units, so the count of 999 shrinks
  // to two and takes "F!".
  tail.deleteCount = 999;
  receive(tail);
  EXPECT_EQ(editor.textOf("n1"), QStringLiteral("<0123456789ABCDE"));
  receive(remoteOp(QStringLiteral("shuffle"), 3, 0));
  EXPECT_TRUE(log.contains(QStringLiteral("CrdtDocumentAdapter: Unknown operation type: shuffle")));
  // Received edits never travel back out: only the writer's "<" was sent.
  adapter.onLocalDocumentChanged();
  EXPECT_EQ(channels->last().sent.size(), 1u);
}

TEST_F(CrdtDocumentAdapterAttachedTest, ACollaboratorsInsertLeavesTheCaretAndTheUndoHistoryToTheWriter) {
  // The caret is set again after typing, so it stands at 10, in front of the "w". Three units
  // arriving at 2 must move it to 13, still in front of the "w".
  editor.caret(QStringLiteral("n1"), 10);
  typed(QStringLiteral("n1"), 10, QStringLiteral("w"));  // the writer's typing run
  editor.caret(QStringLiteral("n1"), 10);
  EditOperation theirs = remoteOp(QStringLiteral("insert"), 1, 2);
  theirs.text = QStringLiteral("abc");
  receive(theirs);
  EXPECT_EQ(editor.textOf("n1"), QStringLiteral("01abc23456789wABCDEF"));
  const auto* caret = editor.composer->selection()->extent().nodePositionAs<editor::TextNodePosition>();
  // The cast gives null when the caret is not in a text node, so it is checked before use.
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ(caret->offset(), 13);

  editor.run(std::make_shared<editor::InsertPlainTextAtCaretRequest>(QStringLiteral("!")));
  adapter.onLocalDocumentChanged();
  EXPECT_EQ(editor.textOf("n1"), QStringLiteral("01abc23456789!wABCDEF"));
  // Undo takes back the writer's "!" and leaves the "abc" that came from the collaborator.
  editor.editor->undo();
  EXPECT_EQ(editor.textOf("n1"), QStringLiteral("01abc23456789wABCDEF"));
}

TEST_F(CrdtDocumentAdapterAttachedTest, OnlyTheNewest256LocalOperationsOfANodeCount) {
  // 44 old insertions before offset 50, then 256 deletions after it: the
  // insertions no longer count, so the received one stays at 50.
  for (int i = 0; i < 44; ++i) typed(QStringLiteral("n2"), 0, QStringLiteral("a"));
  // After the 44 insertions n2 has 310 units; taking the last one 256 times leaves 54. The
  // deletions all lie at offset 54 or beyond, so they do not move an insertion at 50.
  for (int i = 0; i < kLocalOperationsPerNode; ++i) {
    const int end = static_cast<int>(editor.textOf("n2").size());
    editor.run(std::make_shared<editor::DeleteContentRequest>(
        editor::DocumentRange(DocumentPosition::text("n2", end - 1), DocumentPosition::text("n2", end))));
    adapter.onLocalDocumentChanged();
  }
  EditOperation early = remoteOp(QStringLiteral("insert"), 1, 50, QStringLiteral("n2"));
  early.text = QStringLiteral("R");
  receive(early);
  const QString text = editor.textOf("n2");
  // Had the old insertions still counted, the offset would have been 50 + 44 = 94, cut to the end
  // of the text at 54.
  EXPECT_EQ(text.indexOf(u'R'), 50) << text.toStdString();
}

}  // namespace
}  // namespace tellwick::collaboration
