/*
 * Keeps the AI settings in a preference store and the API keys in a secure store, and builds the
 * chosen provider from them. Preferences are read and written before a method returns, and the
 * result is wrapped in a finished future; key methods instead chain onto the future the secure
 * store gives back. Errors of both stores are turned into plain sentences on the way out. The
 * selected provider id steers the rest: it decides whether a key is looked up, under which entry,
 * and which provider class is made.
 */
#include "features/ai/data/repositories/ai_config_repository.h"

#include "features/ai/data/providers/anthropic_provider.h"
#include "features/ai/data/providers/gemini_provider.h"
#include "features/ai/data/providers/ollama_provider.h"
#include "features/ai/data/providers/openai_provider.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"
#include "platform/secure/secure_store.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

// Wraps a result that is already known, so that settings answered at once have the same future
// type as keys that have to be waited for.
template <class T>
AiConfigOutcome<T> ready(Result<T, AiConfigError> result) {
  return QtFuture::makeReadyFuture(std::move(result));
}

// The switch has no default label, so a compiler that checks enum switches can point out a kind
// added later. Until it is handled, such a kind falls through to the last text.
AiConfigError preferenceFailure(const PreferenceError& error) {
  switch (error.kind) {
    case PreferenceErrorKind::typeMismatch:
      return {QStringLiteral("A stored AI setting has the wrong kind of value.")};
    case PreferenceErrorKind::invalidValue:
      return {QStringLiteral("The AI setting holds a value that cannot be stored.")};
    case PreferenceErrorKind::ioFailure: break;
  }
  return {QStringLiteral("The settings file could not be written.")};
}

// In the writer's words; the store's own text may name the entry, so it stays out.
AiConfigError keyStoreFailure(const SecureStoreError& error) {
  // Three kinds share one text because they come to the same thing for the writer: there is
  // nowhere to keep the key. Refusal and silence are worded apart, since a store does exist then.
  switch (error.kind) {
    case SecureStoreErrorKind::unavailable:
    case SecureStoreErrorKind::noSession:
    case SecureStoreErrorKind::noService:
      return {QStringLiteral("No system key store is available, so the API key cannot be kept.")};
    case SecureStoreErrorKind::accessDenied:
      return {QStringLiteral("The system key store refused access to the API key.")};
    case SecureStoreErrorKind::noAnswer:
      return {QStringLiteral("The system key store did not answer.")};
    case SecureStoreErrorKind::other: break;
  }
  return {QStringLiteral("The system key store could not be used.")};
}

// The common end of the preference setters: a store error becomes the writer's text, and success
// becomes an empty result.
AiConfigOutcome<void> written(const Result<void, PreferenceError>& result) {
  if (!result.ok()) return ready<void>(fail(preferenceFailure(result.error())));
  return ready<void>({});
}

// The id follows the prefix with nothing put between them, so a separator has to be part of the
// prefix. Changing how this is joined would leave the settings already stored under names that are
// no longer read.
std::string projectKey(const char* prefix, const QString& projectId) { return prefix + projectId.toStdString(); }

// A value of another type than expected: its default, said once in the log
// by key and type only (an instructions text never reaches the log).
void logWrongType(const std::string& key, const PreferenceStore& preferences) {
  // The value is read again without a type, because the typed read that failed did not hand it
  // over. The word "value" stands in if nothing is found this time.
  const auto stored = preferences.value(key);
  const std::string_view type = stored ? preferenceTypeName(*stored) : std::string_view("value");
  logDebug(QStringLiteral("AiConfigRepository"),
           QStringLiteral("\"%1\" is stored as a value of type %2; its default is used")
               .arg(QString::fromStdString(key), QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size()))));
}

// The stored flag, its default when unset, or its default (logged) when of another type.
Result<bool, PreferenceError> flagOrDefault(const PreferenceStore& preferences, const std::string& key, bool fallback) {
  auto stored = preferences.getBool(key);
  // An unset flag is a successful read that holds nothing, so it takes the fallback here without a
  // log line.
  if (stored.ok()) return stored.value().value_or(fallback);
  // Only a wrong type is forgiven. Other errors go back to the caller, so a store that cannot be
  // read is not mistaken for a flag at its default.
  if (stored.error().kind != PreferenceErrorKind::typeMismatch) return fail(stored.error());
  logWrongType(key, preferences);
  return fallback;
}

