/*
 * Checks that the presenter follows edits and selection changes step by step and reports exactly
 * what changed. A test attaches a recording listener, edits through an Editor or a styler, which
 * marks a phase dirty, and calls updateViewModel, which delivers the change lists. Later groups
 * look at each node's share of a selection, at layout metadata and at which objects are reused.
 * The last tests compare the updated presenter with a fresh one built from the same document and
 * composer, after random edits and during a drag.
 */
#include "brava_editor/core/editor_exception.h"
#include "presentation_fixture.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

namespace tellwick::editor {
namespace {

using namespace testing;

bool sameTextSelection(const std::optional<TextNodeSelection>& a, const TextNodeSelection& b) {
  return a && a->equals(b);
}

// The callbacks hold this, so a recorder must not be copied or moved, and must not be notified
// after its end.
struct RecordingListener {
  int dirty = 0;
  std::vector<ViewModelChanges> changes;
  PresenterListenerPtr listener = std::make_shared<SingleColumnLayoutPresenterChangeListener>();
  explicit RecordingListener(bool withDirty = true) {
    // Without it the callback stays empty, which also covers a listener that wants to hear of
    // changes but not of dirty marks.
    if (withDirty) listener->onPresenterMarkedDirty = [this] { ++dirty; };
    listener->onViewModelChange = [this](const ViewModelChanges& c) { changes.push_back(c); };
  }
};

// Runs a script as one transaction through a real editor.
struct EditorSetup : PresenterSetup {
  Editor editor;
  explicit EditorSetup(std::vector<NodePtr> nodes)
      : PresenterSetup(std::move(nodes)),
        editor({{QStringLiteral("document"), document}, {QStringLiteral("composer"), composer}},
               {handleScriptedRequest, handleChangeSelectionRequest}) {}
  void run(ScriptedRequest::Script script) { editor.execute(std::make_shared<ScriptedRequest>(std::move(script))); }
  // Goes through the editor as a command, as a user's caret placement would, unlike select, which
  // sets the notifier straight.
  void moveSelection(const DocumentSelection& selection) {
    editor.execute(std::make_shared<ChangeSelectionRequest>(selection, SelectionChangeType::placeCaret,
                                                            QStringLiteral("userInteraction")));
  }
  // The old node is looked up by the new one's id, so a replacement must keep the id, whatever its
  // type.
  void replace(const NodePtr& node) {
    // The script is copied into a command, so it captures the node pointer by value and not the
    // reference.
    run([node](MutableDocument& d) {
      d.replaceNodeById(node->id(), node);
      return EditEvents{changed(node->id())};
    });
  }
};

QStringList ids(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* id : list) out << QString::fromLatin1(id);
  return out;
}

TEST(PresenterTest, TwoDirtyMarksBeforeAnUpdateGiveOneNotice) {
  EditorSetup setup({paragraph("a", "one"), paragraph("b", "two")});
  RecordingListener recorder;
  setup.presenter->addChangeListener(recorder.listener);
  // Adding the same listener twice must not double its notices: one dirty mark and one change list
  // are expected below.
  setup.presenter->addChangeListener(recorder.listener);
  setup.selectionStyler->markDirty();
  EXPECT_EQ(setup.presenter->earliestDirtyPhase(), 3);
  // The edit moves the earliest dirty phase from 3 back to 0. The presenter was dirty already, so
  // the listener is not told a second time.
  setup.replace(paragraph("a", "one!"));
  EXPECT_EQ(recorder.dirty, 1);
  EXPECT_EQ(setup.presenter->earliestDirtyPhase(), 0);
  setup.presenter->updateViewModel();
  ASSERT_EQ(recorder.changes.size(), 1u);
  EXPECT_EQ(recorder.changes[0].changedComponents, ids({"a"}));
  // Clean: nothing happens.
  setup.presenter->updateViewModel();
  EXPECT_EQ(recorder.changes.size(), 1u);
}

TEST(PresenterTest, InsertingAtTheTopAddsOneAndMovesTheRest) {
  EditorSetup setup({paragraph("a", "one"), paragraph("b", "two"), paragraph("c", "three")});
  RecordingListener recorder(false);
  setup.presenter->addChangeListener(recorder.listener);
  setup.run([](MutableDocument& d) {
    d.insertNodeAt(0, paragraph("n", "new"));
    return EditEvents{inserted("n", 0)};
  });
  setup.presenter->updateViewModel();
  ASSERT_EQ(recorder.changes.size(), 1u);
  const ViewModelChanges& c = recorder.changes[0];
  EXPECT_EQ(c.addedComponents, ids({"n"}));
  // The old nodes sit one place lower with equal view models, so they are listed as moved and not
  // as changed too.
  EXPECT_EQ(c.movedComponents, ids({"a", "b", "c"}));
  EXPECT_TRUE(c.changedComponents.isEmpty());
  EXPECT_TRUE(c.removedComponents.isEmpty());
}

TEST(PresenterTest, ParagraphTurnedIntoAListItemIsReportedRemovedOnly) {
  EditorSetup setup({paragraph("a", "one"), paragraph("b", "two")});
  RecordingListener recorder;
  setup.presenter->addChangeListener(recorder.listener);
  setup.replace(unordered("a", "one"));
  setup.presenter->updateViewModel();
  ASSERT_EQ(recorder.changes.size(), 1u);
  // The fourth list is the removed one. The node keeps its id but its view model has another type,
  // and that is reported as a removal with nothing added, moved or changed.
  EXPECT_EQ(recorder.changes[0], (ViewModelChanges{{}, {}, {}, ids({"a"})}));
}

TEST(PresenterTest, AnUnchangedResultNotifiesNobody) {
  EditorSetup setup({paragraph("a", "one"), paragraph("b", "two")});
  RecordingListener recorder;
  setup.presenter->addChangeListener(recorder.listener);
  // An equal node still comes with a change event, so the presenter turns dirty. The update then
  // finds an equal result and stays silent.
  setup.replace(paragraph("a", "one"));
  setup.presenter->updateViewModel();
  EXPECT_EQ(recorder.dirty, 1);
  EXPECT_TRUE(recorder.changes.empty());
}

TEST(PresenterTest, EmptyDocumentThenAnAddedNode) {
  EditorSetup setup({});
  // No nodes give an empty list, not a failure.
  EXPECT_TRUE(setup.viewModel().componentViewModels().isEmpty());
  RecordingListener recorder;
  setup.presenter->addChangeListener(recorder.listener);
  setup.run([](MutableDocument& d) {
    d.insertNodeAt(0, paragraph("a", "one"));
    return EditEvents{inserted("a", 0)};
  });
  setup.presenter->updateViewModel();
  ASSERT_EQ(recorder.changes.size(), 1u);
  EXPECT_EQ(recorder.changes[0].addedComponents, ids({"a"}));
  // The only node is the last: it gets the bottom padding.
  EXPECT_EQ(setup.vm<ParagraphComponentViewModel>("a")->padding.bottom, 96);
}

TEST(PresenterTest, ANodeNoBuilderTakesFailsAndKeepsThePresenterDirty) {
  auto document = std::make_shared<MutableDocument>(std::vector<NodePtr>{paragraph("a", "one")});
  // The only builder here takes paragraphs, so the plain block inserted below finds none that
  // answers.
  SingleColumnLayoutPresenter presenter({std::make_shared<ParagraphComponentBuilder>()}, document,
                                        {std::make_shared<SingleColumnStylesheetStyler>(defaultStylesheet())});
  auto composer = std::make_shared<MutableDocumentComposer>();
  Editor editor({{QStringLiteral("document"), document}, {QStringLiteral("composer"), composer}}, {handleScriptedRequest});
  editor.execute(std::make_shared<ScriptedRequest>([](MutableDocument& d) {
    d.insertNodeAt(1, bare("x"));
    return EditEvents{inserted("x", 1)};
  }));
  try {
    presenter.updateViewModel();
    FAIL() << "expected the update to fail";
  } catch (const EditorException& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), "Couldn't find styler to create component for document node: PlainBlockNode");
  }
  // The failed update leaves the presenter dirty and keeps the old view model with its one
  // component, so nothing half built is shown.
  EXPECT_TRUE(presenter.isDirty());
  EXPECT_EQ(presenter.viewModel().componentViewModels().size(), 1);
}

