#pragma once

// The state holder behind one editor pane. It owns the pane's one document:
// reads its row, keeps the latest content the view reports with its counts,
// writes it 1500 ms after the last change and never later than 1500 ms after
// the first unsaved one, writes title and synopsis 1500 ms after their last
// change and metadata and target at once, keeps the pane's options (stored
// as preferences where they outlive the pane) and follows the stored row, so
// a change made elsewhere reloads the document or is reported as a conflict;
// a document moved to the trash is let go of (cleared) with its edits stored.
//
// The autosave's write runs on the content writer's thread, where there is
// one, so a letter never waits for it; letters typed meanwhile stay unsaved
// edits for the next save. Every other write is done before its handler
// returns, and every handler that needs the stored text (a save asked for, a
// load, a clear, the close) first waits for the write in flight: a save sent
// before a load or a clear is done when they start. Content the holder cannot
// store when it lets go of a document goes to PendingSaves, which keeps
// retrying it.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "features/editor/bloc/editor_event.h"
#include "features/editor/bloc/editor_state.h"
#include "features/editor/data/content_writer.h"
#include "features/editor/data/pending_saves.h"
#include "features/editor/domain/open_document_pane.h"
#include "features/documents/domain/content_counts.h"
#include "features/documents/domain/usecases/stored_content_counts.h"
#include "platform/time/timer_source.h"
#include "platform/prefs/preference_store.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
struct DocumentEntry;
}

namespace tellwick::editing {

// Keeps a named manual copy of a document's content; false when it could not be stored.
using KeepDocumentSnapshot =
    std::function<bool(const binder::DocumentEntity& document, const QString& name, const std::string& content)>;
// Told of a conflict by table name and row id; must not throw.
using ReportConflict = std::function<void(const std::string& table, const std::string& id)>;

struct EditorBlocServices {
  database::AppDatabase* database = nullptr;
  std::shared_ptr<PreferenceStore> preferences;
  std::shared_ptr<EditorTimerSource> timers;
  std::shared_ptr<PendingSaves> pendingSaves;
  // Where the autosave writes off the UI thread; none: on the UI thread, as every other write.
  std::shared_ptr<ContentWriter> contentWriter;
  KeepDocumentSnapshot keepSnapshot;
  ReportConflict reportConflict;  // none until there is a conflict service
};

inline constexpr int kEditorAutosaveMs = 1500;
inline constexpr int kEditorMetadataSaveMs = 1500;
inline constexpr int kEditorSelectionResetMs = 150;
// A letter that changes only the character count shows it within this time, not at once.
inline constexpr int kEditorCharacterCountMs = 100;
inline constexpr int kEditorLongestRetryMs = 30000;

inline const QString kEditorSaveFailedMessage = QStringLiteral("Failed to save");
inline const QString kEditorReadOnlyMessage = QStringLiteral(
    "The library folder can no longer be written (it may have become read-only). Your changes are kept and saved "
    "as soon as it can be written again.");
inline const QString kEditorDiskFullMessage =
    QStringLiteral("The disk is full. Free some space on it; your changes are kept and saved as soon as there is room.");
inline const QString kReplacedEditsSnapshotName = QStringLiteral("Unsaved edits replaced by a newer version");
inline const QString kUnreadableOriginalSnapshotName = QStringLiteral("Original content (could not be read)");

// Content that looks like JSON (after white space, "{" or "[") yet does not decode.
bool isUnreadableJsonContent(const std::string& content);

enum class OutsideChangeAction { ignore, reload, replaceUnsavedEdits };

// What a stored content, seen on the watched row, does to a loaded pane. The
// reference time is the last save since the load, else the record's update time.
OutsideChangeAction outsideChangeAction(const EditorLoaded& state, const std::string& storedContent,
                                        const DateTime& storedUpdatedAt, const std::optional<DateTime>& lastSaveUtc);

QString replacedEditsMessage(const std::string& title);

// A content write that failed: which document, and whether the disk was full.
struct SaveFailure {
  std::string documentId;
  std::string title;
  bool diskFull = false;
  bool readOnly = false;
  friend bool operator==(const SaveFailure&, const SaveFailure&) = default;
};

// The pane's words for a failed save: the disk-full text or the plain one.
QString saveFailedMessage(bool diskFull);
QString saveFailedMessage(WriteFailure failure);
// The warning when the pane lets go of a document whose edits could not be
// written; it names that document, whatever the pane shows by then.
QString leftUnsavedNotice(const SaveFailure& failure);

// The content a pane's view holds that the holder has not been handed yet,
// with its counts; none when it has nothing newer.
struct LiveContent {
  std::string content;
  ContentCounts counts;
};
using LiveContentSource = std::function<std::optional<LiveContent>()>;

class EditorBloc : public Bloc<EditorEvent, EditorState>, public OpenDocumentPane {
 public:
  explicit EditorBloc(EditorBlocServices services);
  ~EditorBloc() override;

  // Where the content of a view that reports only that it changed
  // (ContentEditedEvent) is taken from: before a save, before the holder lets
  // go of the document and before it weighs a change made elsewhere.
  // `currentContent` is then the content as last taken; readers that need the
  // newest text have the view hand it over first.
  void setLiveContentSource(LiveContentSource source) { liveContent_ = std::move(source); }

  bool paneClosed() const override { return isClosed(); }
  bool paneHasNoUnsavedEdits() const override;
  Subscription listenForStored(std::function<void()> onStored, std::function<void()> onEnd) override;
  void saveNow() override;
  void reloadDocument(const std::string& documentId) override;

