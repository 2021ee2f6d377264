#include <gtest/gtest.h>

#include <QTimer>

#include <map>

#include "features/editor/fake_editor_timers.h"
#include "features/research/data/web_clipper_service.h"
#include "features/research/domain/web_clip_page.h"
#include "support/fake_web_page_server.h"
#include "support/test_support.h"

namespace tellwick::research {
namespace {

using tellwick::testing::FakeWebPageServer;
using tellwick::testing::WebPageAnswer;

// Test names and what they resolve to; every lookup is recorded.
class MapResolver final : public HostResolver {
 public:
  std::map<QString, QList<QHostAddress>> names;
  QStringList looked;
  std::shared_ptr<void> lookup(const QString& host, std::function<void(QList<QHostAddress>)> done) override {
    looked << host;
    auto alive = std::make_shared<int>(0);
    const auto it = names.find(host);
    const QList<QHostAddress> answer = it == names.end() ? QList<QHostAddress>() : it->second;
    QTimer::singleShot(0, [weak = std::weak_ptr<int>(alive), done, answer] {
      if (weak.lock()) done(answer);
    });
    return alive;
  }
};

class WebClipperServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.unavailable.isEmpty()) GTEST_SKIP() << server.unavailable.toStdString();
    resolver->names[QStringLiteral("clip.test")] = {QHostAddress(QStringLiteral("127.0.0.1"))};
    resolver->names[QStringLiteral("other.test")] = {QHostAddress(QStringLiteral("127.0.0.1"))};
    resolver->names[QStringLiteral("intranet.test")] = {QHostAddress(QStringLiteral("10.0.0.1"))};
    resolver->names[QStringLiteral("mixed.test")] = {QHostAddress(QStringLiteral("93.184.216.34")),
                                                     QHostAddress(QStringLiteral("10.0.0.1"))};
  }

  // The production rule, and besides it exactly the test server's address and port.
  WebClipperOptions options(bool admitServer = true, bool trustServer = true) {
    WebClipperOptions o;
    o.resolver = resolver;
    o.timers = timers;
    if (admitServer) {
      const quint16 port = server.port();
      o.admits = [port](const QHostAddress& a, quint16 p) {
        return isPublicAddress(a) || (a == QHostAddress(QHostAddress::LocalHost) && p == port);
      };
    }
    if (trustServer) o.ssl = server.caConfiguration();
    return o;
  }

  Result<WebClipResult, WebClipError> run(WebClipperService& service, const QString& address) {
    std::optional<Result<WebClipResult, WebClipError>> out;
    auto job = service.clip(address, [&](Result<WebClipResult, WebClipError> r) { out = std::move(r); });
    EXPECT_TRUE(tellwick::testing::waitUntil([&] { return out.has_value(); }, 30000)) << address.toStdString();
    if (!out) return fail(WebClipError{QStringLiteral("no answer"), false});
    return std::move(*out);
  }
  Result<WebClipResult, WebClipError> run(const QString& address) {
    WebClipperService service(options());
    return run(service, address);
  }
  static QString errorOf(const Result<WebClipResult, WebClipError>& r) {
    return r.ok() ? QStringLiteral("(converted)") : r.error().message;
  }
  QString page(const QString& path = QStringLiteral("/page")) { return server.url(QStringLiteral("clip.test"), path); }

  FakeWebPageServer server;
  std::shared_ptr<MapResolver> resolver = std::make_shared<MapResolver>();
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
};

TEST_F(WebClipperServiceTest, APageIsFetchedFromTheVettedAddressWithTheTwoHeaders) {
  server.answer({200, {{"Content-Type", "text/html"}}, "<title>Tides</title><article><p>Spring tides</p></article>"});
  const auto result = run(QStringLiteral("HTTPS://reader:secret@clip.test:%1/page").arg(server.port()));
  ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
  const QString address = page();
  EXPECT_EQ(result.value().title, "Tides");
  EXPECT_EQ(result.value().url, address) << "without user-info";
  EXPECT_EQ(result.value().markdown, "# Tides\n\n> Source: " + address + "\n\n\nSpring tides");
  ASSERT_EQ(server.requests.size(), 1);
  const auto& request = server.requests.front();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, "/page");
  EXPECT_EQ(request.headers.value("user-agent"), "tellwick/1.0 Research Clipper");
  EXPECT_EQ(request.headers.value("accept"), "text/html,application/xhtml+xml");
  EXPECT_EQ(request.headers.value("host"), "clip.test:" + QByteArray::number(server.port()));
  EXPECT_FALSE(request.headers.contains("authorization"));
  EXPECT_FALSE(request.headers.contains("cookie"));
  EXPECT_EQ(resolver->looked, QStringList{QStringLiteral("clip.test")});
}

