/*
 * Shows the download page and the banner that leads to it as real widgets, clicks them, and reads
 * back what they display and which callbacks they run. The fixture's open() gives the page
 * callbacks that only record: links go into a list and back presses into a counter, so no browser
 * starts. cards() then reads the widget tree by object name into plain values the tests can
 * compare. Each open() replaces the page, so whatever was read from the earlier one must be read
 * again.
 */
#include "features/get_the_app/presentation/get_the_app_page.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "features/get_the_app/presentation/get_the_app_banner.h"
#include "platform/log/debug_log.h"
#include "support/test_support.h"

namespace tellwick::get_the_app {
namespace {

// Has no slash at the end. The error bar test adds one and still expects a single slash before the
// path.
constexpr char kBase[] = "https://downloads.tellwick.test";

// What one card on the page shows. A null download or verify means the card has no such button.
// The buttons belong to the page, so a Card must not be used after open() has replaced that page.
struct Card {
  QString name;
  QString badge;
  bool warning;
  QPushButton* download;
  QPushButton* verify;
  double opacity;
};

// The cards come back in the order of the widget tree, and the tests pick platforms by that index:
// 0 Windows, 1 Linux, 2 Android, 3 iOS. The lookups depend on the object names, so renaming a
// widget in the page breaks them.
std::vector<Card> cards(GetTheAppPage& page) {
  std::vector<Card> out;
  for (QWidget* card : page.findChildren<QWidget*>(QStringLiteral("downloadCard"))) {
    // A card without an effect is drawn at full strength and so counts as opacity 1.0.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
    out.push_back({card->accessibleName(), card->findChild<QLabel*>(QStringLiteral("badge"))->text(),
                   card->findChild<QWidget*>(QStringLiteral("warning")) != nullptr,
                   card->findChild<QPushButton*>(QStringLiteral("download")),
                   card->findChild<QPushButton*>(QStringLiteral("verify")), effect ? effect->opacity() : 1.0});
  }
  return out;
}

class GetTheAppPageTest : public ::testing::Test {
 protected:
  // Builds and shows a page with the given publishing address, where nullopt means none. The new
  // page is built before the assignment destroys the old one, and references to the old one are
  // dead from then on. The recorded links and back presses carry over between calls in one test.
  GetTheAppPage& open(std::optional<QString> base, int width = 1000) {
    GetTheAppPageDeps deps;
    deps.theme = [] { return AppTheme::lightTheme(); };
    deps.downloadsBaseUrl = std::move(base);
    // Runs at the click, not at the build, so it returns whatever browserWorks holds then. The
    // page takes false as a link that could not be opened.
    deps.openUrl = [this](const QUrl& url) {
      opened.push_back(url);
      return browserWorks;
    };
    deps.back = [this] { ++backs; };
    page = std::make_unique<GetTheAppPage>(std::move(deps));
    page->resize(width, 800);
    page->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    return *page;
  }

  std::unique_ptr<GetTheAppPage> page;
  std::vector<QUrl> opened;
  bool browserWorks = true;
  int backs = 0;
};

TEST_F(GetTheAppPageTest, TheColumnIsAtMost600WideOnTabletsAnd700OnDesktops) {
  const struct {
    int window;
    int most;
  } cases[] = {{800, 600}, {1000, 700}, {1400, 700}, {500, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    GetTheAppPage& p = open(std::nullopt, c.window);
    // Lets pending layout work finish, so that the width measured is the final one.
    QApplication::processEvents();
    EXPECT_LE(p.content()->width(), c.most);
    // With the upper limit this pins the width in wide windows: for 800 the bound is min(600, 800
    // - 32 - 20) = 600, so exactly 600 passes. For 500 it is min(600, 448) = 448, so a narrow
    // window must still be nearly filled.
    EXPECT_GE(p.content()->width(), std::min(c.most, c.window - 2 * 16 - 20));
  }
}

TEST_F(GetTheAppPageTest, AvailableCardsOfferTheirBuildsOnlyWithAPublishingAddress) {
  GetTheAppPage& p = open(QString::fromLatin1(kBase));
  std::vector<Card> shown = cards(p);
  ASSERT_EQ(shown.size(), 4u);
  const QStringList names = {"Windows", "Linux", "Android", "iOS"};
  const QStringList labels = {"Download installer", "Download tarball", "Download APK"};
  // Covers the three platforms that have a build. The fourth name has no label, and its card is
  // checked on its own below.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i].toStdString());
    EXPECT_EQ(shown[i].name, names[i]);
    EXPECT_EQ(shown[i].badge, "Beta");
    EXPECT_TRUE(shown[i].warning);
    // Asserted, not just expected, because the following lines read through both pointers.
    ASSERT_NE(shown[i].download, nullptr);
    ASSERT_NE(shown[i].verify, nullptr);
    EXPECT_EQ(shown[i].download->text(), labels[i]);
    EXPECT_EQ(shown[i].verify->text(), "Verify download (SHA-256)");
    EXPECT_EQ(shown[i].opacity, 1.0);
  }
  EXPECT_EQ(shown[3].name, "iOS");
  EXPECT_EQ(shown[3].badge, "Coming Soon");
  EXPECT_FALSE(shown[3].warning);
  EXPECT_EQ(shown[3].download, nullptr);
  EXPECT_EQ(shown[3].verify, nullptr);
  EXPECT_DOUBLE_EQ(shown[3].opacity, 0.5);

  // Index 1 is the Linux card. Its verify link is the download link with ".sha256" added.
  QTest::mouseClick(shown[1].download, Qt::LeftButton);
  QTest::mouseClick(shown[1].verify, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], QUrl("https://downloads.tellwick.test/downloads/linux/tellwick-beta-linux-x64.tar.gz"));
  EXPECT_EQ(opened[1], QUrl("https://downloads.tellwick.test/downloads/linux/tellwick-beta-linux-x64.tar.gz.sha256"));

