/*
 * Paints tracked changes over a real editor view and checks both the computed marks and the pixels
 * they leave. Each test builds its changes, hands them to a MarkedEditor and then passes the same
 * list to marks() to learn where the lines and labels belong. grab() renders the view, and
 * pixelsOf counts a pass colour inside those rectangles, so geometry and painting are checked
 * against each other. The changes must be final before the editor is built, because the overlay
 * gets its own copy.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QImage>

#include "brava_editor/core/paragraph_node.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/default_request_handlers.h"
#include "brava_editor/presentation/component_builders.h"
#include "brava_editor/views/brava_editor.h"
#include "features/collaboration/presentation/widgets/track_changes_overlay.h"
#include "features/collaboration/presentation/widgets/track_changes_toolbar.h"
#include "support/test_support.h"

namespace tellwick::collaboration {
namespace {

using namespace tellwick::editor;

const QString kLongLine = QStringLiteral(
    "The rain had not stopped for three days, and the river had risen over the stones of the old quay "
    "until the boats knocked against the doors of the houses that stood along the water, and the "
    "ferryman slept in his boat.");

// A real editor view, narrow enough that the first paragraph wraps, with the
// marks of `changes` over it.
struct MarkedEditor {
  std::shared_ptr<MutableDocument> document = std::make_shared<MutableDocument>(std::vector<NodePtr>{
      ParagraphNode::make("p1", SpannedText(kLongLine)), ParagraphNode::make("p2", SpannedText("A short line."))});
  std::shared_ptr<MutableDocumentComposer> composer = std::make_shared<MutableDocumentComposer>();
  std::unique_ptr<Editor> editor = std::make_unique<Editor>(
      std::vector<EditContext::Entry>{{"document", document}, {"composer", composer}}, defaultRequestHandlers(),
      defaultEditorReactions());
  ScrollController scrollController;
  // Declared last so that it is destroyed first: its settings hold plain pointers to the editor
  // and the scroll controller above.
  std::unique_ptr<BravaEditor> view;

  explicit MarkedEditor(std::vector<TrackedChangeEntity> changes) {
    BravaEditorSettings settings;
    settings.editor = editor.get();
    settings.scrollController = &scrollController;
    settings.documentLayoutKey = std::make_shared<DocumentLayoutKey>();
    settings.stylesheet = defaultStylesheet();
    settings.componentBuilders = defaultComponentBuilders();
    settings.overlayLayerBuilders = {std::make_shared<TrackChangesOverlayBuilder>(std::move(changes))};
    view = std::make_unique<BravaEditor>(std::move(settings));
    view->resize(360, 320);
    view->show();
    // Marks need text positions, so the constructor waits for a first layout, then lays out
    // everything and lets queued events run before a test may call marks().
    EXPECT_TRUE(testing::waitUntil([&] { return view->layout().hasLayout(); }));
    view->layout().layoutAll();
    QCoreApplication::processEvents();
  }
  std::vector<TrackChangeMark> marks(const std::vector<TrackedChangeEntity>& changes) {
    return trackChangeMarks(changes, *document, view->layout());
  }
  QImage grab() {
    view->layout().layoutAll();
    QCoreApplication::processEvents();
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
};

// The range is half open: offset 2 with length 5 covers characters 2 to 6. The status stays at the
// entity's default, which the tests rely on for a change to be marked.
TrackedChangeEntity change(const std::string& id, const std::string& node, int offset, int length, ChangeType type,
                           std::int64_t pass = 1, const std::string& author = "Ada") {
  TrackedChangeEntity c;
  c.id = id;
  c.documentId = "d1";
  c.nodeId = node;
  c.offset = offset;
  c.length = length;
  c.changeType = type;
  c.revisionPass = pass;
  c.authorName = author;
  return c;
}

// Pixels of `colour` (within a small tolerance) inside `box`.
int pixelsOf(const QImage& image, const QRectF& box, QColor colour) {
  int n = 0;
  // The box is rounded out to whole pixels and cut to the image, so a box wholly outside gives a
  // count of zero. QRect's right() and bottom() are inclusive, hence the <= in both loops.
  const QRect area = box.toAlignedRect().intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor p = image.pixelColor(x, y);
      // Each channel may differ by at most 23, so slightly blended pixels still count. For
      // 0x43A047 the red channel is 67, and 44 to 90 is accepted.
      if (std::abs(p.red() - colour.red()) < 24 && std::abs(p.green() - colour.green()) < 24 &&
          std::abs(p.blue() - colour.blue()) < 24) {
        ++n;
      }
    }
  }
  return n;
}

TEST(TrackChangesOverlayTest, AWrappedDeletionIsStruckOnEachOfItsLines) {
  // Leaves four characters unmarked at either end: the range starts at 4 and ends before 4 + size
  // - 8 = size - 4.
  const std::vector<TrackedChangeEntity> changes = {
      change("del", "p1", 4, int(kLongLine.size()) - 8, ChangeType::deletion, 3)};
  MarkedEditor marked(changes);
  const auto marks = marked.marks(changes);
  ASSERT_EQ(marks.size(), 1u);
  ASSERT_GE(marks[0].lines.size(), 3u);
  const QImage image = marked.grab();
  if (const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR"); !dir.isEmpty()) {
    EXPECT_TRUE(image.save(dir + QStringLiteral("/track-changes-marks.png")));
  }
  for (const QRectF& line : marks[0].lines) {
    const QRectF strike(line.left(), line.center().y() - 1, line.width(), 2);
    EXPECT_GT(pixelsOf(image, strike, revisionPassColor(3)), int(line.width() / 2)) << line.top();
  }
  // The label stands above the first line, in the pass colour (green).
  EXPECT_LT(marks[0].label.bottom(), marks[0].lines.front().top());
  EXPECT_GT(pixelsOf(image, marks[0].label, QColor::fromRgba(0xFF43A047)), 10);
  // Where the marks were, a view without them shows none of that colour.
  MarkedEditor plain({});
  // Text and view size are the same as before, so the rectangle computed for the first view can be
  // reused here.
  EXPECT_EQ(pixelsOf(plain.grab(), marks[0].lines.front(), revisionPassColor(3)), 0);
}

TEST(TrackChangesOverlayTest, WhatGetsAMark) {
  std::vector<TrackedChangeEntity> changes = {
      change("gone", "p9", 0, 4, ChangeType::insertion),
      change("ins", "p2", 2, 5, ChangeType::insertion, 7, "Bo"),
      change("del", "p2", 2, 5, ChangeType::deletion, 7, "Bo"),
      change("done", "p2", 0, 1, ChangeType::insertion),
  };
  // Has to happen before the MarkedEditor is built, or its overlay would still hold this change as
  // undecided.
  changes[3].status = ChangeStatus::accepted;
  MarkedEditor marked(changes);
  const auto marks = marked.marks(changes);
  // The missing node and the decided change have none; the others both keep their labels.
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].changeId, "ins");
  EXPECT_EQ(marks[1].changeId, "del");
  // Same range, author and pass, so one label rectangle serves both changes. Labels with different
  // names must stay apart, as the next test checks.
  EXPECT_EQ(marks[0].label, marks[1].label);
  EXPECT_EQ(marks[0].colour.rgba(), 0xFF1E88E5);  // pass 7 is blue
  const QImage image = marked.grab();
  const QRectF& line = marks[0].lines.front();
  // An insertion is underlined: the band starts at the line's bottom edge, not at its middle as
  // for a deletion.
  EXPECT_GT(pixelsOf(image, QRectF(line.left(), line.bottom(), line.width(), 2), revisionPassColor(7)),
            int(line.width() / 2));
  EXPECT_GT(pixelsOf(image, marks[0].label, revisionPassColor(7)), 10);
}

TEST(TrackChangesOverlayTest, NamesOfChangesSideBySideNeverCoverEachOther) {
  // The ranges start one character apart, at 2, 3 and 4, while the names are much wider, so labels
  // placed simply above their starts would collide.
  const std::vector<TrackedChangeEntity> changes = {
      change("a", "p2", 2, 3, ChangeType::insertion, 1, "Ada Lovelace"),
      change("b", "p2", 3, 3, ChangeType::deletion, 2, "Bo"),
      change("c", "p2", 4, 2, ChangeType::insertion, 3, "Cy Twombly"),
  };
  MarkedEditor marked(changes);
  const auto marks = marked.marks(changes);
  ASSERT_EQ(marks.size(), 3u);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_LT(marks[i].label.bottom(), marks[i].lines.front().top()) << marks[i].changeId;
    // With j below i each pair is compared once: (1, 0), (2, 0) and (2, 1).
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(marks[i].label.intersects(marks[j].label)) << marks[i].changeId << " over " << marks[j].changeId;
    }
  }
}

}  // namespace
}  // namespace tellwick::collaboration
