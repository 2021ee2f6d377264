#pragma once

// Writes a document's text on a thread of its own, over a connection of its
// own to the library file, so a letter never waits for the disk: the
// encrypted write of a whole book, the journal's checkpoint it sets off and
// the zeroing of the old text's pages take tens of milliseconds. The
// connection has the library's settings (secure_delete among them), so the
// old text leaves nothing in the file, as with a write on the UI thread.
// Writes run one at a time, in the order given; other connections of the
// process hear of each commit as of their own (sql::Database's commit hints).

#include <QFuture>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/database/tables/database_error.h"
#include "features/editor/data/pending_saves.h"
#include "platform/result/result.h"

namespace tellwick::sql {
class Database;
}

namespace tellwick::editing {

struct ContentWrite {
  std::string documentId;
  std::shared_ptr<const std::string> content;  // read on the writer's thread, never changed
  std::int64_t wordCount = 0;
  std::int64_t characterCount = 0;
  std::uint64_t owner = 0;  // who wrote it, for onlyOwnWritesSince; 0 for nobody in particular
  // The text the writing pane last read or stored. When the row holds
  // another (a download that landed while the write waited), that text is
  // kept as the other device's version before it is written over, and told
  // on sync::replacedVersions. None: written over unseen.
  std::shared_ptr<const std::string> replaces{};
};

// Nothing when the text was stored, else why not.
using ContentWriteOutcome = std::optional<WriteFailure>;

// What a content update's result means to the writer: a row changed, or why not.
ContentWriteOutcome contentWriteOutcome(const Result<int, database::DatabaseError>& written);

class ContentWriter {
 public:
  // Opens the writer's connection; called on the writer's thread as soon as
  // the writer is made (so a key is derived there, before the first write).
  // Null when it cannot be opened: every write fails.
  using OpenConnection = std::function<std::shared_ptr<sql::Database>()>;

  explicit ContentWriter(OpenConnection open);
  // Waits for the writes given, then closes the connection on its thread.
  ~ContentWriter();
  ContentWriter(const ContentWriter&) = delete;
  ContentWriter& operator=(const ContentWriter&) = delete;

  // Ready when the row is written (or the write failed); from the UI thread.
  QFuture<ContentWriteOutcome> write(ContentWrite write);
  // Writes given and not done yet; from any thread.
  int pending() const { return pending_.load(); }

  // Where the file stood, as this writer's connection saw it, just before
  // another connection read from it.
  struct ReadMark {
    std::int64_t dataVersion = -1;
    std::uint64_t writes = 0;  // writes begun by then
  };
  // From the UI thread, just before a read; none while the writer is busy or
  // not open yet, so the caller never waits for a write.
  std::optional<ReadMark> markRead();
  // Whether since `mark` no other connection committed to the file and the
  // last write of `documentId` begun since, if any, was `owner`'s: then the
  // row is as read then but for `owner`'s own writes. False when the writer
  // cannot tell without a wait (a write still running).
  bool onlyOwnWritesSince(const ReadMark& mark, const std::string& documentId, std::uint64_t owner);

 private:
  struct Worker;
  // Whether a question put to the writer's thread is answered at once:
  // its connection open, no write queued or running.
  bool answersAtOnce() const;
  std::atomic<int> pending_{0};
  std::atomic<bool> open_{false};
  QThread thread_;
  Worker* worker_;  // lives on thread_
};

}  // namespace tellwick::editing
