#pragma once

// What the editor screen's writing checks need from the parts that do the
// checking (the AI consistency check's provider and dialogs, the style
// service, grammar checking). Each is a seam: while a part is unset its menu
// entry is absent.

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/result/result.h"

class QWidget;

namespace tellwick {
class ModalLayer;
class PreferenceStore;
struct ThemeData;
}  // namespace tellwick

namespace tellwick::ai {
class AiProvider;
struct ConsistencyFinding;
}  // namespace tellwick::ai

namespace tellwick::editor {

class BravaEditorLayerBuilder;
class MutableDocument;

// The consistency check's dialogs, drawn by the assistant, which is built over
// the editor: the composition root hands in its own.
class ConsistencyCheckPresenter {
 public:
  virtual ~ConsistencyCheckPresenter() = default;
  // Shown over `context` on the window's modal layer while the check waits;
  // the screen finishes the layer once the answer is in.
  virtual ModalLayer* showRunning(QWidget* context, const ThemeData& theme) = 0;
  // The findings over `context`, until the writer closes them.
  virtual void showFindings(QWidget* context, const std::vector<ai::ConsistencyFinding>& findings,
                            const ThemeData& theme) = 0;
};

struct EditorWritingChecks {
  // The provider a consistency check asks (the writer's own when they chose
  // it, else the hosted one while signed in, else the configured one); null
  // without any. A failure (a provider the store refuses to build) fails the check.
  std::function<QFuture<Result<std::shared_ptr<ai::AiProvider>, QString>>()> chooseProvider;
  // The check's dialogs; the check is offered only with them and the provider's choice.
  std::shared_ptr<ConsistencyCheckPresenter> consistencyViews;
  // Opens the AI settings screen; the callback runs once it is closed.
  // Unset: the screen pushes the "aiSettings" route itself.
  std::function<void(QWidget* context, std::function<void()> closed)> openAiSettings;

  // Starts the style analysis of the content (its result shows in the style panel).
  std::function<void(const std::string& content)> analyzeStyle;

  std::function<bool()> grammarEnabled;
  std::function<void()> toggleGrammar;
  // Grammar checking reads the open document only when a check is due: the
  // screen hands over how to reach it once, then tells each change (no text).
  // `changed` runs on each new grammar state; `screen` hosts its message bars.
  struct GrammarAttachment {
    QWidget* screen = nullptr;
    std::function<const MutableDocument*()> document;
    std::function<void()> changed;
  };
  std::function<void(GrammarAttachment)> attachGrammar;
  std::function<void()> grammarDocumentChanged;
  // The underline layer among the document layers; paints nothing while grammar is off.
  std::shared_ptr<BravaEditorLayerBuilder> grammarLayer;
  // The project whose ignored rules (and the language) the checks use.
  std::function<void(const std::string& projectId)> loadGrammarRules;
  // The host the privacy notice names; unset: kGrammarServiceHost.
  std::function<QString()> grammarServerHost;
};

inline constexpr char kGrammarDisclosureShownKey[] = "languagetool_disclosure_shown";
// The host of the public server, the grammar server address's default.
inline constexpr char kGrammarServiceHost[] = "api.languagetool.org";

}  // namespace tellwick::editor
