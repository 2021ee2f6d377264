/*
 * Holds one open document for an editor pane: reads its row, publishes its state, writes edits
 * back and follows changes made to the row elsewhere. Edits arm a timer, and the autosave hands
 * the text to a background writer when there is one. An explicit save, or leaving the document,
 * first waits for the write in flight and then stores what is still unsaved within the call.
 * storedContent_ is the text the row is known to hold, which tells the pane's own writes from
 * foreign ones. Edits must be stored before the state that holds them is replaced.
 */
#include "features/editor/bloc/editor_bloc.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/stored_document_content.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"

namespace tellwick::editing {

namespace {

constexpr const char* kEntityHighlightKey = "entity_highlight_enabled";
constexpr const char* kTypewriterModeKey = "typewriter_mode_enabled";
constexpr const char* kSoundProfileKey = "typewriter_sound_profile";
constexpr const char* kBellKey = "typewriter_bell_enabled";
constexpr const char* kVolumeKey = "typewriter_sound_volume";

const QString kEditorLogTag = QStringLiteral("EditorBloc");

// A value of another stored type reads as the default.
bool editorPrefBool(const PreferenceStore* prefs, const char* key, bool fallback) {
  if (!prefs) return fallback;
  auto v = prefs->getBool(key);
  return v.ok() && v.value() ? *v.value() : fallback;
}

}  // namespace

// True when the text opens like JSON yet does not come out as JSON, because it nests too deep or
// does not parse. Prose such as "[Draft] The storm" counts too, since its bracket opens no valid
// JSON. load notes the answer, and writeContent then copies the text before writing over it.
bool isUnreadableJsonContent(const std::string& content) {
  const auto first = content.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos || (content[first] != '{' && content[first] != '[')) return false;
  auto decoded = projects::decodeStoredContent(content);
  return !decoded || decoded->shape != projects::StoredContentShape::json;
}

// Weighs a foreign text against this pane's. During a save, or when both texts agree, there is
// nothing to do, and without unsaved edits the pane just reloads. With them the later side wins:
// after a save at 10:00, a row stamped 10:05 replaces the edits and one stamped 9:58 is ignored.
// The document's own update time stands in while no save time is known.
OutsideChangeAction outsideChangeAction(const EditorLoaded& state, const std::string& storedContent,
                                        const DateTime& storedUpdatedAt, const std::optional<DateTime>& lastSaveUtc) {
  if (state.isSaving || storedContent == state.currentContent) return OutsideChangeAction::ignore;
  if (!state.hasUnsavedChanges) return OutsideChangeAction::reload;
  const DateTime reference = lastSaveUtc ? *lastSaveUtc : state.document.updatedAt;
  return storedUpdatedAt.isAfter(reference) ? OutsideChangeAction::replaceUnsavedEdits : OutsideChangeAction::ignore;
}

QString replacedEditsMessage(const std::string& title) {
  return QStringLiteral("Newer changes from another device replaced your unsaved edits in \"%1\".")
      .arg(QString::fromStdString(title));
}

QString saveFailedMessage(bool diskFull) { return diskFull ? kEditorDiskFullMessage : kEditorSaveFailedMessage; }

QString saveFailedMessage(WriteFailure failure) {
  if (failure == WriteFailure::readOnly) return kEditorReadOnlyMessage;
  return saveFailedMessage(failure == WriteFailure::diskFull);
}

QString leftUnsavedNotice(const SaveFailure& failure) {
  const QString title = QString::fromStdString(failure.title);
  if (failure.diskFull) {
    return QStringLiteral("Couldn't save \"%1\": the disk is full. Free some space on it; your changes are kept and "
                          "saved as soon as there is room.")
        .arg(title);
  }
  if (failure.readOnly) {
    return QStringLiteral("Couldn't save \"%1\": the library folder can no longer be written (it may have become "
                          "read-only). Your changes are kept and saved as soon as it can be written again.")
        .arg(title);
  }
  return QStringLiteral("Couldn't save \"%1\". Your changes are kept and saved as soon as possible.").arg(title);
}

namespace {
// Counts up from 1 for the whole process, atomically, so two panes on the same document hold
// different owners and neither takes the other's writes for its own.
std::uint64_t nextWriterOwner() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}
}  // namespace

