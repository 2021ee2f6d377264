#pragma once

// Something the editor changes inside transactions: the document, the
// composer, the view's layout. The editor tells each one when a transaction
// starts and ends; `reset` returns it to its restore point.

#include "brava_editor/core/edit_event.h"

namespace tellwick::editor {

class Editable {
 public:
  virtual ~Editable() = default;

  virtual void onTransactionStart() {}
  virtual void onTransactionEnd(const EditEvents& changes) { (void)changes; }
  virtual void reset() {}
  // The class name, for the edit context's wrong-type error.
  virtual QString editableTypeName() const = 0;
};

}  // namespace tellwick::editor
