/*
 * Builds outline rows from the headings in a document's content and checks them twice: first
 * through the plain functions and caches, then through a painted BinderTreeList driven by mouse
 * and accessibility calls. Small builders make nodes and serialize them to the stored content,
 * which extraction turns into HeadingEntry values and row building turns into rows. The list
 * fixture feeds such content through a document tree and records callbacks in vectors that the
 * tests compare. A freshly built list has no content, so a test calls show before it reads lines
 * or clicks.
 */
#include "features/binder/presentation/binder_heading_rows.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "brava_editor/core/document.h"
#include "brava_editor/core/paragraph_node.h"
#include "core/theme/app_theme.h"
#include "features/binder/presentation/binder_tree_list.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/text/text_attribution.h"

namespace tellwick::binder {
namespace {

using editor::NodePtr;

// Shared by the builders below, so two nodes made in one run do not get the same id. The number a
// node gets depends on which tests ran before, so the tap checks on the painted list compare the
// start and end of the string and leave out the node id in the middle.
int headingRowsNodeId = 0;

// The counter rises before it is used, so the first node of a run is "h1". Metadata is what turns
// a paragraph into a heading; without it the node is plain text.
NodePtr paragraphOf(const QString& text, editor::MetadataMap metadata = {}) {
  return editor::ParagraphNode::make(QStringLiteral("h%1").arg(++headingRowsNodeId), SpannedText(text), 0, metadata);
}
NodePtr headingOf(const char* type, const QString& text) {
  return paragraphOf(text, {{QStringLiteral("blockType"), NamedTextAttribution::make(type)}});
}
// A scene is marked under a key of its own with a plain string, while a heading's level is an
// attribution under blockType. That difference lets one document give two separate outlines in the
// extraction test.
NodePtr sceneOf(const QString& text) {
  return paragraphOf(text, {{QStringLiteral("exportBlockType"), QStringLiteral("sceneHeading")}});
}
std::string contentOf(std::vector<NodePtr> nodes) {
  return editor::DocumentSerializer::toJson(editor::MutableDocument(std::move(nodes)));
}

// Leaves out the node ids, which come from the running counter and so cannot be written into an
// expected list.
std::vector<std::pair<QString, int>> textsAndLevels(const std::vector<HeadingEntry>& headings) {
  std::vector<std::pair<QString, int>> out;
  for (const HeadingEntry& h : headings) out.emplace_back(h.text, h.level);
  return out;
}

TEST(BinderHeadingRowsTest, ExtractionListsTheOutlineOfEachLayout) {
  // The same nodes are read once as prose and once as a screenplay, so each reading has to pass
  // over the other's headings. The scene with empty text at the end brings out the fallback title.
  const std::string mixed = contentOf({headingOf("header1", "Part"), headingOf("header2", "Act"), paragraphOf("x"),
                                       headingOf("header3", "Beat"), sceneOf("INT. ROOM"), sceneOf("")});
  using Levels = std::vector<std::pair<QString, int>>;
  struct Case {
    const char* name;
    std::string content;
    bool isScreenplay;
    Levels expected;
  };
  // Levels count from the second-level heading: header2 gives 0 and header3 gives 1, while header1
  // gives no entry at all. The last three cases hold content that is not a whole serialized
  // document; they must end in an empty outline and not in an exception.
  const Case cases[] = {
      {"prose: h2 at 0, h3 at 1, h1 left out", mixed, false, Levels{{"Act", 0}, {"Beat", 1}}},
      {"screenplay: only scene headings", mixed, true, Levels{{"INT. ROOM", 0}, {"Untitled Scene", 0}}},
      {"only first-level headings", contentOf({headingOf("header1", "Part")}), false, Levels{}},
      {"plain text", "Once upon a time\nThe end", false, Levels{}},
      {"broken JSON", R"({"version":1,"nodes":[{"type":)", false, Levels{}},
      {"empty", "", false, Levels{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textsAndLevels(extractHeadingsFromContent(c.content, c.isScreenplay)), c.expected) << c.name;
  }
}

TEST(BinderHeadingRowsTest, RowsShowThirtyFirstAndCountOccurrences) {
  // The two counts lie on either side of the limit. With 30 headings each has a row and there is
  // no count for a link; with 31 there are still 30 rows, and showAllCount holds the full 31, not
  // the one heading left over.
  for (int count : {30, 31}) {
    std::vector<HeadingEntry> headings;
    // Entries 0 and 1 share the text "Act One" under different ids, so their occurrences come out
    // as 0 and 1. Occurrence counts equal texts, not positions in the list.
    for (int i = 0; i < count; ++i) headings.push_back({QString::number(i), i < 2 ? "Act One" : QString::number(i), 0});
    const HeadingRows rows = buildHeadingRows(headings, 1, false, true, true);
    EXPECT_EQ(rows.rows.size(), 30u);
    EXPECT_EQ(rows.showAllCount, count == 31 ? std::optional<int>(31) : std::nullopt);
    EXPECT_EQ(rows.rows[0].occurrence, 0);
    EXPECT_EQ(rows.rows[1].occurrence, 1);
    // The third argument lifts the limit, so 31 headings give 31 rows.
    EXPECT_EQ(buildHeadingRows(headings, 1, true, true, true).rows.size(), static_cast<std::size_t>(count));
  }
  EXPECT_EQ(showAllHeadingsLabel(31), "Show all (31)");
  EXPECT_EQ(showAllHeadingsAccessibleLabel(31), "Show all 31 headings");
  EXPECT_TRUE(buildHeadingRows({}, 0, false, true, true).noHeadings);

  const std::vector<HeadingEntry> two{{"a", "Act One", 0}, {"b", "Act One", 1}};
  // The second argument is the document's own depth, and a heading sits one step below it plus its
  // level: 2 + 1 + 0 = 3 for the first and 2 + 1 + 1 = 4 for the second.
  const HeadingRows open = buildHeadingRows(two, 2, false, true, true);
  EXPECT_EQ(open.rows[0].depth, 3);
  EXPECT_EQ(open.rows[1].depth, 4);
  EXPECT_TRUE(open.rows[0].canReorder);
  // Reordering needs both of the last two arguments; either one being false turns it off.
  EXPECT_FALSE(buildHeadingRows(two, 0, false, false, true).rows[0].canReorder);
  EXPECT_FALSE(buildHeadingRows(two, 0, false, true, false).rows[0].canReorder);

  // A target refuses a drag when text and occurrence both match its own, because that is the
  // heading being dropped on itself. With equal text but occurrence 1 against 0 it is another
  // heading, and the drop is taken.
  EXPECT_FALSE(acceptsHeadingDrag({"Act One", 0}, two[0], 0));
  EXPECT_FALSE(acceptsHeadingDrag({"Act One", 1}, two[1], 1));
  EXPECT_TRUE(acceptsHeadingDrag({"Act One", 1}, two[0], 0));
  // For a row 20 high the middle is 10. A drop at 9.9 goes before the row, and one exactly on the
  // middle already goes after it.
  EXPECT_FALSE(headingDropAfter(9.9, 20));
  EXPECT_TRUE(headingDropAfter(10, 20));
}

TEST(BinderHeadingRowsTest, BadgesNamesAndTheTap) {
  const HeadingEntry h2{"n1", "Arrival", 0};
  const HeadingEntry h3{"n2", "Dock", 1};
  // The number shown is the entry's level plus 2, so level 0 reads H2 and level 1 reads H3. In a
  // screenplay the level plays no part and the badge is SC.
  EXPECT_EQ(headingBadge(h2, false), "H2");
  EXPECT_EQ(headingBadge(h3, false), "H3");
  EXPECT_EQ(headingBadge(h3, true), "SC");
  EXPECT_EQ(headingAccessibleLabel(h3, false, "Chapter 1"), "Dock, heading level 3, in Chapter 1");
  EXPECT_EQ(headingAccessibleLabel(h2, true, "Pilot"), "Arrival, scene heading, in Pilot");
  EXPECT_EQ(headingAccessibleHint(true), "Press Enter to navigate. Drag to reorder section.");
  EXPECT_EQ(headingAccessibleHint(false), "Press Enter to navigate to this heading");
  EXPECT_TRUE(headingTapLogLine(h2, "d1").startsWith("[HeadingNav] TAP: "));
  // The heading's text is the writer's own prose and stays out of the log line; a field added to
  // that line must not bring it back.
  EXPECT_FALSE(headingTapLogLine(h2, "d1").contains("Arrival"));
  std::vector<std::string> taps;
  tapHeading(h2, "d1", [&](const std::string& doc, const QString& node, const QString& text) {
    taps.push_back(doc + "/" + node.toStdString() + "/" + text.toStdString());
  });
  // An empty callback is allowed and does nothing, so the list of taps still holds just the one
  // from the call before.
  tapHeading(h2, "d1", nullptr);
  EXPECT_EQ(taps, std::vector<std::string>{"d1/n1/Arrival"});
}

TEST(BinderHeadingRowsTest, OutlineCacheFollowsTheDocumentVersion) {
  DocumentEntity item;
  item.id = "c1";
  item.content = contentOf({headingOf("header2", "One")});
  item.updatedAt = DateTime::utc(2024, 1, 1);
  HeadingOutline outline;
  EXPECT_EQ(outline.headings(item, false).size(), 1u);
  outline.setShowAll();
  // The content changes while updatedAt stays the same. The cache compares the version and not the
  // text, so code that edits content without moving updatedAt keeps getting the old outline.
  item.content = contentOf({headingOf("header2", "One"), headingOf("header2", "Two")});
  EXPECT_EQ(outline.headings(item, false).size(), 1u);  // same version: the cached list
  EXPECT_TRUE(outline.showAll());
  // A later updatedAt makes the next read extract again, and that same read clears showAll, so a
  // long outline falls back to its short form after an edit.
  item.updatedAt = DateTime::utc(2024, 1, 2);
  EXPECT_EQ(outline.headings(item, false).size(), 2u);
  EXPECT_FALSE(outline.showAll());
}

TEST(BinderHeadingRowsTest, ToggleAllOpensEveryOutlineThenClosesThem) {
  auto doc = [](const char* id, DocumentType type, bool isFolder = false) {
    DocumentEntity item;
    item.id = id;
    item.documentType = type;
    item.isFolder = isFolder;
    return item;
  };
  const std::vector<DocumentEntity> documents{doc("c", DocumentType::chapter), doc("s", DocumentType::scene),
                                              doc("b", DocumentType::beat), doc("n", DocumentType::note),
                                              doc("f", DocumentType::chapter, true)};
  HeadingOutlineSet outlines;
  // One outline is opened beforehand so that toggleAll starts from a mixed state. It has to open
  // the rest; flipping each one would close "n".
  outlines.toggle("n");
  outlines.toggleAll(documents);
  EXPECT_TRUE(outlines.allOpen());
  // The note counts as open in this set as well. Leaving a note's outline undrawn is the painted
  // list's decision, tested further down.
  for (const char* id : {"c", "s", "b", "n"}) EXPECT_TRUE(outlines.isOpen(id)) << id;
  // This folder carries the chapter type, so it is isFolder that keeps it out, not the document
  // type.
  EXPECT_FALSE(outlines.isOpen("f"));
  outlines.toggleAll(documents);
  for (const char* id : {"c", "s", "b", "n"}) EXPECT_FALSE(outlines.isOpen(id)) << id;

  outlines.toggleAll(documents);
  // Closing one outline after a full opening clears allOpen but leaves the others as they were.
  outlines.toggle("s");
  EXPECT_FALSE(outlines.allOpen());
  EXPECT_TRUE(outlines.isOpen("c"));
}


// The painted list with open outlines: c1 is the open chapter, c2 a chapter
// of 31 headings, e a chapter without content, n a note, F a folder.
class HeadingListTest : public ::testing::Test {
 protected:
  using Kind = BinderTreeList::LineKind;

  void SetUp() override { build(true); }

  // Makes a new list and new documents, so a test may call it again halfway to start over. With
  // false the section move callback stays unset, which is how a list without reordering is made.
  void build(bool withSectionMoves) {
    BinderTreeCallbacks callbacks;
    // Only the id is kept, since the tests ask whether an item moved and not where it went.
    callbacks.onMove = [this](const std::string& id, const std::optional<std::string>&, std::int64_t) {
      moved.push_back(id);
    };
    callbacks.onOpen = [this](const std::string& id) { opened.push_back(id); };
    callbacks.onToggleHeadings = [this](const std::string& id) { toggled.push_back(id); };
    callbacks.onHeadingTap = [this](const std::string& doc, const QString& node, const QString& text) {
      taps.push_back(doc + "/" + node.toStdString() + "/" + text.toStdString());
    };
    callbacks.onMoreActions = [this](const std::string& id, const QRect&, const QRect&) { moreActions.push_back(id); };
    if (withSectionMoves) {
      callbacks.onReorderHeadingSection = [this](const QString& dragged, int draggedOccurrence, const QString& target,
                                                 int targetOccurrence, bool after) {
        // Writes a move as one readable string: the first "Act One" dropped below the second
        // becomes "Act One#0 after Act One#1".
        moves.push_back(QStringLiteral("%1#%2 %3 %4#%5")
                            .arg(dragged)
                            .arg(draggedOccurrence)
                            .arg(after ? "after" : "before", target)
                            .arg(targetOccurrence)
                            .toStdString());
      };
    }
    list = std::make_unique<BinderTreeList>(AppTheme::sepiaTheme(), std::move(callbacks));
    // Clicks and drags use viewport positions taken from the line rectangles, so the height keeps
    // long outlines in view without scrolling.
    list->resize(280, 2000);
    list->show();
    docs = std::make_shared<DocumentList>();
    const auto add = [&](const char* id, std::int64_t order, DocumentType type, std::string content,
                         bool folder = false) {
      DocumentEntity d;
      d.id = id;
      d.title = id;
      d.sortOrder = order;
      d.documentType = type;
      d.isFolder = folder;
      d.content = std::move(content);
      d.updatedAt = DateTime::utc(2024, 1, 1);
      docs->push_back(d);
    };
    add("c1", 0, DocumentType::chapter,
        contentOf({headingOf("header2", "Act One"), headingOf("header3", "Dock"), headingOf("header2", "Act One")}));
    std::vector<NodePtr> many;
    // One heading more than the 30 shown at first, so this document gets the link that shows the
    // rest.
    for (int i = 0; i < 31; ++i) many.push_back(headingOf("header2", QStringLiteral("H%1").arg(i)));
    add("c2", 1, DocumentType::chapter, contentOf(std::move(many)));
    add("e", 2, DocumentType::chapter, "");
    add("n", 3, DocumentType::note, "");
    add("F", 4, DocumentType::folder, "", true);
  }

  // Rebuilds the tree from docs on each call, so a change made to docs takes effect at the next
  // show. "c1" is passed as the open document whatever outlines are asked for, and only its
  // headings can be dragged.
  void show(std::set<std::string> open) {
    list->setContent({buildDocumentTree(docs), std::string("c1"), std::nullopt, {}, std::move(open), false});
  }
  std::vector<Kind> kinds() const {
    std::vector<Kind> out;
    for (const auto& l : list->lines()) out.push_back(l.kind);
    return out;
  }
  // Finds the line of a document's nth heading, counting from 0, or -1 if its outline is closed or
  // shorter. Lines and rows are numbered apart: a heading line's row field points to the document
  // it belongs to.
  int headingLine(const char* doc, int nth) const {
    int seen = 0;
    for (int i = 0; i < static_cast<int>(list->lines().size()); ++i) {
      const auto& l = list->lines()[static_cast<std::size_t>(i)];
      // The count comes last in the condition, so it rises only for headings of the wanted
      // document.
      if (l.kind == Kind::heading && list->rows()[static_cast<std::size_t>(l.row)].document().id == doc && seen++ == nth) {
        return i;
      }
    }
    return -1;
  }
  // Presses at the line's top edge and releases with the card's top at `toY`.
  void drag(int line, int toY) {
    QWidget* vp = list->viewport();
    const QPoint press(60, list->lineRect(line).top());
    QTest::mousePress(vp, Qt::LeftButton, {}, press);
    // The event is built by hand so that it names the left button as held; a move without a button
    // is hovering, not dragging.
    QMouseEvent move(QEvent::MouseMove, QPointF(60, toY), vp->mapToGlobal(QPointF(60, toY)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(60, toY));
  }

  std::unique_ptr<BinderTreeList> list;
  std::shared_ptr<DocumentList> docs;
  // moved records dropped items and moves records dropped heading sections; the two names are easy
  // to mix up.
  std::vector<std::string> moved, opened, toggled, taps, moves, moreActions;
};

TEST_F(HeadingListTest, OpenOutlinesDrawTheirRowsUnderTheirDocuments) {
  show({});
  EXPECT_EQ(kinds(), std::vector<Kind>(5, Kind::item));
  show({"c1", "e", "n"});
  // "e" is open but has no content, so it gets a single noHeadings line in place of headings.
  EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::item, Kind::heading, Kind::heading, Kind::heading, Kind::item, Kind::item,
                                        Kind::noHeadings, Kind::item, Kind::item}))
      << "a note shows no outline even when asked";
  // The reference is read again after the next show, so it relies on lines() giving out the list's
  // own vector, refilled in place.
  const auto& lines = list->lines();
  EXPECT_EQ(lines[2].heading.depth, 2) << "a third-level heading sits one step deeper";
  EXPECT_EQ(lines[3].heading.occurrence, 1);
  // rowRect takes a document's row and not a line. Row 1 is "c2", pushed down by the item of "c1"
  // and its three heading rows.
  EXPECT_EQ(list->rowRect(1).top(), BinderTreeList::kRowHeight + 3 * BinderTreeList::kHeadingRowHeight);