EditorBloc::EditorBloc(EditorBlocServices services)
    : Bloc(EditorInitial{}), services_(std::move(services)), writerOwner_(nextWriterOwner()) {
  on<LoadDocumentEvent>([this](const LoadDocumentEvent& e, Out& out) { load(e, out); });
  on<UpdateContentEvent>([this](const UpdateContentEvent& e, Out& out) { updateContent(e, out); });
  on<ContentEditedEvent>([this](const ContentEditedEvent& e, Out& out) { contentEdited(e, out); });
  on<SaveDocumentEvent>([this](const SaveDocumentEvent& e, Out& out) { save(out, e.keepIfFailed); });
  on<UpdateTitleEvent>([this](const UpdateTitleEvent& e, Out& out) { updateTitle(e, out); });
  on<UpdateSynopsisEvent>([this](const UpdateSynopsisEvent& e, Out& out) { updateSynopsis(e, out); });
  on<ToggleFocusModeEvent>([this](const ToggleFocusModeEvent&, Out& out) {
    whenLoaded(out, [](const EditorLoaded& s) { return s.copyWith({.focusModeEnabled = !s.focusModeEnabled}); });
  });
  on<ToggleTypewriterModeEvent>([this](const ToggleTypewriterModeEvent&, Out& out) {
    whenLoaded(out, [this](const EditorLoaded& s) {
      storeBool(kTypewriterModeKey, !s.typewriterModeEnabled);
      return s.copyWith({.typewriterModeEnabled = !s.typewriterModeEnabled});
    });
  });
  on<ToggleTypewriterSoundEvent>([this](const ToggleTypewriterSoundEvent&, Out& out) {
    whenLoaded(out, [this](const EditorLoaded& s) {
      if (s.typewriterSoundProfile) {
        // No sound is stored as a missing key, since load sets a profile only when it finds a
        // name. Switching on again starts with the classic profile, whatever was chosen before.
        if (services_.preferences) (void)services_.preferences->remove(kSoundProfileKey);
        return s.copyWith({.clearTypewriterSound = true});
      }
      if (services_.preferences) {
        (void)services_.preferences->setString(
            kSoundProfileKey, typewriterSoundProfileName(TypewriterSoundProfile::classic).toStdString());
      }
      return s.copyWith({.typewriterSoundProfile = TypewriterSoundProfile::classic});
    });
  });
  on<ChangeTypewriterSoundProfileEvent>([this](const ChangeTypewriterSoundProfileEvent& e, Out& out) {
    whenLoaded(out, [this, &e](const EditorLoaded& s) {
      if (services_.preferences) {
        (void)services_.preferences->setString(kSoundProfileKey, typewriterSoundProfileName(e.profile).toStdString());
      }
      return s.copyWith({.typewriterSoundProfile = e.profile});
    });
  });
  on<ToggleTypewriterBellEvent>([this](const ToggleTypewriterBellEvent&, Out& out) {
    whenLoaded(out, [this](const EditorLoaded& s) {
      storeBool(kBellKey, !s.typewriterBellEnabled);
      return s.copyWith({.typewriterBellEnabled = !s.typewriterBellEnabled});
    });
  });
  on<ChangeTypewriterSoundVolumeEvent>([this](const ChangeTypewriterSoundVolumeEvent& e, Out& out) {
    whenLoaded(out, [this, &e](const EditorLoaded& s) {
      // std::clamp hands NaN back unchanged, so it is sorted out first and the current volume
      // stands. Other values are held to 0 to 1, so 1.4 becomes 1.0, and an unchanged volume is
      // not written to the preferences again.
      const double volume = std::isnan(e.volume) ? s.typewriterSoundVolume : std::clamp(e.volume, 0.0, 1.0);
      if (volume == s.typewriterSoundVolume) return s;
      if (services_.preferences) (void)services_.preferences->setDouble(kVolumeKey, volume);
      return s.copyWith({.typewriterSoundVolume = volume});
    });
  });
  on<ToggleEntityHighlightEvent>([this](const ToggleEntityHighlightEvent&, Out& out) {
    whenLoaded(out, [this](const EditorLoaded& s) {
      storeBool(kEntityHighlightKey, !s.entityHighlightEnabled);
      return s.copyWith({.entityHighlightEnabled = !s.entityHighlightEnabled});
    });
  });
  on<ChangeFontSizeEvent>([this](const ChangeFontSizeEvent& e, Out& out) {
    whenLoaded(out, [&e](const EditorLoaded& s) {
      if (std::isnan(e.size)) return s;
      return s.copyWith({.fontSize = std::clamp(e.size, 10.0, 32.0)});
    });
  });
  on<AutoSaveEvent>([this](const AutoSaveEvent&, Out& out) { autosave(out); });
  on<ContentWrittenEvent>([this](const ContentWrittenEvent& e, Out& out) {
    // A save may have waited for this write and settled it already, and a newer one may be in
    // flight by now. The id keeps this late event from settling, and so blocking on, the newer
    // write.
    if (inFlight_ && inFlight_->id == e.saveId) finishSaveInFlight(&out);
  });
  on<ClearEditorEvent>([this](const ClearEditorEvent&, Out& out) { clear(out); });
  on<UpdateSelectionEvent>([this](const UpdateSelectionEvent& e, Out& out) { updateSelection(e, out); });
  on<ZeroSelectionCountsEvent>([this](const ZeroSelectionCountsEvent&, Out& out) {
    whenLoaded(out, [](const EditorLoaded& s) {
      return s.copyWith({.selectionWordCount = 0, .selectionCharacterCount = 0});
    });
  });
  on<UpdateMetadataEvent>([this](const UpdateMetadataEvent& e, Out& out) { updateMetadata(e, out); });
  on<UpdateTargetWordCountEvent>([this](const UpdateTargetWordCountEvent& e, Out& out) { updateTarget(e, out); });
  on<RemoteSyncUpdateEvent>([this](const RemoteSyncUpdateEvent& e, Out& out) { outsideChange(e, out); });
  on<DismissSyncConflictEvent>([this](const DismissSyncConflictEvent&, Out& out) {
    whenLoaded(out, [](const EditorLoaded& s) { return s.copyWith({.clearSyncConflict = true}); });
  });
}

// Closing has to happen here: by the time the base destructor runs, the members are gone and a
// call to onClose would no longer reach this class.
EditorBloc::~EditorBloc() { close(); }

