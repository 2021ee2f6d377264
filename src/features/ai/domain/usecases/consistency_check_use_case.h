#pragma once

// The consistency check: one question to an AI provider about the document
// open in the editor, and the reading of its answer into findings graded by
// severity. Only the text and title it is given are sent.

#include <QString>
#include <memory>
#include <vector>

#include "features/ai/domain/providers/ai_provider.h"
#include "platform/json/json_fwd.h"

namespace tellwick::ai {

// Declared in the results' sort order: errors first.
enum class FindingSeverity { error, warning, info };
QString toString(FindingSeverity severity);  // "FindingSeverity.error"

struct ConsistencyFinding {
  FindingSeverity severity = FindingSeverity::info;
  QString description;
  QString suggestion;
  QString sourceReference;  // a short quotation from the document

  // "severity" lower-cased ("error", "warning", anything else info); the
  // texts as text when present (a number as its decimal text), else empty.
  static ConsistencyFinding fromJson(const Json& json);
  bool operator==(const ConsistencyFinding&) const = default;
};

inline constexpr int kConsistencyContentLimit = 12000;  // UTF-16 code units of the content sent

class ConsistencyCheckUseCase {
 public:
  explicit ConsistencyCheckUseCase(std::shared_ptr<AiProvider> provider);

  // The findings in the provider's order. Empty content asks nothing. Fails
  // only when the provider's reply stream fails, with its error unchanged.
  AiOutcome<std::vector<ConsistencyFinding>> execute(const QString& content, const QString& title) const;

  static QString systemPrompt(const QString& content, const QString& title);
  static const QString& userMessage();
  // A reply that is not a JSON array of objects (fences stripped) gives one
  // info finding that says so.
  static std::vector<ConsistencyFinding> parseReply(const QString& reply);

 private:
  std::shared_ptr<AiProvider> provider_;
};

}  // namespace tellwick::ai
