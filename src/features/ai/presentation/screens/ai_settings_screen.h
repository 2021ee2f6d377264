#pragma once

// "/app/settings/ai": the writer picks the provider the assistant uses, types
// its key (or the Ollama server's address), picks a model from the live list,
// tests the connection, saves or clears, and writes the default instructions
// every conversation gets. On top, the hosted assistant's monthly usage.
// Nothing is stored before Save; results that arrive after the screen closed
// are dropped.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/stream/stream.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tellwick {
class DropDownField;
class IconButton;
class Timer;
class TimerSource;
}  // namespace tellwick

namespace tellwick::tutorials {
class TutorialCubit;
}

namespace tellwick::ai {

class AiBudgetCubit;
class AiConfigRepository;
class AiProvider;
struct AiBudgetState;

inline constexpr int kAiModelFetchPauseMs = 1500;

struct AiSettingsScreenDeps {
  std::shared_ptr<AiConfigRepository> repository;
  std::shared_ptr<AiBudgetCubit> budget;                // unset: no usage card figures
  std::shared_ptr<tutorials::TutorialCubit> tutorials;  // the first visit's tutorial
  std::shared_ptr<TimerSource> timers;                  // the pause before a model fetch; unset: Qt timers
  std::function<void()> back;                           // pop, or "/app"
  std::function<void(QWidget* context)> showHelp;       // the tutorial, seen or not
};

// The hosted assistant's usage bar: 6 high, rounded, coloured by how much is used.
class AiUsageBar : public QWidget {
  Q_OBJECT

 public:
  explicit AiUsageBar(QWidget* parent = nullptr);
  void setUsage(double fraction);
  double value() const { return value_; }
  QColor barColor() const;
  QSize sizeHint() const override { return {200, 6}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_ = 0;
};

class AiSettingsScreen : public QWidget {
  Q_OBJECT

 public:
  explicit AiSettingsScreen(AiSettingsScreenDeps deps, QWidget* parent = nullptr);
  ~AiSettingsScreen() override;

  bool isLoadingConfig() const { return loadingConfig_; }
  bool isLoadingModels() const { return loadingModels_; }
  bool isTesting() const { return testing_; }
  bool isSaving() const { return saving_; }
  const std::optional<QString>& selectedProvider() const { return provider_; }
  const std::optional<QString>& selectedModel() const { return model_; }
  const QStringList& models() const { return models_; }
  // The result row's text, and whether it reports a success.
  QString testMessage() const { return testMessage_.value_or(QString()); }
  bool testSucceeded() const { return testSuccess_; }

  QAbstractButton* backButton() const;
  QAbstractButton* helpButton() const;
  DropDownField* providerField() const { return providerField_; }
  QLineEdit* keyField() const { return keyEdit_; }
  IconButton* keyVisibilityButton() const { return eye_; }
  QLineEdit* baseUrlField() const { return urlEdit_; }
  DropDownField* modelField() const { return modelField_; }
  QWidget* modelLoadingBox() const { return modelLoading_; }
  QCheckBox* preferOwnProviderBox() const { return preferOwn_; }
  QPushButton* testButton() const { return test_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* clearButton() const { return clear_; }
  QWidget* resultRow() const { return resultRow_; }
  QPushButton* presetButton() const { return presets_; }
  QPlainTextEdit* instructionsField() const { return instructions_; }
  QWidget* noProviderHint() const { return noProvider_; }
  AiUsageBar* usageBar() const { return usageBar_; }
  QLabel* usageLabel() const { return usageLabel_; }
  QLabel* resetLabel() const { return resetLabel_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QWidget* buildBody();
  QWidget* buildHostedCard();
  QWidget* buildProviderSection();
  QWidget* buildInstructionsSection();
  void render();
  void renderBudget(const AiBudgetState& state);
  void renderBusy(QPushButton* button, bool busy);
  void applyLook();

  void loadConfig();
  // The provider the fields describe, or null; the refusal's text for an Ollama address.
  std::shared_ptr<AiProvider> buildProvider(QString* refusal = nullptr) const;
  void scheduleAutoFetch();
  void autoFetchModels();
  void testConnection();
  void onProviderChanged(const QString& providerId);
  void saveConfig();
  void clearConfig();
  void takeModels(const QStringList& models);
  void failSave(const QString& reason);
  void showPresetMenu();

  AiSettingsScreenDeps deps_;
  std::shared_ptr<TimerSource> timers_;
  std::unique_ptr<Timer> fetchTimer_;
  Subscription budgetSubscription_;

  std::optional<QString> provider_;
  std::optional<QString> model_;
  QStringList models_;
  std::optional<bool> storedPreferOwn_;
  bool loadingConfig_ = true;
  bool loadingModels_ = false;
  bool testing_ = false;
  bool saving_ = false;
  std::optional<QString> testMessage_;
  bool testSuccess_ = false;

  QStackedWidget* pages_ = nullptr;
  IconButton* back_ = nullptr;
  IconButton* help_ = nullptr;
  QLabel* title_ = nullptr;
  AiUsageBar* usageBar_ = nullptr;
  QLabel* usageLabel_ = nullptr;
  QLabel* resetLabel_ = nullptr;
  QWidget* usageRow_ = nullptr;
  DropDownField* providerField_ = nullptr;
  QWidget* providerSection_ = nullptr;
  QWidget* keyBox_ = nullptr;
  QLineEdit* keyEdit_ = nullptr;
  IconButton* eye_ = nullptr;
  QWidget* urlBox_ = nullptr;
  QLineEdit* urlEdit_ = nullptr;
  QWidget* modelLoading_ = nullptr;
  DropDownField* modelField_ = nullptr;
  QCheckBox* preferOwn_ = nullptr;
  QPushButton* test_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* clear_ = nullptr;
  QWidget* resultRow_ = nullptr;
  QLabel* resultIcon_ = nullptr;
  QLabel* resultText_ = nullptr;
  QPushButton* presets_ = nullptr;
  QPlainTextEdit* instructions_ = nullptr;
  QWidget* noProvider_ = nullptr;
};

}  // namespace tellwick::ai