// Names the secure store entry for a provider's key. Reading, writing and removing all go through
// it, so a key is found under the same name it was saved with.
std::string keyEntry(const QString& providerId) { return kAiKeyPrefix + providerId.toStdString(); }

// Lists the ids that need a key and that buildProvider can make. A new keyed provider has to be
// added in both places: here, or isConfigured and buildActiveProvider ignore it, and there, or it
// builds as null.
bool isKeyedProvider(const QString& id) {
  return id == QLatin1String("openai") || id == QLatin1String("anthropic") || id == QLatin1String("gemini");
}

// Null for an empty key (unless it may be) or an unknown id.
Result<std::shared_ptr<AiProvider>, QString> buildProvider(const AiProviderEnvironment& env, const QString& providerId,
                                                           const QString& key, const QString& model,
                                                           const QString& ollamaBaseUrl, bool emptyKeyBuilds) {
  // Without a timer source in the environment, a new one is made for this build and passed on.
  std::shared_ptr<TimerSource> timers = env.timers ? env.timers : makeQtTimerSource();
  if (providerId == QLatin1String("ollama")) {
    const QString base = ollamaBaseUrl.isEmpty() ? QString::fromLatin1(kOllamaDefaultBaseUrl) : ollamaBaseUrl;
    // Ollama is settled before the key test because it takes no key. A refused base is this
    // function's one failure; the other cases that build nothing return a successful null.
    if (auto refused = OllamaProvider::validateBaseUrl(base)) return fail(*refused);
    return std::shared_ptr<AiProvider>(std::make_shared<OllamaProvider>(base, model, timers, env.network));
  }
  // The flag separates the two callers: makeProvider treats an empty key as nothing to build,
  // while buildActiveProvider lets a stored empty key through.
  if (key.isEmpty() && !emptyKeyBuilds) return std::shared_ptr<AiProvider>();
  if (providerId == QLatin1String("openai")) {
    return std::shared_ptr<AiProvider>(std::make_shared<OpenAiProvider>(key, model, env.origins.openai, timers, env.network));
  }
  if (providerId == QLatin1String("anthropic")) {
    return std::shared_ptr<AiProvider>(
        std::make_shared<AnthropicProvider>(key, model, env.origins.anthropic, timers, env.network));
  }
  if (providerId == QLatin1String("gemini")) {
    return std::shared_ptr<AiProvider>(std::make_shared<GeminiProvider>(key, model, env.origins.gemini, timers, env.network));
  }
  return std::shared_ptr<AiProvider>();
}

}  // namespace

// Takes shared ownership of both stores. They are used without a null test, so both have to be
// given.
AiConfigRepository::AiConfigRepository(std::shared_ptr<SecureStore> secureStore,
                                       std::shared_ptr<PreferenceStore> preferences, AiProviderEnvironment environment)
    : secure_(std::move(secureStore)), preferences_(std::move(preferences)), environment_(std::move(environment)) {}

// Gives none when no provider was ever chosen, which is not an error. The id is returned as
// stored, without a test of whether it names a known provider.
AiConfigOutcome<std::optional<QString>> AiConfigRepository::getSelectedProviderId() const {
  auto stored = preferences_->getString(kAiProviderIdKey);
  if (!stored.ok()) return ready<std::optional<QString>>(fail(preferenceFailure(stored.error())));
  if (!stored.value()) return ready<std::optional<QString>>(std::optional<QString>());
  return ready<std::optional<QString>>(std::optional<QString>(QString::fromStdString(*stored.value())));
}

AiConfigOutcome<void> AiConfigRepository::setSelectedProviderId(const QString& providerId) {
  return written(preferences_->setString(kAiProviderIdKey, providerId.toStdString()));
}

// None means that no model was chosen. buildActiveProvider turns that into an empty name, which
// the OpenAI, Gemini and Ollama providers replace with their default model.
AiConfigOutcome<std::optional<QString>> AiConfigRepository::getSelectedModel() const {
  auto stored = preferences_->getString(kAiModelKey);
  if (!stored.ok()) return ready<std::optional<QString>>(fail(preferenceFailure(stored.error())));
  if (!stored.value()) return ready<std::optional<QString>>(std::optional<QString>());
  return ready<std::optional<QString>>(std::optional<QString>(QString::fromStdString(*stored.value())));
}

AiConfigOutcome<void> AiConfigRepository::setSelectedModel(const QString& model) {
  return written(preferences_->setString(kAiModelKey, model.toStdString()));
}

