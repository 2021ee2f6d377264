// Pictures of the event editor in a test host: the dialog in the light and
// the dark look (docs/screenshots/event-editor-view-light.png, -dark.png)
// and the sheet on a phone-sized window (event-editor-view-mobile-light.png).
// They are written only when TELLWICK_SCREENSHOT_DIR names a folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/modal_layer.h"
#include "features/calendar/data/presets/calendar_presets.h"
#include "features/timeline/presentation/widgets/event_edit_dialog.h"
#include "platform/fonts/font_registry.h"

namespace tellwick::timeline {
namespace {

// Fills the form with one event whose plotline, character and location ids all occur in the option
// lists, and whose calendarSystemId repeats the g1 the calendar is made with.
EventEditArgs shotArgs() {
  const calendar::CalendarSystemEntity greg = calendar::CalendarPresets::gregorian("g1", "u", "p1");
  EventEditArgs a;
  a.projectId = "p1";
  a.calendar = greg;
  a.availableCalendars = {greg};
  a.plotlineOptions = {{"main", "Main plot"}, {"love", "Mara & Tomas"}};
  a.characterOptions = {{"c1", "Mara"}, {"c2", "Tomas"}, {"c3", "The keeper"}};
  a.locationOptions = {{"l1", "Harbour"}, {"l2", "Lighthouse"}};
  a.documentOptions = {{"d1", "Chapter 1 (Chapter)"}};
  TimelineEventEntity event;
  event.id = "e1";
  event.title = "Arrival at the harbour";
  event.storyDate = "15 March, Year 1204 AD";
  event.description = "The ship docks before dawn.";
  event.plotlineId = "main";
  event.characterIds = {"c1", "c2"};
  event.locationIds = {"l1"};
  event.color = 0xFF009688;
  event.year = 1204;
  // Months count from 0, so 2 is the March of the story date.
  event.month = 2;
  event.day = 15;
  event.calendarSystemId = "g1";
  event.endYear = 1204;
  event.endMonth = 2;
  event.endDay = 18;
  a.event = event;
  return a;
}

// Opens the editor over a temporary window and returns what that window paints. The picture is a
// QImage by value, so it outlives the window, which is destroyed on return.
QImage shoot(int width, int height, const ThemeData& theme) {
  QWidget window;
  window.resize(width, height);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, theme.scaffoldBackgroundColor);
  window.setPalette(pal);
  window.setAutoFillBackground(true);
  window.show();
  EventEditContent* content = showEventEditDialog(&window, shotArgs(), theme, [](auto) {});
  // The second pass picks up events still queued after the first, so that the grab does not catch
  // a half-laid-out dialog.
  QApplication::processEvents();
  QApplication::processEvents();
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns an image.
  EXPECT_NE(content, nullptr);
  EXPECT_NE(ModalLayer::openOver(&window), nullptr);
  return window.grab().toImage();
}

TEST(EventEditorShots, TheDialogInBothLooksAndTheSheetOnAPhone) {
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
  struct Shot {
    const char* name;
    ThemeData theme;
    int width;
    int height;
  } shots[] = {{"event-editor-view-light", AppTheme::lightTheme(), 1100, 1560},
               {"event-editor-view-dark", AppTheme::darkTheme(), 1100, 1560},
               {"event-editor-view-mobile-light", AppTheme::lightTheme(), 400, 820}};
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    // The theme is set on the whole application before the window is made, so the widgets are
    // built under the look they are pictured in.
    applyTheme(*qApp, shot.theme);
    const QImage picture = shoot(shot.width, shot.height, shot.theme);
    ASSERT_FALSE(picture.isNull());
    if (!dir.isEmpty()) {
      // save() takes the format from the suffix and does not create folders, so the folder must
      // exist.
      EXPECT_TRUE(picture.save(QDir(dir).filePath(QString::fromLatin1(shot.name) + ".png")));
    }
  }
  // The theme is application-wide and would otherwise carry over into tests that run later in the
  // same process.
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::timeline
