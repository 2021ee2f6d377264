#pragma once

// Where each keyed service answers: scheme, host and port, without a path.
// The public HTTPS origins by default; a build with test hooks takes a JSON
// object from TELLWICK_TEST_AI_ORIGINS instead, so the real binary can talk
// to the test backend's fakes.

#include <QString>

namespace tellwick::ai {

inline constexpr char kAiOriginsVariable[] = "TELLWICK_TEST_AI_ORIGINS";

struct AiOrigins {
  QString openai = QStringLiteral("https://api.openai.com");
  QString anthropic = QStringLiteral("https://api.anthropic.com");
  QString gemini = QStringLiteral("https://generativelanguage.googleapis.com");

  // {"openai": ..., "anthropic": ..., "gemini": ...}; a key left out, or not
  // an http(s) address, keeps its default.
  static AiOrigins fromJsonText(const QString& text);
  // The defaults, or the test variable's origins in a build with test hooks.
  static AiOrigins forThisRun();

  bool operator==(const AiOrigins&) const = default;
};

}  // namespace tellwick::ai
