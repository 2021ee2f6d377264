// The grammar server's and the style service's replies on arbitrary bytes:
// neither reader crashes, a grammar issue keeps at most five replacements,
// and a style report counts exactly the items it holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "features/writing_aids/domain/grammar_issue.h"
#include "features/writing_aids/domain/style_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto issues = tellwick::writing_aids::readLanguageToolMatches(body)) {
    for (const auto& issue : *issues) {
      if (issue.replacements.size() > tellwick::writing_aids::GrammarIssue::kMaxReplacements) std::abort();
    }
  }
  const nlohmann::json reply = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (reply.is_discarded()) return 0;
  const auto report = tellwick::writing_aids::StyleReport::fromJson(reply);
  if (!report.ok()) return 0;
  const auto& r = report.value();
  if (!r.pacing || !r.readability) std::abort();
  if (r.totalIssues() != static_cast<int>(r.grammarIssues.size() + r.overused.size() + r.cliches.size() +
                                          r.sticky.size() + r.dialogueTags.size())) {
    std::abort();
  }
  for (const auto& issue : r.grammarIssues) {
    if (issue.replacements.size() > tellwick::writing_aids::GrammarIssue::kMaxReplacements) std::abort();
  }
  return 0;
}
