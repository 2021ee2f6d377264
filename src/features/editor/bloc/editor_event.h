#pragma once

// What an editor pane's holder is told. The screen sends most of these; the
// last group is sent only by the holder itself.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "features/documents/domain/content_counts.h"
#include "features/editor/domain/typewriter_sound_profile.h"
#include "platform/json/json_fwd.h"
#include "platform/time/date_time.h"

#include <nlohmann/json.hpp>

namespace tellwick::editing {

struct EditorEvent {
  virtual ~EditorEvent() = default;
};

struct LoadDocumentEvent : EditorEvent {
  explicit LoadDocumentEvent(std::string id, bool reload = false)
      : documentId(std::move(id)), reloadAfterOutsideChange(reload) {}
  std::string documentId;
  // Set by the holder when it reloads the same document after a change made
  // elsewhere: the unsaved content is then not written first.
  bool reloadAfterOutsideChange = false;
};

struct UpdateContentEvent : EditorEvent {
  explicit UpdateContentEvent(std::string content, std::optional<QString> text = std::nullopt)
      : content(std::move(content)), plainText(std::move(text)) {}
  UpdateContentEvent(std::string content, ContentCounts counted) : content(std::move(content)), counts(counted) {}
  std::string content;              // document JSON
  std::optional<QString> plainText;  // when the view has it, so the JSON is not read again
  std::optional<ContentCounts> counts;  // when the view has counted it: nothing is read again
};

// The view's document changed; its content is taken from the live content
// source when it is saved or read. The counts are the document's as it is now.
struct ContentEditedEvent : EditorEvent {
  explicit ContentEditedEvent(ContentCounts counted, bool heldCounts = false) : counts(counted), held(heldCounts) {}
  ContentCounts counts;
  bool held;  // the holder's own: counts it held back, shown now
};

// `keepIfFailed`: a failed write also leaves the text with the pending saves,
// where the quit looks for what is still unstored.
struct SaveDocumentEvent : EditorEvent {
  SaveDocumentEvent() = default;
  explicit SaveDocumentEvent(bool keep) : keepIfFailed(keep) {}
  bool keepIfFailed = false;
};

struct UpdateTitleEvent : EditorEvent {
  explicit UpdateTitleEvent(std::string t) : title(std::move(t)) {}
  std::string title;
};

struct UpdateSynopsisEvent : EditorEvent {
  explicit UpdateSynopsisEvent(std::string s) : synopsis(std::move(s)) {}
  std::string synopsis;
};

struct ToggleFocusModeEvent : EditorEvent {};
struct ToggleTypewriterModeEvent : EditorEvent {};
struct ToggleTypewriterSoundEvent : EditorEvent {};

struct ChangeTypewriterSoundProfileEvent : EditorEvent {
  explicit ChangeTypewriterSoundProfileEvent(TypewriterSoundProfile p) : profile(p) {}
  TypewriterSoundProfile profile;
};

struct ToggleTypewriterBellEvent : EditorEvent {};

struct ChangeTypewriterSoundVolumeEvent : EditorEvent {
  explicit ChangeTypewriterSoundVolumeEvent(double v) : volume(v) {}
  double volume;
};

struct ToggleEntityHighlightEvent : EditorEvent {};

struct ChangeFontSizeEvent : EditorEvent {
  explicit ChangeFontSizeEvent(double s) : size(s) {}
  double size;
};

// Empties the pane: its document is closed and the holder starts over.
struct ClearEditorEvent : EditorEvent {
  friend bool operator==(const ClearEditorEvent&, const ClearEditorEvent&) { return true; }
};

struct UpdateSelectionEvent : EditorEvent {
  explicit UpdateSelectionEvent(QString text) : selectedText(std::move(text)) {}
  QString selectedText;  // plain text; empty when nothing is selected
};

struct UpdateMetadataEvent : EditorEvent {
  explicit UpdateMetadataEvent(Json m) : metadata(std::move(m)) {}
  Json metadata;  // an object; an empty one stores no metadata
};

struct UpdateTargetWordCountEvent : EditorEvent {
  explicit UpdateTargetWordCountEvent(std::optional<std::int64_t> t) : target(t) {}
  std::optional<std::int64_t> target;  // none clears it
};

struct DismissSyncConflictEvent : EditorEvent {};

// Sent only by the holder itself.

struct AutoSaveEvent : EditorEvent {};

// The write of a save handed to the content writer is done.
struct ContentWrittenEvent : EditorEvent {
  explicit ContentWrittenEvent(std::uint64_t id) : saveId(id) {}
  std::uint64_t saveId;
};

struct ZeroSelectionCountsEvent : EditorEvent {};

// The watched row as stored, when it differs from what the holder shows, or its deletion.
struct RemoteSyncUpdateEvent : EditorEvent {
  bool deleted = false;  // the row is gone
  bool trashed = false;  // the row was moved to the trash
  std::string documentId;
  std::string content;
  DateTime updatedAt;
  std::string title;
  std::optional<std::string> synopsis;
  std::optional<Json> metadata;
  std::optional<std::int64_t> targetWordCount;
};

}  // namespace tellwick::editing
