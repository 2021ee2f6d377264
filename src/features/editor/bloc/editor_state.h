#pragma once

// What an editor pane shows of its one document: nothing yet, loading, the
// loaded document with its unsaved content, counts and pane options, or an
// error. Every state compares by value.

#include <QString>
#include <optional>
#include <string>
#include <variant>

#include "features/documents/domain/document_entity.h"
#include "features/editor/domain/typewriter_sound_profile.h"

namespace tellwick::editing {

struct EditorInitial {
  friend bool operator==(const EditorInitial&, const EditorInitial&) = default;
};

struct EditorLoading {
  friend bool operator==(const EditorLoading&, const EditorLoading&) = default;
};

struct EditorLoaded;

// The fields copyWith may replace; an absent one keeps its value. The three
// clear flags are the only way to set the optional fields to none.
struct EditorLoadedChanges {
  std::optional<binder::DocumentEntity> document{};
  std::optional<std::string> currentContent{};
  std::optional<bool> hasUnsavedChanges{};
  std::optional<bool> isSaving{};
  std::optional<bool> saveError{};
  std::optional<QString> saveErrorMessage{};
  std::optional<bool> focusModeEnabled{};
  std::optional<bool> typewriterModeEnabled{};
  std::optional<TypewriterSoundProfile> typewriterSoundProfile{};
  std::optional<bool> typewriterBellEnabled{};
  std::optional<double> typewriterSoundVolume{};
  std::optional<bool> entityHighlightEnabled{};
  std::optional<double> fontSize{};
  std::optional<int> wordCount{};
  std::optional<int> characterCount{};
  std::optional<int> selectionWordCount{};
  std::optional<int> selectionCharacterCount{};
  std::optional<int> sessionWordCount{};
  std::optional<QString> syncConflictMessage{};
  // Wins over saveError and saveErrorMessage.
  bool clearSaveError = false;
  bool clearSyncConflict = false;
  bool clearTypewriterSound = false;
};

struct EditorLoaded {
  binder::DocumentEntity document;
  std::string currentContent;  // what a save writes
  bool hasUnsavedChanges = false;
  bool isSaving = false;
  bool saveError = false;
  std::optional<QString> saveErrorMessage;
  bool focusModeEnabled = false;
  bool typewriterModeEnabled = false;
  std::optional<TypewriterSoundProfile> typewriterSoundProfile;  // none: sound off
  bool typewriterBellEnabled = true;
  double typewriterSoundVolume = 0.5;
  bool entityHighlightEnabled = true;
  double fontSize = 16;
  int wordCount = 0;
  int characterCount = 0;
  int selectionWordCount = 0;
  int selectionCharacterCount = 0;
  int sessionWordCount = 0;  // negative when words were removed since the load
  int sessionStartWordCount = 0;
  std::optional<QString> syncConflictMessage;

  // Keeps sessionStartWordCount.
  EditorLoaded copyWith(const EditorLoadedChanges& changes) const;

  friend bool operator==(const EditorLoaded&, const EditorLoaded&) = default;
};

struct EditorError {
  QString message;
  std::optional<QString> error;  // the underlying error's text, where there is one
  friend bool operator==(const EditorError&, const EditorError&) = default;
};

using EditorState = std::variant<EditorInitial, EditorLoading, EditorLoaded, EditorError>;

}  // namespace tellwick::editing