  // No address, or one that is not https: no button that could only fail.
  for (const std::optional<QString>& base :
       {std::optional<QString>(), std::optional<QString>("http://downloads.tellwick.test"),
        std::optional<QString>("javascript:alert(1)"), std::optional<QString>("https://")}) {
    // The last address has the right scheme but names no host, so checking the scheme alone would
    // not be enough.
    SCOPED_TRACE(base.value_or("<none>").toStdString());
    // This destroys the page before it, and with it the buttons the old list points to, so the
    // list is filled again before it is used.
    GetTheAppPage& without = open(base);
    shown = cards(without);
    ASSERT_EQ(shown.size(), 4u);
    for (const Card& card : shown) {
      EXPECT_EQ(card.download, nullptr) << card.name.toStdString();
      EXPECT_EQ(card.verify, nullptr);
    }
    // Only the buttons go: the card itself keeps its badge and its warning.
    EXPECT_TRUE(shown[0].warning);
    EXPECT_EQ(shown[0].badge, "Beta");
  }
}

TEST_F(GetTheAppPageTest, ALinkTheSystemCannotOpenShowsTheErrorBar) {
  browserWorks = false;
  GetTheAppPage& p = open(QString::fromLatin1(kBase) + "/");
  // Has to exist before the click, since the message is logged while the click is handled.
  LogCapture log;
  QTest::mouseClick(cards(p)[0].download, Qt::LeftButton);
  const QString link = "https://downloads.tellwick.test/downloads/windows/tellwick-beta-setup.exe";
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl(link));
  EXPECT_TRUE(log.contains("Could not open download: " + link));
  auto* bar = p.window()->findChild<AppSnackBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->text(), "Could not open download. Please try again.");
  // The page stays as it was.
  EXPECT_EQ(cards(p).size(), 4u);
}

TEST_F(GetTheAppPageTest, TheQuestionsStartClosedAndBackLeaves) {
  GetTheAppPage& p = open(std::nullopt);
  const auto questions = p.findChildren<AutoScrollExpansionTile*>();
  ASSERT_EQ(questions.size(), 6);
  for (AutoScrollExpansionTile* q : questions) EXPECT_FALSE(q->isExpanded());
  // Clicks the header as a user would, so the tile's own mouse handling is tested too.
  QTest::mouseClick(questions[3]->header(), Qt::LeftButton);
  EXPECT_TRUE(questions[3]->isExpanded());
  // Qt calls a widget visible only when its ancestors are visible too, so this check needs the
  // page to be on screen.
  EXPECT_TRUE(questions[3]->child()->isVisible());

  QStringList headings;
  // Comparing whole lists also checks the order of the sections and that there is no further
  // heading.
  for (QLabel* h : p.findChildren<QLabel*>(QStringLiteral("heading"))) headings << h->text();
  EXPECT_EQ(headings, QStringList({"Take tellwick With You", "How Does This Work?",
                                   "Heads up: writing on a touch screen", "Native App Downloads",
                                   "Frequently Asked Questions"}));
  EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("title"))->text(), "Get the App");
  QTest::mouseClick(p.findChild<QWidget*>(QStringLiteral("back")), Qt::LeftButton);
  EXPECT_EQ(backs, 1);
}

// The page speaks of this desktop program, not of installing a web app.
TEST_F(GetTheAppPageTest, TheWordsAreTrueOfTheDesktopProgram) {
  GetTheAppPage& p = open(QString::fromLatin1(kBase));
  QString all;
  // The line break keeps a phrase from forming across two labels, such as one ending in "web"
  // before one starting with "app".
  for (QLabel* label : p.findChildren<QLabel*>()) all += label->text() + QLatin1Char('\n');
  for (const char* untrue : {"GTK", "libsecret", "No app store", "caches itself", "native app!", "home screen from Safari",
                             "PWA", "web app", "mobile web", "Qt"}) {
    // The search is case-sensitive, so the heading "Native App Downloads" does not clash with the
    // lower-case phrases in the list.
    EXPECT_FALSE(all.contains(QLatin1String(untrue))) << untrue;
  }
  for (const char* true_ : {"Secret Service", "desktop application"}) EXPECT_TRUE(all.contains(QLatin1String(true_))) << true_;
}

TEST(GetTheAppBannerTest, APressOrEnterOpensThePageAndTheLineStaysSlim) {
  int opens = 0;
  GetTheAppBanner banner(AppTheme::darkTheme(), [&] { ++opens; });
  // Takes the height the banner asks for itself, so the limit of 40 below tests its own size hint.
  banner.resize(900, banner.sizeHint().height());
  banner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
  EXPECT_LE(banner.height(), 40);
  QTest::mouseClick(&banner, Qt::LeftButton);
  EXPECT_EQ(opens, 1);
  banner.setFocus();
  QTest::keyClick(&banner, Qt::Key_Return);
  EXPECT_EQ(opens, 2);
  // Only the left button counts as a press, so the counter stays at 2.
  QTest::mouseClick(&banner, Qt::RightButton);
  EXPECT_EQ(opens, 2);
}

}  // namespace
}  // namespace tellwick::get_the_app
