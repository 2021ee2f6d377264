#include "support/test_support.h"

#include "core/accessibility/combo_box_accessibility.h"
#include "core/accessibility/glyph_accessibility.h"
#include "core/accessibility/scroll_area_accessibility.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace tellwick::testing {

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace tellwick::testing

namespace {

// Stops a test case that has run for far longer than any should, naming it:
// a wait that never ends would otherwise hold the whole run until its outer
// time limit, with no word of which case it was.
class HungCaseWatch final : public ::testing::EmptyTestEventListener {
 public:
  explicit HungCaseWatch(int limitSeconds) {
    // Never freed: the watching thread may outlive the listener at exit.
    std::thread([watched = watched_, limitSeconds] { watch(*watched, std::chrono::seconds(limitSeconds)); }).detach();
  }
  void OnTestStart(const ::testing::TestInfo& info) override {
    {
      const std::lock_guard lock(watched_->mutex);
      watched_->name = std::string(info.test_suite_name()) + "." + info.name();
      watched_->started = std::chrono::steady_clock::now();
      watched_->running = true;
      ++watched_->cases;
    }
    watched_->changed.notify_one();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    {
      const std::lock_guard lock(watched_->mutex);
      watched_->running = false;
    }
    watched_->changed.notify_one();
  }

 private:
  struct Watched {
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;
    std::chrono::steady_clock::time_point started;
    bool running = false;
    std::uint64_t cases = 0;
  };
  // Sleeps until a case starts, then until it ends or its time is up.
  static void watch(Watched& watched, std::chrono::seconds limit) {
    std::unique_lock lock(watched.mutex);
    for (;;) {
      watched.changed.wait(lock, [&] { return watched.running; });
      const std::uint64_t watching = watched.cases;
      const bool ended = watched.changed.wait_until(lock, watched.started + limit, [&] {
        return !watched.running || watched.cases != watching;
      });
      if (!ended) {
        std::fprintf(stderr, "%s has run for more than %lld s and is stopped.\n", watched.name.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::abort();
      }
    }
  }
  Watched* watched_ = new Watched;
};

// The tests measure text in the generic families as a machine without the
// wide-coverage script faces has them: installing those (for the compile's
// fallback) would otherwise turn "sans-serif" into another face and move
// every measured glyph. Script fallback still finds them.
void pinGenericFamilies(const QString& folder) {
  if (qEnvironmentVariableIsSet("FONTCONFIG_FILE")) return;
  QFile file(folder + QStringLiteral("/fonts.conf"));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <alias binding="strong"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="strong"><family>serif</family><prefer><family>DejaVu Serif</family></prefer></alias>
  <alias binding="strong"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
</fontconfig>
)");
  file.close();
  qputenv("FONTCONFIG_FILE", file.fileName().toUtf8());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  // Every folder the application would touch lives under one throw-away root.
  QTemporaryDir home;
  // No test reaches beyond this computer, even one that forgets its test server.
  qputenv("TELLWICK_LOOPBACK_ONLY", "1");
  qputenv("TELLWICK_DATA_ROOT", home.path().toUtf8());
  pinGenericFamilies(home.path());
  QApplication app(argc, argv);
  // As the application does: icon glyphs carry no name for readers.
  tellwick::installGlyphAccessibility();
  tellwick::installScrollAreaAccessibility();
  tellwick::installComboBoxAccessibility();
  ::testing::InitGoogleTest(&argc, argv);
  const int limit = qEnvironmentVariableIsSet("TELLWICK_TEST_CASE_LIMIT_S") ? qEnvironmentVariableIntValue("TELLWICK_TEST_CASE_LIMIT_S") : 600;
  // Owned by GoogleTest's listener list from here on.
  if (limit > 0) ::testing::UnitTest::GetInstance()->listeners().Append(new HungCaseWatch(limit));
  return RUN_ALL_TESTS();
}
