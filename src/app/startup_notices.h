#pragma once

// What start-up tells the writer, in a modal over the window, when their
// library could not be opened as it was: the texts, and showing them.

#include <QString>
#include <functional>

#include "core/sync/database_set_aside.h"
#include "core/sync/sync_error.h"
#include "platform/paths/app_paths.h"

class QWidget;

namespace tellwick {

struct StartupNotice {
  QString title;
  QString text;
};

// The open failed and start-up stops: the cause and where the log is.
StartupNotice databaseFailureNotice(const sync::SyncError& error, const QString& logPath);
// The file at the library's path was moved aside: why, where it is now, and
// what came over into the new file.
StartupNotice setAsideNotice(const sync::DatabaseSetAside& setAside);

// A folder start-up must write takes no file: which folder, and why.
StartupNotice folderWriteNotice(const QString& folder, FolderWriteProblem problem);

// A window-modal message box over `parent`; `onClosed` runs once it is closed.
void showStartupNotice(QWidget* parent, const StartupNotice& notice, bool critical, std::function<void()> onClosed);

}  // namespace tellwick