// Stores the text first, while the state still holds the document, then the title and synopsis
// whose timers had not fired. The null output means that storing publishes no state on the way
// out.
void EditorBloc::onClose() {
  storeUnsavedBeforeLeaving(nullptr);
  cancelSaveTimers();
  titleTimer_.reset();
  synopsisTimer_.reset();
  selectionTimer_.reset();
  flushPendingMetadataSaves();
  stopWatching();
}

void EditorBloc::load(const LoadDocumentEvent& event, Out& out) {
  // A reload after an outside change must not store this pane's text, which would overwrite the
  // newer row it is about to read, so it just settles the write in flight. An ordinary load stores
  // the edits of the document it leaves, and must do so before EditorLoading replaces the state
  // that holds them.
  if (event.reloadAfterOutsideChange) {
    finishSaveInFlight(&out);
  } else {
    storeUnsavedBeforeLeaving(&out);
  }
  lastSaveUtc_.reset();
  cancelSaveTimers();
  dropHeldCounts();
  unreadableOriginal_ = false;
  out(EditorLoading{});
  stopWatching();

  auto row = database::DocumentOperations(*services_.database).getDocumentById(event.documentId);
  if (!row) {
    out(EditorError{QStringLiteral("Failed to load document"), redactSecrets(QString::fromStdString(row.error().message()))});
    return;
  }
  if (!row.value()) {
    out(EditorError{QStringLiteral("Document not found"), std::nullopt});
    return;
  }
  const binder::DocumentEntity document = binder::DocumentEntity::fromEntry(*row.value());
  storedContent_ = std::make_shared<const std::string>(document.content);
  unreadableOriginal_ = isUnreadableJsonContent(document.content);

  EditorLoaded loaded;
  loaded.document = document;
  loaded.currentContent = document.content;
  ContentCounts counts = calculateContentCounts(document.content, std::nullopt);
  if (services_.pendingSaves) {
    // Content a pane could not store earlier comes back as this pane's unsaved edits.
    if (auto pending = services_.pendingSaves->take(document.id)) {
      loaded.currentContent = pending->content.toStdString();
      loaded.hasUnsavedChanges = true;
      counts = {pending->wordCount, pending->characterCount};
    }
  }
  const PreferenceStore* prefs = services_.preferences.get();
  loaded.entityHighlightEnabled = editorPrefBool(prefs, kEntityHighlightKey, true);
  loaded.typewriterModeEnabled = editorPrefBool(prefs, kTypewriterModeKey, false);
  loaded.typewriterBellEnabled = editorPrefBool(prefs, kBellKey, true);
  if (prefs) {
    if (auto name = prefs->getString(kSoundProfileKey); name.ok() && name.value()) {
      loaded.typewriterSoundProfile = typewriterSoundProfileFromName(QString::fromStdString(*name.value()));
    }
    if (auto volume = prefs->getDouble(kVolumeKey); volume.ok() && volume.value() && !std::isnan(*volume.value())) {
      loaded.typewriterSoundVolume = std::clamp(*volume.value(), 0.0, 1.0);
    }
  }
  loaded.wordCount = counts.words;
  loaded.characterCount = counts.characters;
  loaded.sessionStartWordCount = counts.words;
  const bool unsaved = loaded.hasUnsavedChanges;
  out(std::move(loaded));
  if (unsaved) {
    firstUnsavedMs_ = services_.timers->nowMs();
    scheduleAutosave(kEditorAutosaveMs);
  }

  watchReadMark_.reset();
  watchCheckOwed_ = false;
  database::DocumentOperations documents(*services_.database);
  const auto onEntry = [this](const std::optional<database::DocumentEntry>& entry) {
    if (!isClosed()) onWatchedEntry(entry);
  };
  // The pane keeps its document and its saves; only changes made elsewhere stop being followed.
  const auto onError = [documentId = event.documentId](const std::string& error) {
    logDebug(QStringLiteral("EditorBloc::load"),
             redactSecrets(QStringLiteral("watch error for document %1: %2")
                               .arg(QString::fromStdString(documentId), QString::fromStdString(error))));
  };
  if (services_.contentWriter) {
    // The autosave's own write comes back through the watch: known to be the
    // holder's own, it is not read again (a whole book from a page cache the
    // other connection's commit emptied).
    database::DocumentOperations::OwnWrites own;
    own.unchangedButForOwnWrites = [this] { return unchangedButForOwnWrites(); };
    own.reading = [this] { watchReadMark_ = services_.contentWriter->markRead(); };
    watch_ = documents.watchDocument(event.documentId, std::move(own)).listen(onEntry, onError);
  } else {
    watch_ = documents.watchDocument(event.documentId).listen(onEntry, onError);
  }
}

void EditorBloc::onWatchedEntry(const std::optional<database::DocumentEntry>& entry) {
  if (!entry) {
    onWatchedRow(std::nullopt);
  } else if (entry->isDeleted) {
    // Moved to the trash: the pane lets go of it, its edits stored with it.
    RemoteSyncUpdateEvent trashed;
    trashed.trashed = true;
    trashed.documentId = entry->id;
    add(std::move(trashed));
  } else {
    onWatchedRow(binder::DocumentEntity::fromEntry(*entry));
  }
}

