#pragma once

// What the editor screen's writing checks need from the parts that do the
// checking (the AI consistency check, the style service, grammar checking).
// Each is a seam: while a part is unset its menu entry does nothing more.

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::editor {

struct ConsistencyFinding {
  QString title;
  QString detail;
};

// One AI provider, as the consistency check uses it.
class ConsistencyChecker {
 public:
  virtual ~ConsistencyChecker() = default;
  virtual QFuture<std::vector<ConsistencyFinding>> check(const std::string& content, const QString& title) = 0;
};

struct EditorWritingChecks {
  // The hosted provider while signed in, else the writer's own; none without AI.
  std::function<std::shared_ptr<ConsistencyChecker>()> chooseProvider;
  // Opens the AI settings screen; the callback runs once it is closed.
  std::function<void(QWidget* context, std::function<void()> closed)> openAiSettings;
  // Re-reads whether AI is set up (the screen's AI readiness).
  std::function<void()> checkAiConfigured;
  // The loading dialog while a check runs, and the findings once it is done.
  std::function<void(QWidget* context)> showCheckRunning;
  std::function<void()> closeCheckRunning;
  std::function<void(QWidget* context, const std::vector<ConsistencyFinding>& findings)> showFindings;

  // Starts the style analysis of the content (its result shows in the style panel).
  std::function<void(const std::string& content)> analyzeStyle;

  std::function<bool()> grammarEnabled;
  std::function<void()> toggleGrammar;
};

inline constexpr char kGrammarDisclosureShownKey[] = "languagetool_disclosure_shown";
inline constexpr char kGrammarServiceHost[] = "api.languagetool.org";

}  // namespace tellwick::editor