TEST_F(WebClipperServiceTest, OnlyHttpsIsTaken) {
  struct Case {
    const char* address;
    const char* error;
  };
  const Case cases[] = {
      {"http://clip.test/page", "Unsupported URL scheme \"http\". Only HTTPS is allowed."},
      {"ftp://clip.test/page", "Unsupported URL scheme \"ftp\". Only HTTPS is allowed."},
      {"file:///etc/passwd", "Unsupported URL scheme \"file\". Only HTTPS is allowed."},
      {"javascript:alert(1)", "Unsupported URL scheme \"javascript\". Only HTTPS is allowed."},
      {"data:text/html,<p>x</p>", "Unsupported URL scheme \"data\". Only HTTPS is allowed."},
  };
  for (const Case& c : cases) {
    const auto result = run(QString::fromUtf8(c.address));
    ASSERT_FALSE(result.ok()) << c.address;
    EXPECT_TRUE(result.error().clipper) << c.address;
    EXPECT_EQ(result.error().message.toStdString(), c.error);
    EXPECT_EQ(result.error().text().toStdString(), std::string("WebClipException: ") + c.error);
  }
  EXPECT_EQ(server.connections, 0);
}

TEST_F(WebClipperServiceTest, InternalAddressesAreRefusedBeforeAnyConnection) {
  // The production rule alone: a host it let through would reach the test server at this port.
  WebClipperService service(options(false));
  const char* hosts[] = {"localhost", "app.localhost", "127.1", "2130706433", "0x7f.0.0.1", "0177.0.0.1", "0.0.0.0",
                         "[::1]", "[::ffff:127.0.0.1]", "[fc00::1]", "[fe80::1]", "100.64.0.1", "169.254.169.254",
                         "127.0.0.1", "intranet.test", "mixed.test"};
  for (const char* host : hosts) {
    const auto result = run(service, QStringLiteral("https://%1:%2/page").arg(QString::fromUtf8(host)).arg(server.port()));
    EXPECT_EQ(errorOf(result), kInternalAddressRefused) << host;
    EXPECT_TRUE(!result.ok() && result.error().clipper) << host;
  }
  EXPECT_EQ(server.connections, 0);
  EXPECT_EQ(resolver->looked, (QStringList{QStringLiteral("intranet.test"), QStringLiteral("mixed.test")}))
      << "literals are judged without a lookup";
}

TEST_F(WebClipperServiceTest, TheAddressRule) {
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"172.32.0.1", true},      {"11.0.0.1", true},        {"93.184.216.34", true},   {"2606:4700::1", true},
      {"::ffff:8.8.8.8", true},  {"172.16.0.1", false},     {"172.31.255.255", false}, {"192.168.0.1", false},
      {"10.0.0.1", false},       {"127.0.0.2", false},      {"169.254.1.1", false},    {"100.64.0.1", false},
      {"100.127.255.255", false}, {"0.0.0.0", false},       {"224.0.0.1", false},      {"255.255.255.255", false},
      {"240.0.0.1", false},      {"192.0.2.1", false},      {"198.18.0.1", false},     {"::", false},
      {"::1", false},            {"::ffff:10.0.0.1", false}, {"fc00::1", false},       {"fd12::1", false},
      {"fe80::1", false},        {"ff02::1", false},        {"2001:db8::1", false},    {"64:ff9b::a00:1", false},
      {"2002:a00:1::", false},   {"2002:808:808::", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPublicAddress(QHostAddress(QString::fromUtf8(c.address))), c.allowed) << c.address;
  }
  struct Written {
    const char* host;
    const char* address;
  };
  for (const Written& w : {Written{"127.1", "127.0.0.1"}, Written{"2130706433", "127.0.0.1"},
                           Written{"0x7f.0.0.1", "127.0.0.1"}, Written{"0177.0.0.1", "127.0.0.1"},
                           Written{"10.1", "10.0.0.1"}, Written{"11.0.0.1", "11.0.0.1"}}) {
    const auto parsed = parseIpv4Host(QString::fromUtf8(w.host));
    ASSERT_TRUE(parsed) << w.host;
    EXPECT_EQ(parsed->toString().toStdString(), w.address);
  }
  for (const char* name : {"clip.test", "256.0.0.0.1", "1.2.3.4.5", "0x", "08.0.0.1", "4294967296"}) {
    const auto parsed = parseIpv4Host(QString::fromUtf8(name));
    EXPECT_TRUE(!parsed || name == std::string("0x")) << name;
  }
}

