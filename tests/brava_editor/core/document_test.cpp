/*
 * Tests the ordered node list of a document together with the positions, ranges and selections
 * that point into it. Positions name a node by id, so putting two of them in order needs the
 * document to find which node comes first; an unknown id is an error there. The later tests edit
 * the list directly and check id lookups, which must follow each shift of the nodes. They go on to
 * how a transaction's end reaches listeners and how recorded changes are undone and applied again.
 */
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/paragraph_node.h"

#include <gtest/gtest.h>

#include <random>

namespace tellwick::editor {
namespace {

// The default text has ten characters, which leaves room for the offsets used below. Nodes compare
// by value, so two calls with the same arguments give equal nodes, and the tests use that to write
// expected documents.
NodePtr para(const QString& id, const QString& text = QStringLiteral("0123456789")) {
  return ParagraphNode::make(id, SpannedText(text));
}

QStringList idsOf(const MutableDocument& doc) {
  QStringList ids;
  for (const auto& n : doc) ids << n->id();
  return ids;
}

DocumentPosition at(const char* id, int offset, TextAffinity affinity = TextAffinity::downstream) {
  return DocumentPosition::text(QString::fromUtf8(id), offset, affinity);
}

// For nodes without text, such as a rule, which have an upstream and a downstream side in place of
// offsets.
DocumentPosition edge(const char* id, TextAffinity affinity) {
  return DocumentPosition(QString::fromUtf8(id), UpstreamDownstreamNodePosition::of(affinity));
}

TEST(DocumentPositions, AffinityTable) {
  MutableDocument doc({para("a"), std::make_shared<HorizontalRuleNode>("h"), para("b")});
  const auto up = TextAffinity::upstream;
  const auto down = TextAffinity::downstream;
  struct Case {
    const char* name;
    DocumentPosition from;
    DocumentPosition to;
    TextAffinity expected;
  };
  // Downstream means that the second position lies at or after the first, so identical positions
  // answer downstream. At the same text offset the affinity breaks the tie: from 3 downstream to 3
  // upstream answers upstream. Between different nodes only the order of the nodes matters, as
  // with b at 0 and the rule above it.
  const std::vector<Case> cases = {
      {"text 5 to 2", at("a", 5), at("a", 2), up},
      {"text 2 to 5", at("a", 2), at("a", 5), down},
      {"text 3 to 3", at("a", 3), at("a", 3), down},
      {"same offset, other affinity: the second comes first", at("a", 3, down), at("a", 3, up), up},
      {"block upstream to downstream", edge("h", up), edge("h", down), down},
      {"block downstream to upstream", edge("h", down), edge("h", up), up},
      {"block downstream to downstream", edge("h", down), edge("h", down), down},
      {"across nodes forward", at("a", 9), at("b", 0), down},
      {"across nodes backward", at("b", 0), edge("h", up), up},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InspectDocumentAffinity::getAffinityBetween(doc, c.from, c.to), c.expected);
  }
}

TEST(DocumentPositions, SelectionsAndRanges) {
  MutableDocument doc({para("a"), para("b")});
  // The ends differ in affinity only, which still counts as collapsed.
  EXPECT_TRUE(DocumentSelection(at("a", 3, TextAffinity::upstream), at("a", 3)).isCollapsed());

  const DocumentRange ordered(at("a", 1), at("b", 2));
  const DocumentRange normalized = ordered.normalize(doc);
  // Raw pointers are compared: a range already in order must keep the very same position objects.
  // The reversed range below has its ends swapped to match.
  EXPECT_EQ(normalized.start().nodePosition().get(), ordered.start().nodePosition().get());
  EXPECT_EQ(normalized.end().nodePosition().get(), ordered.end().nodePosition().get());
  EXPECT_EQ(DocumentRange(at("b", 2), at("a", 1)).normalize(doc), ordered);

  // A selection has a direction, so it does not equal a plain range with the same two ends.
  EXPECT_FALSE(DocumentSelection(at("a", 1), at("b", 2)) == ordered);
  EXPECT_EQ(DocumentSelection(at("a", 1), at("b", 2)), DocumentSelection(at("a", 1), at("b", 2)));

  const DocumentSelection backward(at("b", 2), at("a", 1));
  // The base is b at 2 and the extent a at 1. Collapsing goes by document order and not by base
  // and extent, so upstream gives a at 1.
  EXPECT_EQ(backward.collapseUpstream(doc), DocumentSelection::collapsed(at("a", 1)));
  EXPECT_EQ(backward.collapseDownstream(doc), DocumentSelection::collapsed(at("b", 2)));

  for (const auto& p : {at("a", 1), at("b", 2), at("a", 7)}) {
    // Both ends count as inside, even though the selection runs backward, and b at 3 is just past
    // it. A collapsed selection contains nothing, not even its own position.
    EXPECT_TRUE(InspectDocumentSelection::doesSelectionContainPosition(doc, backward, p));
    EXPECT_FALSE(InspectDocumentSelection::doesSelectionContainPosition(doc, DocumentSelection::collapsed(p), p));
  }
  EXPECT_FALSE(InspectDocumentSelection::doesSelectionContainPosition(doc, backward, at("b", 3)));

  EXPECT_EQ(DocumentSelection::collapsed(at("a", 3)).toString(), "[Selection] - a: 3");
  EXPECT_EQ(DocumentSelection(at("a", 1), at("a", 4)).toString(), "[Selection] - a: [1, 4]");
}

TEST(DocumentPositions, UnknownNodeFails) {
  MutableDocument doc({para("a")});
  // The missing node appears as the second position, as the first and as the extent, so a lookup
  // that checked just one side would be noticed.
  const std::vector<std::function<void()>> calls = {
      [&] { InspectDocumentAffinity::getAffinityBetween(doc, at("a", 0), at("gone", 0)); },
      [&] { DocumentRange(at("gone", 0), at("a", 1)).normalize(doc); },
      [&] { DocumentSelection(at("a", 1), at("gone", 0)).collapseUpstream(doc); },
      [&] { doc.getNodesInside(at("a", 0), at("gone", 0)); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE() << "no failure";
    } catch (const EditorException& e) {
      EXPECT_TRUE(e.message().startsWith("No such position in document: [DocumentPosition] - node: \"")) << e.what();
    }
  }
}

TEST(MutableDocumentTest, InsertionLookupAndReplacementEdges) {
  MutableDocument doc({para("a"), para("b"), para("c")});
  // An index equal to the node count appends. Beyond that, 5 with four nodes, the call does
  // nothing, while a negative index throws.
  doc.insertNodeAt(3, para("d"));
  EXPECT_EQ(idsOf(doc), QStringList({"a", "b", "c", "d"}));
  doc.insertNodeAt(5, para("x"));
  EXPECT_EQ(doc.nodeCount(), 4);
  EXPECT_THROW(doc.insertNodeAt(-1, para("x")), EditorException);
  // The two neighbours treat an unknown id differently: inserting after it does nothing, inserting
  // before it throws. Neither changes the list.
  doc.insertNodeAfter("gone", para("x"));
  EXPECT_EQ(doc.nodeCount(), 4);
  EXPECT_THROW(doc.insertNodeBefore("gone", para("x")), EditorException);
  EXPECT_EQ(doc.nodeCount(), 4);
  doc.insertNodeBefore("b", para("ab"));
  doc.insertNodeAfter("d", para("e"));
  EXPECT_EQ(idsOf(doc), QStringList({"a", "ab", "b", "c", "d", "e"}));

  EXPECT_EQ(doc.getNodeAt(-1), nullptr);
  EXPECT_EQ(doc.getNodeAt(doc.nodeCount()), nullptr);
  EXPECT_EQ(doc.getNodeBeforeById("a"), nullptr);
  EXPECT_EQ(doc.getNodeAfterById("e"), nullptr);
  EXPECT_EQ(doc.getNodeAfterById("a")->id(), "ab");
  EXPECT_EQ(doc.getNodeIndexById("gone"), -1);

  // A distinct but equal node is found by value.
  doc.replaceNode(*para("c"), para("c", "new"));
  EXPECT_EQ(static_cast<const TextNode&>(*doc.getNodeById("c")).text().plainText(), "new");
  try {
    doc.replaceNode(*para("zz"), para("y"));
    ADD_FAILURE();
  } catch (const EditorException& e) {
    EXPECT_EQ(e.message(), "Could not find oldNode: zz");
  }
  try {
    doc.replaceNodeById("zz", para("y"));
    ADD_FAILURE();
  } catch (const EditorException& e) {
    EXPECT_EQ(e.message(), "Could not find node with ID: zz");
  }
  // The result tells whether a node was removed, so a second try with the same id answers false.
  // Node b then moves from index 2 to 1.
  EXPECT_TRUE(doc.deleteNode("ab"));
  EXPECT_FALSE(doc.deleteNode("ab"));
  EXPECT_EQ(doc.getNodeIndexById("b"), 1);

  MutableDocument one({para("a"), para("b")});
  MutableDocument two({para("a"), para("b")});
  EXPECT_TRUE(one == two);
}

TEST(MutableDocumentTest, DuplicateIdsAnswerTheLaterNode) {
  // Both nodes have the id a. Lookup and replacement by id must agree on the later one, index 1,
  // and leave the first untouched.
  MutableDocument doc({para("a", "first"), para("a", "second")});
  EXPECT_EQ(doc.getNodeIndexById("a"), 1);
  doc.replaceNodeById("a", para("a", "third"));
  EXPECT_EQ(static_cast<const TextNode&>(*doc.getNodeAt(0)).text().plainText(), "first");
  EXPECT_EQ(static_cast<const TextNode&>(*doc.getNodeById("a")).text().plainText(), "third");
}

TEST(MutableDocumentTest, IdCachesAgreeWithTheListAfterARandomRun) {
  std::vector<NodePtr> nodes;
  for (int i = 0; i < 2000; ++i) nodes.push_back(para(QStringLiteral("n%1").arg(i)));
  MutableDocument doc(nodes);
  // A fixed seed makes each run take the same steps, so a failure can be repeated. New ids start
  // at 2000, after those of the initial nodes, so no id is used twice for different nodes.
  std::mt19937 rng(21);
  int next = 2000;
  auto check = [&] {
    for (int i = 0; i < doc.nodeCount(); ++i) {
      const QString id = doc.getNodeAt(i)->id();
      ASSERT_EQ(doc.getNodeIndexById(id), i) << id.toStdString();
      ASSERT_EQ(doc.getNodeById(id), doc.getNodeAt(i));
    }
  };
  for (int step = 0; step < 3000; ++step) {
    const int count = doc.nodeCount();
    const int index = count ? static_cast<int>(rng() % static_cast<unsigned>(count)) : 0;
    // Holds the id that this step takes out of the document, and stays empty when no id goes away.
    QString gone;
    // Two of the five operations insert, one deletes and two replace, so the list tends to grow
    // during the run.
    switch (rng() % 5) {
      case 0: doc.insertNodeAt(index, para(QStringLiteral("n%1").arg(next++))); break;
      case 1:
        gone = doc.getNodeAt(index)->id();
        doc.deleteNode(gone);
        break;
      // The id stays the same, so its index must stay valid. Case 4 replaces a node under a new
      // id, and there the old id has to stop answering.
      case 2: doc.replaceNodeById(doc.getNodeAt(index)->id(), para(doc.getNodeAt(index)->id(), "x")); break;
      case 3: doc.insertNodeAfter(doc.getNodeAt(index)->id(), para(QStringLiteral("n%1").arg(next++))); break;
      case 4:
        gone = doc.getNodeAt(index)->id();
        doc.replaceNodeById(gone, para(QStringLiteral("n%1").arg(next++)));
        break;
    }
    // Removed ids answer nothing.
    ASSERT_EQ(doc.getNodeIndexById("never"), -1);
    if (!gone.isEmpty()) {
      ASSERT_EQ(doc.getNodeIndexById(gone), -1);
    }
    // Lookups between rebuilds, of entries last read before many shifts.
    for (int k = 0; k < 3; ++k) {
      const int i = static_cast<int>(rng() % static_cast<unsigned>(doc.nodeCount()));
      ASSERT_EQ(doc.getNodeIndexById(doc.getNodeAt(i)->id()), i) << "step " << step;
    }
    // The full comparison reads the whole list, so it runs only at every 500th step and once more
    // at the end.
    if (step % 500 == 0) check();
  }
  check();
}

TEST(MutableDocumentTest, ListenersHearDocumentEditsOnly) {
  MutableDocument doc({para("a")});
  int calls = 0;
  // Starts at 99, which no log in this test can reach, so a listener that never ran would be
  // noticed.
  std::size_t lastCount = 99;
  doc.addListener([&](const DocumentChangeLog& log) {
    ++calls;
    lastCount = log.changes.size();
  });
  const DocumentSelection sel = DocumentSelection::collapsed(at("a", 1));
  doc.onTransactionStart();
  doc.onTransactionEnd({std::make_shared<SelectionChangeEvent>(std::nullopt, sel, SelectionChangeType::placeCaret)});
  EXPECT_EQ(calls, 0);

  // The log passed on holds one change although two events were given, because selection events
  // are left out. A transaction with selection events only, as above, calls nobody.
  doc.onTransactionEnd({DocumentEdit::of(std::make_shared<NodeChangeEvent>("a")),
                        std::make_shared<SelectionChangeEvent>(std::nullopt, sel, SelectionChangeType::placeCaret)});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lastCount, 1u);