// Three results have to be kept apart: a failure of the store, no key stored, and a key, which may
// be an empty string. The callback captures nothing, so it does not need the repository to be
// alive when the store answers.
AiConfigOutcome<std::optional<QString>> AiConfigRepository::getApiKey(const QString& providerId) const {
  return secure_->read(keyEntry(providerId))
      .then([](const SecureStore::ReadResult& read) -> Result<std::optional<QString>, AiConfigError> {
        if (!read.ok()) return fail(keyStoreFailure(read.error()));
        if (!read.value()) return std::optional<QString>();
        return std::optional<QString>(QString::fromStdString(*read.value()));
      });
}

// The key is written as given, so an empty text is stored as an empty key and not treated as a
// removal. To take a key away, use deleteApiKey.
AiConfigOutcome<void> AiConfigRepository::setApiKey(const QString& providerId, const QString& key) {
  return secure_->write(keyEntry(providerId), key.toStdString())
      .then([](const SecureStore::WriteResult& wrote) -> Result<void, AiConfigError> {
        if (!wrote.ok()) return fail(keyStoreFailure(wrote.error()));
        return {};
      });
}

// Removes the entry instead of emptying it, and buildActiveProvider sees the difference: with no
// entry it gives null, with an empty key it still builds a provider.
AiConfigOutcome<void> AiConfigRepository::deleteApiKey(const QString& providerId) {
  return secure_->remove(keyEntry(providerId))
      .then([](const SecureStore::WriteResult& removed) -> Result<void, AiConfigError> {
        if (!removed.ok()) return fail(keyStoreFailure(removed.error()));
        return {};
      });
}

// An unset address reads as the default one, so callers get an address to show and use. A stored
// empty text is returned as it is; buildProvider swaps it for the default later.
AiConfigOutcome<QString> AiConfigRepository::getOllamaBaseUrl() const {
  auto stored = preferences_->getString(kOllamaBaseUrlKey);
  if (!stored.ok()) return ready<QString>(fail(preferenceFailure(stored.error())));
  return ready<QString>(stored.value() ? QString::fromStdString(*stored.value())
                                       : QString::fromLatin1(kOllamaDefaultBaseUrl));
}

// Stores the address without checking it. The check happens in buildProvider, so a refused address
// can be saved and is reported when a provider is built from it.
AiConfigOutcome<void> AiConfigRepository::setOllamaBaseUrl(const QString& baseUrl) {
  return written(preferences_->setString(kOllamaBaseUrlKey, baseUrl.toStdString()));
}

// Unset instructions read as empty text. Unlike the instructions of a project, a stored value of
// the wrong type is reported here as a failure and not replaced by the default.
AiConfigOutcome<QString> AiConfigRepository::getGlobalCustomInstructions() const {
  auto stored = preferences_->getString(kAiGlobalInstructionsKey);
  if (!stored.ok()) return ready<QString>(fail(preferenceFailure(stored.error())));
  return ready<QString>(QString::fromStdString(stored.value().value_or(std::string())));
}

AiConfigOutcome<void> AiConfigRepository::setGlobalCustomInstructions(const QString& text) {
  return written(preferences_->setString(kAiGlobalInstructionsKey, text.toStdString()));
}

// The default stands in only when no width is stored. Neither this nor the setter limits the
// range, so callers have to bound the value themselves.
AiConfigOutcome<double> AiConfigRepository::getChatPanelWidth() const {
  auto stored = preferences_->getDouble(kAiChatPanelWidthKey);
  if (!stored.ok()) return ready<double>(fail(preferenceFailure(stored.error())));
  return ready<double>(stored.value().value_or(kAiDefaultChatPanelWidth));
}

AiConfigOutcome<void> AiConfigRepository::setChatPanelWidth(double width) {
  return written(preferences_->setDouble(kAiChatPanelWidthKey, width));
}

AiConfigOutcome<bool> AiConfigRepository::getHasSeenContextHint() const {
  auto stored = preferences_->getBool(kAiContextHintSeenKey);
  if (!stored.ok()) return ready<bool>(fail(preferenceFailure(stored.error())));
  return ready<bool>(stored.value().value_or(false));
}

// Goes one way: it takes no argument and stores true, and until then the getter answers false.
AiConfigOutcome<void> AiConfigRepository::setHasSeenContextHint() {
  return written(preferences_->setBool(kAiContextHintSeenKey, true));
}