// A builder that counts what it is asked; it takes plain blocks only.
struct AskedBuilder final : ComponentBuilder {
  explicit AskedBuilder(bool byClass) : byClass(byClass) {}
  bool byClass;
  // Mutable because createViewModel is const and still has to count.
  mutable std::map<QString, int> asked;  // by node id
  MutableComponentViewModelPtr createViewModel(const MutableDocument&, const DocumentNode& node) const override {
    // Counted before the type check, so a refusal counts as a question too.
    ++asked[node.id()];
    if (!dynamic_cast<const PlainBlockNode*>(&node)) return nullptr;
    return std::make_shared<HorizontalRuleComponentViewModel>(node.id(), std::nullopt);
  }
  // True promises that a refusal holds for the node's whole class, so the presenter may skip this
  // builder for other nodes of that class.
  bool answersByClass() const override { return byClass; }
};

TEST(PresenterTest, ABuilderAnsweringByClassIsAskedOncePerClassItRefusesAndStillTakesItsOwn) {
  auto document = std::make_shared<MutableDocument>(
      std::vector<NodePtr>{paragraph("a", "one"), paragraph("b", "two"), bare("x")});
  // Both take plain blocks; the second is reached only for the paragraphs.
  auto byClass = std::make_shared<AskedBuilder>(true);
  auto everyNode = std::make_shared<AskedBuilder>(false);
  std::vector<ComponentBuilderPtr> builders{byClass, everyNode};
  // The default builders come after the two counting ones, so a paragraph reaches its own builder
  // once both have refused or been skipped.
  for (auto& b : defaultComponentBuilders()) builders.push_back(b);
  SingleColumnLayoutPresenter presenter(builders, document,
                                        {std::make_shared<SingleColumnStylesheetStyler>(defaultStylesheet())});
  auto composer = std::make_shared<MutableDocumentComposer>();
  Editor editor({{QStringLiteral("document"), document}, {QStringLiteral("composer"), composer}}, {handleScriptedRequest});
  // The first build: byClass is asked for a, refuses, and is skipped for b; everyNode is asked for
  // both. The plain block x is taken by byClass and never gets to everyNode.
  presenter.updateViewModel();
  // A letter in a paragraph, then a new plain block at the top (it and the
  // paragraph after it are built again).
  editor.execute(std::make_shared<ScriptedRequest>([](MutableDocument& d) {
    d.replaceNodeById(QStringLiteral("b"), paragraph("b", "twos"));
    return EditEvents{changed("b")};
  }));
  presenter.updateViewModel();
  editor.execute(std::make_shared<ScriptedRequest>([](MutableDocument& d) {
    d.insertNodeAt(0, bare("y"));
    return EditEvents{inserted("y", 0)};
  }));
  presenter.updateViewModel();

  struct Case {
    const char* node;
    int byClassAsks;
    int everyNodeAsks;
    bool plainBlockModel;
  };
  // For everyNode, b counts 2 through the first build and its added letter, and a counts 2 through
  // the first build and the insertion above it. The count of 1 for x shows that it was not built
  // again, and the 1 for a in byClass that a refusal is remembered from one update to the next.
  const Case cases[] = {
      {"a", 1, 2, false},  // refused once for the paragraphs' class
      {"b", 0, 2, false},  // not asked again for a paragraph; the other builder is
      {"x", 1, 0, true},
      {"y", 1, 0, true},  // a class it takes is asked at each build
  };
  for (const Case& c : cases) {
    const QString id = QString::fromLatin1(c.node);
    // A node that was never asked about is missing from the map, and the lookup then gives 0.
    EXPECT_EQ(byClass->asked[id], c.byClassAsks) << c.node;
    EXPECT_EQ(everyNode->asked[id], c.everyNodeAsks) << c.node;
    const auto vm = presenter.viewModel().getComponentViewModelByNodeId(id);
    ASSERT_TRUE(vm) << c.node;
    EXPECT_EQ(dynamic_cast<const HorizontalRuleComponentViewModel*>(vm.get()) != nullptr, c.plainBlockModel) << c.node;
  }
}

