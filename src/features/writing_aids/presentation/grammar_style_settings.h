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

class ProWritingAidService;

// The languages a check can be made in: code and name, "auto" first.
const std::vector<std::pair<QString, QString>>& grammarLanguages();
// The name of `code`; the code itself when the table has none.
QString grammarLanguageName(const QString& code);

class GrammarStyleSettings final : public QWidget {
 public:
  // Without a style service the key field is left out.
  explicit GrammarStyleSettings(std::shared_ptr<PreferenceStore> preferences,
                                std::shared_ptr<ProWritingAidService> style = nullptr, QWidget* parent = nullptr);

  settings::SettingsTile* languageTile() const { return language_; }
  settings::SettingsTile* serverTile() const { return server_; }
  QLineEdit* serverField() const { return serverField_; }
  QPushButton* serverSave() const { return serverSave_; }
  // Why the last address typed was refused; empty when none was.
  QLabel* serverError() const { return serverError_; }

  // The key field: the stored key is never read back into it.
  settings::SettingsTile* keyTile() const { return keyTile_; }
  QLineEdit* keyField() const { return keyField_; }
  QPushButton* keyReveal() const { return keyReveal_; }
  QPushButton* keySave() const { return keySave_; }
  QPushButton* keyRemove() const { return keyRemove_; }
  void saveKey();
  void removeKey();

  void setLanguage(const QString& code);
  // Stores `address` when it may be used (empty: the public service again); false with the reason shown otherwise.
  bool saveServerAddress(const QString& address);

 private:
  void showLanguagePicker();
  void showKeyState(bool stored);

  std::shared_ptr<PreferenceStore> preferences_;
  QString languageCode_ = QStringLiteral("auto");
  settings::SettingsTile* language_ = nullptr;
  settings::SettingsTile* server_ = nullptr;
  QLineEdit* serverField_ = nullptr;
  QPushButton* serverSave_ = nullptr;
  QLabel* serverError_ = nullptr;
  std::shared_ptr<ProWritingAidService> style_;
  settings::SettingsTile* keyTile_ = nullptr;
  QLineEdit* keyField_ = nullptr;
  QPushButton* keyReveal_ = nullptr;
  QPushButton* keySave_ = nullptr;
  QPushButton* keyRemove_ = nullptr;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::writing_aids
