/*
 * Checks a screen that shows the running version beside the required one, and a wrapper that holds
 * a page. A config source with a fixed answer feeds a real version repository, whose fetch is
 * finished before a screen is built on it. The tests then look at the labels, the buttons and the
 * calls made to the tutorial hooks.
 */
#include "features/update/presentation/force_update_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPromise>
#include <QTest>
#include <QToolButton>

#include "core/theme/app_theme.h"
#include "core/versioning/app_config_source.h"
#include "core/versioning/version_check_repository.h"
#include "features/update/presentation/pwa_update_notifier.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

using testing::waitUntil;

// Every key answers the same text at once.
class FixedConfigSource final : public AppConfigSource {
 public:
  explicit FixedConfigSource(std::optional<QString> value) : value_(std::move(value)) {}
  QFuture<FetchResult> fetchConfigValue(const QString&) override {
    return QtFuture::makeReadyFuture(FetchResult(value_));
  }

 private:
  std::optional<QString> value_;
};

// The fetch is waited for here, so a screen built on the repository finds its values settled.
// Without a minimum the source answers with an empty optional, which the screen shows as
// "unknown".
std::unique_ptr<VersionCheckRepository> repositoryWithMinimum(std::optional<QString> minimum) {
  auto repo = std::make_unique<VersionCheckRepository>([] { return true; },
                                                       std::make_shared<FixedConfigSource>(std::move(minimum)));
  QFuture<void> fetched = repo->fetchVersionConfig();
  EXPECT_TRUE(waitUntil([&] { return fetched.isFinished(); }));
  return repo;
}

QStringList labelTexts(const QWidget& root) {
  QStringList texts;
  for (const QLabel* label : root.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

TEST(ForceUpdateScreenTest, ShowsBothVersionsAndUnknownWithoutAMinimum) {
  struct Case {
    const char* name;
    std::optional<QString> minimum;
    QString required;
  };
  const Case cases[] = {
      {"known minimum", "1.0.1", "v1.0.1"},
      {"no minimum", std::nullopt, "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto repo = repositoryWithMinimum(c.minimum);
    ForceUpdateScreen screen(*repo, AppTheme::sepiaTheme());
    EXPECT_EQ(screen.currentVersionText(), "v1.0.0");
    EXPECT_EQ(screen.requiredVersionText(), c.required);
    const QStringList texts = labelTexts(screen);
    for (const char* expected : {"tellwick", "Update Required", "Your version", "Required version"}) {
      EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;
    }
  }
}

TEST(ForceUpdateScreenTest, OffersHelpButNoWayOnAndAsksForItsTutorialOnceShown) {
  auto repo = repositoryWithMinimum("2.0.0");
  int shown = 0;
  int askedIfNeeded = 0;
  ForceUpdateScreen screen(*repo, AppTheme::darkTheme(),
                           {.show = [&](QWidget*) { ++shown; }, .showIfNeeded = [&](QWidget*) { ++askedIfNeeded; }});
  // Compares the full list of buttons, so adding any other button to the screen, such as one to
  // skip the update, fails here.
  EXPECT_EQ(screen.findChildren<QAbstractButton*>(), QList<QAbstractButton*>{screen.helpButton()});
  EXPECT_EQ(screen.helpButton()->toolTip(), "Help");

  screen.resize(800, 600);
  screen.show();
  ASSERT_TRUE(waitUntil([&] { return askedIfNeeded == 1; }));
  // A second showing gives the screen the chance to ask again; the count must still be 1 at the
  // end.
  screen.hide();
  screen.show();
  QTest::mouseClick(screen.helpButton(), Qt::LeftButton);
  // Runs whatever the second showing may have queued before the counts are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(askedIfNeeded, 1);
}

TEST(PwaUpdateNotifierTest, ShowsItsPageUnchanged) {
  // Made without a parent on the heap, since the wrapper becomes its parent and Qt deletes
  // children along with their parent.
  auto* page = new QLabel(QStringLiteral("page"));
  PwaUpdateNotifier wrapper(page);
  EXPECT_EQ(wrapper.page(), page);
  EXPECT_EQ(page->parentWidget(), &wrapper);
  EXPECT_FALSE(wrapper.isNoticeShown());
  // A wrapper without a page is allowed and asks for no space.
  EXPECT_EQ(PwaUpdateNotifier(nullptr).sizeHint(), QSize(0, 0));
}

}  // namespace
}  // namespace tellwick
