#pragma once

// The account forms' field rules, run only when the writer submits. Each
// gives the message to show under the field, or none when the text passes.
// A text of spaces only is not empty for these rules.

#include <QString>
#include <optional>

namespace tellwick::auth {

std::optional<QString> emailProblem(const QString& email);
std::optional<QString> signInPasswordProblem(const QString& password);
std::optional<QString> signUpPasswordProblem(const QString& password);
std::optional<QString> confirmationProblem(const QString& confirmation, const QString& password);

}  // namespace tellwick::auth
