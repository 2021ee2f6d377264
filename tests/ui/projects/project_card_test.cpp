/*
 * Checks the project and series cards of the home, together with the text and colour helpers, the
 * ruled background and the daily quote. The helpers run over tables of inputs. The cards are real
 * widgets built from an entity, callbacks and a theme, then read back through their labels, menu
 * entries and accessible names. A later change reaches a project card through setProject or
 * setTheme, and its badge and menu name must follow. What the user does comes back through the
 * callbacks, which the tests count or log.
 */
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include "core/theme/app_theme.h"
#include "core/theme/color_style.h"
#include "core/widgets/elided_label.h"
#include "features/projects/presentation/notebook_lines_background.h"
#include "features/projects/presentation/project_card.h"
#include "features/projects/presentation/project_type_icon.h"
#include "features/projects/presentation/series_card.h"
#include "features/projects/presentation/writing_quote.h"
#include "core/widgets/home_style.h"

namespace tellwick::projects {
namespace {

TEST(ProjectCardTexts, WordCountsAndLastModified) {
  struct Words {
    std::int64_t words;
    const char* text;
  };
  // 999 is written in full, while 1234 becomes thousands with one decimal. The decimal stays when
  // it is zero, as in 15.0k.
  for (const Words& w : {Words{0, "0"}, Words{999, "999"}, Words{1234, "1.2k"}, Words{15000, "15.0k"}}) {
    SCOPED_TRACE(w.words);
    EXPECT_EQ(formatWordCount(w.words), w.text);
  }

  // A fixed zone one hour ahead of UTC makes the calendar results the same on every machine. The
  // present moment is passed in as well, so the real clock plays no part.
  DateTime::setLocalTimeZone(QTimeZone(3600));
  const DateTime now = DateTime::local(2025, 3, 20, 12, 0, 0);
  struct When {
    const char* name;
    DateTime time;
    const char* text;
  };
  // Units are cut, not rounded: 90 minutes is 1h, 8 days is 1 week and 29 days is 4 weeks. A time
  // in the future counts as just now. After 45 days the date itself is shown, day before month and
  // without leading zeros.
  const std::vector<When> cases = {
      {"40 seconds ago", now.addSeconds(-40), "Just now"},
      {"in the future", now.addSeconds(300), "Just now"},
      {"5 minutes", now.addSeconds(-300), "5m ago"},
      {"90 minutes", now.addSeconds(-5400), "1h ago"},
      {"one day", now.addDays(-1), "Yesterday"},
      {"six days", now.addDays(-6), "6 days ago"},
      {"eight days", now.addDays(-8), "1 weeks ago"},
      {"29 days", now.addDays(-29), "4 weeks ago"},
      {"45 days, day first", DateTime::local(2025, 2, 3, 9, 0, 0), "3/2/2025"},
  };
  for (const When& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatLastModified(c.time, now), c.text);
  }
  // The zone is shared by the whole process, so it is put back for the tests that run afterwards.
  DateTime::resetLocalTimeZone();
}

TEST(ProjectCardTexts, AccentColourFromTheLabel) {
  const QColor fallback(Qt::blue);
  struct Case {
    std::optional<std::string> label;
    QColor expected;
  };
  // A label counts only as # and six hex digits, in either case. The form with eight digits must
  // fall back, although QColor itself would read it as a colour with alpha.
  const std::vector<Case> cases = {
      {std::nullopt, fallback},
      {"#2E7D6B", QColor(0x2E, 0x7D, 0x6B)},
      {"#ff0000", QColor(255, 0, 0)},
      {"#FF0000AA", fallback},
      {"2E7D6B", fallback},
      {"#GG0000", fallback},
      {"", fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label.value_or("none"));
    const QColor got = accentColorOf(c.label, fallback);
    EXPECT_EQ(got, c.expected);
    // Holds for the fallback too, since Qt::blue is opaque.
    EXPECT_EQ(got.alpha(), 255);
  }
}

TEST(ProjectCardTexts, TypeIconsAndSeriesCounts) {
  struct Case {
    const char* label;
    const char* icon;
  };
  // The label must match exactly, including case: "Novel" gets the book icon, while "novel" gets
  // the general one.
  for (const Case& c : {Case{"Novel", "menu_book"}, Case{"Short Story", "article"}, Case{"Screenplay", "movie_creation"},
                        Case{"Research", "science"}, Case{"TTRPG Module", "castle"}, Case{"General", "edit_note"},
                        Case{"", "edit_note"}, Case{"novel", "edit_note"}}) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(projectTypeIcon(c.label).name, c.icon);
  }
  EXPECT_EQ(bookCountText(0), "0 books");
  EXPECT_EQ(bookCountText(1), "1 book");
  EXPECT_EQ(bookCountText(2), "2 books");
}

