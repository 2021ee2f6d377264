/*
 * Checks how the timeline canvas draws its cards and turns pointer, wheel and menu input into
 * callbacks. Cards are painted into images and read back by pixel, or asked for their texts. For
 * input, a CanvasHost holds the canvas, records callbacks in calls as strings such as "delete:a",
 * and answers menus with menuChoice, which therefore has to be set before the click. Card
 * rectangles are in canvas coordinates, and host.at() converts them to widget positions. Since
 * calls accumulate, they are cleared between steps.
 */
#include <gmock/gmock.h>

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <cmath>
#include <set>

#include "timeline_test_support.h"

namespace tellwick::timeline {
namespace {

using ::testing::ElementsAre;
using testing::CanvasHost;
using testing::threeTracks;
using testing::timelineEvent;

// A track "Main" of three events, the third optional, the first linked with
// a story date, a duration and one connection.
TimelineCanvasInput mainTrack() {
  TimelineCanvasInput input;
  TimelineEventEntity a = timelineEvent("a", "m");
  a.storyDate = "3rd Age";
  a.duration = "two days";
  a.linkedDocumentId = "doc-1";
  a.connections = {{"c", "then"}};
  input.events = {a, timelineEvent("b", "m"), timelineEvent("c", "m", false)};
  input.plotlines = {{"m", "Main", "#3F51B5"}};
  return input;
}

// Looks through the direct children and returns the first with this name, or nullptr, which
// callers check for. Searching by name keeps them independent of where the canvas puts a child.
QAccessibleInterface* childNamed(QAccessibleInterface* parent, const QString& name) {
  for (int i = 0; i < parent->childCount(); ++i) {
    if (parent->child(i)->text(QAccessible::Name) == name) return parent->child(i);
  }
  return nullptr;
}

TEST(TimelineCanvasCards, CardsTakeTheirColoursContrastAndOptionalLook) {
  EXPECT_EQ(timelineContrastColor(QColor(255, 235, 59)), QColor(Qt::black));
  EXPECT_EQ(timelineContrastColor(QColor(63, 81, 181)), QColor(Qt::white));
  const ThemeData theme = AppTheme::lightTheme();
  // The colours are 32-bit ARGB values in a 64-bit integer. Alpha is kept, and 0 counts as a real
  // colour, fully transparent black, not as an unset one.
  for (const std::int64_t color : {std::int64_t{0}, std::int64_t{0xFFFFFFFF}, std::int64_t{0x80FF0000}}) {
    TimelineEventEntity e = timelineEvent("x", "m");
    e.color = color;
    TimelineEventCard card(e, 180, nullptr, theme);
    EXPECT_EQ(card.color().rgba(), static_cast<QRgb>(color)) << color;
  }

  // An opaque red optional card on white: drawn at 85 %, with a dashed outline.
  TimelineEventEntity optional = timelineEvent("o", "m", false);
  optional.color = 0xFFFF0000;
  // With no title, no title text can cover the pixel sampled below.
  optional.title.clear();
  TimelineEventCard card(optional, 180, nullptr, theme);
  QImage image(200, 100, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  card.paint(p, QPointF(10, 10), 1.0);
  p.end();
  // Red at 85 % over white (and the card's faint shadow) instead of pure red.
  const QColor inside = image.pixelColor(10 + 30, 10 + 60);
  // Green shows the blend: red has none, so what is left is 15 % of the white, 255 × 0.15 = 38,
  // where pure red would give 0. The tolerance of 8 leaves room for the shadow.
  EXPECT_NEAR(inside.red(), 255, 8);
  EXPECT_NEAR(inside.green(), 38, 8);
  // Along the top edge, dashes and gaps alternate.
  std::set<int> edge;
  // y = 10 is the card's top row, as it was painted at (10, 10), and x from 30 to 150 stays clear
  // of its corners. A solid outline would give a single green value along this stretch.
  for (int x = 30; x < 150; ++x) edge.insert(image.pixelColor(x, 10).green());
  EXPECT_GT(edge.size(), 1u);
}

TEST(TimelineCanvasCards, LongRightToLeftAndEmojiTextsAreCutToTheirLines) {
  const ThemeData theme = AppTheme::lightTheme();
  const TextTheme& t = theme.textTheme;
  // The buttons' row, at most three title lines below it (a card of 120 is too narrow for them
  // beside the buttons), one date line, three description lines and the duration row.
  const double tallest = 8 + 40 + 4 + 3 * t.titleSmall.lineHeight + 4 + t.bodySmall.lineHeight + 4 +
                         3 * t.bodySmall.lineHeight + 4 + t.labelSmall.lineHeight + 8;
  const std::string rtl = "\u05e9\u05dc\u05d5\u05dd \u0639\u0627\u0644\u0645 ";
  // These emoji take two UTF-16 units each in Qt's strings, so a cut by units could fall inside a
  // character.
  const std::string emoji = "\U0001F319\U0001F30A\U0001F3F0 ";
  std::string longText;
  for (int i = 0; i < 400; ++i) longText += (i % 3 == 0 ? rtl : i % 3 == 1 ? emoji : std::string("word "));
  // The 5000 x's have no place to break, so the cut must also work inside a word.
  for (const std::string& text : {longText, std::string(5000, 'x'), rtl + emoji}) {
    TimelineEventEntity e = timelineEvent("x", "m");
    e.title = text;
    e.description = text;
    e.storyDate = text;
    e.duration = text;
    TimelineEventCard card(e, 120, nullptr, theme);
    EXPECT_LE(card.height(), std::ceil(tallest));
    // The card covers x from 10 to 130, so column 150, read below, lies 20 pixels past its right
    // edge.
    QImage image(160, 240, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    card.paint(p, QPointF(10, 10), 1.0);
    p.end();
    // Nothing is painted right of the card.
    for (int y = 0; y < image.height(); ++y) EXPECT_EQ(image.pixelColor(150, y), QColor(Qt::white)) << y;
  }
}

// At every zoom's card width, in a window of either size, a short title shows whole inside the card.
TEST(TimelineCanvasCards, AShortTitleShowsWholeAtEveryZoom) {
  const ThemeData theme = AppTheme::lightTheme();
  for (const TimelineZoomLevel level :
       {TimelineZoomLevel::actOverview, TimelineZoomLevel::chapterLevel, TimelineZoomLevel::sceneDetail}) {
    for (const double window : {1280.0, 1920.0}) {
      for (const bool marked : {false, true}) {
        const double width = cardWidthForZoom(level, window);
        SCOPED_TRACE(::testing::Message() << "card " << width << (marked ? ", link and connection icons" : ""));
        TimelineEventEntity e = timelineEvent("x", "m");
        e.title = "Arrival at the harbour";
        if (marked) {
          e.linkedDocumentId = "doc";
          e.connections.push_back({"y", ""});
        }
        const TimelineEventCard card(e, width, nullptr, theme);
        EXPECT_FALSE(card.titleCut());
        QImage image(static_cast<int>(width) + 40, static_cast<int>(card.height()) + 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        card.paint(p, QPointF(10, 10), 1.0);
        p.end();
        for (int y = 0; y < image.height(); ++y) {
          // The card's right edge is at width + 10, so this column lies 2 pixels outside it.
          // ASSERT stops at the first stained row instead of reporting every one.
          ASSERT_EQ(image.pixelColor(static_cast<int>(width) + 12, y), QColor(Qt::white)) << y;
        }
      }
    }
  }
}

TEST(TimelineCanvasCards, DateTextsAndWhatAssistiveTechnologyReads) {
  const ThemeData theme = AppTheme::lightTheme();
  const TimelineCanvasInput input = mainTrack();
  TimelineEventCard linked(input.events[0], 180, nullptr, theme);
  EXPECT_EQ(linked.accessibleName(), "Event a, required timeline event");
  // Parts are joined by a full stop and a space, with no stop at the end. A part without a value
  // is left out, and two connections take the plural, as the copy below shows.
  EXPECT_EQ(linked.semanticDetails(), "Story date 3rd Age. Duration two days. Linked to binder document. 1 connection");
  EXPECT_EQ(TimelineEventCard(input.events[2], 180, nullptr, theme).accessibleName(), "Event c, optional timeline event");
  TimelineEventEntity twice = input.events[0];
  twice.connections.push_back({"b", ""});
  twice.duration = "";
  EXPECT_EQ(TimelineEventCard(twice, 180, nullptr, theme).semanticDetails(),
            "Story date 3rd Age. Linked to binder document. 2 connections");

  calendar::CalendarSystemEntity shire;
  shire.id = "cal";
  shire.months = {{"First", "F", 30, 30, 0}, {"Second", "S", 30, 30, 1}, {"Third", "T", 30, 30, 2}};
  TimelineEventEntity dated = input.events[0];
  dated.year = 1024;
  // The month is an index from 0, so 2 is Third. No day is set, and the text then shows day 1.
  dated.month = 2;
  dated.calendarSystemId = "cal";
  // The free story date comes first and the calendar date follows in brackets. Without a story
  // date the calendar date stands alone; without a calendar as well there is nothing to write it
  // with, and the text is empty.
  EXPECT_EQ(TimelineEventCard(dated, 180, &shire, theme).dateText(), "3rd Age (1 Third, Year 1024)");
  dated.storyDate.clear();
  EXPECT_EQ(TimelineEventCard(dated, 180, nullptr, theme).dateText(), "");
  EXPECT_EQ(TimelineEventCard(dated, 180, &shire, theme).dateText(), "1 Third, Year 1024");
}

TEST(TimelineCanvasCards, ButtonsMenusAndTapsCallTheirCallbacks) {
  CanvasHost host;
  host.canvas->setTimeline(mainTrack());
  const QRectF a = host.canvas->cardRect(0, 0);
  const TimelineEventCard& card = host.canvas->tracks()[0].cards()[0];

  // Button rectangles are relative to their card, hence the card's top left corner is added before
  // the conversion.
  QTest::mouseClick(host.canvas.get(), Qt::LeftButton, {}, host.at(a.topLeft() + card.deleteButtonRect().center()));
  EXPECT_THAT(host.calls, ElementsAre("delete:a"));

  host.calls.clear();
  host.menuChoice = "link_doc";
  QTest::mouseClick(host.canvas.get(), Qt::LeftButton, {}, host.at(a.topLeft() + card.actionsButtonRect().center()));
  EXPECT_EQ(host.menuAt, host.canvas->mapToGlobal(host.at(a.topLeft() + card.actionsButtonRect().bottomLeft())));
  EXPECT_THAT(host.menuLabels, ElementsAre("Edit", "Delete", "", "Open Linked Document", "Change Color", "Connect to Event"));
  // The choice link_doc opens the document here because a has one; for b, below, the same choice
  // asks for a link.
  EXPECT_THAT(host.calls, ElementsAre("open:a"));

  // A right click on the card opens the menu at the pointer; an unlinked event offers linking.
  host.calls.clear();
  // 20 below the centre keeps the point off the buttons, which matters because the same spot is
  // clicked as a tap later.
  const QPoint onB = host.at(host.canvas->cardRect(0, 1).center() + QPointF(0, 20));
  // sendEvent() returns after the event has been handled, so the menu and its callback can be
  // checked at once.
  QContextMenuEvent right(QContextMenuEvent::Mouse, onB, host.canvas->mapToGlobal(onB));
  QApplication::sendEvent(host.canvas.get(), &right);
  EXPECT_EQ(host.menuAt, host.canvas->mapToGlobal(onB));
  EXPECT_EQ(host.menuLabels[3], "Link to Document");
  EXPECT_THAT(host.calls, ElementsAre("link:b"));

  host.calls.clear();
  // The empty choice stands for a menu closed without a pick: five rounds leave four calls.
  for (const char* value : {"edit", "delete", "color", "connect", ""}) {
    host.menuChoice = value;
    QContextMenuEvent again(QContextMenuEvent::Mouse, onB, host.canvas->mapToGlobal(onB));
    QApplication::sendEvent(host.canvas.get(), &again);
  }
  EXPECT_THAT(host.calls, ElementsAre("edit:b", "delete:b", "color:b", "connect:b"));

  host.calls.clear();
  QTest::mouseClick(host.canvas.get(), Qt::LeftButton, {}, onB);
  QTest::mouseClick(host.canvas.get(), Qt::LeftButton, {}, host.at(host.canvas->addButtonRect(0).center()));
  // The add button hands over the plotline's id m, while its tooltip uses the title Main.
  EXPECT_THAT(host.calls, ElementsAre("tap:b", "add:m"));
  EXPECT_EQ(host.canvas->toolTipAt(host.at(host.canvas->addButtonRect(0).center())), "Add event to Main");
}

TEST(TimelineCanvasTracks, TracksAndTheCanvasReadAsGroups) {
  CanvasHost host;
  host.canvas->setTimeline(mainTrack());
  const TimelineTrack& track = host.canvas->tracks()[0];
  EXPECT_EQ(track.accessibleName(), "Timeline track Main");
  EXPECT_EQ(track.accessibleValue(), "3 events. 2 required, 1 optional.");
  EXPECT_EQ(track.countsText(), "2 req, 1 opt");
  EXPECT_EQ(track.addButtonTooltip(), "Add event to Main");

  // track refers into the first layout and is not used after the next setTimeline().
  TimelineCanvasInput eight = threeTracks();
  host.canvas->setTimeline(eight);
  QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(host.canvas.get());
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->role(), QAccessible::Grouping);
  EXPECT_EQ(canvas->text(QAccessible::Name), "Timeline canvas with 3 tracks and 8 events");
  EXPECT_EQ(canvas->text(QAccessible::Description),
            "Use two-finger pinch or mouse wheel to zoom. Use event cards and Event actions to edit, connect, or "
            "delete events.");
  QAccessibleInterface* header = childNamed(canvas, "Timeline zoom level");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->text(QAccessible::Value), "Chapter Level");
  QAccessibleInterface* romance = childNamed(canvas, "Timeline track Romance");
  ASSERT_NE(romance, nullptr);
  EXPECT_EQ(romance->text(QAccessible::Value), "5 events. 5 required, 0 optional.");
  // Its label as a heading, its five cards and its add button.
  ASSERT_EQ(romance->childCount(), 7);
  EXPECT_EQ(romance->child(0)->role(), QAccessible::Heading);
  EXPECT_EQ(romance->child(0)->text(QAccessible::Name), "Romance");
  EXPECT_EQ(romance->child(1)->text(QAccessible::Name), "Event b0, required timeline event");
  EXPECT_EQ(romance->child(1)->role(), QAccessible::Button);
  EXPECT_EQ(romance->child(1)->text(QAccessible::Description),
            "Double-click to open event details. Use Event actions for more options.");
  EXPECT_EQ(romance->child(6)->text(QAccessible::Name), "Add event to Romance");
  // Assistive technology walks the tree both ways, so index, child and parent have to agree.
  EXPECT_EQ(romance->indexOfChild(romance->child(3)), 3);
  EXPECT_EQ(romance->child(3)->parent(), romance);
  // Scrolled so that only the start of the canvas shows, the later cards drop out.
  host.canvas->resize(500, 700);
  host.canvas->setView(1.0, QPointF(0, 0));
  // The tree is asked for again, because its children follow what is in view.
  QAccessibleInterface* narrowed = childNamed(QAccessible::queryAccessibleInterface(host.canvas.get()), "Timeline track Romance");
  ASSERT_NE(narrowed, nullptr);
  EXPECT_LT(narrowed->childCount(), 7);

  // An empty track: no counts line, one zone and the add button.
  TimelineTrack empty(QStringLiteral("Empty"), Qt::red, {}, 160, 180, {}, AppTheme::lightTheme());
  // The spoken value still gives the zeros, while the painted counts line is empty.
  EXPECT_EQ(empty.accessibleValue(), "0 events. 0 required, 0 optional.");
  EXPECT_EQ(empty.countsText(), "");
}

// Drags run on QTest mouse events: press on a card, move past the start distance, release.
class TimelineCanvasDrag : public ::testing::Test {
 protected:
  // Points are canvas coordinates, converted anew for each event, so the helper also works zoomed.
  // The pointer first moves 8 canvas units aside and then jumps to the target. whileOver runs with
  // the button still down, where hover state can be checked; a failed ASSERT inside it leaves just
  // the lambda, so the release still follows and the drag ends.
  void drag(const QPointF& from, const QPointF& to, const std::function<void()>& whileOver = {}) {
    QTest::mousePress(host.canvas.get(), Qt::LeftButton, {}, host.at(from));
    QTest::mouseMove(host.canvas.get(), host.at(from + QPointF(8, 0)));
    QTest::mouseMove(host.canvas.get(), host.at(to));
    if (whileOver) whileOver();
    QTest::mouseRelease(host.canvas.get(), Qt::LeftButton, {}, host.at(to));
  }
  CanvasHost host;
};

TEST_F(TimelineCanvasDrag, DroppingOnAZoneReordersWithinThatTrack) {
  host.canvas->setTimeline(threeTracks());
  // Both points are taken before the press, because a zone changes width while the drag is over
  // it.
  const QPointF b3 = host.canvas->cardRect(1, 3).center();
  const QPointF firstZone = host.canvas->dropZoneRect(1, 0).center();
  drag(b3, firstZone, [&] {
    ASSERT_TRUE(host.canvas->dragging());
    ASSERT_TRUE(host.canvas->hoveredDropZone());
    EXPECT_EQ(host.canvas->hoveredDropZone()->index, 0u);
    // The zone widens to 24 over 200 ms.
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return host.canvas->hoveredZoneWidth() == 24; }, 2000));
    EXPECT_EQ(host.canvas->dropZoneRect(1, 0).width(), 24);
  });
  EXPECT_THAT(host.calls, ElementsAre("reorder:b3:0"));
  // The scope is the track's order before the move, with b3 still fourth; the new place is given
  // by the index in the call.
  EXPECT_THAT(host.reorderScope, ElementsAre("b0", "b1", "b2", "b3", "b4"));
  EXPECT_FALSE(host.canvas->dragging());

