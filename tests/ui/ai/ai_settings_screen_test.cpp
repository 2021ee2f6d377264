// The AI settings screen driven through its real controls, against the test
// backend's loopback fakes of the services, with the pause before a model
// fetch on an injected clock. Pictures in the light and the dark look go to
// TELLWICK_SCREENSHOT_DIR when it names a folder.

#include "features/ai/presentation/screens/ai_settings_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/fonts/font_registry.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/prefs/json_file_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/secure/keychain_secure_store.h"
#include "support/test_server.h"
#include "support/test_support.h"
#include "ui/ai/ai_ui_pictures.h"
#include "ui/auth/visible_snack_bars.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

const QString kModelsPath = QStringLiteral("/ai/openai/v1/models");

class AiSettingsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The icon fonts, as the application registers them.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    applyTheme(*qApp, AppTheme::lightTheme());
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
  }
  void TearDown() override {
    delete window;
    window = nullptr;
  }

  std::shared_ptr<AiConfigRepository> repositoryOver(std::shared_ptr<SecureStore> store,
                                                     std::shared_ptr<PreferenceStore> prefs) {
    AiProviderEnvironment environment;
    environment.origins.openai = tenant->aiOrigin(QStringLiteral("openai"));
    environment.origins.anthropic = tenant->aiOrigin(QStringLiteral("anthropic"));
    environment.origins.gemini = tenant->aiOrigin(QStringLiteral("gemini"));
    environment.timers = timers;
    return std::make_shared<AiConfigRepository>(std::move(store), std::move(prefs), std::move(environment));
  }

  // A fresh screen over the stores, shown and loaded.
  AiSettingsScreen& open(std::shared_ptr<AiConfigRepository> repository = {}) {
    delete window;
    window = new QWidget;
    window->resize(900, 1200);
    AiSettingsScreenDeps deps;
    deps.repository = repository ? repository : repositoryOver(keys, preferences);
    deps.budget = budget;
    deps.timers = timers;
    deps.back = [this] { went << "back"; };
    deps.showHelp = [this](QWidget*) { went << "help"; };
    screen = new AiSettingsScreen(std::move(deps), window);
    screen->resize(900, 1200);
    window->show();
    EXPECT_TRUE(waitUntil([this] { return !screen->isLoadingConfig(); }));
    return *screen;
  }

  // Picks a provider as the writer does: the drop-down's arrow keys, one step at a time.
  void choose(const QString& label) {
    QComboBox* combo = screen->providerField()->comboBox();
    combo->setFocus();
    const int target = combo->findText(label);
    ASSERT_GE(target, 0);
    while (combo->currentIndex() != target) {
      QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
    QApplication::processEvents();
  }

  int madeTo(const QString& path) const {
    int made = 0;
    for (const QJsonValue& entry : tenant->requests()) made += entry.toObject().value("path").toString() == path;
    return made;
  }
  QString stored(const char* key) const {
    auto value = preferences->getString(key);
    return value.ok() && value.value() ? QString::fromStdString(*value.value()) : QStringLiteral("(none)");
  }
  QStringList snackBars() const { return auth::visibleSnackBars(*window); }
  QStringList modelChoices() const {
    QStringList items;
    QComboBox* combo = screen->modelField()->comboBox();
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  bool spinnerShown(QPushButton* button) const {
    auto* spinner = button->findChild<QWidget*>(QStringLiteral("busy"));
    return spinner && spinner->isVisible();
  }

  TestTenant* tenant = nullptr;
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<InMemorySecureStore> keys = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<AiBudgetCubit> budget = std::make_shared<AiBudgetCubit>();
  QWidget* window = nullptr;
  AiSettingsScreen* screen = nullptr;
  QStringList went;
};

TEST_F(AiSettingsScreenTest, AKeyTypedLetterByLetterFetchesTheModelsOnceAfterThePause) {
  open();
  EXPECT_TRUE(screen->noProviderHint()->isVisible());
  EXPECT_FALSE(screen->providerField()->currentValue().isValid());
  choose(QStringLiteral("OpenAI"));
  EXPECT_FALSE(screen->noProviderHint()->isVisible());
  EXPECT_TRUE(screen->keyField()->isVisible());
  EXPECT_FALSE(screen->baseUrlField()->isVisible());
  // No key yet: nothing to fetch with.
  timers->advance(5000);
  QApplication::processEvents();
  EXPECT_EQ(madeTo(kModelsPath), 0);
  EXPECT_FALSE(screen->isLoadingModels());

  const QString key = tenant->aiKey(QStringLiteral("openai"));
  for (const QChar letter : key) {
    QTest::keyClicks(screen->keyField(), QString(letter));
    timers->advance(1000);
  }
  EXPECT_EQ(screen->keyField()->text(), key);
  timers->advance(499);
  QApplication::processEvents();
  EXPECT_EQ(madeTo(kModelsPath), 0);
  timers->advance(1);
  EXPECT_TRUE(screen->isLoadingModels());
  EXPECT_TRUE(screen->modelLoadingBox()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return !screen->isLoadingModels(); }));
  EXPECT_EQ(madeTo(kModelsPath), 1);
  EXPECT_FALSE(screen->modelLoadingBox()->isVisible());
  EXPECT_TRUE(screen->modelField()->isVisible());
  EXPECT_EQ(modelChoices(), (QStringList{"gpt-3.5-turbo", "gpt-4o"}));
  EXPECT_EQ(screen->modelField()->currentText(), QStringLiteral("gpt-3.5-turbo"));
  // A fetch leaves the test's result row alone.
  EXPECT_FALSE(screen->resultRow()->isVisible());
  // Nothing is stored before Save.
  EXPECT_EQ(stored(kAiProviderIdKey), QStringLiteral("(none)"));
  EXPECT_TRUE(keys->entries().empty());
}

