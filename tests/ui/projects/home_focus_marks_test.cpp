#include "support/focus_marks.h"
#include "ui/projects/home_test_support.h"

#include <algorithm>

#include "features/projects/presentation/project_card.h"

namespace tellwick::projects::testing {
namespace {

// Every stop Tab reaches on the home, with projects and a series on it,
// draws a mark while it has the keyboard focus, in every look.
TEST_F(HomeTest, EveryTabStopShowsAFocusMarkInEveryLook) {
  addProject("Salt Road", 0);
  addProject("The Lantern Keeper", 1, ProjectType::screenplay);
  for (const auto& [name, theme] : tellwick::testing::everyLook()) {
    SCOPED_TRACE(name);
    ProjectsScreen& screen = openScreen(theme);
    EXPECT_EQ(tellwick::testing::tabStopsWithoutAFocusMark(&screen).join(" | ").toStdString(), "");
  }
  applyTheme(*qApp, AppTheme::sepiaTheme());
}

// Tab reads the home as it is laid out: a card's own menu comes right after
// the card, before the next card.
TEST_F(HomeTest, TabVisitsACardsMenuBeforeTheNextCard) {
  addProject("Salt Road", 0);
  addProject("The Lantern Keeper", 1, ProjectType::screenplay);
  ProjectsScreen& screen = openScreen();
  QList<ProjectCard*> cards = screen.findChildren<ProjectCard*>();
  cards.removeIf([](const ProjectCard* card) { return !card->isVisible(); });
  ASSERT_EQ(cards.size(), 2);
  std::sort(cards.begin(), cards.end(), [&](const ProjectCard* a, const ProjectCard* b) {
    const QPoint pa = a->mapTo(&screen, QPoint()), pb = b->mapTo(&screen, QPoint());
    return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
  });
  const auto menuOf = [](const ProjectCard* card) -> QWidget* {
    for (QWidget* w : card->findChildren<QWidget*>()) {
      if (w->accessibleName().startsWith(QStringLiteral("Project actions for "))) return w;
    }
    return nullptr;
  };
  ASSERT_TRUE(menuOf(cards[0]) && menuOf(cards[1]));
  cards[0]->setFocus(Qt::TabFocusReason);
  QList<QWidget*> met{cards[0]};
  for (int i = 0; i < 12 && !met.contains(menuOf(cards[1])); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    met << QApplication::focusWidget();
  }
  const qsizetype menu = met.indexOf(menuOf(cards[0])), next = met.indexOf(cards[1]);
  ASSERT_GE(menu, 0);
  ASSERT_GE(next, 0);
  EXPECT_LT(menu, next);
  EXPECT_LT(next, met.indexOf(menuOf(cards[1])));
}

}  // namespace
}  // namespace tellwick::projects::testing