TEST(DecorativeViews, RulesAndQuoteOfTheDay) {
  // Rules come every 28 and stay inside the height: 84 gives 28 and 56 but no rule on the bottom
  // edge itself, and 27 has room for none.
  EXPECT_EQ(notebookRuleHeights(84), (std::vector<double>{28, 56}));
  EXPECT_EQ(notebookRuleHeights(27), std::vector<double>{});
  // The margin line is more opaque than the colour it is made from: 0.6 becomes 0.9. From 0.8 the
  // result reaches the limit and stays at full opacity.
  EXPECT_NEAR(notebookMarginColor(withOpacity(Qt::black, 0.6)).alphaF(), 0.9, 0.01);
  EXPECT_EQ(notebookMarginColor(withOpacity(Qt::black, 0.8)).alpha(), 255);

  struct Day {
    QDateTime at;
    int index;
  };
  // Half past midnight on a summer day: the clock change in spring must not
  // hold back the quote by a day.
  const QTimeZone berlin("Europe/Berlin");
  // The index is the day of the year, counted from 0, modulo 5. 30 December 2024 is day 364 in a
  // leap year and gives 4; the next day gives 0, and so does 1 January. 2 July 2025 is day 182 and
  // gives 2, where counting elapsed periods of 24 hours from January would still be at 181 and
  // give 1.
  for (const Day& d : {Day{QDateTime(QDate(2025, 1, 1), QTime(15, 0)), 0},
                       Day{QDateTime(QDate(2025, 1, 2), QTime(15, 0)), 1},
                       Day{QDateTime(QDate(2025, 1, 6), QTime(15, 0)), 0},
                       Day{QDateTime(QDate(2024, 12, 30), QTime(15, 0)), 4},
                       Day{QDateTime(QDate(2024, 12, 31), QTime(15, 0)), 0},
                       Day{QDateTime(QDate(2025, 7, 2), QTime(0, 30), berlin), 2}}) {
    SCOPED_TRACE(d.at.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(writingQuoteIndex(d.at), d.index);
  }
}

class ProjectCardTest : public ::testing::Test {
 protected:
  // The title holds markup and an ampersand on purpose, so a label or name that interprets either
  // would show it.
  ProjectEntity project(ProjectStatus status, std::optional<std::int64_t> target, std::int64_t words) {
    ProjectEntity p;
    p.id = "p1";
    p.title = "<b>Bold</b> & plain";
    p.status = status;
    p.targetWordCount = target;
    p.currentWordCount = words;
    p.updatedAt = DateTime::now();
    return p;
  }
};

TEST_F(ProjectCardTest, ShowsProgressStatusAndTheMenuOfItsState) {
  struct Case {
    const char* name;
    ProjectStatus status;
    std::optional<std::int64_t> target;
    std::int64_t words;
    const char* percent;  // empty: no percentage and no bar
    const char* value;
    const char* thirdEntry;
  };
  // The percentage stops at 100, as 1234 of 1000 shows, and 1000 of 3000 is cut to 33. A completed
  // project is still announced as active and offers Archive; the archived status is what changes
  // both. The archived row has a target of 0 and shows no bar.
  const std::vector<Case> cases = {
      {"no target", ProjectStatus::active, std::nullopt, 10, "", "Novel, active", "Archive"},
      {"over the target", ProjectStatus::completed, 1000, 1234, "100%", "Novel, active", "Archive"},
      {"a third", ProjectStatus::active, 3000, 1000, "33%", "Novel, active", "Archive"},
      {"archived", ProjectStatus::archived, 0, 5, "", "Novel, archived", "Restore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectEntity p = project(c.status, c.target, c.words);
    p.projectType = ProjectType::novel;
    ProjectCard card(p, std::nullopt, {}, AppTheme::lightTheme());
    // The std::string is needed because comparing two const char pointers would compare addresses,
    // not text.
    EXPECT_EQ(card.hasProgressBar(), std::string(c.percent) != "");
    if (card.hasProgressBar()) {
      EXPECT_EQ(card.percentLabel()->text(), c.percent);
    }
    EXPECT_EQ(accessibleValueOf(&card), c.value);
    EXPECT_EQ(card.archivedChip()->isVisibleTo(&card), c.status == ProjectStatus::archived);
    // User text is shown as it was typed, never as markup.
    EXPECT_EQ(card.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(card.accessibleName(), "Project <b>Bold</b> & plain");
    const auto items = card.menuItems();
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[2].text, c.thirdEntry);
    EXPECT_EQ(items[3].text, "Add to Series...");
    EXPECT_EQ(items[4].text, "Delete");
  }
}

// Each card's menu is named by its own project, and follows a rename.
TEST_F(ProjectCardTest, EachCardsMenuIsNamedByItsProject) {
  ProjectEntity first = project(ProjectStatus::active, std::nullopt, 0);
  // Copies the first project, so the two cards differ only in id and title.
  ProjectEntity second = first;
  second.id = "p2";
  second.title = "The Tide";
  ProjectCard a(first, std::nullopt, {}, AppTheme::lightTheme());
  ProjectCard b(second, std::nullopt, {}, AppTheme::lightTheme());
  // Reads the name through the accessibility interface, the way a screen reader gets it.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(a.menuButton())->text(QAccessible::Name),
            "Project actions for <b>Bold</b> & plain");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(b.menuButton())->text(QAccessible::Name),
            "Project actions for The Tide");
  second.title = "The Ebb";
  // The same widget receives the renamed project, so the button's name has to be set again here
  // and not only when the card is built.
  b.setProject(second, std::nullopt);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(b.menuButton())->text(QAccessible::Name),
            "Project actions for The Ebb");
}