TEST_F(AiSettingsScreenTest, TheTestButtonShowsTheServicesOwnWords) {
  open();
  choose(QStringLiteral("OpenAI"));
  screen->testButton()->click();
  EXPECT_EQ(screen->testMessage(), QStringLiteral("Enter an API key first"));
  EXPECT_FALSE(screen->testSucceeded());
  EXPECT_FALSE(screen->isTesting());
  EXPECT_FALSE(spinnerShown(screen->testButton()));
  EXPECT_TRUE(screen->resultRow()->isVisible());
  EXPECT_EQ(madeTo(kModelsPath), 0);

  QTest::keyClicks(screen->keyField(), QStringLiteral("sk-wrong-0000"));
  screen->testButton()->click();
  EXPECT_TRUE(screen->isTesting());
  EXPECT_TRUE(spinnerShown(screen->testButton()));
  EXPECT_FALSE(screen->testButton()->isEnabled());
  EXPECT_FALSE(screen->resultRow()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return !screen->isTesting(); }));
  EXPECT_EQ(screen->testMessage(), QStringLiteral("Invalid API key. Check your OpenAI API key in Settings."));
  EXPECT_FALSE(screen->testSucceeded());
  EXPECT_FALSE(spinnerShown(screen->testButton()));
  EXPECT_TRUE(screen->testButton()->isEnabled());
  EXPECT_EQ(madeTo(kModelsPath), 1);  // a refused key is never asked twice

  screen->keyField()->setText(tenant->aiKey(QStringLiteral("openai")));
  screen->testButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->isTesting(); }));
  EXPECT_EQ(screen->testMessage(), QStringLiteral("Connected successfully"));
  EXPECT_TRUE(screen->testSucceeded());
  EXPECT_EQ(modelChoices(), (QStringList{"gpt-3.5-turbo", "gpt-4o"}));

  // The eye shows and hides the key.
  EXPECT_EQ(screen->keyField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(screen->keyVisibilityButton()->toolTip(), QStringLiteral("Show API key"));
  EXPECT_TRUE(screen->keyField()->inputMethodHints().testFlag(Qt::ImhSensitiveData));
  screen->keyVisibilityButton()->click();
  EXPECT_EQ(screen->keyField()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(screen->keyVisibilityButton()->toolTip(), QStringLiteral("Hide API key"));
}

TEST_F(AiSettingsScreenTest, SaveStoresTheChoiceAndKeepsAStoredKeyForAnEmptyField) {
  open();
  choose(QStringLiteral("OpenAI"));
  QTest::keyClicks(screen->keyField(), QStringLiteral("  sk-test-1234  "));
  QTest::keyClicks(screen->instructionsField(), QStringLiteral("  Be terse.  "));
  EXPECT_FALSE(screen->preferOwnProviderBox()->isChecked());
  screen->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
  EXPECT_EQ(stored(kAiProviderIdKey), QStringLiteral("openai"));
  EXPECT_EQ(stored(kAiGlobalInstructionsKey), QStringLiteral("Be terse."));
  EXPECT_EQ(keys->entries(), (std::map<std::string, std::string>{{"ai_key_openai", "sk-test-1234"}}));
  EXPECT_EQ(preferences->getBool(kAiPreferOwnProviderKey).value(), std::optional<bool>(false));
  EXPECT_TRUE(snackBars().contains(QStringLiteral("AI settings saved")));

  screen->keyField()->clear();
  screen->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
  EXPECT_EQ(keys->entries().at("ai_key_openai"), "sk-test-1234");

  // Opened again: the stored provider and key are back in their fields.
  open();
  EXPECT_EQ(screen->selectedProvider(), std::optional<QString>(QStringLiteral("openai")));
  EXPECT_EQ(screen->providerField()->currentText(), QStringLiteral("OpenAI"));
  EXPECT_EQ(screen->keyField()->text(), QStringLiteral("sk-test-1234"));
  EXPECT_EQ(screen->instructionsField()->toPlainText(), QStringLiteral("Be terse."));

  // Clear deletes the key and forgets the choice on screen only.
  screen->clearButton()->click();
  ASSERT_TRUE(waitUntil([&] { return snackBars().contains(QStringLiteral("AI configuration cleared")); }));
  EXPECT_TRUE(keys->entries().empty());
  EXPECT_EQ(stored(kAiProviderIdKey), QStringLiteral("openai"));
  EXPECT_FALSE(screen->selectedProvider().has_value());
  EXPECT_TRUE(screen->noProviderHint()->isVisible());
  EXPECT_TRUE(screen->keyField()->text().isEmpty());
}

TEST_F(AiSettingsScreenTest, AStoredModelTheListLacksStaysStoredWhileTheListShowsItsFirst) {
  ASSERT_TRUE(preferences->setString(kAiProviderIdKey, "openai").ok());
  ASSERT_TRUE(preferences->setString(kAiModelKey, "gpt-custom").ok());
  keys = std::make_shared<InMemorySecureStore>(
      std::map<std::string, std::string>{{"ai_key_openai", tenant->aiKey(QStringLiteral("openai")).toStdString()}});
  open();
  // A stored provider fetches at once, without the pause.
  ASSERT_TRUE(waitUntil([&] { return !modelChoices().isEmpty(); }));
  EXPECT_EQ(madeTo(kModelsPath), 1);
  EXPECT_EQ(screen->modelField()->currentText(), QStringLiteral("gpt-3.5-turbo"));
  EXPECT_EQ(screen->selectedModel(), std::optional<QString>(QStringLiteral("gpt-custom")));
  screen->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
  EXPECT_EQ(stored(kAiModelKey), QStringLiteral("gpt-custom"));

  // A pick is what changes it.
  QComboBox* models = screen->modelField()->comboBox();
  models->setFocus();
  QTest::keyClick(models, Qt::Key_Down);
  EXPECT_EQ(screen->selectedModel(), std::optional<QString>(QStringLiteral("gpt-4o")));
  screen->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
  EXPECT_EQ(stored(kAiModelKey), QStringLiteral("gpt-4o"));
}

TEST_F(AiSettingsScreenTest, AFetchForAProviderLeftBehindIsDropped) {
  keys = std::make_shared<InMemorySecureStore>(
      std::map<std::string, std::string>{{"ai_key_openai", tenant->aiKey(QStringLiteral("openai")).toStdString()}});
  const QJsonObject models{{"object", "list"}, {"data", QJsonArray{QJsonObject{{"id", "gpt-4o"}}}}};
  tenant->script({{"path", kModelsPath}, {"times", 1}, {"delay_ms", 400}, {"reply", QJsonObject{{"status", 200}, {"body", models}}}});
  open();
  choose(QStringLiteral("OpenAI"));
  // The stored key makes a fetch start at once.
  ASSERT_TRUE(screen->isLoadingModels());
  ASSERT_TRUE(waitUntil([&] { return madeTo(kModelsPath) == 1; }));
  choose(QStringLiteral("Anthropic"));
  EXPECT_FALSE(screen->isLoadingModels());
  EXPECT_TRUE(screen->keyField()->text().isEmpty());
  waitUntil([] { return false; }, 800);  // the OpenAI answer comes and goes
  EXPECT_TRUE(screen->models().isEmpty());
  EXPECT_FALSE(screen->modelField()->isVisible());
  EXPECT_FALSE(screen->selectedModel().has_value());
}

TEST_F(AiSettingsScreenTest, OllamaTakesAnAddressAndRefusesPlainHttpToAPublicHost) {
  open();
  choose(QStringLiteral("Ollama (Local)"));
  EXPECT_FALSE(screen->keyField()->isVisible());
  ASSERT_TRUE(screen->baseUrlField()->isVisible());
  EXPECT_EQ(screen->baseUrlField()->placeholderText(), QStringLiteral("http://localhost:11434"));
  // Checked by default before an address was ever saved.
  EXPECT_TRUE(screen->preferOwnProviderBox()->isChecked());

  screen->baseUrlField()->setText(QStringLiteral("http://203.0.113.9:11434"));
  screen->testButton()->click();
  EXPECT_EQ(screen->testMessage(),
            QStringLiteral("Remote Ollama URLs must use HTTPS. HTTP is only allowed for local and private network addresses."));
  EXPECT_FALSE(screen->isTesting());

  screen->baseUrlField()->setText(tenant->aiOrigin(QStringLiteral("ollama")));
  screen->testButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->isTesting(); }));
  EXPECT_EQ(screen->testMessage(), QStringLiteral("Connected successfully"));
  EXPECT_EQ(modelChoices(), (QStringList{"llama3:latest", "mistral:7b"}));

  screen->baseUrlField()->clear();
  screen->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
  EXPECT_EQ(stored(kOllamaBaseUrlKey), QStringLiteral("http://localhost:11434"));
  EXPECT_EQ(preferences->getBool(kAiPreferOwnProviderKey).value(), std::optional<bool>(true));
  // Clear on Ollama deletes no key.
  screen->clearButton()->click();
  ASSERT_TRUE(waitUntil([&] { return snackBars().contains(QStringLiteral("AI configuration cleared")); }));
  for (const auto& call : keys->calls()) EXPECT_NE(call.operation, InMemorySecureStore::Operation::remove);
}

