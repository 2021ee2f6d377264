#pragma once

// The one exception type of the editor framework's programming errors (a
// position of the wrong kind, a node that is not in the document). It
// carries the fixed English message that callers and tests compare.

#include <QString>
#include <stdexcept>

namespace tellwick::editor {

class EditorException : public std::logic_error {
 public:
  explicit EditorException(const QString& message)
      : std::logic_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

}  // namespace tellwick::editor
