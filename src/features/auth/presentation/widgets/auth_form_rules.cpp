/*
 * Checks the text of single form fields and returns the message for the first rule broken, or
 * nullopt when it passes. The functions keep no state and do not trim, so callers decide what text
 * to pass.
 */
#include "features/auth/presentation/widgets/auth_form_rules.h"

namespace tellwick::auth {

std::optional<QString> emailProblem(const QString& email) {
  if (email.isEmpty()) return QStringLiteral("Please enter your email");
  // Whatever follows the "@" is the backend's to judge.
  if (!email.contains(QLatin1Char('@'))) return QStringLiteral("Please enter a valid email");
  return std::nullopt;
}

std::optional<QString> signInPasswordProblem(const QString& password) {
  if (password.isEmpty()) return QStringLiteral("Please enter your password");
  return std::nullopt;
}

// size() counts UTF-16 units, not visible characters: seven letters fail, while four emoji of two
// units each make 8 and pass.
std::optional<QString> signUpPasswordProblem(const QString& password) {
  if (password.isEmpty()) return QStringLiteral("Please enter a password");
  if (password.size() < 8) return QStringLiteral("Password must be at least 8 characters");
  return std::nullopt;
}

std::optional<QString> confirmationProblem(const QString& confirmation, const QString& password) {
  // Tested before the comparison, so an untouched field asks for a confirmation instead of
  // reporting a mismatch.
  if (confirmation.isEmpty()) return QStringLiteral("Please confirm your password");
  if (confirmation != password) return QStringLiteral("Passwords do not match");
  return std::nullopt;
}

}  // namespace tellwick::auth