TEST_F(AiSettingsScreenTest, AFailingKeyStoreEndsTheSaveWithItsReason) {
  keys->failAll(SecureStoreErrorKind::unavailable);
  open();
  choose(QStringLiteral("Anthropic"));
  QTest::keyClicks(screen->keyField(), QStringLiteral("sk-ant-planted-0000"));
  screen->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
  EXPECT_FALSE(spinnerShown(screen->saveButton()));
  EXPECT_TRUE(screen->saveButton()->isEnabled());
  EXPECT_TRUE(snackBars().contains(QStringLiteral(
      "AI settings could not be saved: No system key store is available, so the API key cannot be kept.")))
      << snackBars().join(" | ").toStdString();
  // Nothing in place of the key store.
  for (const std::string& key : preferences->keys()) {
    const auto value = preferences->value(key);
    if (const auto* text = std::get_if<std::string>(&*value)) {
      EXPECT_EQ(text->find("planted"), std::string::npos) << key;
    }
  }
}

TEST_F(AiSettingsScreenTest, PresetsFillTheFieldAndTheBackAndHelpButtonsLeadOn) {
  open();
  EXPECT_EQ(screen->instructionsField()->placeholderText(),
            QStringLiteral("e.g., \"Never write prose for me, only critique and suggest\""));
  screen->instructionsField()->setPlainText(QStringLiteral("old text"));
  screen->presetButton()->click();
  QMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    menu = window->findChild<QMenu*>(QStringLiteral("aiPresetMenu"));
    return menu && menu->isVisible();
  }));
  QStringList names;
  for (QAction* action : menu->actions()) names << action->text();
  EXPECT_EQ(names.size(), 8);
  EXPECT_EQ(names.value(1), QStringLiteral("Critique Only"));
  EXPECT_GE(menu->actionGeometry(menu->actions().first()).height(), 48);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[1]).center());
  EXPECT_TRUE(screen->instructionsField()->toPlainText().startsWith(QStringLiteral("Never write prose for me.")));
  EXPECT_FALSE(preferences->containsKey(kAiGlobalInstructionsKey));

  screen->backButton()->click();
  screen->helpButton()->click();
  EXPECT_EQ(went, (QStringList{"back", "help"}));
}

