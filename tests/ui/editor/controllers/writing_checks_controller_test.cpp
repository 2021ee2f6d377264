// The writing checks without the screen: which entries run on which page, the
// notices they raise, the grammar notice asked once, and the provider's
// failure or absence on the consistency check and the dialogs it is given.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include "core/utils/app_error_snack_bar.h"
#include "core/widgets/modal_layer.h"
#include "features/ai/bloc/scripted_provider.h"
#include "features/ai/domain/usecases/consistency_check_use_case.h"
#include "features/editor/bloc/editor_state.h"
#include "features/editor/presentation/screens/controllers/writing_checks_controller.h"
#include "features/editor/presentation/screens/editor_writing_checks.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace tellwick::editor {
namespace {

// Has a paragraph, but its text is two spaces. It shows that a page counts as empty by its trimmed
// text and not by its number of nodes.
constexpr char kEmptyPage[] = R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":"  "}]})";
constexpr char kWords[] = R"({"version":1,"nodes":[{"type":"paragraph","id":"p","text":"Words"}]})";

// The check's dialogs as given: what they were asked to show, and when the wait ended.
struct RecordingConsistencyViews final : ConsistencyCheckPresenter {
  // Keeps a reference to the fixture's list, so dialog events and hook calls land in one log and
  // their order can be compared.
  explicit RecordingConsistencyViews(QStringList& calls) : calls(calls) {}
  ModalLayer* showRunning(QWidget* context, const ThemeData& theme) override {
    calls << "waiting";
    auto* layer = new ModalLayer(context, new QWidget, ModalLayer::Placement::center, theme);
    // Recorded on the layer's finished signal, so "wait over" appears when the layer ends, whoever
    // ends it.
    QObject::connect(layer, &ModalLayer::finished, [this] { calls << "wait over"; });
    return layer;
  }
  void showFindings(QWidget* context, const std::vector<ai::ConsistencyFinding>& findings, const ThemeData&) override {
    QStringList described;
    for (const ai::ConsistencyFinding& finding : findings) described << finding.description;
    // Includes the context's object name, which proves that the findings open over the host
    // widget.
    calls << QStringLiteral("findings over %1: %2").arg(context->objectName(), described.join(", "));
  }
  QStringList& calls;
};

// Supplies the controller's inputs with hooks that log to calls and notices. The services in
// checks start unset apart from the dialogs, and each test fills in the ones it needs, so an unset
// service can be tested as well.
struct ChecksFixture {
  ChecksFixture() { host.setObjectName(QStringLiteral("host")); }
  QWidget host;
  // Must be declared before checks, whose initializer hands a reference to calls to the presenter.
  QStringList notices, calls;
  std::shared_ptr<EditorWritingChecks> checks = [this] {
    auto made = std::make_shared<EditorWritingChecks>();
    made->consistencyViews = std::make_shared<RecordingConsistencyViews>(calls);
    return made;
  }();
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  std::optional<editing::EditorLoaded> loaded;
  bool sheet = false;