  doc.insertNodeAt(1, para("b"));
  // Reset goes back to the nodes the document was built with. The next transaction end then
  // notifies even without events, with an empty log, and the one after it is silent again.
  doc.reset();
  EXPECT_EQ(idsOf(doc), QStringList({"a"}));
  doc.onTransactionStart();
  doc.onTransactionEnd({});
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(lastCount, 0u);
  doc.onTransactionEnd({});
  EXPECT_EQ(calls, 2);
}

TEST(MutableDocumentTest, AListenerChangingTheListDoesNotDisturbTheRound) {
  MutableDocument doc({para("a")});
  QStringList heard;
  // The first listener captures this by reference and reads it only when it runs, by which time
  // the second listener's id has been stored.
  int second = 0;
  int first = doc.addListener([&](const DocumentChangeLog&) {
    heard << "first";
    doc.removeListener(second);
    doc.addListener([&](const DocumentChangeLog&) { heard << "added"; });
  });
  second = doc.addListener([&](const DocumentChangeLog&) { heard << "second"; });
  (void)first;
  doc.onTransactionEnd({DocumentEdit::of(std::make_shared<NodeChangeEvent>("a"))});
  // The round keeps to the listeners present when it began: the one removed on the way is still
  // called, and the one added has to wait for a later round.
  EXPECT_EQ(heard, QStringList({"first", "second"}));
}

TEST(MutableDocumentTest, RecordedChangesRevertAndReapply) {
  MutableDocument doc({para("a"), para("b"), para("c")});
  std::vector<NodeListChange> changes;
  // The document writes into this local vector through a pointer, so the recorder must be detached
  // while the vector still exists. Detaching it before the revert also keeps the revert from
  // adding to the list it is reading.
  doc.setChangeRecorder(&changes);
  doc.replaceNodeById("b", para("b", "changed"));
  doc.deleteNode("a");
  doc.insertNodeAt(2, para("d"));
  doc.insertNodeBefore("b", para("z"));
  doc.setChangeRecorder(nullptr);
  // The list goes from a, b, c to b, c, then b, c, d and finally z, b, c, d. This copy holds that
  // end state for the comparison after reapplying, where d has index 3.
  MutableDocument after(doc.nodes());
  doc.revertChanges(changes);
  EXPECT_TRUE(doc == MutableDocument({para("a"), para("b"), para("c")}));
  doc.reapplyChanges(changes);
  EXPECT_TRUE(doc == after);
  EXPECT_EQ(doc.getNodeIndexById("d"), 3);
}

}  // namespace
}  // namespace tellwick::editor