  // From another track, onto the zone after the last card of the first track.
  host.calls.clear();
  // A track has one zone more than it has cards, so zone 2 of the first track follows a1. The
  // scope lists the target track's own events, without c0.
  drag(host.canvas->cardRect(2, 0).center(), host.canvas->dropZoneRect(0, 2).center());
  EXPECT_THAT(host.calls, ElementsAre("reorder:c0:2"));
  EXPECT_THAT(host.reorderScope, ElementsAre("a0", "a1"));
}

TEST_F(TimelineCanvasDrag, ADropOutsideAnyZoneOrAShortPressChangesNothing) {
  host.canvas->setTimeline(threeTracks());
  // The centre of b1 is on a card and in no zone. The drag ends without a reorder, and it does not
  // count as a tap either.
  drag(host.canvas->cardRect(1, 3).center(), host.canvas->cardRect(1, 1).center());
  EXPECT_TRUE(host.calls.empty());
  // Moved 2 pixels: a tap (below the card's buttons).
  const QPointF b1 = host.canvas->cardRect(1, 1).center() + QPointF(-20, 25);
  QTest::mousePress(host.canvas.get(), Qt::LeftButton, {}, host.at(b1));
  QTest::mouseMove(host.canvas.get(), host.at(b1 + QPointF(2, 0)));
  QTest::mouseRelease(host.canvas.get(), Qt::LeftButton, {}, host.at(b1 + QPointF(2, 0)));
  EXPECT_THAT(host.calls, ElementsAre("tap:b1"));
}

