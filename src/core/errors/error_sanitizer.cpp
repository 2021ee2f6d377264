/*
 * Reduces an error to a class and a text, then picks a fixed user text from them unless the caller
 * gives a fallback.
 */
#include "core/errors/error_sanitizer.h"

#include <QLatin1String>

namespace tellwick {

ErrorInfo::ErrorInfo(const std::exception& error) : text(QString::fromUtf8(error.what())) {
  // The dynamic type decides, so subclasses match too; other exceptions stay general.
  if (dynamic_cast<const TimeoutError*>(&error) != nullptr) {
    errorClass = ErrorClass::timeout;
  } else if (dynamic_cast<const FormatError*>(&error) != nullptr) {
    errorClass = ErrorClass::format;
  }
}

std::optional<QString> sanitizeError(const ErrorInfo& error, const std::optional<QString>& fallback) {
  if (fallback) return fallback;
  // Tested before the words: a time-out reading "connection timed out" gives nullopt, not the
  // connection text.
  if (error.errorClass != ErrorClass::general) return std::nullopt;
  const QString lower = error.text.toLower();
  // Matches inside words too, so "WebSocket closed" counts.
  for (const char* word : {"socket", "connection", "network", "host lookup"}) {
    if (lower.contains(QLatin1String(word))) return QString::fromLatin1(kConnectionErrorText);
  }
  return QString::fromLatin1(kGeneralErrorText);
}

QString sanitizeErrorForDisplay(const ErrorInfo& error, const std::optional<QString>& fallback) {
  return sanitizeError(error, fallback).value_or(QString::fromLatin1(kGeneralErrorText));
}

}  // namespace tellwick
