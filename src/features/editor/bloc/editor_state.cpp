/*
 * Builds the next loaded state from the current one and a set of optional replacements, leaving
 * the current one untouched. Replacements are applied first and the clear flags last, so a clear
 * wins when both are given for one field.
 */
#include "features/editor/bloc/editor_state.h"

namespace tellwick::editing {

EditorLoaded EditorLoaded::copyWith(const EditorLoadedChanges& c) const {
  // The full copy also carries over sessionStartWordCount, which the changes have no field for.
  EditorLoaded next = *this;
  if (c.document) next.document = *c.document;
  if (c.currentContent) next.currentContent = *c.currentContent;
  // Tests whether a value was given, not whether it is true: a given false still takes the flag
  // from true to false.
  if (c.hasUnsavedChanges) next.hasUnsavedChanges = *c.hasUnsavedChanges;
  if (c.isSaving) next.isSaving = *c.isSaving;
  if (c.saveError) next.saveError = *c.saveError;
  if (c.saveErrorMessage) next.saveErrorMessage = *c.saveErrorMessage;
  if (c.focusModeEnabled) next.focusModeEnabled = *c.focusModeEnabled;
  if (c.typewriterModeEnabled) next.typewriterModeEnabled = *c.typewriterModeEnabled;
  if (c.typewriterSoundProfile) next.typewriterSoundProfile = *c.typewriterSoundProfile;
  if (c.typewriterBellEnabled) next.typewriterBellEnabled = *c.typewriterBellEnabled;
  if (c.typewriterSoundVolume) next.typewriterSoundVolume = *c.typewriterSoundVolume;
  if (c.entityHighlightEnabled) next.entityHighlightEnabled = *c.entityHighlightEnabled;
  if (c.fontSize) next.fontSize = *c.fontSize;
  if (c.wordCount) next.wordCount = *c.wordCount;
  if (c.characterCount) next.characterCount = *c.characterCount;
  if (c.selectionWordCount) next.selectionWordCount = *c.selectionWordCount;
  if (c.selectionCharacterCount) next.selectionCharacterCount = *c.selectionCharacterCount;
  if (c.sessionWordCount) next.sessionWordCount = *c.sessionWordCount;
  if (c.syncConflictMessage) next.syncConflictMessage = *c.syncConflictMessage;
  // Flag and message go together, so no message outlives its error.
  if (c.clearSaveError) {
    next.saveError = false;
    next.saveErrorMessage.reset();
  }
  if (c.clearSyncConflict) next.syncConflictMessage.reset();
  if (c.clearTypewriterSound) next.typewriterSoundProfile.reset();
  return next;
}

}  // namespace tellwick::editing