TEST_F(AiSettingsScreenTest, TheUsageCardFollowsTheBudget) {
  open();
  EXPECT_FALSE(screen->usageBar()->isVisible());
  const ColorScheme colors = currentAppTheme().colorScheme;
  struct Case {
    std::int64_t used;
    std::int64_t limit;
    const char* text;
    QColor color;
    double value;
  } cases[] = {
      {0, 0, "0K / 0K", colors.primary, 0.0},
      {600000, 1000000, "600K / 1.0M", colors.tertiary, 0.6},
      {999500, 1000000, "1000K / 1.0M", colors.error, 0.9995},
      {1000000, 1000000, "1.0M / 1.0M", colors.error, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    budget->updateFromResponse(c.limit, c.used);
    QApplication::processEvents();
    EXPECT_TRUE(screen->usageBar()->isVisible());
    EXPECT_EQ(screen->usageLabel()->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(screen->usageBar()->barColor(), c.color);
    EXPECT_DOUBLE_EQ(screen->usageBar()->value(), c.value);
    EXPECT_TRUE(screen->resetLabel()->text().startsWith(QStringLiteral("Resets ")));
  }
}

TEST_F(AiSettingsScreenTest, PicturesInTheLightAndTheDarkLook) {
  keys = std::make_shared<InMemorySecureStore>(
      std::map<std::string, std::string>{{"ai_key_openai", tenant->aiKey(QStringLiteral("openai")).toStdString()}});
  ASSERT_TRUE(preferences->setString(kAiProviderIdKey, "openai").ok());
  budget->updateFromResponse(1000000, 420000);
  for (const auto& [name, look] : {std::pair{"light", AppTheme::lightTheme()}, std::pair{"dark", AppTheme::darkTheme()}}) {
    SCOPED_TRACE(name);
    applyTheme(*qApp, look);
    open();
    ASSERT_TRUE(waitUntil([&] { return !modelChoices().isEmpty(); }));
    screen->testButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->isTesting(); }));
    EXPECT_EQ(screen->testMessage(), QStringLiteral("Connected successfully"));
    window->resize(900, 1150);
    testing::saveShot(*window, QStringLiteral("ai-settings-%1.png").arg(QLatin1String(name)));
  }
  applyTheme(*qApp, AppTheme::sepiaTheme());
}