  show({"c2"});
  ASSERT_EQ(kinds().size(), 5u + 30u + 1u);
  const int showAll = 1 + 30 + 1;
  EXPECT_EQ(lines[static_cast<std::size_t>(showAll)].kind, Kind::showAll);
  EXPECT_EQ(list->lineAccessibleName(showAll), "Show all 31 headings");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->lineRect(showAll).center());
  EXPECT_EQ(kinds().size(), 5u + 31u) << "every heading, and the link gone";
  show({"c2"});
  EXPECT_EQ(kinds().size(), 5u + 31u) << "shown all until the document changes";
  (*docs)[1].updatedAt = DateTime::utc(2024, 1, 2);
  show({"c2"});
  EXPECT_EQ(kinds().size(), 5u + 30u + 1u);

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->expanderRect(1).center());
  // Row 3 is the note. It has no arrow at that place, so the click counts as one on the row itself
  // and opens the document.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->expanderRect(3).center());
  EXPECT_EQ(toggled, std::vector<std::string>{"c2"}) << "only chapters, scenes and beats have an outline arrow";
  EXPECT_EQ(opened, std::vector<std::string>{"n"});
}

TEST_F(HeadingListTest, HeadingRowsNavigateAndFollowTheActiveHeading) {
  show({"c1", "c2"});
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->lineRect(headingLine("c1", 1)).center());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->lineRect(headingLine("c2", 0)).center());
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_TRUE(taps[0].starts_with("c1/")) << taps[0];
  EXPECT_TRUE(taps[0].ends_with("/Dock")) << taps[0];
  EXPECT_TRUE(taps[1].ends_with("/H0")) << "headings of other documents are tapped too";
  EXPECT_TRUE(opened.empty()) << "a heading click opens no document by itself";

  // The active heading is matched by text alone, so both "Act One" rows are marked while "Dock" is
  // not.
  list->setActiveHeading(QStringLiteral("Act One"));
  EXPECT_TRUE(list->isActiveHeadingLine(headingLine("c1", 0)));
  EXPECT_TRUE(list->isActiveHeadingLine(headingLine("c1", 2)));
  EXPECT_FALSE(list->isActiveHeadingLine(headingLine("c1", 1)));
  list->setActiveHeading(std::nullopt);
  EXPECT_FALSE(list->isActiveHeadingLine(headingLine("c1", 0)));
}

