/*
 * Builds a settings panel that shows the grammar language, the grammar server and an optional
 * style service key, and passes each change on to its store. Language and server go straight to
 * the preferences, and their tiles are updated in the same call. The key goes through the style
 * service, whose answers arrive later in callbacks that first test a shared alive token and then
 * bring the key row up to date. The constructor reads the stored state once; from then on the
 * tiles follow what the panel itself changes, not later edits made elsewhere. Without a style
 * service the panel ends after the server row.
 */
#include "features/writing_aids/presentation/grammar_style_settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "features/settings/presentation/settings_widgets.h"
#include "features/writing_aids/data/pro_writing_aid_service.h"
#include "platform/state/continue_in.h"
#include "features/writing_aids/bloc/grammar_bloc.h"
#include "features/writing_aids/data/language_tool_service.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::writing_aids {

const std::vector<std::pair<QString, QString>>& grammarLanguages() {
  // Built once on first use and kept for the life of the program, so references to its entries
  // stay valid. The order here is the order of the choices in the picker.
  static const std::vector<std::pair<QString, QString>> table = {
      {"auto", "Auto-detect"},        {"en-US", "English (US)"},      {"en-GB", "English (UK)"},
      {"en-AU", "English (AU)"},      {"de-DE", "German"},            {"fr", "French"},
      {"es", "Spanish"},              {"pt-BR", "Portuguese (BR)"},   {"pt-PT", "Portuguese (PT)"},
      {"it", "Italian"},              {"nl", "Dutch"},                {"pl-PL", "Polish"},
      {"ru-RU", "Russian"},           {"uk-UA", "Ukrainian"},         {"zh-CN", "Chinese (Simplified)"},
      {"ja-JP", "Japanese"},          {"ar", "Arabic"},               {"ca-ES", "Catalan"},
      {"da-DK", "Danish"},            {"el-GR", "Greek"},             {"ro-RO", "Romanian"},
      {"sv", "Swedish"},
  };
  return table;
}

// A linear search with an exact, case-sensitive match: "de-DE" gives "German", while "de" is not
// in the table and comes back as "de". A stored code the table does not know is therefore still
// shown instead of leaving the tile blank.
QString grammarLanguageName(const QString& code) {
  for (const auto& [known, name] : grammarLanguages()) {
    if (known == code) return name;
  }
  return code;
}

namespace {

// The friendly name appears only when the address equals the default constant character for
// character; the same address with an extra slash at the end is shown as typed.
QString serverSubtitle(const QString& address) {
  return address == QLatin1String(kDefaultGrammarServerUrl) ? QStringLiteral("Public LanguageTool service") : address;
}

}  // namespace