// Answers whether the watch can skip reading the row again. With no document or no mark it cannot
// vouch for anything and says false. True means either that the writer knows of nothing but this
// pane's writes since the mark, or that the answer is put off until the write in flight is
// settled.
bool EditorBloc::unchangedButForOwnWrites() {
  const EditorLoaded* s = loaded();
  if (!s || !watchReadMark_) return false;
  if (services_.contentWriter->onlyOwnWritesSince(*watchReadMark_, s->document.id, writerOwner_)) return true;
  if (services_.contentWriter->pending() == 0 || !inFlight_) return false;
  // Most often the write's own commit, heard while the writer finishes it.
  watchCheckOwed_ = true;
  return true;
}

// Makes up for a check that was put off while a write was in flight. It has to run after that
// write is noted in storedContent_, or the pane's own text could look foreign to onWatchedRow. A
// read that fails changes nothing here.
void EditorBloc::settleOwedWatchCheck() {
  if (!std::exchange(watchCheckOwed_, false) || isClosed() || !loaded()) return;
  const std::string id = loaded()->document.id;
  if (watchReadMark_ && services_.contentWriter->onlyOwnWritesSince(*watchReadMark_, id, writerOwner_)) return;
  // Marked before the read, so a write that lands between the two counts as later and is looked at
  // again.
  watchReadMark_ = services_.contentWriter->markRead();
  auto entry = database::DocumentOperations(*services_.database).getDocumentById(id);
  if (entry) onWatchedEntry(entry.value());
}

void EditorBloc::onWatchedRow(const std::optional<binder::DocumentEntity>& row) {
  const EditorLoaded* s = loaded();
  if (!row) {
    watch_.cancel();
    cancelSaveTimers();
    titleTimer_.reset();
    synopsisTimer_.reset();
    RemoteSyncUpdateEvent gone;
    gone.deleted = true;
    add(std::move(gone));
    return;
  }
  if (!s || row->id != s->document.id) return;
  // Text counts as moved only when it is neither what the pane shows nor what it knows to be
  // stored. With A saved and B typed since, a row coming back with A is the pane's own write and
  // no change.
  const bool contentMoved = row->content != s->currentContent && row->content != *storedContent_;
  const bool fieldsMoved = row->title != s->document.title || row->synopsis != s->document.synopsis ||
                           row->targetWordCount != s->document.targetWordCount ||
                           row->metadata.has_value() != s->document.metadata.has_value() ||
                           (row->metadata && *row->metadata != *s->document.metadata);
  if (!contentMoved && !fieldsMoved) return;
  RemoteSyncUpdateEvent change;
  change.documentId = row->id;
  change.content = row->content;
  change.updatedAt = row->updatedAt;
  change.title = row->title;
  change.synopsis = row->synopsis;
  change.metadata = row->metadata;
  change.targetWordCount = row->targetWordCount;
  add(std::move(change));
}

void EditorBloc::outsideChange(const RemoteSyncUpdateEvent& event, Out& out) {
  if (event.deleted) {
    // Closed holders handle no events, so nothing is published after close.
    out(EditorError{QStringLiteral("Document was deleted"), QStringLiteral("Document no longer exists")});
    return;
  }
  if (!loaded() || loaded()->document.id != event.documentId) return;
  if (event.trashed) {
    clear(out);
    return;
  }
  // Weighed against the newest text: the view's last keystrokes are unsaved edits too.
  takeLiveContent(out);
  EditorLoaded s = *loaded();

  // Fields changed elsewhere are followed unless this holder has a write of them waiting.
  binder::DocumentEntity document = s.document;
  // A title typed here but not yet written wins over the one from the row, and its timer writes it
  // shortly. The synopsis is treated alike, while metadata and target are written at once and so
  // have nothing waiting.
  if (!pendingTitle_) document.title = event.title;
  if (!pendingSynopsis_) document.synopsis = event.synopsis;
  document.metadata = event.metadata;
  document.targetWordCount = event.targetWordCount;
  if (!(document == s.document)) {
    s = s.copyWith({.document = document});
    out(s);
  }

  if (event.content == *storedContent_) return;  // this holder's own load or write
  switch (outsideChangeAction(s, event.content, event.updatedAt, lastSaveUtc_)) {
    case OutsideChangeAction::ignore:
      return;
    case OutsideChangeAction::reload:
      add(LoadDocumentEvent(event.documentId, true));
      return;
    case OutsideChangeAction::replaceUnsavedEdits:
      break;
  }
  // A copy of the edits must exist before the newer version may take their place. A pane without a
  // snapshot service is treated like a failed copy.
  if (!services_.keepSnapshot || !services_.keepSnapshot(s.document, kReplacedEditsSnapshotName, s.currentContent)) {
    // Without a copy the edits stay; the next save writes them.
    logDebug(kEditorLogTag, QStringLiteral("kept unsaved edits: no copy could be stored before the newer version"));
    return;
  }
  if (services_.reportConflict && reportedConflicts_.insert(event.documentId).second) {
    try {
      services_.reportConflict("documents", event.documentId);
    } catch (...) {
      logDebug(kEditorLogTag, QStringLiteral("conflict report failed"));
    }
  }
  // The message goes out with this state because load builds a fresh one that does not carry it
  // over. The flag on the reload keeps load from storing the edits just replaced.
  out(s.copyWith({.syncConflictMessage = replacedEditsMessage(s.document.title)}));
  add(LoadDocumentEvent(event.documentId, true));
}

