#pragma once

// Shows a saved file selected in the desktop's file manager. The request is
// handed over as an argument list or a D-Bus message, never as a shell
// string, so a path with spaces, quotes or semicolons stays one path.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace tellwick {

class FileRevealer {
 public:
  // Called once on the UI thread with whether the file manager took the request.
  using Done = std::function<void(bool revealed)>;

  virtual ~FileRevealer() = default;
  // `done` is dropped when `context` goes first.
  virtual void reveal(const QString& filePath, QObject* context, Done done) = 0;
};

// Windows: "explorer" with "/select," and the path. Only a failure to start
// counts: explorer hands the request to the running shell and exits with 1
// even when it worked. Linux and others: the FileManager1 D-Bus service's
// ShowItems with the file's URL; a D-Bus error (no bus, no file manager
// answering) counts as a failure.
std::shared_ptr<FileRevealer> createSystemFileRevealer();

// The argument list explorer is started with.
QStringList explorerSelectArguments(const QString& filePath);

// The D-Bus request: service, object, interface and method, and the one URL.
struct FileManagerShowItems {
  QString service = QStringLiteral("org.freedesktop.FileManager1");
  QString path = QStringLiteral("/org/freedesktop/FileManager1");
  QString interface = QStringLiteral("org.freedesktop.FileManager1");
  QString method = QStringLiteral("ShowItems");
  QStringList uris;
  QString startupId;
};
FileManagerShowItems fileManagerShowItems(const QString& filePath);

}  // namespace tellwick
