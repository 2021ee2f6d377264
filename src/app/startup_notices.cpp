/*
 * Builds the texts for problems met at start-up and shows them in a message box. The three
 * builders only turn an error or a set-aside record into a title and text; showStartupNotice
 * displays any of them.
 */
#include "app/startup_notices.h"

#include <QMessageBox>

#include "platform/log/redact.h"

namespace tellwick {

// Prefers the error's own message and falls back to describe() when that is empty. Either one is
// redacted before the user sees it.
StartupNotice databaseFailureNotice(const sync::SyncError& error, const QString& logPath) {
  return {QStringLiteral("Tellwick could not open your library"),
          QStringLiteral("Tellwick could not open its local database.\n\n%1\n\nThe log is at %2")
              .arg(redactSecrets(QString::fromStdString(error.message.empty() ? error.describe() : error.message)),
                   logPath)};
}

StartupNotice folderWriteNotice(const QString& folder, FolderWriteProblem problem) {
  return {QStringLiteral("Tellwick cannot write to its folder"),
          QStringLiteral("Tellwick cannot start: it cannot save anything in\n\n%1\n\nbecause %2. No file was "
                         "changed. Make room, or let the folder be written, and start Tellwick again.")
              .arg(folder, folderWriteProblemText(problem))};
}

// A file of another program gets its own text and returns early, since nothing was recovered from
// it. Otherwise the text gives the totals, then one line per recovered project.
StartupNotice setAsideNotice(const sync::DatabaseSetAside& setAside) {
  if (setAside.cause == sync::SetAsideCause::otherApplication) {
    return {QStringLiteral("A file of another program was moved"),
            QStringLiteral("The file at %1 does not belong to Tellwick, so it was left as it was and moved to:\n\n"
                           "%2\n\nTellwick started a new, empty library.")
                .arg(setAside.originalPath, setAside.setAsidePath)};
  }
  // Only 1 takes the singular, so 0 reads "0 documents".
  const auto documents = [](int n) {
    return n == 1 ? QStringLiteral("1 document") : QStringLiteral("%1 documents").arg(n);
  };
  QString text =
      QStringLiteral("Tellwick could not read its library file, so it kept the file aside and started a new "
                     "one.\n\nThe original file is now at:\n%1\n\nRecovered from it: %2 and %3.")
          .arg(setAside.setAsidePath,
               setAside.projectsRecovered == 1 ? QStringLiteral("1 project")
                                               : QStringLiteral("%1 projects").arg(setAside.projectsRecovered),
               documents(setAside.documentsRecovered));
  for (const auto& [title, count] : setAside.recoveredProjects) {
    // Both values go into one arg() call, which fills them in a single pass, so a project titled
    // "%2" is shown as it is.
    text += QStringLiteral("\n\u2022 %1: %2").arg(title.isEmpty() ? QStringLiteral("Untitled") : title, documents(count));
  }
  return {QStringLiteral("Your library file could not be read"), text};
}

// Returns at once, because open() does not wait for an answer; work that must follow the notice
// belongs in onClosed. The box deletes itself when closed.
void showStartupNotice(QWidget* parent, const StartupNotice& notice, bool critical, std::function<void()> onClosed) {
  auto* box = new QMessageBox(critical ? QMessageBox::Critical : QMessageBox::Warning, notice.title, notice.text,
                              QMessageBox::Ok, parent);
  box->setObjectName(QStringLiteral("startupNotice"));
  // Project titles and paths are part of the text, so plain text keeps any markup in them from
  // being interpreted.
  box->setTextFormat(Qt::PlainText);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  box->setWindowModality(Qt::WindowModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, box, [onClosed = std::move(onClosed)](int) {
    if (onClosed) onClosed();
  });
  box->open();
}

}  // namespace tellwick