// Takes the whole new text with the event, unlike contentEdited, which gets only the counts.
// Counts given by the caller spare the counting. Session words are the difference from the start:
// 1250 words after a start at 1200 give 50, and cutting below the start gives a negative number.
void EditorBloc::updateContent(const UpdateContentEvent& event, Out& out) {
  if (!loaded()) return;
  const EditorLoaded s = *loaded();
  const ContentCounts counts = event.counts ? *event.counts : calculateContentCounts(event.content, event.plainText);
  out(s.copyWith({.currentContent = event.content,
                  .hasUnsavedChanges = true,
                  .wordCount = counts.words,
                  .characterCount = counts.characters,
                  .sessionWordCount = counts.words - s.sessionStartWordCount}));
  scheduleAutosaveAfterChange();
}

// Notes that the view's text changed without receiving the text, which takeLiveContent fetches
// when a save needs it. The same event type, with held set, is what the counts timer sends back to
// show the latest held counts.
void EditorBloc::contentEdited(const ContentEditedEvent& event, Out& out) {
  const EditorLoaded* s = loaded();
  if (!s) return;
  if (event.held) {
    // The held counts' timer: they show now, unless newer counts came meanwhile.
    countsTimer_.reset();
    if (!heldCounts_) return;
    const ContentCounts counts = *std::exchange(heldCounts_, std::nullopt);
    if (s->characterCount != counts.characters || s->wordCount != counts.words) {
      out(s->copyWith({.wordCount = counts.words,
                       .characterCount = counts.characters,
                       .sessionWordCount = counts.words - s->sessionStartWordCount}));
    }
    return;
  }
  // Only what shows changes the state: the content itself is taken when it is
  // saved. A new state copies the whole text, so a letter that only adds a
  // character to the count shows it on a short timer; the first change, and
  // any change of the word count, show at once.
  if (!s->hasUnsavedChanges || s->wordCount != event.counts.words) {
    dropHeldCounts();
    out(s->copyWith({.hasUnsavedChanges = true,
                     .wordCount = event.counts.words,
                     .characterCount = event.counts.characters,
                     .sessionWordCount = event.counts.words - s->sessionStartWordCount}));
  } else if (s->characterCount != event.counts.characters || heldCounts_) {
    // Replaced even when the new count equals the one shown: with 100 characters shown and 101
    // held, deleting that letter gives 100, and the stale 101 would otherwise appear when the
    // timer fires.
    heldCounts_ = event.counts;
    if (!countsTimer_) {
      countsTimer_ = services_.timers->startSingleShot(kEditorCharacterCountMs, [this] {
        if (!isClosed()) add(ContentEditedEvent(ContentCounts{}, true));
      });
    }
  }
  scheduleAutosaveAfterChange();
}

// Puts the view's newest text and counts into the given state. Without a view hooked up, or when
// it has nothing to hand over, the state is left alone and false comes back. Its currentContent
// then serves as the text to save.
bool EditorBloc::takeLiveContent(EditorLoaded& state) {
  if (!liveContent_) return false;
  std::optional<LiveContent> live = liveContent_();
  if (!live) return false;
  state.currentContent = std::move(live->content);
  dropHeldCounts();
  state.hasUnsavedChanges = true;
  state.wordCount = live->counts.words;
  state.characterCount = live->counts.characters;
  state.sessionWordCount = live->counts.words - state.sessionStartWordCount;
  return true;
}

void EditorBloc::takeLiveContent(Out& out) {
  if (!loaded()) return;
  EditorLoaded s = *loaded();
  if (takeLiveContent(s)) out(std::move(s));
}

void EditorBloc::scheduleAutosaveAfterChange() {
  // 1500 ms after the last change, and never later than 1500 ms after the
  // first unsaved one, so continuous typing is written too.
  editedSinceTaken_ = true;
  const qint64 now = services_.timers->nowMs();
  if (!firstUnsavedMs_) firstUnsavedMs_ = now;
  // A first change at 1000 ms is due at 2500. Another at 1400 gets 1000 + 1500 - 1400 = 1100 ms,
  // which is again 2500. Once the due time has passed, the clamp gives 0 instead of a negative
  // wait.
  const qint64 ceiling = *firstUnsavedMs_ + kEditorAutosaveMs - now;
  scheduleAutosave(static_cast<int>(std::clamp<qint64>(ceiling, 0, kEditorAutosaveMs)));
}

void EditorBloc::scheduleAutosave(int ms) {
  // Letters typed under the 1500 ms ceiling all ask for the same moment: the
  // armed timer stands, rather than a new one made and dropped per letter.
  const qint64 due = services_.timers->nowMs() + ms;
  if (autosaveTimer_ && autosaveDueMs_ == due) return;
  autosaveDueMs_ = due;
  autosaveTimer_ = services_.timers->startSingleShot(ms, [this] {
    // Cleared as the timer fires, because its handle stays set and a new request for this same
    // moment would otherwise be taken as armed already.
    autosaveDueMs_.reset();
    if (!isClosed()) add(AutoSaveEvent{});
  });
}

void EditorBloc::dropHeldCounts() {
  countsTimer_.reset();
  heldCounts_.reset();
}

void EditorBloc::cancelSaveTimers() {
  autosaveTimer_.reset();
  firstUnsavedMs_.reset();
  retryDelayMs_ = kEditorAutosaveMs;
}