TEST_F(WebClipperServiceTest, RedirectsAreFollowedByHandAndVettedAgain) {
  // A relative redirect within the server is followed with a new vetted request.
  server.answer({302, {{"Location", "/moved"}}, ""});
  server.answer({200, {{"Content-Type", "text/html"}}, "<title>Moved</title><p>here</p>"});
  const auto moved = run(page());
  ASSERT_TRUE(moved.ok()) << moved.error().message.toStdString();
  EXPECT_EQ(moved.value().title, "Moved");
  ASSERT_EQ(server.requests.size(), 2);
  EXPECT_EQ(server.requests[1].path, "/moved");

  struct Case {
    const char* location;
    QString error;
  };
  const Case cases[] = {
      {"https://10.0.0.1/", kInternalAddressRefused},
      {"https://192.168.0.1/", kInternalAddressRefused},
      {"https://intranet.test/", kInternalAddressRefused},
      {"http://clip.test/", unsupportedSchemeText(QStringLiteral("http"))},
  };
  for (const Case& c : cases) {
    server.requests.clear();
    server.answer({302, {{"Location", c.location}}, ""});
    const auto result = run(page());
    EXPECT_EQ(errorOf(result), c.error) << c.location;
    EXPECT_EQ(server.requests.size(), 1) << c.location << ": refused after the one request";
  }

  server.requests.clear();
  server.answer({302, {{"Location", "/again"}}, ""});
  const auto loop = run(page());
  EXPECT_FALSE(loop.ok());
  EXPECT_FALSE(loop.error().clipper);
  EXPECT_EQ(server.requests.size(), kMaxWebClipRedirects + 1);
}