  const EditorLoaded* loaded() const { return std::get_if<EditorLoaded>(&state()); }
  // The failed write of the edits of the document the holder last let go of
  // (they went to PendingSaves); handed out once.
  std::optional<SaveFailure> takeLeftUnsavedFailure() { return std::exchange(leftUnsaved_, std::nullopt); }

 protected:
  void onClose() override;

 private:
  using Out = Emitter<EditorState>;

  void load(const LoadDocumentEvent& event, Out& out);
  void updateContent(const UpdateContentEvent& event, Out& out);
  void contentEdited(const ContentEditedEvent& event, Out& out);
  // The autosave's rule, from the change just noted.
  void scheduleAutosaveAfterChange();
  // The live source's newer content, if any, into `state`.
  bool takeLiveContent(EditorLoaded& state);
  void takeLiveContent(Out& out);
  void save(Out& out, bool keepIfFailed);
  void autosave(Out& out);
  // The write of `saving` handed to the content writer.
  void startBackgroundWrite(const EditorLoaded& saving);
  // Waits for the write in flight and settles it (`out` null once closed);
  // true when it stored every edit the holder has.
  bool finishSaveInFlight(Out* out);
  // A save's outcome into the state: `editedSince` when edits came after its text was taken.
  void settleSave(Out& out, const std::string& content, std::int64_t words, std::int64_t characters,
                  const std::optional<WriteFailure>& failed, bool editedSince);
  // The holder's bookkeeping once `content` is stored for its document.
  void noteStored(const std::string& documentId, std::shared_ptr<const std::string> content);
  void updateTitle(const UpdateTitleEvent& event, Out& out);
  void updateSynopsis(const UpdateSynopsisEvent& event, Out& out);
  void updateMetadata(const UpdateMetadataEvent& event, Out& out);
  void updateTarget(const UpdateTargetWordCountEvent& event, Out& out);
  void updateSelection(const UpdateSelectionEvent& event, Out& out);
  void outsideChange(const RemoteSyncUpdateEvent& event, Out& out);
  void clear(Out& out);

  void onWatchedRow(const std::optional<binder::DocumentEntity>& row);
  void onWatchedEntry(const std::optional<database::DocumentEntry>& entry);
  // Whether the watch can leave out its read: nothing but this holder's own
  // autosaves since its last one. A question the writer cannot answer while
  // this holder's write runs is owed until that write settles.
  bool unchangedButForOwnWrites();
  void settleOwedWatchCheck();
  // The whole-write of unsaved content when the holder lets go of a document;
  // a failure hands the content to PendingSaves.
  void storeUnsavedBeforeLeaving(Out* out);
  void keepPending(const EditorLoaded& state, WriteFailure failure);
  // Nothing when the content was stored, else whether the disk was full.
  // Nothing when stored, else why not.
  std::optional<WriteFailure> writeContent(const EditorLoaded& state);
  void scheduleAutosave(int ms);
  void cancelSaveTimers();
  void dropHeldCounts();
  void flushPendingMetadataSaves();
  void writeTitle(const std::string& id, const std::string& title);
  void writeSynopsis(const std::string& id, const std::string& synopsis);
  void stopWatching();
  void storeBool(const char* key, bool value);

  template <class F>
  void whenLoaded(Out& out, F change) {
    if (const EditorLoaded* s = loaded()) out(change(*s));
  }

  EditorBlocServices services_;
  LiveContentSource liveContent_;
  std::unique_ptr<EditorTimer> autosaveTimer_;
  std::unique_ptr<EditorTimer> titleTimer_;
  std::unique_ptr<EditorTimer> synopsisTimer_;
  std::unique_ptr<EditorTimer> selectionTimer_;
  std::unique_ptr<EditorTimer> countsTimer_;
  std::optional<ContentCounts> heldCounts_;
  Subscription watch_;
  std::optional<std::pair<std::string, std::string>> pendingTitle_;
  std::optional<std::pair<std::string, std::string>> pendingSynopsis_;
  std::optional<DateTime> lastSaveUtc_;
  // The content this holder last read or wrote for its document: a watched
  // row holding it is the holder's own, not a change made elsewhere.
  std::shared_ptr<const std::string> storedContent_ = std::make_shared<const std::string>();
  // Steady-clock time of the first change not yet saved, for the 1500 ms ceiling.
  std::optional<qint64> firstUnsavedMs_;
  // When the armed autosave timer fires (steady clock), until it does.
  std::optional<qint64> autosaveDueMs_;
  int retryDelayMs_ = kEditorAutosaveMs;
  bool unreadableOriginal_ = false;
  std::set<std::string> reportedConflicts_;
  std::optional<SaveFailure> leftUnsaved_;
  // The autosave handed to the content writer, until it is settled.
  struct SaveInFlight {
    std::uint64_t id = 0;
    std::shared_ptr<const std::string> content;  // shared with the writer
    std::int64_t words = 0;
    std::int64_t characters = 0;
    QFuture<ContentWriteOutcome> written;
  };
  std::optional<SaveInFlight> inFlight_;
  // Who this holder is to the content writer, and where the file stood by
  // the writer's connection when the watch last read the row.
  const std::uint64_t writerOwner_;
  std::optional<ContentWriter::ReadMark> watchReadMark_;
  bool watchCheckOwed_ = false;
  std::uint64_t lastSaveId_ = 0;
  // An edit came after the text in flight was taken.
  bool editedSinceTaken_ = false;
  // The autosave came due while a write was in flight.
  bool autosaveAfterFlight_ = false;
  // The document whose text this pane left with the pending saves; its own
  // later write replaces that copy, which must not be retried over newer text.
  std::string keptPendingId_;
};

}  // namespace tellwick::editing