// The badge is styled only where it shows, so a card that becomes archived,
// and an archived card in a new look, must still get the badge's colours.
TEST_F(ProjectCardTest, TheArchivedBadgeTakesTheLookWheneverItShows) {
  // Starts as active, so the badge is hidden when the card is built and has to get its colours
  // later.
  ProjectCard card(project(ProjectStatus::active, std::nullopt, 0), std::nullopt, {}, AppTheme::lightTheme());
  EXPECT_FALSE(card.archivedChip()->isVisibleTo(&card));
  struct Step {
    const char* name;
    ThemeData theme;
  };
  const Step steps[] = {{"archived in the light look", AppTheme::lightTheme()},
                        {"then the dark look", AppTheme::darkTheme()}};
  card.setProject(project(ProjectStatus::archived, std::nullopt, 0), std::nullopt);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The first step sets the look the card already has, right after it became archived. The
    // second changes the look while the badge is showing.
    card.setTheme(step.theme);
    const ColorScheme scheme = resolvedScheme(step.theme);
    EXPECT_TRUE(card.archivedChip()->isVisibleTo(&card));
    const QString sheet = card.archivedChip()->styleSheet();
    // The colours are looked up in the style sheet text, and a failure prints the whole sheet.
    EXPECT_TRUE(sheet.contains(cssColor(scheme.surfaceContainerHighest))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(cssColor(scheme.onSurfaceVariant))) << sheet.toStdString();
  }
}

