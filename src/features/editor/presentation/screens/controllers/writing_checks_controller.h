#pragma once

// The screen's writing checks: the AI consistency check of the open document,
// the style analysis and grammar checking behind its one-time privacy notice.
// Contract: each check runs on the loaded document only (`loaded`), after
// `beforeCheck`. The consistency check, which needs the checks' dialogs
// (`consistencyViews`), asks the checks' provider while their waiting dialog
// shows, then shows the findings; a failure to choose a provider, or the
// check's own failure, is told as "Consistency check failed" (`notice` gets
// the bar's text); with no provider the AI settings open (the checks' own
// opener, else `openAiSettings`) and `aiSettingsClosed` runs when the writer
// is back. The style analysis of a
// page without text tells "No content to analyze"; otherwise it starts and
// its panel opens (`openStylePanel`) or, while `styleInSheet` says so, its
// sheet (`showStyleSheet`); either way `styleAnalysisShown` turns true.
// Turning grammar on the first time asks the privacy notice; its "Enable"
// turns grammar on and remembers the notice in the preferences. `attach`
// hands the grammar check the way to the document and the project's rules.
// Without checks every entry does nothing.

#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "core/theme/theme_data.h"

class QWidget;

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::ai {
class AiProvider;
}

namespace tellwick::editing {
struct EditorLoaded;
}

namespace tellwick::editor {

class MutableDocument;
struct EditorWritingChecks;

class WritingChecksController {
 public:
  struct Inputs {
    std::shared_ptr<EditorWritingChecks> checks;
    std::shared_ptr<PreferenceStore> preferences;
    // Hosts the notices, dialogs and message bars.
    QWidget* host = nullptr;
    std::function<ThemeData()> theme;
    std::function<const editing::EditorLoaded*()> loaded;
    std::function<void()> beforeCheck;
    std::function<void(std::function<void()> whenBack)> openAiSettings;
    std::function<void()> aiSettingsClosed;
    std::function<void(const QString& text)> notice;
    std::function<bool()> styleInSheet;
    std::function<void()> showStyleSheet;
    std::function<void()> openStylePanel;
    // The open document for grammar, and each new grammar state.
    std::function<const MutableDocument*()> document;
    std::function<void()> grammarChanged;
  };

  explicit WritingChecksController(Inputs inputs);
  ~WritingChecksController();
  WritingChecksController(const WritingChecksController&) = delete;
  WritingChecksController& operator=(const WritingChecksController&) = delete;

  void runConsistencyCheck();
  void runStyleAnalysis();
  void toggleGrammarWithDisclosure();
  void attach(const std::string& projectId);
  // One change of the content: the grammar check's wait starts again.
  void contentChanged();
  bool styleAnalysisShown() const { return styleAnalysisShown_; }

 private:
  void runWith(std::shared_ptr<ai::AiProvider> provider);
  void reportFailure(const QString& error);
  void notice(const QString& text);

  Inputs inputs_;
  bool styleAnalysisShown_ = false;
  // Answers that come after the controller went are dropped.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