// Passes the stored state on undecided, so a caller can tell a writer who said no from one who was
// not asked yet. Falling back to false here would lose that.
AiConfigOutcome<std::optional<bool>> AiConfigRepository::getPreferOwnProvider() const {
  auto stored = preferences_->getBool(kAiPreferOwnProviderKey);
  if (!stored.ok()) return ready<std::optional<bool>>(fail(preferenceFailure(stored.error())));
  return ready<std::optional<bool>>(stored.value());
}

AiConfigOutcome<void> AiConfigRepository::setPreferOwnProvider(bool prefer) {
  return written(preferences_->setBool(kAiPreferOwnProviderKey, prefer));
}

AiConfigOutcome<AiToolSettings> AiConfigRepository::getToolSettings() const {
  // Any stored value that is not a readable object of settings gives the defaults.
  auto stored = preferences_->getString(kAiToolSettingsKey);
  // Unlike the other getters, this one treats even a failed read as unset, so it gives settings in
  // every case and never an error.
  if (!stored.ok() || !stored.value()) return ready<AiToolSettings>(AiToolSettings{});
  auto parsed = parseJson(std::string_view(*stored.value()));
  if (!parsed) return ready<AiToolSettings>(AiToolSettings{});
  auto settings = AiToolSettings::fromJson(parsed.value());
  // Text that is valid JSON but is not accepted as settings ends here and gives the defaults as a
  // whole, not a mix of stored and default values.
  return ready<AiToolSettings>(settings ? settings.value() : AiToolSettings{});
}

AiConfigOutcome<void> AiConfigRepository::setToolSettings(const AiToolSettings& settings) {
  return written(preferences_->setString(kAiToolSettingsKey, dumpJson(settings.toJson())));
}

// Tool use is off for a project until it is switched on, and a stored value of the wrong type
// counts as off too.
AiConfigOutcome<bool> AiConfigRepository::getToolUseEnabled(const QString& projectId) const {
  auto enabled = flagOrDefault(*preferences_, projectKey(kAiToolUsePrefix, projectId), false);
  if (!enabled.ok()) return ready<bool>(fail(preferenceFailure(enabled.error())));
  return ready<bool>(enabled.value());
}

AiConfigOutcome<void> AiConfigRepository::setToolUseEnabled(const QString& projectId, bool enabled) {
  return written(preferences_->setBool(projectKey(kAiToolUsePrefix, projectId), enabled));
}

AiConfigOutcome<QString> AiConfigRepository::getProjectCustomInstructions(const QString& projectId) const {
  const std::string key = projectKey(kAiInstructionsPrefix, projectId);
  auto stored = preferences_->getString(key);
  if (!stored.ok()) {
    // A wrong type is logged and read as no instructions, so one bad entry does not block the
    // project. Errors of other kinds are still reported.
    if (stored.error().kind != PreferenceErrorKind::typeMismatch) {
      return ready<QString>(fail(preferenceFailure(stored.error())));
    }
    logWrongType(key, *preferences_);
    return ready<QString>(QString());
  }
  return ready<QString>(QString::fromStdString(stored.value().value_or(std::string())));
}

AiConfigOutcome<void> AiConfigRepository::setProjectCustomInstructions(const QString& projectId, const QString& text) {
  return written(preferences_->setString(projectKey(kAiInstructionsPrefix, projectId), text.toStdString()));
}

// Walks the fixed list of context keys, so the result holds one entry for each of them in that
// order, stored or not. Stored toggles whose key is no longer in the list are not returned.
AiConfigOutcome<AiContextToggles> AiConfigRepository::getContextToggles(const QString& projectId) const {
  AiContextToggles toggles;
  for (const auto& [key, on] : kAiContextKeys) {
    // For project "p1" and key "notes" the entry is the prefix followed by "p1_notes".
    // setContextToggle builds the same name by hand, so both have to change together.
    const std::string stored = projectKey(kAiTogglePrefix, projectId) + "_" + std::string(key);
    auto flag = flagOrDefault(*preferences_, stored, on);
    // A read error drops the flags gathered so far and fails the whole call, while a flag of the
    // wrong type only falls back to its own default.
    if (!flag.ok()) return ready<AiContextToggles>(fail(preferenceFailure(flag.error())));
    toggles.emplace_back(std::string(key), flag.value());
  }
  return ready<AiContextToggles>(std::move(toggles));
}