// Writes the state's text within the call and returns the failure, or nothing when it is stored.
// The background path does not pass through here and makes no copy of an unreadable original,
// which is why autosave falls back to save while unreadableOriginal_ is set.
std::optional<WriteFailure> EditorBloc::writeContent(const EditorLoaded& state) {
  if (unreadableOriginal_) {
    // The stored text could not be read; a copy of it is kept before it is written over.
    if (!services_.keepSnapshot ||
        !services_.keepSnapshot(state.document, kUnreadableOriginalSnapshotName, *storedContent_)) {
      logDebug(kEditorLogTag, QStringLiteral("save held back: the unreadable original could not be copied"));
      return WriteFailure::other;
    }
    // Dropped once the copy exists, even if the write below then fails, so a retry does not store
    // a second copy.
    unreadableOriginal_ = false;
  }
  const std::optional<WriteFailure> failed =
      contentWriteOutcome(database::DocumentOperations(*services_.database)
                              .updateDocumentContent(state.document.id, state.currentContent, 1, state.wordCount,
                                                     state.characterCount));
  if (!failed) noteStored(state.document.id, std::make_shared<const std::string>(state.currentContent));
  return failed;
}

// Records what the row holds after a write that worked. A pending copy kept by an earlier failed
// save of the same document is older than that text, so it is taken out and cannot come back at a
// later load.
void EditorBloc::noteStored(const std::string& documentId, std::shared_ptr<const std::string> content) {
  storedContent_ = std::move(content);
  if (!keptPendingId_.empty() && keptPendingId_ == documentId && services_.pendingSaves) {
    (void)services_.pendingSaves->take(keptPendingId_);
  }
  keptPendingId_.clear();
}

void EditorBloc::save(Out& out, bool keepIfFailed) {
  // A save asked for stores the newest text, after the one in flight.
  finishSaveInFlight(&out);
  if (!loaded() || !loaded()->hasUnsavedChanges) return;
  takeLiveContent(out);
  const EditorLoaded saving = loaded()->copyWith({.isSaving = true, .clearSaveError = true});
  out(saving);
  const std::optional<WriteFailure> failed = writeContent(saving);
  settleSave(out, saving.currentContent, saving.wordCount, saving.characterCount, failed, false);
  // The id of the copy in pendingSaves is remembered so that noteStored can take it out after the
  // next write that works.
  if (failed && keepIfFailed) {
    keepPending(saving, *failed);
    keptPendingId_ = saving.document.id;
  }
}

// Hands the text to the background writer and returns without waiting for it. One write is in
// flight at a time: an autosave that comes due meanwhile is noted, and finishSaveInFlight
// schedules it if there were edits since.
void EditorBloc::autosave(Out& out) {
  if (!services_.contentWriter || unreadableOriginal_) {
    save(out, false);
    return;
  }
  if (inFlight_) {
    autosaveAfterFlight_ = true;
    return;
  }
  if (!loaded() || !loaded()->hasUnsavedChanges) return;
  // One new state for the text taken and the save begun: each copies the book.
  EditorLoaded saving = *loaded();
  takeLiveContent(saving);
  saving.isSaving = true;
  saving.saveError = false;
  saving.saveErrorMessage.reset();
  startBackgroundWrite(saving);
  out(std::move(saving));
}

void EditorBloc::startBackgroundWrite(const EditorLoaded& saving) {
  // Edits from here on start their own wait for the next save.
  autosaveTimer_.reset();
  firstUnsavedMs_.reset();
  // From here an edit sets the flag again, which tells finishSaveInFlight that the text written is
  // no longer the newest.
  editedSinceTaken_ = false;
  autosaveAfterFlight_ = false;
  const std::uint64_t id = ++lastSaveId_;
  // One copy of the book for the writer and the holder's bookkeeping once it is stored.
  auto content = std::make_shared<const std::string>(saving.currentContent);
  inFlight_ = SaveInFlight{.id = id,
                           .content = content,
                           .words = saving.wordCount,
                           .characters = saving.characterCount,
                           .written = {}};
  inFlight_->written = services_.contentWriter->write({.documentId = saving.document.id,
                                                       .content = std::move(content),
                                                       .wordCount = saving.wordCount,
                                                       .characterCount = saving.characterCount,
                                                       .owner = writerOwner_,
                                                       .replaces = storedContent_});
  (void)inFlight_->written.then(context(), [this, id](const ContentWriteOutcome&) {
    if (!isClosed()) add(ContentWrittenEvent(id));
  });
}

// Waits for the write in flight and settles its outcome. With a null output it publishes nothing
// and schedules no retry, as the document is being let go. True means that the text written is
// stored and is still the newest, while false also covers having had nothing in flight.
bool EditorBloc::finishSaveInFlight(Out* out) {
  if (!inFlight_) return false;
  SaveInFlight flight = std::move(*inFlight_);
  inFlight_.reset();
  flight.written.waitForFinished();
  // A future that ended without a result, as a cancelled one does, counts as a failed write, so
  // the edits stay unsaved.
  const ContentWriteOutcome failed =
      flight.written.resultCount() > 0 ? flight.written.result() : ContentWriteOutcome(WriteFailure::other);
  const bool editedSince = std::exchange(editedSinceTaken_, false);
  const std::optional<std::string> documentId =
      loaded() ? std::optional<std::string>(loaded()->document.id) : std::nullopt;
  if (!failed && documentId) noteStored(*documentId, flight.content);
  if (out) {
    settleSave(*out, *flight.content, flight.words, flight.characters, failed, editedSince);
    // The autosave that came due meanwhile runs next, unless the holder leaves first.
    if (std::exchange(autosaveAfterFlight_, false) && !failed && editedSince) scheduleAutosave(0);
    settleOwedWatchCheck();
  } else {
    watchCheckOwed_ = false;  // letting go of the document: its watch goes with it
  }
  return !failed && !editedSince;
}