// The key goes only into the system key store: under tests/support/with_keyring.sh
// the real one, beside a real preference file and the log, neither of which may hold it.
class AiSettingsRealKeyStoreTest : public AiSettingsScreenTest {
 protected:
  void SetUp() override {
    AiSettingsScreenTest::SetUp();
    QProcess probe;
    probe.start(QStringLiteral("dbus-send"),
                {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
    if (!qEnvironmentVariableIsSet("TELLWICK_REAL_KEY_STORE") || !probe.waitForFinished(10000) ||
        !probe.readAllStandardOutput().contains("boolean true")) {
      GTEST_SKIP() << "needs the key store of tests/support/with_keyring.sh";
    }
    keychain = std::make_shared<KeychainSecureStore>(QStringLiteral("tellwick-test-") +
                                                     QUuid::createUuid().toString(QUuid::WithoutBraces));
  }
  void TearDown() override {
    if (keychain) {
      auto removed = keychain->remove("ai_key_anthropic");
      waitUntil([&] { return removed.isFinished(); });
    }
    AiSettingsScreenTest::TearDown();
  }
  std::shared_ptr<KeychainSecureStore> keychain;
  QTemporaryDir config;
};

TEST_F(AiSettingsRealKeyStoreTest, APlantedKeyReachesNoPreferenceFileAndNoLog) {
  LogCapture log;
  auto file = std::make_shared<JsonFilePreferenceStore>(config.path());
  ASSERT_TRUE(file->load().ok());
  open(repositoryOver(keychain, file));
  choose(QStringLiteral("Anthropic"));
  const QString planted = QStringLiteral("sk-ant-planted-") + QUuid::createUuid().toString(QUuid::Id128);
  QTest::keyClicks(screen->keyField(), planted);
  screen->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); }));
  EXPECT_TRUE(snackBars().contains(QStringLiteral("AI settings saved"))) << snackBars().join(" | ").toStdString();
  auto read = keychain->read("ai_key_anthropic");
  ASSERT_TRUE(waitUntil([&] { return read.isFinished(); }));
  ASSERT_TRUE(read.result().ok());
  EXPECT_EQ(read.result().value(), std::optional<std::string>(planted.toStdString()));

  QFile preferencesFile(file->filePath());
  ASSERT_TRUE(preferencesFile.open(QIODevice::ReadOnly));
  const QByteArray written = preferencesFile.readAll();
  EXPECT_TRUE(written.contains("ai_provider_id"));
  EXPECT_FALSE(written.contains(planted.toUtf8()));
  EXPECT_FALSE(log.contains(planted));
  QFile logFile(logFilePath());
  if (logFile.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(logFile.readAll().contains(planted.toUtf8()));
  }
}

}  // namespace
}  // namespace tellwick::ai
