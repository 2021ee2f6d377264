// The character, location and organization profiles are siblings: at the
// widths writers use they show the same header, the same tabs and the same
// centred column.

#include <QApplication>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/widgets/constrained_body.h"
#include "core/widgets/profile_frame.h"
#include "features/characters/presentation/screens/character_profile_screen.h"
#include "features/locations/presentation/screens/location_profile_screen.h"
#include "features/organizations/presentation/screens/organization_profile_screen.h"
#include "platform/fonts/font_registry.h"

namespace tellwick {
namespace {

// What a writer sees of a profile's frame, in the window's coordinates.
struct FrameLook {
  QRect header;
  QRect tabs;
  int tabHeight = 0;
  bool expanding = true;
  QString tabStyle;
  QString tabFont;
  // Leaves out the column, so comparing two looks checks header and tabs exactly while the test
  // checks the column on its own. A new field that should match goes into both tie lists, in the
  // same place.
  bool operator==(const FrameLook& o) const {
    return std::tie(header, tabs, tabHeight, expanding, tabStyle, tabFont) ==
           std::tie(o.header, o.tabs, o.tabHeight, o.expanding, o.tabStyle, o.tabFont);
  }
  // Apart: a long page's scroll bar narrows its viewport.
  QRect column;
};

std::ostream& operator<<(std::ostream& out, const FrameLook& l) {
  const auto rect = [](const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
  };
  return out << "header " << rect(l.header) << " tabs " << rect(l.tabs) << " tab height " << l.tabHeight
             << (l.expanding ? " expanding" : " compact") << " font " << l.tabFont.toStdString() << " column "
             << rect(l.column);
}

// The window must be an ancestor of the frame's widgets for mapTo to work, and its layout must
// have run, since positions are read as they stand. Measuring from each window's own corner makes
// the three screens comparable.
FrameLook lookOf(const ProfileFrame* frame, const QWidget* window) {
  FrameLook look;
  const auto inWindow = [window](const QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
  look.header = inWindow(frame->header());
  // Position comes from the bar, size from its first tab: the bar's own width would not tell how
  // wide a single tab is.
  look.tabs = QRect(frame->tabBar()->mapTo(window, QPoint(0, 0)), frame->tabBar()->tabRect(0).size());
  look.tabHeight = frame->tabBar()->height();
  look.expanding = frame->tabBar()->expanding();
  look.tabStyle = frame->tabBar()->styleSheet();
  look.tabFont = frame->tabBar()->font().toString();
  // The first page's form column.
  auto* scroll = qobject_cast<QScrollArea*>(frame->widget(0));
  // A first page built in another way leaves the column a null rectangle of width 0 rather than
  // crashing here.
  auto* body = scroll ? qobject_cast<ConstrainedBody*>(scroll->widget()) : nullptr;
  if (body && body->child()) look.column = inWindow(body->child());
  return look;
}

class ProfileFramesTest : public ::testing::Test {
 protected:
  // Static, so the registry is built once, before the first applyTheme, and lives until the
  // process ends.
  static void SetUpTestSuite() { static fonts::FontRegistry registry(fonts::defaultFontsDir()); }
  void SetUp() override { applyTheme(*qApp, AppTheme::lightTheme()); }
};

TEST_F(ProfileFramesTest, TheThreeProfilesShareHeaderTabsAndColumnAtEveryWidth) {
  const ThemeData theme = AppTheme::lightTheme();
  characters::CharacterEntity character;
  character.id = "c";
  character.projectId = "p";
  character.name = "Tobias";
  locations::LocationEntity location;
  location.id = "l";
  location.projectId = "p";
  location.name = "Barrow Farmstead";
  location.type = "other";
  organizations::OrganizationEntity organization;
  organization.id = "o";
  organization.projectId = "p";
  organization.name = "The Red Hand";
  organizations::OrganizationProfileServices orgServices;
  // This screen asks for its theme through a function while the other two take a value; all three
  // get the same theme because tab style and font are compared.
  orgServices.theme = [theme] { return theme; };

  for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
    SCOPED_TRACE(size.width());
    characters::CharacterProfileScreen characterScreen(character, "p", false, {}, theme);
    locations::LocationProfileScreen locationScreen(
        location, std::make_shared<const std::vector<locations::LocationEntity>>(1, location), false, theme, {});
    organizations::OrganizationProfileScreen organizationScreen(organization, {organization}, false, orgServices);
    std::vector<FrameLook> looks;
    for (QWidget* screen : std::initializer_list<QWidget*>{&characterScreen, &locationScreen, &organizationScreen}) {
      screen->resize(size);
      screen->show();
    }
    // Pending show and layout events must run first, or lookOf could read positions from before
    // the layout.
    QApplication::processEvents();
    // From here to the end of the loop body this name hides the entity declared above, which the
    // screens were built from.
    const FrameLook character = lookOf(characterScreen.tabs(), &characterScreen);
    const FrameLook place = lookOf(locationScreen.frame(), &locationScreen);
    const FrameLook group = lookOf(organizationScreen.frame(), &organizationScreen);
    EXPECT_EQ(character, place);
    EXPECT_EQ(character, group);
    // Width and top must match exactly, while the centre may move: a scroll bar 16 px wide narrows
    // the viewport and shifts a centred column by 8.
    for (const FrameLook& look : {place, group}) {
      EXPECT_EQ(look.column.width(), character.column.width());
      EXPECT_EQ(look.column.top(), character.column.top());
      EXPECT_NEAR(look.column.center().x(), character.column.center().x(), 12);
    }
    // Compact tabs under a 64 px header; the column centred at its full width.
    EXPECT_EQ(character.header, QRect(0, 0, size.width(), 64));
    EXPECT_FALSE(character.expanding);
    EXPECT_LT(character.tabs.width(), 200);
    EXPECT_EQ(character.column.width(), ProfileFrame::kColumnWidth);
    EXPECT_NEAR(character.column.center().x(), size.width() / 2, 12);  // a scroll bar's width at most
  }
}

}  // namespace
}  // namespace tellwick