TEST_F(HeadingListTest, HeadingDragsMoveSectionsOfTheOpenDocumentOnly) {
  show({"c1", "c2"});
  constexpr int h = BinderTreeList::kHeadingRowHeight;
  const auto top = [&](const char* doc, int nth) { return list->lineRect(headingLine(doc, nth)).top(); };
  // The fixture's callback only records, so the content stays the same and the line numbers hold
  // from one drag to the next. Here the card ends just past the middle of the last row, which
  // means after; the next drag ends 2 pixels below the top of "Dock", which means before. The
  // third drops "Dock" on itself and adds no move.
  drag(headingLine("c1", 0), top("c1", 2) + h / 2 + 2);
  drag(headingLine("c1", 2), top("c1", 1) + 2);
  drag(headingLine("c1", 1), top("c1", 1) + h / 2 + 4);
  EXPECT_EQ(moves, (std::vector<std::string>{"Act One#0 after Act One#1", "Act One#1 before Dock#0"}))
      << "the same text twice is told apart by its occurrence; a heading is never dropped on itself";

  moves.clear();
  drag(headingLine("c2", 0), top("c2", 3));
  drag(headingLine("c1", 0), top("c2", 3));
  drag(headingLine("c1", 0), list->rowRect(4).top() + 4);
  EXPECT_TRUE(moves.empty()) << "headings of other documents are neither dragged nor drop targets, nor are rows";
  drag(list->rowLine(3), top("c1", 1) + 2);
  EXPECT_TRUE(moved.empty()) << "an item is not dropped on a heading row";

  build(false);
  show({"c1"});
  EXPECT_FALSE(list->lines()[1].heading.canReorder) << "without a section move nothing is dragged";
}