TEST_F(WebClipperServiceTest, StatusSizeAndTypeRefusals) {
  const QByteArray start = "<title>Big</title><p>";
  const auto sized = [&](qsizetype total) { return start + QByteArray(total - start.size(), 'a'); };
  struct Case {
    const char* name;
    WebPageAnswer answer;
    QString error;  // empty: converted
    bool clipper;
  };
  const Case cases[] = {
      {"404", {404, {}, "gone"}, QStringLiteral("Failed to fetch page: HTTP 404"), true},
      {"204", {204, {}, ""}, QStringLiteral("Failed to fetch page: HTTP 204"), true},
      {"exactly the limit", {200, {{"Content-Type", "text/html"}}, sized(kMaxWebClipBytes)}, QString(), false},
      {"one byte over", {200, {{"Content-Type", "text/html"}}, sized(kMaxWebClipBytes + 1)},
       responseTooLargeText(kMaxWebClipBytes + 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.answer(c.answer);
    const auto result = run(page());
    if (c.error.isEmpty()) {
      ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
      EXPECT_EQ(result.value().title, "Big");
      continue;
    }
    EXPECT_EQ(errorOf(result), c.error);
    EXPECT_EQ(!result.ok() && result.error().clipper, c.clipper);
  }
  // A body that is no page is named by its type, behind the dialog's prefix.
  server.answer({200, {{"Content-Type", "image/png"}}, "\x89PNG\r\n"});
  const auto image = run(page());
  ASSERT_FALSE(image.ok());
  EXPECT_FALSE(image.error().clipper);
  EXPECT_TRUE(image.error().message.contains(QStringLiteral("image/png"))) << image.error().message.toStdString();
}

TEST_F(WebClipperServiceTest, AGzipBombIsRefusedAsItInflates) {
  // A compressed page of a fair size is inflated and converted.
  WebPageAnswer small{200, {{"Content-Type", "text/html"}}, "<title>Packed</title><p>" + QByteArray(100000, 'z') + "</p>"};
  small.gzip = true;
  server.answer(small);
  const auto packed = run(page());
  ASSERT_TRUE(packed.ok()) << packed.error().message.toStdString();
  EXPECT_TRUE(packed.value().markdown.endsWith(QString(100000, QLatin1Char('z'))));
  EXPECT_EQ(server.requests.back().headers.value("accept-encoding"), "gzip, deflate");

  // 64 MB of zeros in about 64 KB; counted as it inflates, without a length to go by.
  WebPageAnswer bomb{200, {{"Content-Type", "text/html"}}, QByteArray(64 * 1024 * 1024, '\0')};
  bomb.gzip = true;
  server.answer(bomb);
  const auto result = run(page());
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().clipper);
  EXPECT_TRUE(result.error().message.startsWith(QStringLiteral("Response too large ("))) << result.error().message.toStdString();
  const qint64 counted = result.error().message.section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
  EXPECT_GT(counted, kMaxWebClipBytes);
  EXPECT_LT(counted, 2 * kMaxWebClipBytes) << "aborted long before the whole stream was read";
}

TEST_F(WebClipperServiceTest, StallsAndDripsEndAfterTenSecondsOnTheClock) {
  for (const bool drip : {false, true}) {
    SCOPED_TRACE(drip ? "drip" : "stall");
    WebPageAnswer held{200, {{"Content-Type", "text/html"}}, QByteArray(1000, 'a')};
    if (drip) held.sendOnly = 10;
    else held.stall = true;
    server.answer(held);
    WebClipperService service(options());
    std::optional<Result<WebClipResult, WebClipError>> out;
    const int before = static_cast<int>(server.requests.size());
    auto job = service.clip(page(), [&](Result<WebClipResult, WebClipError> r) { out = std::move(r); });
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return server.requests.size() > before; }));
    timers->advance(kWebClipTimeoutMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(out.has_value());
    timers->advance(1);
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return out.has_value(); }));
    EXPECT_EQ(errorOf(*out), kWebClipTimedOut);
  }
}

TEST_F(WebClipperServiceTest, TlsFailuresPassThroughAsTheirOwnErrors) {
  server.answer({200, {{"Content-Type", "text/html"}}, "<title>x</title>"});
  // Not trusted: the system's authorities know nothing of the test's certificate.
  WebClipperService untrusted(options(true, false));
  const auto unknown = run(untrusted, page());
  ASSERT_FALSE(unknown.ok());
  EXPECT_FALSE(unknown.error().clipper);
  // Trusted, but the certificate is for another name than the one asked for.
  const auto otherName = run(server.url(QStringLiteral("other.test"), QStringLiteral("/page")));
  ASSERT_FALSE(otherName.ok());
  EXPECT_FALSE(otherName.error().clipper);
  EXPECT_TRUE(server.requests.isEmpty()) << "no request goes over a connection that failed its check";
}

TEST_F(WebClipperServiceTest, ACancelledClipNeverAnswers) {
  // Held, so the page cannot arrive whole before the cancel on a busy machine.
  WebPageAnswer held{200, {{"Content-Type", "text/html"}}, "<title>x</title>"};
  held.stall = true;
  server.answer(held);
  WebClipperService service(options());
  bool answered = false;
  auto job = service.clip(page(), [&](Result<WebClipResult, WebClipError>) { answered = true; });
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !server.requests.isEmpty(); }));
  job->cancel();
  EXPECT_FALSE(job->isRunning());
  // Whatever the server still sends, and the clock, change nothing now.
  timers->advance(kWebClipTimeoutMs);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_FALSE(answered);
  job.reset();
}

}  // namespace
}  // namespace tellwick::research
