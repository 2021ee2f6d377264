/*
 * Tests how typed text becomes a web address and how the import dialog fetches, previews and hands
 * over a page. The fixture joins a WebClipperService to a local page server, a resolver that maps
 * clip.test to loopback, and fake timers. A test sets the server's answer first, then enters the
 * address and waits on the event loop for the fetch to end, then reads the dialog's state. Network
 * traffic runs in real time, while the clipper's time-out moves when a test advances the fake
 * clock.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/editor/fake_editor_timers.h"
#include "features/research/data/web_clipper_service.h"
#include "features/research/presentation/web_clip_import_dialog.h"
#include "support/fake_web_page_server.h"
#include "platform/fonts/font_registry.h"
#include "support/test_support.h"

namespace tellwick::research {
namespace {

using tellwick::testing::FakeWebPageServer;
using tellwick::testing::WebPageAnswer;

// Takes the place of DNS: clip.test resolves to the loopback address and other names to an empty
// list. The recorded hosts let a test prove that a refused address caused no lookup.
class RecordingResolver final : public HostResolver {
 public:
  QStringList looked;
  std::shared_ptr<void> lookup(const QString& host, std::function<void(QList<QHostAddress>)> done) override {
    looked << host;
    // The returned handle owns the lookup. The timer's lambda holds a weak reference, so once the
    // caller drops the handle, lock() gives null and done is not called; capturing alive itself
    // would keep a cancelled lookup going. The answer comes from the event loop, so the caller has
    // its handle before done runs.
    auto alive = std::make_shared<int>(0);
    const QList<QHostAddress> answer =
        host == QLatin1String("clip.test") ? QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)} : QList<QHostAddress>{};
    QTimer::singleShot(0, [weak = std::weak_ptr<int>(alive), done, answer] {
      if (weak.lock()) done(answer);
    });
    return alive;
  }
};

TEST(WebClipAddress, TypedTextBecomesTheAddressToFetch) {
  struct Case {
    const char* typed;
    std::optional<const char*> address;
  };
  const Case cases[] = {
      {"  ", ""},
      {"example", std::nullopt},
      {"example.com/a", "https://example.com/a"},
      {"example.com:8080", "https://example.com:8080"},
      {"  https://clip.test/x ", "https://clip.test/x"},
      {"http://example.com/", "http://example.com/"},  // the clipper names the scheme it refuses
      {"localhost:8080", std::nullopt},
      {"mailto:someone@example.com", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto address = webClipAddressFor(QString::fromUtf8(c.typed));
    ASSERT_EQ(address.has_value(), c.address.has_value()) << c.typed;
    if (address) {
      EXPECT_EQ(address->toStdString(), *c.address) << c.typed;
    }
  }
}

class WebClipImportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and gtest then leaves out the test body, so the dialog, still
    // null, is not used.
    if (!server.unavailable.isEmpty()) GTEST_SKIP() << server.unavailable.toStdString();
    WebClipperOptions options;
    options.resolver = resolver;
    options.timers = timers;
    const quint16 port = server.port();
    // Loopback is not a public address, so the test server needs this exception. The port is
    // compared as well, which keeps loopback addresses on other ports refused.
    options.admits = [port](const QHostAddress& a, quint16 p) {
      return isPublicAddress(a) || (a == QHostAddress(QHostAddress::LocalHost) && p == port);
    };
    options.ssl = server.caConfiguration();
    clipper = std::make_shared<WebClipperService>(options);
    dialog = std::make_unique<WebClipImportDialog>(clipper);
    dialog->show();
  }
  void type(const QString& text) {
    // keyClicks adds to what the field holds, so an address from an earlier fetch has to go first.
    dialog->urlField()->clear();
    QTest::keyClicks(dialog->urlField(), text);
  }
  void fetchAndWait() {
    QTest::keyClick(dialog->urlField(), Qt::Key_Return);
    // An address refused in the dialog leaves isFetching() false, so the wait ends at once. The
    // 30000 ms are real time, not the fake clock's. A failed ASSERT leaves this helper but not the
    // test that called it.
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !dialog->isFetching(); }, 30000));
  }
  QString page() const { return server.url(QStringLiteral("clip.test"), QStringLiteral("/page")); }

  // Members are destroyed from the last to the first, so the dialog goes before the clipper,
  // timers, resolver and server that its fetch relies on.
  FakeWebPageServer server;
  std::shared_ptr<RecordingResolver> resolver = std::make_shared<RecordingResolver>();
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<WebClipperService> clipper;
  std::unique_ptr<WebClipImportDialog> dialog;
};

TEST_F(WebClipImportDialogTest, AFetchShowsThePreviewAndImportHandsThePageOver) {
  EXPECT_EQ(dialog->windowTitle(), "Import Web Page");
  EXPECT_FALSE(dialog->fetchButton()->isEnabled()) << "nothing typed yet";
  EXPECT_FALSE(dialog->importButton()->isEnabled());
  EXPECT_EQ(dialog->fetchButton()->toolTip(), "Fetch page");

  // A name without a dot: refused in the dialog, and no lookup or request.
  type(QStringLiteral("example"));
  EXPECT_TRUE(dialog->fetchButton()->isEnabled());
  fetchAndWait();
  EXPECT_EQ(dialog->errorText(), kInvalidWebAddress);
  EXPECT_TRUE(dialog->errorLabel()->isVisibleTo(dialog.get()));
  EXPECT_TRUE(resolver->looked.isEmpty());
  // Typing clears the error.
  QTest::keyClicks(dialog->urlField(), QStringLiteral(".org"));
  EXPECT_TRUE(dialog->errorText().isEmpty());
  EXPECT_FALSE(dialog->errorLabel()->isVisibleTo(dialog.get()));

  server.answer({200, {{"Content-Type", "text/html"}}, "<title>Tide <b>tables</b></title><main><p>High water</p></main>"});
  type(page());
  fetchAndWait();
  ASSERT_TRUE(dialog->clipped().has_value()) << dialog->errorText().toStdString();
  EXPECT_TRUE(dialog->preview()->isVisibleTo(dialog.get()));
  EXPECT_EQ(dialog->previewTitle()->text(), "Tide <b>tables</b>") << "a title is text, never markup";
  EXPECT_EQ(dialog->previewTitle()->textFormat(), Qt::PlainText);
  // The count is of the extracted Markdown, not of the HTML received. QString::size() counts
  // UTF-16 units, so a character outside the basic plane adds two.
  EXPECT_EQ(dialog->previewCount()->text(),
            QStringLiteral("%1 characters extracted").arg(dialog->clipped()->markdown.size()));
  EXPECT_TRUE(dialog->importButton()->isEnabled());
  dialog->importButton()->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // Accepting keeps the page readable after the dialog has closed; the caller takes it from here.
  // Cancelling drops it, as the next test checks.
  ASSERT_TRUE(dialog->clipped());
  EXPECT_EQ(dialog->clipped()->url, page());
  EXPECT_TRUE(dialog->clipped()->markdown.endsWith(QStringLiteral("High water")));
}

TEST_F(WebClipImportDialogTest, ErrorsShowAsTheFieldsErrorAndCancelImportsNothing) {
  struct Case {
    const char* name;
    WebPageAnswer answer;
    QString error;
  };
  const Case cases[] = {
      {"the clipper's own words", {404, {}, ""}, QStringLiteral("Failed to fetch page: HTTP 404")},
      {"other errors behind the prefix", {200, {{"Content-Type", "image/png"}}, "png"},
       QStringLiteral("Failed to fetch page: the address is not a web page but image/png")},
  };
  // One dialog runs through both cases, so the second also shows that a new fetch replaces the
  // error of the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.answer(c.answer);
    type(page());
    fetchAndWait();
    EXPECT_EQ(dialog->errorText(), c.error);
    EXPECT_FALSE(dialog->clipped());
    EXPECT_FALSE(dialog->importButton()->isEnabled());
    EXPECT_FALSE(dialog->preview()->isVisibleTo(dialog.get()));
  }
  // A fetched page, then Cancel: no result.
  server.answer({200, {{"Content-Type", "text/html"}}, "<title>Kept?</title><p>x</p>"});
  type(page());
  fetchAndWait();
  ASSERT_TRUE(dialog->clipped());
  dialog->cancelButton()->click();
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_FALSE(dialog->clipped());
}

TEST_F(WebClipImportDialogTest, ClosingDuringAFetchCancelsIt) {
  WebPageAnswer stall;
  stall.stall = true;
  server.answer(stall);
  type(page());
  QTest::keyClick(dialog->urlField(), Qt::Key_Return);
  EXPECT_TRUE(dialog->isFetching());
  EXPECT_FALSE(dialog->fetchButton()->isVisibleTo(dialog.get())) << "the spinner takes its place";
  // Waits until the request has reached the server, so that reject() interrupts a fetch in
  // progress and not one still looking up its host.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !server.requests.isEmpty(); }));
  dialog->reject();
  EXPECT_FALSE(dialog->isFetching());
  // The time-out that would have ended the fetch finds nothing to tell.
  timers->advance(kWebClipTimeoutMs);
  // Lets callbacks queued by the cancelled request run; one that still reached the dialog would
  // show in the checks below.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(dialog->errorText().isEmpty());
  EXPECT_FALSE(dialog->clipped());
  EXPECT_EQ(timers->pending(), 0u) << "the fetch's clock was let go";
}

TEST_F(WebClipImportDialogTest, InTheWindowsLayerItReturnsThePageImported) {
  // The function under test makes its own dialog below the window, so the fixture's is not needed.
  dialog.reset();
  QWidget window;
  window.resize(900, 700);
  window.show();
  server.answer({200, {{"Content-Type", "text/html"}}, "<title>Layered</title><p>kept</p>"});
  bool drove = false;
  // showWebClipImportDialog returns once its dialog has closed, so the steps that drive it are
  // queued beforehand and run from the event loop inside that call. An ASSERT in the lambda leaves
  // just the lambda; drove, set after the last wait, tells that the steps got as far as the
  // import.
  QTimer::singleShot(0, &window, [&] {
    auto* shown = window.findChild<WebClipImportDialog*>();
    ASSERT_NE(shown, nullptr);
    shown->urlField()->setText(page());
    shown->fetch();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !shown->isFetching(); }, 30000));
    drove = true;
    shown->importButton()->click();
  });
  const ThemeData theme = AppTheme::lightTheme();
  const auto picked = showWebClipImportDialog(&window, clipper, &theme);
  EXPECT_TRUE(drove);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->title, "Layered");
  EXPECT_EQ(picked->url, page());
}

// The dialog with the preview of a page from the loopback server, in the
// light and the dark look; the pictures are written only when
// TELLWICK_SCREENSHOT_DIR names a folder (./dev shots).
TEST_F(WebClipImportDialogTest, WebClipDialogPicturesInBothLooks) {
  // Static, so the fonts are registered once per process and stay registered for both looks.
  static fonts::FontRegistry registry(fonts::defaultFontsDir());
  server.answer({200, {{"Content-Type", "text/html; charset=utf-8"}},
                 "<title>The Lamplighters of the Harbour Road</title><nav>Home</nav><article><h1>The Lamplighters</h1>"
                 "<p>Every evening at dusk the lamplighters walked the harbour road, counting the lanterns one by one."
                 "</p><p>Oil came from the north, wicks of flax from the valley farms.</p></article>"});
  for (const auto& [look, suffix] : {std::pair{AppTheme::lightTheme(), "light"}, std::pair{AppTheme::darkTheme(), "dark"}}) {
    // The theme is applied before the dialog is built, so its widgets have the right look from the
    // start.
    applyTheme(*qApp, look);
    WebClipImportDialog shown(clipper);
    shown.resize(520, 320);
    shown.show();
    shown.urlField()->setText(server.url(QStringLiteral("clip.test"), QStringLiteral("/lamplighters")));
    shown.fetch();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !shown.isFetching(); }, 30000));
    ASSERT_TRUE(shown.clipped()) << shown.errorText().toStdString();
    // Lets pending layout and style events run, so the picture shows the preview in its final
    // place.
    QApplication::processEvents();
    const QPixmap picture = shown.grab();
    EXPECT_FALSE(picture.isNull());
    if (const QString dir = qEnvironmentVariable("TELLWICK_SCREENSHOT_DIR"); !dir.isEmpty()) {
      EXPECT_TRUE(picture.save(QDir(dir).filePath(QStringLiteral("web-clip-dialog-view-%1.png").arg(QLatin1String(suffix)))));
    }
  }
}

}  // namespace
}  // namespace tellwick::research
