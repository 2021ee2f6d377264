/*
 * Shows the system's open dialog for one or several files and returns each chosen path with its
 * bare file name.
 */
#include "app/import_file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace tellwick::app {

importing::FilePickOutcome QtImportFilePicker::pickFiles(const QStringList& extensions, bool multiple) {
  QStringList patterns;
  // For docx and txt the filter reads "Manuscripts (*.docx *.txt)".
  for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
  const QString filter = QStringLiteral("Manuscripts (%1)").arg(patterns.join(u' '));
  QWidget* parent = QApplication::activeWindow();
  QStringList paths;
  if (multiple) {
    paths = QFileDialog::getOpenFileNames(parent, QStringLiteral("Pick Files"), QString(), filter);
  } else {
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Pick File"), QString(), filter);
    // A cancelled dialog gives an empty path, which must not count as a file; the outcome then
    // holds none.
    if (!path.isEmpty()) paths << path;
  }
  importing::FilePickOutcome outcome;
  for (const QString& path : paths) outcome.files.push_back({path, QFileInfo(path).fileName()});
  return outcome;
}

}  // namespace tellwick::app
