#pragma once

// What the editor screen's writing checks need from the parts that do the
// checking (the AI consistency check's provider, the style service, grammar
// checking). Each is a seam: while a part is unset its menu entry is absent.

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/result/result.h"

class QWidget;

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::ai {
class AiProvider;
}

namespace tellwick::editor {

struct EditorWritingChecks {
  // The provider a consistency check asks (the writer's own when they chose
  // it, else the hosted one while signed in, else the configured one); null
  // without any. A failure (a provider the store refuses to build) fails the check.
  std::function<QFuture<Result<std::shared_ptr<ai::AiProvider>, QString>>()> chooseProvider;
  // Opens the AI settings screen; the callback runs once it is closed.
  // Unset: the screen pushes the "aiSettings" route itself.
  std::function<void(QWidget* context, std::function<void()> closed)> openAiSettings;

  // Starts the style analysis of the content (its result shows in the style panel).
  std::function<void(const std::string& content)> analyzeStyle;

  std::function<bool()> grammarEnabled;
  std::function<void()> toggleGrammar;
};

inline constexpr char kGrammarDisclosureShownKey[] = "languagetool_disclosure_shown";
inline constexpr char kGrammarServiceHost[] = "api.languagetool.org";

}  // namespace tellwick::editor