// Selection shares.

struct Share {
  bool isExtent;
  bool highlightWhenEmpty;
  friend bool operator==(const Share&, const Share&) = default;
};

// A text view model shows no extent flag, so false stands in for it, and a missing selection is
// recorded as a failure. For the other kinds the selection is used unchecked, so the caller must
// first make sure that there is one.
Share shareOf(const PresenterSetup& setup, const char* id) {
  const auto vm = setup.viewModel().getComponentViewModelByNodeId(QString::fromLatin1(id));
  if (const auto* text = dynamic_cast<const TextComponentViewModel*>(vm.get())) {
    EXPECT_TRUE(text->selection.has_value()) << id;
    return {false, text->highlightWhenEmpty};
  }
  const auto* aware = dynamic_cast<const SelectionAwareViewModelMixin*>(vm.get());
  return {aware->selection->isExtent(), aware->selection->highlightWhenEmpty()};
}

TEST(SelectionStylerTest, DownwardAndUpwardSelectionsGiveEachNodeItsShare) {
  PresenterSetup setup({paragraph("a", "alpha"), paragraph("b", "beta"), paragraph("c", "gamma"), paragraph("d", "x")});
  // The selection starts in a at 2 and ends in c at 3. So a gets 2 to its end at 5, b all of its 4
  // characters, c gets 0 to 3, and d nothing. The highlight for empty text is on where the
  // selection runs on to the next node, and off in c, where it ends.
  setup.select(DocumentPosition::text("a", 2), DocumentPosition::text("c", 3));
  setup.presenter->updateViewModel();
  auto text = [&](const char* id) { return setup.vm<ParagraphComponentViewModel>(QString::fromLatin1(id)); };
  EXPECT_TRUE(sameTextSelection(text("a")->selection, TextNodeSelection(2, 5)));
  EXPECT_TRUE(text("a")->highlightWhenEmpty);
  EXPECT_TRUE(sameTextSelection(text("b")->selection, TextNodeSelection(0, 4)));
  EXPECT_TRUE(text("b")->highlightWhenEmpty);
  EXPECT_TRUE(sameTextSelection(text("c")->selection, TextNodeSelection(0, 3)));
  EXPECT_FALSE(text("c")->highlightWhenEmpty);
  EXPECT_FALSE(text("d")->selection.has_value());
  EXPECT_FALSE(text("d")->highlightWhenEmpty);
  EXPECT_EQ(text("b")->selectionColor, kSelectionColor);

  // The same upwards: the share of a runs backwards from its end at 5 to 3, while that of b reads
  // 0 to 1. The highlight for empty text is off in a, which holds the extent, and on in b.
  setup.select(DocumentPosition::text("b", 1), DocumentPosition::text("a", 3));
  // The selections from before must not linger: c was selected in the first part and has to be
  // clear after this update.
  setup.presenter->updateViewModel();
  EXPECT_TRUE(sameTextSelection(text("a")->selection, TextNodeSelection(5, 3)));
  EXPECT_FALSE(text("a")->highlightWhenEmpty);
  EXPECT_TRUE(sameTextSelection(text("b")->selection, TextNodeSelection(0, 1)));
  EXPECT_TRUE(text("b")->highlightWhenEmpty);
  EXPECT_FALSE(text("c")->selection.has_value());
}

