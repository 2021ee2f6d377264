#pragma once

// What another feature may ask of the pane that shows an open document, so
// the assistant's edits go through that pane without knowing its state
// holder (the editor's state holder implements it).

#include <functional>
#include <string>

#include "platform/stream/stream.h"

namespace tellwick::editing {

class OpenDocumentPane {
 public:
  virtual ~OpenDocumentPane() = default;

  // A closed pane has stored what it could on closing and handles nothing more.
  virtual bool paneClosed() const = 0;
  // Loaded with nothing unsaved (a save may still be under way).
  virtual bool paneHasNoUnsavedEdits() const = 0;
  // `onStored` at each state that is loaded, not saving and with nothing
  // unsaved; `onEnd` when the pane's states end.
  virtual Subscription listenForStored(std::function<void()> onStored, std::function<void()> onEnd) = 0;
  virtual void saveNow() = 0;
  // Loads the document again from the store.
  virtual void reloadDocument(const std::string& documentId) = 0;

 protected:
  OpenDocumentPane() = default;
  OpenDocumentPane(const OpenDocumentPane&) = default;
  OpenDocumentPane& operator=(const OpenDocumentPane&) = default;
};

}  // namespace tellwick::editing