GrammarStyleSettings::GrammarStyleSettings(std::shared_ptr<PreferenceStore> preferences,
                                           std::shared_ptr<ProWritingAidService> style, QWidget* parent)
    : QWidget(parent), preferences_(std::move(preferences)), style_(std::move(style)) {
  setObjectName(QStringLiteral("grammarStyleSettings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  if (preferences_) {
    const auto stored = preferences_->getString(kGrammarLanguageKey);
    // Three cases keep the initial "auto": a failed read, no stored value and an empty one. The
    // code is not checked against the table, so an unknown one is kept as it is.
    if (stored.ok() && stored.value() && !stored.value()->empty()) languageCode_ = QString::fromStdString(*stored.value());
  }
  language_ = new settings::SettingsTile(QStringLiteral("spellcheck"), QStringLiteral("Grammar Check Language"), this);
  language_->setObjectName(QStringLiteral("grammarLanguageTile"));
  language_->setSubtitle(grammarLanguageName(languageCode_));
  language_->setChevron();
  connect(language_, &QAbstractButton::clicked, this, [this] { showLanguagePicker(); });
  column->addWidget(language_);
  auto* note = new QLabel(QStringLiteral("Grammar checking uses LanguageTool (free). Turn it on with \u201cGrammar Check\u201d "
                                         "in the editor's menu."),
                          this);
  note->setObjectName(QStringLiteral("grammarLanguageNote"));
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  note->setContentsMargins(16, 0, 16, 8);
  settings::muteSettingsText(note);
  column->addWidget(note);

  // The server: the public one unless the writer runs their own.
  const QString configured = LanguageToolService::configuredAddress(preferences_.get());
  server_ = new settings::SettingsTile(QStringLiteral("dns"), QStringLiteral("Grammar Server"), this);
  server_->setObjectName(QStringLiteral("grammarServerTile"));
  server_->setSubtitle(serverSubtitle(configured));
  // The tile only displays the address in use; editing happens in the row below it.
  server_->setInteractive(false);
  column->addWidget(server_);
  auto* row = new QWidget(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(16, 0, 16, 0);
  serverField_ = new QLineEdit(row);
  serverField_->setObjectName(QStringLiteral("grammarServerField"));
  serverField_->setPlaceholderText(QString::fromLatin1(kDefaultGrammarServerUrl));
  serverField_->setAccessibleName(QStringLiteral("Grammar server address"));
  // The field stays empty for the default address, which then shows as the placeholder. This
  // matches saving, where an empty field means the default.
  if (configured != QLatin1String(kDefaultGrammarServerUrl)) serverField_->setText(configured);
  serverSave_ = new QPushButton(QStringLiteral("Save"), row);
  serverSave_->setObjectName(QStringLiteral("grammarServerSave"));
  line->addWidget(serverField_, 1);
  line->addWidget(serverSave_);
  column->addWidget(row);
  serverError_ = new QLabel(this);
  // QLabel guesses by default whether its text is rich text; fixing the format shows any markup in
  // a message literally.
  serverError_->setTextFormat(Qt::PlainText);
  serverError_->setWordWrap(true);
  serverError_->setContentsMargins(16, 4, 16, 8);
  serverError_->hide();
  column->addWidget(serverError_);
  // The button and the Enter key share one path. The result can be dropped because a refusal is
  // already shown in the error label.
  connect(serverSave_, &QPushButton::clicked, this, [this] { (void)saveServerAddress(serverField_->text()); });
  connect(serverField_, &QLineEdit::returnPressed, this, [this] { (void)saveServerAddress(serverField_->text()); });
  // The key widgets and their connections are made only past this point; without a style service
  // their pointers stay null, and so do the accessors that return them.
  if (!style_) return;
  column->addWidget(settings::settingsDivider(this, 16));

  // The writer's own ProWritingAid key: stored, replaced or removed, never shown again.
  keyTile_ = new settings::SettingsTile(QStringLiteral("auto_fix_high"), QStringLiteral("ProWritingAid"), this);
  keyTile_->setObjectName(QStringLiteral("proWritingAidTile"));
  keyTile_->setInteractive(false);
  // Whether a key is stored is not known yet; the tile is marked busy until the answer reaches
  // showKeyState.
  keyTile_->setBusy();
  column->addWidget(keyTile_);
  auto* keyRow = new QWidget(this);
  auto* keyLine = new QHBoxLayout(keyRow);
  keyLine->setContentsMargins(16, 0, 16, 0);
  keyField_ = new QLineEdit(keyRow);
  keyField_->setObjectName(QStringLiteral("proWritingAidKeyField"));
  keyField_->setAccessibleName(QStringLiteral("API Key"));
  keyField_->setEchoMode(QLineEdit::Password);
  keyField_->setPlaceholderText(QStringLiteral("Enter your ProWritingAid license code"));
  keyReveal_ = new QPushButton(QStringLiteral("Show"), keyRow);
  keyReveal_->setObjectName(QStringLiteral("proWritingAidKeyReveal"));
  keyReveal_->setCheckable(true);
  keyReveal_->setToolTip(QStringLiteral("Show the key being typed"));
  keySave_ = new QPushButton(QStringLiteral("Save"), keyRow);
  keySave_->setObjectName(QStringLiteral("proWritingAidKeySave"));
  keySave_->setToolTip(QStringLiteral("Save key"));
  keySave_->setAccessibleName(QStringLiteral("Save key"));
  keyRemove_ = new QPushButton(QStringLiteral("Remove"), keyRow);
  keyRemove_->setObjectName(QStringLiteral("proWritingAidKeyRemove"));
  keyRemove_->setToolTip(QStringLiteral("Remove key"));
  keyRemove_->setAccessibleName(QStringLiteral("Remove key"));
  // Hidden until showKeyState learns that there is a key to remove.
  keyRemove_->hide();
  keyLine->addWidget(keyField_, 1);
  keyLine->addWidget(keyReveal_);
  keyLine->addWidget(keySave_);
  keyLine->addWidget(keyRemove_);
  column->addWidget(keyRow);
  auto* keyNote = new QLabel(QStringLiteral("ProWritingAid offers fiction-aware style analysis including overused words, "
                                            "pacing, cliches, and readability scores."),
                             this);
  keyNote->setTextFormat(Qt::PlainText);
  keyNote->setWordWrap(true);
  keyNote->setContentsMargins(16, 4, 16, 8);
  settings::muteSettingsText(keyNote);
  column->addWidget(keyNote);
  connect(keyReveal_, &QPushButton::toggled, this, [this](bool shown) {
    // Only what is being typed now: a stored key never comes back into the field.
    keyField_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    keyReveal_->setText(shown ? QStringLiteral("Hide") : QStringLiteral("Show"));
  });
  connect(keySave_, &QPushButton::clicked, this, [this] { saveKey(); });
  connect(keyField_, &QLineEdit::returnPressed, this, [this] { saveKey(); });
  connect(keyRemove_, &QPushButton::clicked, this, [this] { removeKey(); });
  // The token is owned by this widget alone, so an expired weak pointer means the widget is gone.
  // Each callback must test it before touching any member, since the answer may come after the
  // panel was closed.
  std::weak_ptr<const int> alive = alive_;
  continueIn(this, style_->isConfigured(), [this, alive](bool stored) {
    if (!alive.expired()) showKeyState(stored);
  });
}

// Needs the key widgets, so it may run only when the panel was built with a style service.
void GrammarStyleSettings::showKeyState(bool stored) {
  keyTile_->setSubtitle(stored ? QStringLiteral("API key configured")
                               : QStringLiteral("Enter your ProWritingAid API key for advanced style analysis"));
  keyTile_->setTrailing(nullptr);
  // Always eight dots, whatever the length of the key. They are a placeholder and not text, so
  // pressing Save over them counts as an empty field.
  keyField_->setPlaceholderText(stored ? QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022")
                                       : QStringLiteral("Enter your ProWritingAid license code"));
  keyRemove_->setVisible(stored);
}

void GrammarStyleSettings::saveKey() {
  const QString key = keyField_->text().trimmed();
  if (!style_) return;
  if (key.isEmpty()) {
    showAppSnackBar(this, QStringLiteral("Enter a key"), SnackBarLevel::warning);
    return;
  }
  keySave_->setEnabled(false);
  std::weak_ptr<const int> alive = alive_;
  continueIn(this, style_->saveApiKey(key.toStdString()), [this, alive](const Result<void, QString>& saved) {
    if (alive.expired()) return;
    // Turned on again before the result is looked at, so the button is usable after a failure too.
    // The typed key then stays in the field for another try.
    keySave_->setEnabled(true);
    if (!saved.ok()) {
      showAppErrorSnackBar(this, QStringLiteral("Failed to save key"));
      return;
    }
    // The typed key leaves the field once it is stored; the dots set next are visible only while
    // the field is empty.
    keyField_->clear();
    showKeyState(true);
    showAppSnackBar(this, QStringLiteral("ProWritingAid API key saved"), SnackBarLevel::success);
  });
}

void GrammarStyleSettings::removeKey() {
  if (!style_) return;
  std::weak_ptr<const int> alive = alive_;
  continueIn(this, style_->deleteApiKey(), [this, alive](const Result<void, QString>& removed) {
    if (alive.expired()) return;
    // On failure the row keeps its configured look, with Remove still visible, because the key may
    // still be stored.
    if (!removed.ok()) {
      showAppErrorSnackBar(this, QStringLiteral("Failed to remove key"));
      return;
    }
    keyField_->clear();
    showKeyState(false);
    showAppSnackBar(this, QStringLiteral("ProWritingAid API key removed"), SnackBarLevel::success);
  });
}

void GrammarStyleSettings::showLanguagePicker() {
  auto* sheet = new settings::SettingsSheet(this, QStringLiteral("Grammar Check Language"));
  for (const auto& [code, name] : grammarLanguages()) {
    // The init capture gives each choice its own copy of the code, as the callback runs long after
    // the loop. The current mark is worked out here, so a new sheet is built each time the picker
    // opens.
    sheet->addChoice(name, code == languageCode_, [this, code = code] { setLanguage(code); });
  }
  sheet->showSheet();
}

// Takes any code without checking it against the table. The member is updated along with the tile
// because the picker marks its current choice from it.
void GrammarStyleSettings::setLanguage(const QString& code) {
  languageCode_ = code;
  language_->setSubtitle(grammarLanguageName(code));
  // A failed write leaves the next check in the language it had.
  if (preferences_) (void)preferences_->setString(kGrammarLanguageKey, code.toStdString());
}

// Ends in one of three ways: empty input goes back to the default, a refused address changes
// nothing but the error label, and an accepted one is stored and shown. Surrounding spaces are
// dropped first, so a field of blanks counts as empty.
bool GrammarStyleSettings::saveServerAddress(const QString& typed) {
  const QString address = typed.trimmed();
  if (address.isEmpty()) {
    // The entry is removed, not overwritten with the default address, so the preferences hold an
    // address only when one was entered.
    if (preferences_) (void)preferences_->remove(kGrammarServerUrlKey);
    serverError_->hide();
    server_->setSubtitle(serverSubtitle(QString::fromLatin1(kDefaultGrammarServerUrl)));
    return true;
  }
  if (auto refused = LanguageToolService::checkAddress(address)) {
    QString reason = refused->message;
    // Turns the message into a sentence: "no host given" would be shown as "No host given."
    reason[0] = reason[0].toUpper();
    serverError_->setText(reason + QLatin1Char('.'));
    serverError_->show();
    // Neither the preferences nor the tile were touched, so the tile still names the earlier
    // address while the refused text stays in the field for correction.
    return false;
  }
  if (preferences_) (void)preferences_->setString(kGrammarServerUrlKey, address.toStdString());
  serverError_->hide();
  // Typing the default address in full stores it like any other, yet the tile shows the friendly
  // name for it.
  server_->setSubtitle(serverSubtitle(address));
  return true;
}

}  // namespace tellwick::writing_aids
