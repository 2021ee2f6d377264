/*
 * Turns word-count reports into one running session, held in open_, and writes it out as a
 * database row. documentOpened has to come first: it sets the count that wordCountChanged measures
 * from, and reports before it are ignored. Each real change adds to the tallies and restarts the
 * idle timer. The timer, endSession, a switch of document and the destructor all lead to
 * writeOpenSession, which empties open_. A failed insert is only logged, so that session is not
 * kept.
 */
#include "features/goals/data/sessions/writing_session_recorder.h"

#include <QString>
#include <QUuid>

#include "core/database/tables/writing_sessions_table.h"
#include "features/goals/data/sessions/writing_session_operations.h"
#include "platform/log/debug_log.h"

namespace tellwick::goals {

WritingSessionRecorder::WritingSessionRecorder(Dependencies dependencies) : deps_(std::move(dependencies)) {
  if (!deps_.timers) deps_.timers = makeQtTimerSource();
  if (!deps_.clock) deps_.clock = makeSystemWallClock();
  if (!deps_.newId) deps_.newId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); };
}

WritingSessionRecorder::~WritingSessionRecorder() { endSession(); }

DateTime WritingSessionRecorder::now() const {
  // Local values are stored with their offset and read back as the same wall time.
  return DateTime::fromMicrosecondsSinceEpoch(deps_.clock->nowUs(), DateTime::Kind::Local);
}

void WritingSessionRecorder::documentOpened(const std::string& projectId, const std::string& documentId,
                                            std::int64_t wordCount) {
  // The old session must end before the ids change, because writeOpenSession puts the current ids
  // on the row. Reopening the same document keeps its session running.
  if (projectId != projectId_ || documentId != documentId_) endSession();
  projectId_ = projectId;
  documentId_ = documentId;
  lastCount_ = wordCount;
}

void WritingSessionRecorder::wordCountChanged(std::int64_t wordCount) {
  if (!lastCount_) return;  // no document open
  const std::int64_t delta = wordCount - *lastCount_;
  if (delta == 0) return;
  const DateTime at = now();
  if (!open_) open_ = Open{.start = at, .lastChange = at, .startingCount = *lastCount_};
  if (delta > 0) open_->written += delta;
  else open_->deleted -= delta;
  open_->lastChange = at;
  lastCount_ = wordCount;
  // The fired timer is kept until the next change replaces it: letting go of
  // it inside its own callback would destroy the running callback.
  idleTimer_ = deps_.timers->startSingleShot(kIdleMs, [this] { writeOpenSession(); });
}

void WritingSessionRecorder::endSession() {
  idleTimer_.reset();
  writeOpenSession();
}

void WritingSessionRecorder::writeOpenSession() {
  if (!open_) return;
  // Copied and cleared first, so a call to endSession after the timer has fired finds nothing open
  // and cannot store the session twice.
  const Open session = *open_;
  open_.reset();
  if (session.written == 0 && session.deleted == 0) return;
  database::WritingSession row;
  row.id = deps_.newId();
  row.projectId = projectId_;
  row.documentId = documentId_.empty() ? std::nullopt : std::optional<std::string>(documentId_);
  row.startTime = session.start;
  // The last change, not the present time: the idle wait is not counted as writing.
  row.endTime = session.lastChange;
  row.wordsWritten = session.written;
  row.wordsDeleted = session.deleted;
  row.netWords = session.written - session.deleted;
  row.startingWordCount = session.startingCount;
  // Counts going 100, 130, 120 give 30 written, 10 deleted, net 20 and an ending count of 120.
  row.endingWordCount = session.startingCount + row.netWords;
  row.createdAt = now();
  if (!deps_.sessions) return;
  auto stored = deps_.sessions->insertSession(row);
  if (!stored) {
    logDebug(QStringLiteral("WritingSessionRecorder"),
             QStringLiteral("failed to store a session of %1 words: %2")
                 .arg(row.netWords)
                 .arg(QString::fromStdString(stored.error().logText())));
  }
}

}  // namespace tellwick::goals