TEST_F(HeadingListTest, ScreenReadersGetEachRowsButtonAndTheHeadingRows) {
  show({"c1"});
  QAccessibleInterface* listInterface = QAccessible::queryAccessibleInterface(list.get());
  ASSERT_NE(listInterface, nullptr);
  // Each painted line is one accessible child, headings included, so child indexes are line
  // indexes. An item's line has its button as a child of its own, while a heading's line has none.
  ASSERT_EQ(listInterface->childCount(), static_cast<int>(list->lines().size()));
  QAccessibleInterface* row = listInterface->child(0);
  ASSERT_EQ(row->childCount(), 1);
  QAccessibleInterface* more = row->child(0);
  EXPECT_EQ(more->role(), QAccessible::Button);
  EXPECT_EQ(more->text(QAccessible::Name), "More actions for c1");
  EXPECT_EQ(more->text(QAccessible::Description), "Opens document actions menu");
  EXPECT_EQ(more->parent(), row);
  // Accessible rectangles are in screen coordinates, while the list gives its button's place
  // within the viewport.
  EXPECT_EQ(more->rect(), QRect(list->viewport()->mapToGlobal(list->moreButtonRect(0).topLeft()),
                                list->moreButtonRect(0).size()));
  ASSERT_NE(more->actionInterface(), nullptr);
  // Pressing through the accessibility interface has to reach the same callback as the mouse does.
  more->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(moreActions, std::vector<std::string>{"c1"});
  QAccessibleInterface* folderRow = listInterface->child(list->rowLine(4));
  EXPECT_EQ(folderRow->child(0)->text(QAccessible::Description), "Opens folder actions menu");

  QAccessibleInterface* heading = listInterface->child(2);
  EXPECT_EQ(heading->text(QAccessible::Name), "Dock, heading level 3, in c1");
  EXPECT_EQ(heading->text(QAccessible::Description), "Press Enter to navigate. Drag to reorder section.");
  EXPECT_EQ(heading->childCount(), 0);
  heading->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_TRUE(taps[0].ends_with("/Dock"));

  // A screen reader may hold on to an interface after the list changes. The one for the vanished
  // heading must still answer, and say it is no longer valid, while the button of the remaining
  // row stays usable.
  show({});
  EXPECT_FALSE(heading->isValid()) << "a closed outline's rows are gone";
  EXPECT_TRUE(more->isValid());
}

}  // namespace
}  // namespace tellwick::binder