  // The hooks capture the fixture, so the controller returned here must not outlive it.
  std::unique_ptr<WritingChecksController> make() {
    return std::make_unique<WritingChecksController>(WritingChecksController::Inputs{
        .checks = checks,
        .preferences = preferences,
        .host = &host,
        .loaded = [this]() -> const editing::EditorLoaded* { return loaded ? &*loaded : nullptr; },
        .beforeCheck = [this] { calls << "before"; },
        .openAiSettings =
            [this](std::function<void()> back) {
              calls << "settings";
              // Goes back at once, as if the user had closed the settings straight away. That is
              // what leads to the "back" entry after "settings".
              back();
            },
        .aiSettingsClosed = [this] { calls << "back"; },
        .notice = [this](const QString& text) { notices << text; },
        .styleInSheet = [this] { return sheet; },
        .showStyleSheet = [this] { calls << "sheet"; },
        .openStylePanel = [this] { calls << "panel"; },
        .grammarChanged = [this] { calls << "grammarChanged"; },
    });
  }
  void page(const char* content) {
    loaded.emplace();
    loaded->currentContent = content;
  }
};

void checksSettle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Every row logs "before", even with no document: the hook runs ahead of the content test. A
// missing document is passed over silently, while an empty page raises a notice.
TEST(WritingChecksControllerTest, StyleAnalysisRunsOnTextOnlyAndOpensThePanelOrTheSheet) {
  struct Case {
    const char* name;
    const char* content;  // null: no document loaded
    bool sheet;
    QStringList calls;
    QStringList notices;
    bool shown;
  };
  const Case cases[] = {
      {"no document", nullptr, false, {"before"}, {}, false},
      {"empty page", kEmptyPage, false, {"before"}, {"No content to analyze"}, false},
      {"text beside the page", kWords, false, {"before", "analyze", "panel"}, {}, true},
      {"text in a sheet", kWords, true, {"before", "analyze", "sheet"}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChecksFixture f;
    // Set in all rows, so a missing "analyze" means the controller held back and not that the
    // service was absent. The content must arrive exactly as stored.
    f.checks->analyzeStyle = [&f](const std::string& content) {
      EXPECT_EQ(content, kWords);
      f.calls << "analyze";
    };
    if (c.content) f.page(c.content);
    f.sheet = c.sheet;
    auto checks = f.make();
    checks->runStyleAnalysis();
    EXPECT_EQ(f.calls, c.calls);
    EXPECT_EQ(f.notices, c.notices);
    EXPECT_EQ(checks->styleAnalysisShown(), c.shown);
  }
  // Without the style service nothing runs, text or not.
  ChecksFixture f;
  f.page(kWords);
  auto checks = f.make();
  checks->runStyleAnalysis();
  // The hook still runs, but neither the panel nor the sheet opens and no notice appears.
  EXPECT_EQ(f.calls, QStringList{"before"});
  EXPECT_FALSE(checks->styleAnalysisShown());
}

// The disclosure is tied to a stored preference and not to the toggle. Cancel stores nothing, so
// the question returns; Enable stores the key, and later toggles go straight through.
TEST(WritingChecksControllerTest, GrammarAsksItsNoticeUntilEnableIsChosenOnce) {
  ChecksFixture f;
  bool on = false;
  int toggles = 0;
  f.checks->grammarEnabled = [&] { return on; };
  f.checks->toggleGrammar = [&] {
    on = !on;
    ++toggles;
  };
  f.checks->grammarServerHost = [] { return QStringLiteral("grammar.example.test"); };
  auto checks = f.make();
  // Looks the box up by object name among the host's children, so it must be parented to the host
  // to be found.
  const auto notice = [&] { return f.host.findChild<QMessageBox*>("grammarPrivacyNotice"); };
  // Checks that the notice names the server, then clicks the button with the given text and lets
  // the events run. The ASSERT leaves this lambda only; the test body carries on after it.
  const auto answer = [&](const QString& button) {
    QMessageBox* box = notice();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text().contains("grammar.example.test"));
    for (QAbstractButton* b : box->buttons())
      if (b->text() == button) b->click();
    checksSettle();
  };

  checks->toggleGrammarWithDisclosure();
  answer("Cancel");
  EXPECT_EQ(toggles, 0);
  // value_or(false) covers a key that was never written, which is the expected state after Cancel.
  EXPECT_FALSE(f.preferences->getBool(kGrammarDisclosureShownKey).value().value_or(false));

  checks->toggleGrammarWithDisclosure();
  answer("Enable");
  EXPECT_EQ(toggles, 1);
  EXPECT_TRUE(on);
  EXPECT_TRUE(f.preferences->getBool(kGrammarDisclosureShownKey).value().value_or(false));

  // Off and on again: no notice once it was accepted.
  checks->toggleGrammarWithDisclosure();
  checks->toggleGrammarWithDisclosure();
  checksSettle();
  // One toggle from Enable and two from the calls above make three, and an odd number of flips
  // leaves grammar on.
  EXPECT_EQ(toggles, 3);
  EXPECT_TRUE(on);
  EXPECT_FALSE(notice());
}

TEST(WritingChecksControllerTest, AttachHandsGrammarTheDocumentTheProjectAndItsChanges) {
  ChecksFixture f;
  EditorWritingChecks::GrammarAttachment attached;
  std::string rulesFor;
  int changes = 0;
  // Keeps the attachment outside the controller, so its callbacks can still be called after the
  // controller is destroyed.
  f.checks->attachGrammar = [&](EditorWritingChecks::GrammarAttachment a) { attached = std::move(a); };
  f.checks->loadGrammarRules = [&](const std::string& projectId) { rulesFor = projectId; };
  f.checks->grammarDocumentChanged = [&] { ++changes; };
  auto checks = f.make();
  checks->attach("project-1");
  EXPECT_EQ(rulesFor, "project-1");
  EXPECT_EQ(attached.screen, &f.host);
  ASSERT_TRUE(attached.document);
  EXPECT_EQ(attached.document(), nullptr);  // the screen gives no document here
  // Called from grammar's side, this has to reach the grammarChanged hook. The same call after the
  // reset below must leave the log unchanged.
  attached.changed();
  EXPECT_EQ(f.calls, QStringList{"grammarChanged"});
  checks->contentChanged();
  EXPECT_EQ(changes, 1);
  // Gone with the controller: grammar's later reports reach nothing.
  checks.reset();
  attached.changed();
  EXPECT_EQ(f.calls, QStringList{"grammarChanged"});
}

// A failed choice and an absent provider are different outcomes. A refused or cancelled choice
// raises the failure notice, while a successful result holding a null provider opens the settings
// without a notice.
TEST(WritingChecksControllerTest, ConsistencyCheckReportsAFailedChoiceAndOpensSettingsWithoutAProvider) {
  using Chosen = Result<std::shared_ptr<ai::AiProvider>, QString>;
  struct Case {
    const char* name;
    std::optional<Chosen> chosen;  // none: the chooser's future is cancelled
    QStringList calls;
    QStringList notices;
  };
  // Built with the same helper as the snack bar's text, so a change to the shared wording does not
  // break this test.
  const QString failed = errorSnackBarText(QStringLiteral("Consistency check failed"));
  const Case cases[] = {
      {"refused", Chosen(fail(QStringLiteral("store refused"))), {"before"}, {failed}},
      {"cancelled", std::nullopt, {"before"}, {failed}},
      {"no provider", Chosen(std::shared_ptr<ai::AiProvider>()), {"before", "settings", "back"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChecksFixture f;
    f.page(kWords);
    f.checks->chooseProvider = [&c]() -> QFuture<Chosen> {
      if (!c.chosen) {
        // Yields a future that is finished and cancelled but holds no result. Code that took the
        // result without looking for cancellation would find nothing to read.
        QPromise<Chosen> promise;
        promise.start();
        promise.future().cancel();
        promise.finish();
        return promise.future();
      }
      return QtFuture::makeReadyFuture(*c.chosen);
    };
    auto checks = f.make();
    checks->runConsistencyCheck();
    checksSettle();
    EXPECT_EQ(f.calls, c.calls);
    EXPECT_EQ(f.notices, c.notices);
  }
}

// The scripted provider keeps its reply open until the test closes it. The log can therefore be
// read in mid-check, with the wait showing, and again after the end.
TEST(WritingChecksControllerTest, ConsistencyCheckShowsItsWaitThenTheFindingsThroughTheDialogsGiven) {
  enum class Answer { findings, failure };
  struct Case {
    const char* name;
    bool views;
    std::optional<Answer> answer;  // none: the provider is never asked
    QStringList calls;
    bool failed;
  };
  const Case cases[] = {
      {"findings", true, Answer::findings,
       {"before", "waiting", "wait over", "findings over host: Night and day, Eye colour"}, false},
      {"the provider fails", true, Answer::failure, {"before", "waiting", "wait over"}, true},
      {"no dialogs given: the check does not start", false, std::nullopt, {"before"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChecksFixture f;
    f.page(kWords);
    // With no dialogs the check stops after the before hook, ahead of the provider choice, so
    // choices stays 0.
    if (!c.views) f.checks->consistencyViews.reset();
    auto provider = std::make_shared<ai::testing::ScriptedProvider>();
    int choices = 0;
    f.checks->chooseProvider = [&] {
      ++choices;
      return QtFuture::makeReadyFuture(Result<std::shared_ptr<ai::AiProvider>, QString>(provider));
    };
    auto checks = f.make();
    checks->runConsistencyCheck();
    checksSettle();
    EXPECT_EQ(choices, c.answer ? 1 : 0);
    if (c.answer) {
      ASSERT_TRUE(provider->reply);
      // The reply is still open here, so "wait over" must not have been logged yet.
      EXPECT_EQ(f.calls.last(), "waiting") << "the wait is not shown while the provider thinks";
      if (*c.answer == Answer::findings) {
        // Two findings in one chunk. The log joins their descriptions in the order they arrive.
        provider->reply->add(QStringLiteral(R"([{"severity":"warning","description":"Night and day"},)"
                                            R"({"severity":"error","description":"Eye colour"}])"));
      } else {
        provider->reply->addError(ai::AiProviderError::service(QStringLiteral("provider down")).toStreamError());
      }
      // Closing ends the reply in both cases. After an error the wait ends as well, and a notice
      // takes the place of the findings.
      provider->reply->close();
      checksSettle();
    }
    EXPECT_EQ(f.calls, c.calls);
    EXPECT_EQ(f.notices, c.failed ? QStringList{errorSnackBarText(QStringLiteral("Consistency check failed"))}
                                  : QStringList{});
  }
}

}  // namespace
}  // namespace tellwick::editor