// Publishes how a write ended. After a success the document takes over the text that was written,
// while currentContent stays, as it may hold newer text, and hasUnsavedChanges follows
// editedSince. After a failure the edits stay marked as they were and a retry is scheduled.
void EditorBloc::settleSave(Out& out, const std::string& content, std::int64_t words, std::int64_t characters,
                            const std::optional<WriteFailure>& failed, bool editedSince) {
  if (!loaded()) return;
  const EditorLoaded& now = *loaded();
  if (!failed) {
    lastSaveUtc_ = DateTime::nowUtc();
    // Edits made while the text was written keep their own wait for the next save.
    if (!editedSince) cancelSaveTimers();
    retryDelayMs_ = kEditorAutosaveMs;
    // One copy of the state, changed in place: each copy of a document holds the whole book.
    EditorLoaded next = now;
    next.document.content = content;
    next.document.wordCount = words;
    next.document.characterCount = characters;
    next.document.contentVersion = 1;
    next.hasUnsavedChanges = editedSince;
    next.isSaving = false;
    next.saveError = false;
    next.saveErrorMessage.reset();
    out(std::move(next));
    return;
  }
  out(now.copyWith({.isSaving = false, .saveError = true, .saveErrorMessage = saveFailedMessage(*failed)}));
  // Tried again by itself, later each time; typing meanwhile writes within 1500 ms.
  scheduleAutosave(retryDelayMs_);
  // Doubles the wait for the next failure, 1500 ms to 3000 and so on, until kEditorLongestRetryMs
  // caps it.
  retryDelayMs_ = std::min(retryDelayMs_ * 2, kEditorLongestRetryMs);
  // Typing now gets its ceiling from the failure. With a first edit at 0, a failure at 1600 and a
  // letter at 1700, the old start would give a wait of 0 and a write per letter. The new one gives
  // 1600 + 1500 - 1700 = 1400 ms.
  firstUnsavedMs_ = services_.timers->nowMs();
}

// Stores the edits before load, clear or onClose gives the document up. It writes within the call
// rather than through the background writer, and a text that cannot be written goes to
// pendingSaves, if there is one, from where load brings it back.
void EditorBloc::storeUnsavedBeforeLeaving(Out* out) {
  leftUnsaved_.reset();
  const bool allStored = finishSaveInFlight(out);
  // With a null output no state was published, so hasUnsavedChanges may still be true for text
  // just stored. allStored is what spares a second write.
  if (allStored || !loaded() || !loaded()->hasUnsavedChanges) return;
  EditorLoaded s = *loaded();
  takeLiveContent(s);
  const std::optional<WriteFailure> failed = writeContent(s);
  if (!failed) return;
  leftUnsaved_ = SaveFailure{.documentId = s.document.id,
                             .title = s.document.title,
                             .diskFull = *failed == WriteFailure::diskFull,
                             .readOnly = *failed == WriteFailure::readOnly};
  keepPending(s, *failed);
  // The copy now waits for the next load of the document, so a later write must not take it out
  // through the remembered id.
  keptPendingId_.clear();
}

void EditorBloc::keepPending(const EditorLoaded& state, WriteFailure failure) {
  if (!services_.pendingSaves) return;
  services_.pendingSaves->add({.documentId = state.document.id,
                               .title = QString::fromStdString(state.document.title),
                               .content = QString::fromStdString(state.currentContent),
                               .wordCount = state.wordCount,
                               .characterCount = state.characterCount,
                               .failure = failure});
}

// Shows the new title at once and writes it when kEditorMetadataSaveMs pass without another
// change, as each change replaces the timer. The id is stored with the title, so the write goes to
// the document it was typed for even after the pane has loaded another.
void EditorBloc::updateTitle(const UpdateTitleEvent& event, Out& out) {
  if (!loaded()) return;
  const EditorLoaded s = *loaded();
  out(s.copyWith({.document = s.document.copyWith({.title = event.title, .updatedAt = DateTime::now()})}));
  pendingTitle_ = {s.document.id, event.title};
  titleTimer_ = services_.timers->startSingleShot(kEditorMetadataSaveMs, [this] {
    if (!pendingTitle_) return;
    auto [id, title] = std::move(*pendingTitle_);
    pendingTitle_.reset();
    writeTitle(id, title);
  });
}

// Works like updateTitle but with its own slot and timer, so typing in one field does not hold
// back the other.
void EditorBloc::updateSynopsis(const UpdateSynopsisEvent& event, Out& out) {
  if (!loaded()) return;
  const EditorLoaded s = *loaded();
  out(s.copyWith({.document = s.document.copyWith({.synopsis = event.synopsis, .updatedAt = DateTime::now()})}));
  pendingSynopsis_ = {s.document.id, event.synopsis};
  synopsisTimer_ = services_.timers->startSingleShot(kEditorMetadataSaveMs, [this] {
    if (!pendingSynopsis_) return;
    auto [id, synopsis] = std::move(*pendingSynopsis_);
    pendingSynopsis_.reset();
    writeSynopsis(id, synopsis);
  });
}

