// Pictures of the Tracks view in a test host, in the light and the dark
// look: docs/screenshots/timeline-tracks-view-light.png and -dark.png. They
// are written only when TELLWICK_SCREENSHOT_DIR names a folder (./dev shots);
// otherwise the test only checks that each look paints the view.

#include <gtest/gtest.h>

#include <QDir>

#include "core/theme/apply_theme.h"
#include "timeline_test_support.h"

namespace tellwick::timeline {
namespace {

// Three plotline tracks of eight events with connections, one optional and one linked.
TimelineCanvasInput shotTimeline() {
  TimelineCanvasInput input;
  const auto add = [&](const std::string& id, const std::string& plotline, const std::string& title,
                       const std::string& date, const std::string& description) {
    TimelineEventEntity e = testing::timelineEvent(id, plotline);
    e.title = title;
    e.storyDate = date;
    e.description = description;
    input.events.push_back(e);
    return input.events.size() - 1;
  };
  const auto arrival = add("e1", "main", "Arrival at the harbour", "Spring, day 1", "The ship docks before dawn.");
  add("e2", "main", "The sealed letter", "Spring, day 2", "A courier finds Mara at the inn.");
  const auto council = add("e3", "main", "Council of lamps", "Spring, day 5", "");
  add("e4", "love", "A dance refused", "Spring, day 3", "Tomas asks; Mara leaves early.");
  const auto optional = add("e5", "love", "Letters by the window", "Summer", "Maybe: an exchange of notes.");
  add("e6", "mystery", "The missing keeper", "Spring, day 2", "The lighthouse goes dark.");
  const auto clue = add("e7", "mystery", "Salt on the stairs", "Spring, day 4", "");
  add("e8", "mystery", "The keeper's log", "Spring, day 6", "Pages torn out in a hurry.");
  input.events[arrival].linkedDocumentId = "chapter-1";
  input.events[arrival].duration = "one night";
  input.events[arrival].connections = {{"e2", "leads to"}, {"e6", ""}};
  input.events[optional].isRequired = false;
  input.events[3].color = 0xFFFFEB3B;
  input.events[5].color = 0xFF00897B;
  input.events[council].connections = {{"e8", "reveals"}};
  input.events[clue].connections = {{"e5", ""}};
  input.plotlines = {{"main", "Main plot", "#3F51B5"}, {"love", "Mara & Tomas", "#E91E63"},
                     {"mystery", "The lighthouse", "#009688"}};
  return input;
}

TEST(TimelineTracksShots, TheViewInALightAndADarkLook) {
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(mode);
    applyTheme(*qApp, theme);
    testing::CanvasHost host(1100, 560, theme);
    host.canvas->setTimeline(shotTimeline());
    QApplication::processEvents();
    const QImage picture = host.canvas->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The header pill and the first card are painted in the look's colours.
    EXPECT_NE(picture.pixelColor(host.at(host.canvas->cardRect(0, 0).center() + QPointF(-60, 30))),
              picture.pixelColor(5, picture.height() - 5));
    if (!dir.isEmpty()) {
      EXPECT_TRUE(picture.save(QDir(dir).filePath(QStringLiteral("timeline-tracks-view-%1.png").arg(QLatin1String(mode)))));
    }
  }
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::timeline
