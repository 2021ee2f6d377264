// Pictures of the Calendar destination in a test host: March 2024 of a
// Gregorian calendar with its events' dots (docs/screenshots/calendar-light.png
// and -dark.png), the placeholder of a project without calendars
// (calendar-empty-light.png) and the editor on the Gregorian calendar with its
// leap rules open (calendar-editor-light.png and -dark.png). They are written
// only when TELLWICK_SCREENSHOT_DIR names a folder (./dev shots); otherwise the
// test only checks that each look paints the screens.

#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include "calendar_ui_test_support.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "features/calendar/presentation/widgets/calendar_navigation_bar.h"

namespace tellwick::calendar {
namespace {

using testing::CalendarScreenTest;
using testing::templateCalendar;
using testing::waitUntil;

class CalendarPictures : public CalendarScreenTest {
 protected:
  void save(QWidget& widget, const QString& name) {
    // The pointer off every control, so no hover layer shows.
    QCursor::setPos(widget.mapToGlobal(QPoint(widget.width() - 3, widget.height() - 3)));
    QApplication::processEvents();
    const QImage picture = widget.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Something besides the page colour was painted in the middle of the picture.
    const QRgb page = picture.pixel(2, picture.height() - 3);
    bool painted = false;
    for (int y = picture.height() / 4; y < picture.height() * 3 / 4 && !painted; y += 3) {
      for (int x = picture.width() / 4; x < picture.width() * 3 / 4 && !painted; x += 3) painted = picture.pixel(x, y) != page;
    }
    EXPECT_TRUE(painted) << name.toStdString();
    const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      EXPECT_TRUE(picture.save(QDir(dir).filePath(name)));
    }
  }
  void seedMonth() {
    store(templateCalendar("earth", "Earth (Gregorian)"));
    CalendarSystemEntity long18 = templateCalendar("long", "Long Reckoning", 2);
    long18.months.clear();
    for (int k = 1; k <= 18; ++k) long18.months.push_back(MonthDefinition{"Span " + std::to_string(k), "S", 20, 20, k - 1});
    store(long18);
    const std::pair<int, std::optional<std::int64_t>> dated[] = {
        {4, 0xFF3F51B5}, {8, std::nullopt}, {8, 0xFFE91E63}, {12, 0xFF009688}, {15, 0xFF3F51B5},
        {15, 0xFFE91E63}, {15, 0xFF009688}, {21, std::nullopt}, {21, 0xFFFF9800}, {21, 0xFF3F51B5},
        {21, 0xFFE91E63}, {21, 0xFF009688}, {27, 0xFF795548}};
    for (const auto& [day, color] : dated) addEvent("earth", 2024, 2, day, color);
  }
  void toMarch2024() {
    bloc->add(SelectCalendarForView("earth"));
    for (int i = 0; i < 2023; ++i) screen->stepYear(true);
    screen->stepMonth(true);
    screen->stepMonth(true);
    ASSERT_EQ(screen->navigationBar()->monthName(), "March");
    ASSERT_TRUE(waitUntil([&] { return screen->grid()->eventColorsByDay().size() == 6; }));
  }
};

TEST_F(CalendarPictures, TheMonthViewTheEditorAndThePlaceholderInTheirLooks) {
  for (const auto& [mode, theme] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(mode);
    applyTheme(*qApp, theme);
    if (screen) {
      delete screen;
      screen = nullptr;
    }
    ASSERT_TRUE(connection().execute("DELETE FROM calendar_systems").ok());
    ASSERT_TRUE(connection().execute("DELETE FROM timeline_events").ok());
    window.resize(1000, 900);
    if (std::string(mode) == "light") {
      open();
      ASSERT_EQ(screen->currentBody(), screen->placeholder());
      save(window, QStringLiteral("calendar-empty-light.png"));
      delete screen;
      screen = nullptr;
    }
    seedMonth();
    const ThemeData shown = theme;
    auto s = services();
    s.theme = [shown] { return shown; };
    screen = new CalendarViewScreen(QStringLiteral("p1"), std::move(s), &window);
    window.layout()->addWidget(screen);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return loaded() != nullptr; }));
    toMarch2024();
    save(window, QStringLiteral("calendar-%1.png").arg(QLatin1String(mode)));

    screen->openEditor(*loaded()->shownCalendar());
    CalendarEditorScreen* editor = screen->editor();
    ASSERT_TRUE(editor);
    editor->leapTile()->setExpanded(true);
    QApplication::processEvents();
    auto* scroll = editor->findChild<QScrollArea*>(QStringLiteral("calendarEditorScroll"));
    ASSERT_TRUE(scroll);
    // The eras' end, the open leap rules, the moons and the preview.
    QApplication::processEvents();
    scroll->verticalScrollBar()->setValue(editor->leapTile()->mapTo(scroll->widget(), QPoint(0, 0)).y() - 140);
    save(window, QStringLiteral("calendar-editor-%1.png").arg(QLatin1String(mode)));
    screen->closeEditor();
  }
  applyTheme(*qApp, AppTheme::lightTheme());
}

}  // namespace
}  // namespace tellwick::calendar