TEST(SelectionStylerTest, BlockInsideASelectionIsFullySelected) {
  PresenterSetup setup({paragraph("a", "alpha"), image("i", "https://example.org/a.png"), paragraph("c", "gamma")});
  setup.select(DocumentPosition::text("a", 1), DocumentPosition::text("c", 2));
  setup.presenter->updateViewModel();
  const auto img = setup.vm<ImageComponentViewModel>("i");
  ASSERT_TRUE(img->selection.has_value());
  EXPECT_EQ(shareOf(setup, "i"), (Share{false, true}));
  // The selection is held by its base type, so the cast also checks that a block gets an upstream
  // and downstream selection. From upstream to downstream means all of the block.
  const auto* selection = dynamic_cast<const UpstreamDownstreamNodeSelection*>(img->selection->nodeSelection().get());
  ASSERT_TRUE(selection);
  EXPECT_EQ(selection->base().affinity(), TextAffinity::upstream);
  EXPECT_EQ(selection->extent().affinity(), TextAffinity::downstream);
  EXPECT_EQ(img->selectionColor, kSelectionColor);
}

TEST(SelectionStylerTest, EqualStylesAndAnUnchangedCaretFlagDoNotMarkDirty) {
  PresenterSetup setup({paragraph("a", "alpha")});
  RecordingListener recorder;
  setup.presenter->addChangeListener(recorder.listener);
  // Equal to the styles the styler was made with, so there is nothing to redo. The caret flag set
  // next is taken to be false already, and it must not mark anything either.
  setup.selectionStyler->setSelectionStyles(SelectionStyles{kSelectionColor});
  setup.selectionStyler->setShouldDocumentShowCaret(false);
  EXPECT_EQ(recorder.dirty, 0);
  setup.selectionStyler->setSelectionStyles(SelectionStyles{QColor(Qt::red)});
  EXPECT_EQ(recorder.dirty, 1);
  // The colour is what a selected paragraph paints with.
  setup.select(DocumentPosition::text("a", 1), DocumentPosition::text("a", 3));
  setup.presenter->updateViewModel();
  EXPECT_EQ(setup.vm<ParagraphComponentViewModel>("a")->selectionColor, QColor(Qt::red));
}