void EditorBloc::writeTitle(const std::string& id, const std::string& title) {
  database::DocumentsTableCompanion c;
  c.title = title;
  c.updatedAt = DateTime::nowUtc();
  if (!database::DocumentOperations(*services_.database).updateDocument(id, c)) {
    logDebug(kEditorLogTag, QStringLiteral("title write failed"));
  }
}

void EditorBloc::writeSynopsis(const std::string& id, const std::string& synopsis) {
  database::DocumentsTableCompanion c;
  c.synopsis = synopsis;  // empty stays empty text
  c.updatedAt = DateTime::nowUtc();
  if (!database::DocumentOperations(*services_.database).updateDocument(id, c)) {
    logDebug(kEditorLogTag, QStringLiteral("synopsis write failed"));
  }
}

// Each slot is emptied as it is read, so calling this from clear and again from onClose writes
// nothing twice.
void EditorBloc::flushPendingMetadataSaves() {
  titleTimer_.reset();
  synopsisTimer_.reset();
  if (auto title = std::exchange(pendingTitle_, std::nullopt)) writeTitle(title->first, title->second);
  if (auto synopsis = std::exchange(pendingSynopsis_, std::nullopt)) writeSynopsis(synopsis->first, synopsis->second);
}

// Writes straight away and changes the state only once a row was really updated, so the pane does
// not show metadata that is not stored. An empty object means no metadata, and both the row and
// the state then get no value. Anything but an object is ignored.
void EditorBloc::updateMetadata(const UpdateMetadataEvent& event, Out& out) {
  if (!loaded() || !event.metadata.is_object()) return;
  const EditorLoaded s = *loaded();
  const bool empty = event.metadata.empty();
  database::DocumentsTableCompanion c;
  c.metadata = empty ? std::optional<std::string>() : std::optional<std::string>(dumpJson(event.metadata));
  c.updatedAt = DateTime::nowUtc();
  auto written = database::DocumentOperations(*services_.database).updateDocument(s.document.id, c);
  if (!written || *written == 0) return;
  binder::DocumentEntity document = s.document;
  document.metadata = empty ? std::optional<Json>() : std::optional<Json>(event.metadata);
  document.updatedAt = DateTime::now();
  out(s.copyWith({.document = document}));
}

// Keeps the order of updateMetadata, row first and state second, so a write that touches 0 rows
// leaves the state as it was.
void EditorBloc::updateTarget(const UpdateTargetWordCountEvent& event, Out& out) {
  if (!loaded()) return;
  const EditorLoaded s = *loaded();
  database::DocumentsTableCompanion c;
  c.targetWordCount = event.target;  // none stores NULL
  c.updatedAt = DateTime::nowUtc();
  auto written = database::DocumentOperations(*services_.database).updateDocument(s.document.id, c);
  if (!written || *written == 0) return;
  binder::DocumentEntity document = s.document;
  document.targetWordCount = event.target;
  document.updatedAt = DateTime::now();
  out(s.copyWith({.document = document}));
}

void EditorBloc::updateSelection(const UpdateSelectionEvent& event, Out& out) {
  // A reset still waiting from an earlier clearing must go first, or it would zero the counts of
  // the new selection.
  selectionTimer_.reset();
  const EditorLoaded* s = loaded();
  if (!event.selectedText.isEmpty()) {
    if (!s) return;
    const ContentCounts counts = countPlainText(event.selectedText);
    out(s->copyWith({.selectionWordCount = counts.words, .selectionCharacterCount = counts.characters}));
    return;
  }
  // Cleared and made again within 150 ms: no flicker to zero.
  if (!s || s->selectionWordCount != 0 || s->selectionCharacterCount != 0) {
    selectionTimer_ = services_.timers->startSingleShot(kEditorSelectionResetMs, [this] {
      if (!isClosed()) add(ZeroSelectionCountsEvent{});
    });
  }
}

// Stores the text and the waiting fields while the state still names the document, and publishes
// the empty state last. outsideChange also comes here when the document is trashed.
void EditorBloc::clear(Out& out) {
  storeUnsavedBeforeLeaving(&out);
  cancelSaveTimers();
  dropHeldCounts();
  flushPendingMetadataSaves();
  stopWatching();
  lastSaveUtc_.reset();
  // An empty text rather than a null pointer, since onWatchedRow and outsideChange dereference it.
  storedContent_ = std::make_shared<const std::string>();
  unreadableOriginal_ = false;
  out(EditorInitial{});
}

void EditorBloc::stopWatching() { watch_.cancel(); }

void EditorBloc::storeBool(const char* key, bool value) {
  if (services_.preferences) (void)services_.preferences->setBool(key, value);
}

bool EditorBloc::paneHasNoUnsavedEdits() const {
  const EditorLoaded* state = loaded();
  return state && !state->hasUnsavedChanges;
}

// Calls onStored for each published state that is loaded, not saving and without unsaved edits. It
// can therefore fire again on a mere setting change, and not just once per save.
Subscription EditorBloc::listenForStored(std::function<void()> onStored, std::function<void()> onEnd) {
  return stream().listen(
      [onStored = std::move(onStored)](const EditorState& state) {
        const auto* settled = std::get_if<EditorLoaded>(&state);
        if (settled && !settled->isSaving && !settled->hasUnsavedChanges) onStored();
      },
      {}, std::move(onEnd));
}

void EditorBloc::saveNow() { add(SaveDocumentEvent()); }

void EditorBloc::reloadDocument(const std::string& documentId) { add(LoadDocumentEvent(documentId)); }

}  // namespace tellwick::editing
