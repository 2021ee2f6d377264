#pragma once

// Records the writer's sessions from the editor's word-count reports. A
// session begins at the open document's first change (after it opened, or
// after 5 minutes without one) and ends 5 minutes after its last change,
// when the document is left, or when the window closes; each session with
// at least one word of change becomes one writing_sessions row.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/time/date_time.h"
#include "platform/time/timer_source.h"

namespace tellwick::goals {

class WritingSessionOperations;

class WritingSessionRecorder {
 public:
  static constexpr int kIdleMs = 5 * 60 * 1000;

  struct Dependencies {
    std::shared_ptr<WritingSessionOperations> sessions{};
    std::shared_ptr<TimerSource> timers{};  // unset: Qt timers
    std::shared_ptr<WallClock> clock{};     // unset: the system clock
    std::function<std::string()> newId{};   // unset: random UUIDs
  };

  explicit WritingSessionRecorder(Dependencies dependencies);
  // Ends the open session, as closing the window does.
  ~WritingSessionRecorder();
  WritingSessionRecorder(const WritingSessionRecorder&) = delete;
  WritingSessionRecorder& operator=(const WritingSessionRecorder&) = delete;

  // A document opened with this many words: the count changes are measured from.
  void documentOpened(const std::string& projectId, const std::string& documentId, std::int64_t wordCount);
  // The open document's count after a change (one report per transaction).
  void wordCountChanged(std::int64_t wordCount);
  // The document was left or the window closes: the open session is written.
  void endSession();

  bool hasOpenSession() const { return open_.has_value(); }

 private:
  struct Open {
    DateTime start;
    DateTime lastChange;
    std::int64_t written = 0;
    std::int64_t deleted = 0;
    std::int64_t startingCount = 0;
  };
  DateTime now() const;
  void writeOpenSession();

  Dependencies deps_;
  std::string projectId_;
  std::string documentId_;
  std::optional<std::int64_t> lastCount_;
  std::optional<Open> open_;
  std::unique_ptr<Timer> idleTimer_;
};

}  // namespace tellwick::goals
