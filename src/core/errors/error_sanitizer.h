#pragma once

// Turns a caught error into a text fit for the user. The error's own text
// never reaches the user through it: it only decides between the connection
// text and the general one.

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace tellwick {

// What the sanitizer looks at: the error's class and its string form.
enum class ErrorClass {
  general,
  timeout,  // an operation did not finish within its time limit
  format,   // input that could not be parsed (JSON, XML, version texts ...)
};

struct ErrorInfo {
  ErrorClass errorClass = ErrorClass::general;
  QString text;

  ErrorInfo() = default;
  // A message text, as a state holder stores it.
  ErrorInfo(const QString& message) : text(message) {}  // NOLINT: implicit on purpose
  ErrorInfo(const char* message) : text(QString::fromUtf8(message)) {}  // NOLINT
  // An exception: its what() text; TimeoutError and FormatError keep their class.
  ErrorInfo(const std::exception& error);  // NOLINT
  ErrorInfo(ErrorClass errorClass, QString message) : errorClass(errorClass), text(std::move(message)) {}

  static ErrorInfo timeout(QString message = {}) { return {ErrorClass::timeout, std::move(message)}; }
  static ErrorInfo format(QString message = {}) { return {ErrorClass::format, std::move(message)}; }
};

// Exceptions for code that throws across a boundary (futures, workers) and
// still wants the sanitizer to know the class.
class TimeoutError : public std::exception {
 public:
  explicit TimeoutError(QString message) : message_(std::move(message).toUtf8()) {}
  const char* what() const noexcept override { return message_.constData(); }

 private:
  QByteArray message_;
};

class FormatError : public std::exception {
 public:
  explicit FormatError(QString message) : message_(std::move(message).toUtf8()) {}
  const char* what() const noexcept override { return message_.constData(); }

 private:
  QByteArray message_;
};

inline constexpr char kConnectionErrorText[] = "Connection error. Check your internet and try again.";
inline constexpr char kGeneralErrorText[] = "Something went wrong. Please try again.";

// A given fallback is always the answer. Without one: nothing for a time-out
// or a format error, the connection text when the error's text mentions a
// socket, connection, network or host lookup (any case), else the general
// text.
std::optional<QString> sanitizeError(const ErrorInfo& error, const std::optional<QString>& fallback = std::nullopt);

// For views that must show something: the sanitizer's text, or the general
// text where it gives none.
QString sanitizeErrorForDisplay(const ErrorInfo& error, const std::optional<QString>& fallback = std::nullopt);

}  // namespace tellwick