TEST_F(ProjectCardTest, SeriesMembershipOffersMovesGreyedWithoutCallbacks) {
  int later = 0;
  ProjectCardCallbacks callbacks;
  // Only this callback is set, so Move Later must be enabled and Move Earlier greyed.
  callbacks.onMoveLater = [&] { ++later; };
  ProjectCard card(project(ProjectStatus::active, std::nullopt, 0), ProjectSeriesInfo{"s", "Saga", "link", 1},
                   callbacks, AppTheme::lightTheme());
  // The position in the series counts from 0, so 1 is shown as Book 2.
  EXPECT_EQ(card.seriesLabel()->text(), "Book 2 \u00B7 Saga");
  std::vector<QString> texts;
  std::vector<bool> enabled;
  for (const auto& item : card.menuItems()) {
    texts.push_back(item.text);
    enabled.push_back(item.enabled);
  }
  // A project in a series gets seven entries instead of five: Remove from Series takes the place
  // of Add to Series..., and the two moves follow it at indexes 4 and 5.
  EXPECT_EQ(texts, (std::vector<QString>{"Open", "Edit...", "Archive", "Remove from Series", "Move Earlier",
                                         "Move Later", "Delete"}));
  EXPECT_FALSE(enabled[4]);
  EXPECT_TRUE(enabled[5]);
  card.runMenuAction("move_earlier");  // no callback: nothing happens
  card.runMenuAction("move_later");
  EXPECT_EQ(later, 1);
}

TEST_F(ProjectCardTest, EnterOpensOnceAndHoldingItDoesNotRepeat) {
  int opened = 0;
  ProjectCardCallbacks callbacks;
  callbacks.onTap = [&] { ++opened; };
  ProjectCard card(project(ProjectStatus::active, std::nullopt, 0), std::nullopt, callbacks, AppTheme::lightTheme());
  card.resize(320, 220);
  card.show();
  card.activateWindow();
  // A widget gets the keyboard focus only in an active window, so the test has to wait for that
  // before it sets the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
  card.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(card.hasFocus());
  QTest::keyPress(&card, Qt::Key_Return);
  // A second press without a release in between still counts, since it is not marked as an
  // auto-repeat.
  QTest::keyPress(&card, Qt::Key_Return, Qt::NoModifier, -1);
  // Built by hand because the last argument marks the event as an auto-repeat, which
  // QTest::keyPress does not do.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(&card, &repeat);
  QTest::keyRelease(&card, Qt::Key_Return);
  EXPECT_EQ(opened, 2);  // two presses, the auto-repeat ignored
  QTest::keyClick(&card, Qt::Key_Space);
  EXPECT_EQ(opened, 3);
  // Space and a click call the same callback as Return, so the one counter goes on to 3 and then
  // 4.
  QTest::mouseClick(&card, Qt::LeftButton, {}, card.rect().center());
  EXPECT_EQ(opened, 4);
}

TEST(SeriesCardDrops, RefusesSeriesAndItsOwnBooks) {
  series::SeriesEntity saga;
  saga.id = "s1";
  saga.name = "Saga";
  // The map goes from project id to series. "inside" is already in s1, the series of this card,
  // while "elsewhere" belongs to s2 and may be moved over.
  ProjectSeriesMap members = {{"inside", ProjectSeriesInfo{"s1", "Saga", "l1", 0}},
                              {"elsewhere", ProjectSeriesInfo{"s2", "Other", "l2", 0}}};
  // Both callbacks write to one list, so the test also fixes their order: the drop is accepted
  // first and the project id is reported after it.
  std::vector<std::string> events;
  SeriesCardCallbacks callbacks;
  callbacks.onAcceptDrop = [&] { events.push_back("accepted"); };
  callbacks.onProjectDropped = [&](const QString& id) { events.push_back("dropped " + id.toStdString()); };
  SeriesCard card(saga, 1, true, members, callbacks, AppTheme::lightTheme());
  struct Case {
    const char* key;
    bool accepted;
  };
  // A key that starts with "series:" is refused, since a series cannot go into another one.
  // "loose" is in no series at all and is accepted.
  for (const Case& c : {Case{"series:s2", false}, Case{"inside", false}, Case{"elsewhere", true}, Case{"loose", true},
                        Case{"", false}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(card.acceptsDrag(c.key), c.accepted);
  }
  card.takeDrop("loose");
  EXPECT_EQ(events, (std::vector<std::string>{"accepted", "dropped loose"}));
  // The prefix sets a dragged series apart from a project, whose key is its bare id.
  EXPECT_EQ(card.dragKey(), "series:s1");
  EXPECT_EQ(SeriesCard::menuTexts().front(), "Manage");
  EXPECT_EQ(SeriesCard::contextMenuTexts().front(), "Edit...");
}

}  // namespace
}  // namespace tellwick::projects