TEST(CustomComponentStylerTest, LayoutMetadataOverridesTheStylesheetWhenItHasTheRightShape) {
  auto withLayout = [](const char* id, MetadataValue layout) {
    return ParagraphNode::make(QString::fromLatin1(id), SpannedText("x"), 0,
                               {{QStringLiteral("singleColumnLayout"), std::move(layout)}});
  };
  // One real and one whole number, since both kinds are accepted for a length. Right and bottom
  // are left out on purpose.
  MetadataMap padding{{QStringLiteral("left"), 5.0}, {QStringLiteral("top"), 6}};
  PresenterSetup setup({withLayout("real", MetadataMap{{QStringLiteral("width"), 400.0}}),
                        withLayout("int", MetadataMap{{QStringLiteral("width"), 300}, {QStringLiteral("padding"), padding}}),
                        withLayout("text", MetadataMap{{QStringLiteral("width"), QStringLiteral("wide")}}),
                        withLayout("list", MetadataValue::List{MetadataValue(1.0)}),
                        withLayout("badPad", MetadataMap{{QStringLiteral("padding"), 3.0}}), paragraph("plain", "y")});
  EXPECT_EQ(setup.vm<ParagraphComponentViewModel>("real")->maxWidth, 400);
  EXPECT_EQ(setup.vm<ParagraphComponentViewModel>("int")->maxWidth, 300);
  // Metadata padding replaces the stylesheet's as a whole, so the sides it leaves out become 0 and
  // do not keep the stylesheet's values.
  EXPECT_EQ(setup.vm<ParagraphComponentViewModel>("int")->padding, (EdgeInsets{5, 6, 0, 0}));
  // A width that is text, a list in place of a map, a padding that is a number, and no metadata at
  // all: each leaves the stylesheet's maximum width of 640 in force.
  for (const char* id : {"text", "list", "badPad", "plain"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(setup.vm<ParagraphComponentViewModel>(QString::fromLatin1(id))->maxWidth, 640);
  }
  EXPECT_EQ(setup.vm<ParagraphComponentViewModel>("badPad")->padding.left, 24);
}

TEST(IncrementalPresenterTest, ACaretMoveInsideOneParagraphTouchesOnlyThatParagraph) {
  EditorSetup setup({paragraph("a", "alpha"), paragraph("b", "beta"), paragraph("c", "gamma")});
  // Puts the caret into b and updates before anything is recorded, so that the second move stays
  // inside one paragraph.
  setup.moveSelection(DocumentSelection::collapsed(DocumentPosition::text("b", 1)));
  setup.presenter->updateViewModel();
  std::vector<std::vector<const SingleColumnLayoutComponentViewModel*>> before;
  for (int p = 0; p < 4; ++p) {
    before.emplace_back();
    // Addresses are collected, not values: an equal view model that was built anew would mean work
    // that a caret move should not cause.
    for (const auto& vm : setup.presenter->phaseViewModel(p)->componentViewModels()) before.back().push_back(vm.get());
  }
  RecordingListener recorder;
  setup.presenter->addChangeListener(recorder.listener);
  setup.moveSelection(DocumentSelection::collapsed(DocumentPosition::text("b", 3)));
  setup.presenter->updateViewModel();
  // The phases before the selection must hand back the very same objects for all three paragraphs.
  for (int p = 0; p < 3; ++p) {
    int i = 0;
    for (const auto& vm : setup.presenter->phaseViewModel(p)->componentViewModels()) EXPECT_EQ(vm.get(), before[p][i++]);
  }
  const auto& final = setup.viewModel().componentViewModels();
  // In the last phase b alone gets a new object; its neighbours are the ones from before.
  EXPECT_EQ(final.at(0).get(), before[3][0]);
  EXPECT_NE(final.at(1).get(), before[3][1]);
  EXPECT_EQ(final.at(2).get(), before[3][2]);
  ASSERT_EQ(recorder.changes.size(), 1u);
  EXPECT_EQ(recorder.changes[0].changedComponents, ids({"b"}));
}

// Random edits: after each, the incremental view model equals a fresh
// presenter's, and its change lists equal the full diff.
class RandomEdits {
 public:
  // The seed fixes the sequence of picks, so a failing step can be repeated by running the same
  // seed again.
  RandomEdits(EditorSetup& setup, unsigned seed) : setup_(setup), rng_(seed) {}

  QString describe;

  // Makes one random edit. A pick that does not suit the node, such as typing into a rule, does
  // nothing, and the presenter then has to report nothing.
  void step() {
    MutableDocument& d = *setup_.document;
    // Never 0: a removal needs more than two nodes and a join needs a neighbour, so there is
    // always one left to pick.
    const int count = d.nodeCount();
    const int which = pick(14);
    const int i = pick(count);
    // Holds the node alive after the edit has replaced it in the document; text below points into
    // it.
    const NodePtr node = d.getNodeAt(i);
    const auto* text = dynamic_cast<const TextNode*>(node.get());
    switch (which) {
      case 0:
      case 1:
        if (text) {
          // One more than the length, so the letter can also go behind the last character.
          const int at = pick(text->text().length() + 1);
          describe = QStringLiteral("type into %1").arg(node->id());
          SpannedText t = text->text();
          t.insertString(at, QStringLiteral("x"));
          // Typing makes two editor runs, the text and then the caret behind the new letter, and a
          // single presenter update follows both.
          setup_.replace(text->copyTextNodeWith({t, std::nullopt}));
          setup_.moveSelection(DocumentSelection::collapsed(DocumentPosition::text(node->id(), at + 1)));
        }
        break;
      case 2:
        if (text && text->text().length() > 1) {
          describe = QStringLiteral("split %1").arg(node->id());
          // Between 1 and length - 1, so both halves keep some text: for "dot" it is 1 or 2.
          const int at = 1 + pick(text->text().length() - 1);
          const QString id = fresh();
          const SpannedText head = text->text().copyText(0, at);
          const SpannedText tail = text->text().copyText(at, text->text().length());
          const NodePtr first = text->copyTextNodeWith({head, std::nullopt});
          // The rest becomes a plain paragraph whatever the first half is, so a split list item is
          // followed by a node of another kind. Both events go into one run.
          setup_.run([first, id, tail, i](MutableDocument& doc) {
            doc.replaceNodeById(first->id(), first);
            doc.insertNodeAt(i + 1, ParagraphNode::make(id, tail));
            return EditEvents{changed(first->id()), inserted(id, i + 1)};
          });
        }
        break;
      case 3:
        if (text && i + 1 < count) {
          // Read while the document still owns the node; the run below deletes it. A block as
          // neighbour cannot be joined and ends the case.
          const auto* next = dynamic_cast<const TextNode*>(d.getNodeAt(i + 1).get());
          if (!next) break;
          describe = QStringLiteral("join %1").arg(node->id());
          SpannedText joined = text->text();
          joined.append(next->text());
          const NodePtr first = text->copyTextNodeWith({joined, std::nullopt});
          const NodePtr gone = d.getNodeAt(i + 1);
          // Changed and removed come in one run, so the update has to handle a new text and a
          // missing neighbour together.
          setup_.run([first, gone](MutableDocument& doc) {
            doc.replaceNodeById(first->id(), first);
            doc.deleteNode(gone->id());
            return EditEvents{changed(first->id()), removed(gone->id(), gone)};
          });
        }
        break;
      case 4: {
        const int at = pick(count + 1);
        const QString id = fresh();
        // A rule in one of three cases, and the other two are halved between an ordered item and a
        // paragraph, so each comes up a third of the time.
        const NodePtr made = pick(3) == 0 ? rule(id) : (pick(2) ? ordered(id, "item", pick(3)) : paragraph(id, "new"));
        describe = QStringLiteral("insert %1 at %2").arg(id).arg(at);
        setup_.run([made, at](MutableDocument& doc) {
          doc.insertNodeAt(at, made);
          return EditEvents{inserted(made->id(), at)};
        });
        break;
      }
      case 5:
        if (count > 2) {
          describe = QStringLiteral("remove %1").arg(node->id());
          setup_.run([node](MutableDocument& doc) {
            doc.deleteNode(node->id());
            return EditEvents{removed(node->id(), node)};
          });
        }
        break;
      case 6:
        if (const auto* item = dynamic_cast<const ListItemNode*>(node.get())) {
          describe = QStringLiteral("indent %1").arg(node->id());
          // Held at 0, so taking an indent from an item that has none gives an equal node: an edit
          // that must not be reported as a change.
          setup_.replace(item->copyListItemWith({std::nullopt, std::nullopt, std::max(0, item->indent() + (pick(2) ? 1 : -1)),
                                                 std::nullopt}));
        }
        break;
      case 7:
        if (const auto* p = dynamic_cast<const ParagraphNode*>(node.get())) {
          describe = QStringLiteral("to list item %1").arg(node->id());
          // Keeps the id but changes the type, which turns up in the change list as a removal.
          setup_.replace(std::make_shared<const ListItemNode>(
              node->id(), pick(2) ? ListItemType::ordered : ListItemType::unordered, p->text(), pick(2)));
        }
        break;
      case 8:
        if (const auto* p = dynamic_cast<const ParagraphNode*>(node.get())) {
          const char* types[] = {"header1", "header2", "paragraph", "blockquote"};
          describe = QStringLiteral("restyle %1").arg(node->id());
          setup_.replace(p->copyWithAddedMetadata({{QStringLiteral("blockType"), named(types[pick(4)])}}));
        }
        break;
      case 9:
      case 10: {
        const int j = pick(count);
        describe = QStringLiteral("select %1..%2").arg(i).arg(j);
        // The two indexes come in any order and may be the same, so downward, upward and
        // single-node selections all occur.
        setup_.moveSelection(DocumentSelection(positionIn(*node), positionIn(*d.getNodeAt(j))));
        break;
      }
      case 11:
        describe = QStringLiteral("undo");
        // An undo before the first edit has nothing to take back, so it is skipped.
        if (!setup_.editor.history().empty()) setup_.editor.undo();
        break;
      case 12:
      case 13: {
        // Every node restyled in one run, with a letter typed (13) or alone.
        colour = colour == kSelectionColor ? QColor(Qt::red) : kSelectionColor;
        describe = QStringLiteral("recolour the selection");
        // Goes to the styler and not through the editor, so it is no entry in the history and an
        // undo does not touch it.
        setup_.selectionStyler->setSelectionStyles(SelectionStyles{colour});
        // The letter marks the first phase while the recolouring marks the last one, and a single
        // update has to deal with both.
        if (which == 13 && text) {
          describe += QStringLiteral(" and type into %1").arg(node->id());
          SpannedText t = text->text();
          t.insertString(0, QStringLiteral("y"));
          setup_.replace(text->copyTextNodeWith({t, std::nullopt}));
        }
        break;
      }
    }
  }

  // The colour last given to the styler. It is not stored in the document, so a fresh presenter
  // has to be told it before the two can be compared.
  QColor colour = kSelectionColor;

 private:
  // Gives 0 to n - 1, and 0 when there is nothing to choose from.
  int pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // The counter never goes back, so an id is not used twice, not even after a removal or an undo.
  QString fresh() { return QStringLiteral("n%1").arg(next_++); }
  DocumentPosition positionIn(const DocumentNode& node) {
    if (const auto* text = dynamic_cast<const TextNode*>(&node)) {
      return DocumentPosition::text(node.id(), pick(text->text().length() + 1));
    }
    // A block has no offsets, just a side before and a side after it.
    return DocumentPosition(node.id(), pick(2) ? UpstreamDownstreamNodePosition::upstream()
                                               : UpstreamDownstreamNodePosition::downstream());
  }

  EditorSetup& setup_;
  std::mt19937 rng_;
  int next_ = 0;
};

// Compares by place, so the order counts as well as the content. The size check leaves this
// function alone and not the test that called it, which therefore has to look for failures itself.
void expectSameViewModels(const SingleColumnLayoutViewModel& a, const SingleColumnLayoutViewModel& b) {
  ASSERT_EQ(a.componentViewModels().size(), b.componentViewModels().size());
  EXPECT_EQ(a.padding(), b.padding());
  for (int i = 0; i < a.componentViewModels().size(); ++i) {
    const auto& x = a.componentViewModels().at(i);
    const auto& y = b.componentViewModels().at(i);
    // Used for the failure message; equals alone decides. A max of -1 there means that no width is
    // set.
    auto describe = [](const SingleColumnLayoutComponentViewModel& vm) {
      QString out = vm.padding.toString() + QStringLiteral(" max %1").arg(vm.maxWidth.value_or(-1));
      if (const auto* t = dynamic_cast<const TextComponentViewModel*>(&vm)) {
        out += QStringLiteral(" sel ") + (t->selection ? t->selection->toString() : QStringLiteral("none")) +
               QStringLiteral(" hwe %1 color %2 text ").arg(t->highlightWhenEmpty).arg(t->selectionColor.rgba(), 0, 16) +
               t->text.toString();
      }
      return out.toStdString();
    };
    EXPECT_TRUE(x->equals(*y)) << describe(*x) << "\n" << describe(*y) << "\ncomponent " << i << " (" << x->nodeId.toStdString() << ", " << x->typeName().toStdString()
                               << " vs " << y->typeName().toStdString() << ")";
  }
}

TEST(IncrementalPresenterTest, RandomEditsGiveTheFullRunsViewModelAndChanges) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    // Nested ordered items, headings, a quote and blocks stand side by side, so edits meet
    // neighbours of many kinds.
    EditorSetup setup({paragraph("t", "Title", "header1"), paragraph("p1", "First paragraph"),
                       ordered("o1", "one"), ordered("o2", "two", 1), ordered("o3", "three", 1), ordered("o4", "four"),
                       paragraph("p2", "Between"), unordered("u1", "dot"), unordered("u2", "dot", 2),
                       paragraph("h2", "Part", "header2"), paragraph("p3", "After part"), rule("r"),
                       image("i", "https://example.org/a.png"), paragraph("q", "Quoted", "blockquote"),
                       ordered("o5", "five"), ordered("o6", "six"), paragraph("p4", "Last words")});
    RecordingListener recorder;
    setup.presenter->addChangeListener(recorder.listener);
    RandomEdits edits(setup, seed);
    for (int step = 0; step < 150; ++step) {
      // A copy, because the update below replaces what the presenter shows, and the full diff
      // needs the old state.
      const SingleColumnLayoutViewModel before = setup.viewModel();
      recorder.changes.clear();
      edits.describe.clear();
      // The node lookups built ahead (as a view's idle time does) or by the run itself.
      if (step % 2 == 0) setup.presenter->prepareLookups();
      edits.step();
      setup.presenter->updateViewModel();
      SCOPED_TRACE(QStringLiteral("step %1: %2").arg(step).arg(edits.describe).toStdString());
      std::shared_ptr<SingleColumnLayoutSelectionStyler> freshStyler;
      // Built after the edit, so it has no earlier results to reuse and shows what a full run
      // gives.
      const auto fresh = PresenterSetup::makePresenter(setup.document, *setup.composer, defaultStylesheet(), &freshStyler);
      // A new styler begins with the standard colour, which would differ after a recolouring step.
      freshStyler->setSelectionStyles(SelectionStyles{edits.colour});
      fresh->updateViewModel();
      expectSameViewModels(setup.viewModel(), fresh->viewModel());
      // Worked out from the fresh presenter's result, so a mistake in the updated one cannot
      // confirm its own change list.
      const ViewModelChanges expected = diffViewModels(before, fresh->viewModel());
      // Steps that did nothing, or whose result is equal to the old one, must not notify anybody.
      if (expected.isEmpty()) {
        EXPECT_TRUE(recorder.changes.empty());
      } else {
        ASSERT_EQ(recorder.changes.size(), 1u);
        EXPECT_EQ(recorder.changes[0], expected);
      }
      // Stops at the first bad step, since later steps build on it and would report the same
      // trouble again.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A drag restyles only the ends of its selection: each step, down and back
// up across its base, must still give every node the share a fresh run gives.
TEST(SelectionStylerTest, ADragStepByStepGivesWhatAFreshRunGives) {
  EditorSetup setup({paragraph("a", "alpha"), paragraph("b", "beta"), image("i", "https://example.org/a.png"),
                     paragraph("c", "gamma"), paragraph("d", "delta"), paragraph("e", "epsilon")});
  // The base stays at b, offset 2, for the whole drag; the extent alone moves.
  const DocumentPosition base = DocumentPosition::text("b", 2);
  // Down to e, back up over the base into a, and then from a straight to e. The last jump crosses
  // the base and passes several nodes at once, so nodes that are no end of either selection must
  // change too.
  const std::vector<DocumentPosition> extents = {
      DocumentPosition::text("b", 4), DocumentPosition::text("c", 1), DocumentPosition::text("d", 3),
      DocumentPosition::text("e", 7), DocumentPosition::text("d", 0), DocumentPosition::text("c", 5),
      DocumentPosition::text("b", 0), DocumentPosition::text("a", 1), DocumentPosition::text("e", 2)};
  for (const DocumentPosition& extent : extents) {
    SCOPED_TRACE(extent.toString().toStdString());
    setup.moveSelection(DocumentSelection(base, extent));
    setup.presenter->updateViewModel();
    // No colour has to be passed on here, because the drag never changes the styles. The first
    // presenter carries its state from step to step while this one starts anew.
    const auto fresh = PresenterSetup::makePresenter(setup.document, *setup.composer);
    expectSameViewModels(setup.viewModel(), fresh->viewModel());
  }
}

}  // namespace
}  // namespace tellwick::editor