TEST_F(TimelineCanvasDrag, TheWheelZoomsWithinItsRangeAndEmptySpacePans) {
  host.canvas->setTimeline(threeTracks());
  const QPoint centre(500, 300);
  // 120 is one notch of a common wheel. Forty notches run past the limit, so the scale has to stop
  // exactly at it; the way back gets 80 because it crosses the full range.
  for (int i = 0; i < 40; ++i) {
    QWheelEvent in(centre, host.canvas->mapToGlobal(centre), {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(host.canvas.get(), &in);
  }
  EXPECT_DOUBLE_EQ(host.canvas->scale(), TimelineTracksCanvas::kMaxScale);
  for (int i = 0; i < 80; ++i) {
    QWheelEvent out(centre, host.canvas->mapToGlobal(centre), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(host.canvas.get(), &out);
  }
  EXPECT_DOUBLE_EQ(host.canvas->scale(), TimelineTracksCanvas::kMinScale);

  // At scale 1 a drag on empty space pans, up to 200 past the content's start.
  host.canvas->setView(1.0, QPointF(0, 0));
  // This point lies below the three rows, the last of which has its centre at 286, so the press
  // hits no card.
  const QPoint empty = host.at(QPointF(900, 600));
  QTest::mousePress(host.canvas.get(), Qt::LeftButton, {}, empty);
  QTest::mouseMove(host.canvas.get(), empty + QPoint(120, 0));
  QTest::mouseMove(host.canvas.get(), empty + QPoint(400, 0));
  QTest::mouseRelease(host.canvas.get(), Qt::LeftButton, {}, empty + QPoint(400, 0));
  // The pointer moved 400, and the offset is held at 200.
  EXPECT_EQ(host.canvas->offset().x(), 200);
  // To the other end: 200 past the content's right edge.
  host.canvas->setView(1.0, QPointF(-10000, 0));
  // setView() is held to the same margin as the pointer: 1000 of view less 1204 of content less
  // 200 gives -404.
  EXPECT_EQ(host.canvas->offset().x(), 1000 - 1204 - 200);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(TimelineCanvasDrag, ButtonsMenusAndDropsWorkZoomedOutAndIn) {
  for (const double scale : {0.5, 2.5}) {
    SCOPED_TRACE(scale);
    host.canvas->setTimeline(threeTracks());
    host.calls.clear();
    const QRectF card = host.canvas->cardRect(1, 1);
    // A canvas point appears at point × scale + offset, so this offset asks for the card's centre
    // at (400, 300). For b1 at (462, 194) and scale 2.5 it is (400 - 1155, 300 - 485) = (-755,
    // -185).
    host.canvas->setView(scale, -(card.center() * scale) + QPointF(400, 300));
    const TimelineEventCard& c = host.canvas->tracks()[1].cards()[1];
    // The callback is recorded and nothing is removed, so b1 is still there for the two steps
    // after its delete.
    QTest::mouseClick(host.canvas.get(), Qt::LeftButton, {}, host.at(card.topLeft() + c.deleteButtonRect().center()));
    host.menuChoice = "edit";
    QTest::mouseClick(host.canvas.get(), Qt::LeftButton, {}, host.at(card.topLeft() + c.actionsButtonRect().center()));
    drag(card.center() + QPointF(0, 25), host.canvas->dropZoneRect(1, 0).center());
    EXPECT_THAT(host.calls, ElementsAre("delete:b1", "edit:b1", "reorder:b1:0"));
  }
}

// The event titles of the sample projects, each on a card that also shows
// the linked-document and connection marks (the narrowest title line).
TEST(TimelineCanvasCards, SampleTitlesFitTheirTwoLinesInAWideWindow) {
  const std::vector<std::string> titles = {
      "Cape Sorrow Lighthouse Completed", "Arthur Daltrey Vanishes", "Elena Leaves Falmere",
      "Storm Damages Lighthouse",         "Elena Returns to Falmere", "The Discovery",
      "Founding of Thornhaven",           "The Disappearances Begin", "The Cult Arrives",
      "First Disappearance",              "The Heroes Arrive"};
  TimelineCanvasInput input;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    TimelineEventEntity e = timelineEvent("e" + std::to_string(i), "m");
    e.title = titles[i];
    e.linkedDocumentId = "doc";
    e.connections = {{"e0", "then"}};
    input.events.push_back(e);
  }
  input.plotlines = {{"m", "Main", "#3F51B5"}};
  for (const ThemeData& theme : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
    CanvasHost host(1920, 1080, theme);
    host.canvas->setWindowWidth(1920);
    host.canvas->setTimeline(input);
    ASSERT_EQ(host.canvas->tracks().size(), 1u);
    for (const TimelineEventCard& card : host.canvas->tracks()[0].cards()) {
      EXPECT_FALSE(card.titleCut()) << card.event().title;
    }
    // A narrower window keeps the narrower cards; too narrow beside the buttons and the two
    // icons, each title goes below them and still shows whole.
    host.canvas->setWindowWidth(1280);
    // Setting the window width has to lay the cards out again without a new setTimeline(); if it
    // did not, the loop below would just check the wide cards a second time.
    EXPECT_LT(host.canvas->cardWidth(), 200);
    for (const TimelineEventCard& card : host.canvas->tracks()[0].cards()) {
      EXPECT_FALSE(card.titleCut()) << card.event().title;
    }
  }
}

TEST(TimelineCanvasTracks, TracksPastTheViewportShowAScrollBarThatPans) {
  CanvasHost host(1000, 700);
  host.canvas->setTimeline(threeTracks());  // widest track: 5 cards, about 1,200 px
  QScrollBar* bar = host.canvas->horizontalScrollBar();
  ASSERT_NE(bar, nullptr);
  // isVisibleTo() tells whether the bar would show along with its canvas, so the check does not
  // depend on the canvas being on screen.
  EXPECT_TRUE(bar->isVisibleTo(host.canvas.get()));
  EXPECT_FALSE(host.canvas->verticalScrollBar()->isVisibleTo(host.canvas.get()));
  EXPECT_EQ(bar->geometry().bottom(), host.canvas->height() - 1);
  // The bar's range is the part that does not fit: 1204 - 1000 = 204. Rounding up keeps a last
  // fraction of a pixel within reach.
  EXPECT_EQ(bar->maximum(), static_cast<int>(std::ceil(host.canvas->canvasWidth())) - 1000);

  bar->setValue(bar->maximum());
  EXPECT_DOUBLE_EQ(host.canvas->offset().x(), -bar->maximum());
  // A pan with the pointer moves the bar with it.
  host.canvas->setView(1.0, QPointF(-50, 0));
  EXPECT_EQ(bar->value(), 50);
  // Zoomed out until the tracks fit, the bar goes.
  host.canvas->setView(0.5, QPointF(0, 0));
  // At half scale the 1204 take 602 of the 1000 pixels.
  EXPECT_FALSE(bar->isVisibleTo(host.canvas.get()));

  // Many tracks run past the bottom: the other bar shows.
  TimelineCanvasInput tall;
  // Twelve rows of 92 make 1104, past the height of 700.
  for (int t = 0; t < 12; ++t) {
    const std::string plotline = "p" + std::to_string(t);
    tall.events.push_back(timelineEvent("t" + std::to_string(t), plotline));
    tall.plotlines.push_back({plotline, "Track " + std::to_string(t), "#3F51B5"});
  }
  host.canvas->setTimeline(tall);
  // The scale was last set to 0.5, at which the 1104 would take 552 and fit, so it is put back to
  // 1.
  host.canvas->setView(1.0, QPointF(0, 0));
  EXPECT_TRUE(host.canvas->verticalScrollBar()->isVisibleTo(host.canvas.get()));
}

}  // namespace
}  // namespace tellwick::timeline
