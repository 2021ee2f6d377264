#pragma once

// The "Grammar & Style" section of the settings: the language grammar checks
// are made in, and the address of the grammar server (the public service or
// one of the writer's own). Each change is stored at once.

#include <QString>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::settings {
class SettingsTile;
}

namespace tellwick::writing_aids {

// The languages a check can be made in: code and name, "auto" first.
const std::vector<std::pair<QString, QString>>& grammarLanguages();
// The name of `code`; the code itself when the table has none.
QString grammarLanguageName(const QString& code);

class GrammarStyleSettings final : public QWidget {
 public:
  explicit GrammarStyleSettings(std::shared_ptr<PreferenceStore> preferences, QWidget* parent = nullptr);

  settings::SettingsTile* languageTile() const { return language_; }
  settings::SettingsTile* serverTile() const { return server_; }
  QLineEdit* serverField() const { return serverField_; }
  QPushButton* serverSave() const { return serverSave_; }
  // Why the last address typed was refused; empty when none was.
  QLabel* serverError() const { return serverError_; }

  void setLanguage(const QString& code);
  // Stores `address` when it may be used (empty: the public service again); false with the reason shown otherwise.
  bool saveServerAddress(const QString& address);

 private:
  void showLanguagePicker();
  void showServer();

  std::shared_ptr<PreferenceStore> preferences_;
  QString languageCode_ = QStringLiteral("auto");
  settings::SettingsTile* language_ = nullptr;
  settings::SettingsTile* server_ = nullptr;
  QLineEdit* serverField_ = nullptr;
  QPushButton* serverSave_ = nullptr;
  QLabel* serverError_ = nullptr;
};

}  // namespace tellwick::writing_aids