// The key is not compared with the known ones: a toggle under an unlisted key is stored, but
// getContextToggles does not return it.
AiConfigOutcome<void> AiConfigRepository::setContextToggle(const QString& projectId, const QString& key, bool on) {
  return written(preferences_->setBool(projectKey(kAiTogglePrefix, projectId) + "_" + key.toStdString(), on));
}

// Tells whether enough is stored to use the chosen provider, without contacting it. Ollama needs
// no key, so choosing it is sufficient, and neither its address nor its server is tested here.
AiConfigOutcome<bool> AiConfigRepository::isConfigured() const {
  auto id = preferences_->getString(kAiProviderIdKey);
  if (!id.ok()) return ready<bool>(fail(preferenceFailure(id.error())));
  if (!id.value()) return ready<bool>(false);
  const QString providerId = QString::fromStdString(*id.value());
  if (providerId == QLatin1String("ollama")) return ready<bool>(true);
  // A key under an id that builds nothing (the hosted provider's, an unknown one) configures nothing.
  if (!isKeyedProvider(providerId)) return ready<bool>(false);
  // A failing key store stays a failure and does not become "not configured", so the writer is not
  // asked for a key that may well be there.
  return getApiKey(providerId).then([](const Result<std::optional<QString>, AiConfigError>& key) -> Result<bool, AiConfigError> {
    if (!key.ok()) return fail(key.error());
    return key.value().has_value() && !key.value()->isEmpty();
  });
}

// Builds a provider from what is stored. A null pointer in a successful result means that there is
// nothing to build: no id chosen, an id that is not built here, or no key stored. Callers have to
// test for null as well as for failure.
AiConfigOutcome<std::shared_ptr<AiProvider>> AiConfigRepository::buildActiveProvider() const {
  using Built = Result<std::shared_ptr<AiProvider>, AiConfigError>;
  auto id = preferences_->getString(kAiProviderIdKey);
  // Id and model are both read before any waiting, so a change of the selection while the key
  // store is answering does not mix the old provider with a new model.
  auto model = preferences_->getString(kAiModelKey);
  if (!id.ok()) return ready<std::shared_ptr<AiProvider>>(fail(preferenceFailure(id.error())));
  if (!model.ok()) return ready<std::shared_ptr<AiProvider>>(fail(preferenceFailure(model.error())));
  if (!id.value()) return ready<std::shared_ptr<AiProvider>>(std::shared_ptr<AiProvider>());
  const QString providerId = QString::fromStdString(*id.value());
  const QString chosenModel = QString::fromStdString(model.value().value_or(std::string()));
  if (providerId == QLatin1String("ollama")) {
    // The environment is captured by copy and not through this, so the continuation does not
    // depend on the repository's lifetime.
    return getOllamaBaseUrl().then([env = environment_, chosenModel](const Result<QString, AiConfigError>& base) -> Built {
      if (!base.ok()) return fail(base.error());
      auto made = buildProvider(env, QStringLiteral("ollama"), QString(), chosenModel, base.value(), false);
      // A refused base arrives as plain text for the writer and is wrapped so that it travels like
      // the other configuration errors.
      if (!made.ok()) return fail(AiConfigError{made.error()});
      return made.value();
    });
  }
  // The hosted provider is never built here, and other ids name nothing.
  if (!isKeyedProvider(providerId)) return ready<std::shared_ptr<AiProvider>>(std::shared_ptr<AiProvider>());
  return getApiKey(providerId).then(
      [env = environment_, providerId, chosenModel](const Result<std::optional<QString>, AiConfigError>& key) -> Built {
        if (!key.ok()) return fail(key.error());
        if (!key.value()) return std::shared_ptr<AiProvider>();
        // A stored key that is empty still builds; isConfigured says no to it.
        return buildProvider(env, providerId, key.value()->trimmed(), chosenModel, QString(), true).value();
      });
}

// Builds from the values passed in and reads nothing stored, so settings can be tried before they
// are saved. The key is used as given, without trimming. An empty key for a keyed provider, or an
// unknown id, gives null, and a refused Ollama base gives a failure with its text.
Result<std::shared_ptr<AiProvider>, QString> AiConfigRepository::makeProvider(const QString& providerId,
                                                                              const QString& key, const QString& model,
                                                                              const QString& ollamaBaseUrl) const {
  return buildProvider(environment_, providerId, key, model, ollamaBaseUrl, false);
}

}  // namespace tellwick::ai
