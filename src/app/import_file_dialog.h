#pragma once

// The import wizard's file dialog: the system's open dialog over the active
// window, filtered to the format's extensions.

#include "features/import/bloc/import_file_picker.h"

namespace tellwick::app {

class QtImportFilePicker : public importing::ImportFilePicker {
 public:
  importing::FilePickOutcome pickFiles(const QStringList& extensions, bool multiple) override;
};

}  // namespace tellwick::app
