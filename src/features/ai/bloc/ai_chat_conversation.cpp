// The conversation road of the chat: provider choice, chat-mode sending and
// its streamed reply, the three ways a reply ends, the hosted budget's
// fallback to the writer's own provider, and the model list.

#include "features/ai/bloc/ai_chat_bloc.h"

#include <QDate>
#include <QDateTime>
#include <QFuture>

#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/data/repositories/chat_history_repository.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

// An already finished future, for handler branches that have nothing left to wait for.
QFuture<void> readyVoid() { return QtFuture::makeReadyFuture(); }

// Every line passes through cleanErrorText first, so an address inside a provider's error loses
// its query before it reaches the log.
void logChat(const QString& message) { logDebug(QStringLiteral("[AiChatBloc] ") + cleanErrorText(message)); }

}  // namespace

// Provider choice ------------------------------------------------------------

bool AiChatBloc::hostedAvailable() const {
  // The order matters: the null check guards the two calls after it. A client without a current
  // session gives false, so a signed-out user is not offered the hosted provider.
  return services_.backend && services_.backend->hasClient() && services_.backend->currentSession().has_value();
}

// Decides whether resolveProvider refreshes the session before using it. A session that has
// already expired also gives true.
bool AiChatBloc::sessionExpiringSoon(const AiBackendSession& session) const {
  // Without an expiry time there is nothing to compare, so the session is used as it is.
  if (!session.expiresAt) return false;
  // The clock counts microseconds and expiresAt is compared in seconds: 1,700,000,000,000,000
  // becomes 1,700,000,000. Comparing the raw value would make every session look expired.
  const qint64 nowSeconds = services_.wallClock->nowUs() / 1000000;
  return *session.expiresAt < nowSeconds + kSessionExpiryMarginSeconds;
}

// Has three outcomes that callers must tell apart: an error when building failed, an empty
// optional when no own provider is set up, and a provider with isAppProvided false. Testing ok()
// alone does not prove there is a provider.
QFuture<AiChatBloc::Resolved> AiChatBloc::byokFallback() {
  if (!services_.buildActiveProvider) return QtFuture::makeReadyFuture<Resolved>(std::optional<ResolvedProvider>());
  return continueIn(context(), services_.buildActiveProvider(),
                    [](const Result<std::shared_ptr<AiProvider>, AiConfigError>& built) -> Resolved {
                      // The text is made readable here, so SendMessage can put the error into the
                      // state unchanged.
                      if (!built.ok()) return fail(friendlyErrorMessage(built.error().message.toStdString()));
                      // A successful build may still hold a null pointer. It becomes the empty
                      // result, because the next lines call displayName() on it.
                      if (!built.value()) return std::optional<ResolvedProvider>();
                      return std::optional<ResolvedProvider>(ResolvedProvider{
                          built.value(), built.value()->displayName().toStdString(), false});
                    });
}

// Expects a non-null backend, which resolveProvider has checked before calling. The held session
// only backs up the token, and the result can still be the writer's own provider when the hosted
// one cannot be made.
QFuture<AiChatBloc::Resolved> AiChatBloc::hostedProvider(std::optional<AiBackendSession> held) {
  const std::optional<QString> url = services_.backend->configValue(QString::fromLatin1("SUPABASE_URL"));
  if (!url || !services_.makeHostedProvider) return byokFallback();
  AiHostedProviderSetup setup;
  setup.baseUrl = *url;
  setup.anonKey = services_.backend->configValue(QString::fromLatin1("SUPABASE_ANON_KEY")).value_or(QString());
  // The two callbacks live on inside the provider. A weak pointer keeps them from holding the
  // backend alive, and each of them handles the case where it is gone.
  std::weak_ptr<AiChatBackend> backend = services_.backend;
  // The token is read at each call instead of being copied once, so a refresh during the
  // provider's life takes effect. The held token is used only when the backend is gone or has no
  // session.
  setup.accessToken = [backend, held]() -> QString {
    if (auto b = backend.lock()) {
      if (auto current = b->currentSession()) return current->accessToken;
    }
    return held ? held->accessToken : QString();
  };
  // Reports true only when the refresh succeeded and also returned a session; a success without a
  // session counts as false.
  setup.refreshSession = [backend]() -> QFuture<bool> {
    auto b = backend.lock();
    if (!b) return QtFuture::makeReadyFuture(false);
    return b->refreshSession().then([](const Result<std::optional<AiBackendSession>, QString>& refreshed) {
      if (!refreshed.ok()) {
        logChat(QStringLiteral("Session refresh on 401 failed: ") + refreshed.error());
        return false;
      }
      return refreshed.value().has_value();
    });
  };
  std::shared_ptr<AiProvider> provider = services_.makeHostedProvider(std::move(setup));
  if (!provider) return byokFallback();
  // The final true marks the provider as hosted. streamReply reads that mark to decide whether a
  // failure may fall back to the writer's own provider.
  return QtFuture::makeReadyFuture<Resolved>(
      std::optional<ResolvedProvider>(ResolvedProvider{std::move(provider), kHostedProviderLabel, true}));
}

// Asks for the preference, then whether the own provider is configured, then builds it; wherever
// that road ends without a provider, hostedFirst takes over. Each step returns a future inside a
// future, which unwrap() flattens into one.
QFuture<AiChatBloc::Resolved> AiChatBloc::resolveProvider() {
  // The hosted road, with the own provider as its fallback. The continuations below capture this
  // lambda by value, because the local is gone by the time they run.
  auto hostedFirst = [this]() -> QFuture<Resolved> {
    if (!services_.backend || !services_.backend->hasClient()) return byokFallback();
    std::optional<AiBackendSession> session = services_.backend->currentSession();
    if (!session) return byokFallback();
    if (!sessionExpiringSoon(*session)) return hostedProvider(session);
    return continueIn(context(), services_.backend->refreshSession(),
                      [this, session](const Result<std::optional<AiBackendSession>, QString>& refreshed) {
                        // A refresh that fails or returns no session does not end the attempt: the
                        // old session is kept and the hosted provider is still built with it.
                        std::optional<AiBackendSession> kept = session;
                        if (!refreshed.ok()) {
                          logChat(QStringLiteral("Session refresh failed: ") + refreshed.error());
                        } else if (refreshed.value()) {
                          kept = refreshed.value();
                        }
                        return hostedProvider(kept);
                      })
        .unwrap();
  };
  if (!services_.config) return hostedFirst();
  // An explicit choice of the writer's own provider, when it is set up, wins
  // over the hosted one: a local server keeps the manuscript on this machine.
  return continueIn(context(), services_.config->getPreferOwnProvider(),
                    [this, hostedFirst](const Result<std::optional<bool>, AiConfigError>& prefer) -> QFuture<Resolved> {
                      // A preference that cannot be read and one that was never set both count as
                      // no.
                      if (!prefer.ok() || !prefer.value().value_or(false)) return hostedFirst();
                      return continueIn(context(), services_.config->isConfigured(),
                                        [this, hostedFirst](const Result<bool, AiConfigError>& configured) {
                                          if (!configured.ok() || !configured.value()) return hostedFirst();
                                          return continueIn(context(), byokFallback(),
                                                            [hostedFirst](const Resolved& own) -> QFuture<Resolved> {
                                                              // A build error is passed on and not covered up by
                                                              // the hosted provider, so a writer who chose their
                                                              // own provider sees the problem and the text does
                                                              // not go elsewhere. Only an empty result moves on to
                                                              // hostedFirst.
                                                              if (!own.ok() || own.value()) return QtFuture::makeReadyFuture(own);
                                                              return hostedFirst();
                                                            })
                                              .unwrap();
                                        })
                          .unwrap();
                    })
      .unwrap();
}

// Used wherever the chat reports a spent budget. The date is the local one, taken from the
// injected clock, and without a budget cubit a default state supplies the reset label.
std::string AiChatBloc::budgetText() const {
  const QDate today = QDateTime::fromMSecsSinceEpoch(services_.wallClock->nowUs() / 1000, Qt::LocalTime).date();
  const AiBudgetState budget = services_.budget ? services_.budget->state() : AiBudgetState{};
  return budgetExhaustedMessage(budget.resetDateLabel(today));
}

// Does nothing when no project is loaded or there is no history store. A failed save is only
// logged, so the conversation on screen stays usable.
void AiChatBloc::storeConversation(const std::vector<ChatMessage>& messages) {
  const std::optional<std::string> projectId = state().projectId;
  if (!projectId || !services_.history) return;
  if (auto saved = services_.history->saveHistory(*projectId, messages); !saved) {
    logChat(QStringLiteral("The conversation of %1 could not be saved").arg(QString::fromStdString(*projectId)));
  }
}

// Streaming -------------------------------------------------------------------

namespace {

// Shortens long strings at any depth of a JSON value by calling itself on arrays and objects.
// Numbers, booleans and null come back unchanged.
Json boundedArgument(const Json& value) {
  if (value.is_string()) {
    // The limit is counted in QString's UTF-16 units, not in UTF-8 bytes, so the cut cannot land
    // inside a multi-byte sequence.
    const QString text = QString::fromStdString(value.get<std::string>());
    if (text.size() <= static_cast<qsizetype>(kSentArgumentExcerpt)) return value;
    qsizetype cut = static_cast<qsizetype>(kSentArgumentExcerpt);
    // A character outside the basic plane takes two units, and half of one is not valid text. With
    // a limit of 10 and an emoji at positions 9 and 10, position 9 is a high surrogate, so the cut
    // moves to 9 and the emoji is dropped whole.
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    // The note tells the model that text is missing and how long it was. arg() applies to the note
    // alone, so a %1 in the writer's own text is left as it is.
    return (text.left(cut) + QStringLiteral("… [%1 characters in all; the whole text is in the project]").arg(text.size()))
        .toStdString();
  }
  if (value.is_object() || value.is_array()) {
    Json out = value;
    // The limit holds for each string by itself, so an argument with many short strings is sent
    // whole.
    for (auto& item : out) item = boundedArgument(item);
    return out;
  }
  return value;
}

}  // namespace

// Works on a copy, so the conversation that is shown and stored keeps its full arguments. Only
// tool call arguments are shortened; the messages' own content is sent in full.
std::vector<ChatMessage> boundedForSending(const std::vector<ChatMessage>& messages) {
  std::vector<ChatMessage> sent = messages;
  for (ChatMessage& message : sent) {
    if (!message.toolCalls) continue;
    for (AiToolCall& call : *message.toolCalls) call.arguments = boundedArgument(call.arguments);
  }
  return sent;
}

// Starts a reply and replaces the one before it. The stream callbacks never touch the state
// themselves: they add events, and the handlers below build the buffer and the final message. The
// caller emits the streaming state and sets activeProvider_ before calling.
void AiChatBloc::streamReply(const ResolvedProvider& provider, const std::vector<ChatMessage>& messages,
                             const std::string& systemPrompt, std::optional<AiThinkingLevel> level,
                             bool hostedFallback) {
  reply_.cancel();
  // Each reply gets its own number, which its callbacks compare with the newest one. When reply 5
  // starts, a late chunk of reply 4 finds 4 != 5 and is dropped instead of mixing into the new
  // text.
  const int generation = ++replyGeneration_;
  AiChatOptions options;
  options.thinkingLevel = level;
  // Both conditions are needed. An own provider's error goes straight to the user, and the repeat
  // after a fallback passes false, so a second failure cannot start another fallback.
  const bool toHosted = hostedFallback && provider.isAppProvided;
  // Also false once the bloc is closed, so a late callback adds no event to it.
  auto current = [this, generation] { return generation == replyGeneration_ && !isClosed(); };
  reply_ = provider.provider->chat(boundedForSending(messages), QString::fromStdString(systemPrompt), options)
               .listen(
                   [this, current](const QString& chunk) {
                     if (current()) add(StreamChunkReceived(chunk.toStdString()));
                   },
                   [this, current, messages, systemPrompt, toHosted](const std::string& error) {
                     if (!current()) return;
                     // Cancelled first, so no completion follows an error.
                     ++replyGeneration_;
                     reply_.cancel();
                     if (toHosted) {
                       // The event carries the messages and prompt of this request, so the repeat
                       // sends the same conversation even if the state has changed since. They are
                       // the full messages; the repeat shortens its own copy.
                       add(AppAiStreamFailed(messages, systemPrompt, error));
                     } else {
                       add(StreamErrored(error));
                     }
                   },
                   [this, current] {
                     if (current()) add(StreamCompleted());
                   });
}

// Handlers --------------------------------------------------------------------

void AiChatBloc::registerConversationHandlers() {
  // Reads the stored messages at once, then fills the same LoadedConversation with the resolved
  // provider, the own provider and the project settings. The state is emitted once, when all of
  // them are in, and the model list and budget follow.
  onConcurrent<LoadChatHistory>([this](const LoadChatHistory& event, Emitter<AiChatState>& out) -> QFuture<void> {
    const std::string projectId = event.projectId;
    auto loaded = std::make_shared<LoadedConversation>();
    loaded->messages = loadConversation(projectId);
    // The emitter and the project id are captured by value, because this runs after the handler
    // has returned and its references are gone.
    auto emitLoaded = [this, out, loaded, projectId]() -> QFuture<void> {
      const bool resolved = loaded->resolved.has_value();
      // state() is read here and not at the start, so fields not named below keep changes that
      // other events made during the wait.
      AiChatState next = state().copyWith({.messages = loaded->messages,
                                           .contextToggles = loaded->toggles,
                                           .projectId = projectId,
                                           .customInstructions = loaded->instructions,
                                           .toolUseEnabled = loaded->toolUse,
                                           .toolSettings = loaded->toolSettings,
                                           .isConfigured = resolved,
                                           .isUsingProjectInstructions = loaded->usingProjectInstructions,
                                           .providerStatus = resolved ? AiProviderStatus::configured
                                                                      : AiProviderStatus::notConfigured,
                                           .appAiAvailable = hostedAvailable()});
      // Assigned directly, so that a missing provider clears the old name instead of leaving it on
      // show. The model name below is treated the same way.
      next.providerName = resolved ? std::optional<std::string>(loaded->resolved->label) : std::nullopt;
      next.modelName = loaded->own ? loaded->model : std::nullopt;
      // Must be read before the new state is emitted. Afterwards the old and new switches would be
      // equal and no newly enabled context would be found.
      const AiContextToggles before = state().contextToggles;
      out(std::move(next));
      // The project context may have been fetched with the default switches:
      // the texts of those the project's switches turned on come now.
      std::vector<std::string> turnedOn;
      for (const auto& [key, on] : loaded->toggles) {
        // A switch that was off and is now on is fetched; one that was already on is skipped.
        if (on && !contextToggleOn(before, key)) turnedOn.push_back(key);
      }
      if (!turnedOn.empty()) {
        Emitter<AiChatState> emitter = out;
        fetchEnabledContext(turnedOn, projectId, state().currentDocumentId, emitter);
      }
      auto budget = [this] {
        if (hostedAvailable()) addLater(FetchBudget());
      };
      if (!loaded->own) {
        budget();
        return readyVoid();
      }
      // The continuation holds this pointer too, which keeps the provider alive until its list
      // arrives.
      std::shared_ptr<AiProvider> provider = loaded->own->provider;
      return continueIn(context(), provider->listModels(),
                        [this, out, provider, budget](const Result<QStringList, AiProviderError>& listed) {
                          // A model list that fails leaves the one shown.
                          if (listed.ok()) {
                            std::vector<std::string> names;
                            for (const QString& model : listed.value()) names.push_back(model.toStdString());
                            out(state().copyWith({.availableModels = std::move(names)}));
                          }
                          budget();
                        });
    };
    return continueIn(context(), resolveProvider(),
                      [this, loaded, projectId, emitLoaded](const Resolved& resolved) {
                        // A failed resolution leaves the field empty, so loading a project shows
                        // the chat as not configured and raises no error.
                        if (resolved.ok()) loaded->resolved = resolved.value();
                        // The own provider is looked up separately because the model list and
                        // model name belong to it, even when the hosted provider will answer.
                        return continueIn(context(), byokFallback(),
                                          [this, loaded, projectId, emitLoaded](const Resolved& own) {
                                            if (own.ok()) loaded->own = own.value();
                                            return continueIn(context(), readProjectSettings(projectId, loaded),
                                                              emitLoaded)
                                                .unwrap();
                                          })
                            .unwrap();
                      })
        .unwrap();
  });

  // Either provider is enough for the chat to count as configured. The hosted answer is read once,
  // so whatever is emitted later agrees with it.
  onConcurrent<CheckConfiguration>([this](const CheckConfiguration&, Emitter<AiChatState>& out) -> QFuture<void> {
    const bool hosted = hostedAvailable();
    if (!services_.config) {
      out(state().copyWith({.isConfigured = hosted,
                            .providerStatus = hosted ? AiProviderStatus::configured : AiProviderStatus::notConfigured,
                            .appAiAvailable = hosted}));
      return readyVoid();
    }
    return continueIn(context(), services_.config->isConfigured(),
                      [this, hosted, out](const Result<bool, AiConfigError>& configured) -> QFuture<void> {
                        // A check that fails counts as no own provider.
                        const bool own = configured.ok() && configured.value();
                        if (!hosted && !own) {
                          out(state().copyWith({.isConfigured = false,
                                                .providerStatus = AiProviderStatus::notConfigured,
                                                .appAiAvailable = false}));
                          return readyVoid();
                        }
                        auto emitConfigured = [this, hosted, out] {
                          out(state().copyWith({.isConfigured = true,
                                                .providerStatus = AiProviderStatus::configured,
                                                .appAiAvailable = hosted}));
                        };
                        // The hosted provider alone settles the matter, so the own one is not
                        // built.
                        if (!own) {
                          emitConfigured();
                          return readyVoid();
                        }
                        // Built once: an own provider that cannot be built changes nothing.
                        return continueIn(context(), byokFallback(), [emitConfigured](const Resolved& built) {
                          if (built.ok()) emitConfigured();
                        });
                      })
        .unwrap();
  });

  // Lists the own provider's models only. Unlike the list loaded with a conversation, a failure
  // here replaces the shown list with an empty one.
  onConcurrent<LoadAvailableModels>([this](const LoadAvailableModels&, Emitter<AiChatState>& out) -> QFuture<void> {
    return continueIn(context(), byokFallback(), [this, out](const Resolved& own) -> QFuture<void> {
             if (!own.ok() || !own.value()) {
               out(state().copyWith({.availableModels = std::vector<std::string>{}}));
               return readyVoid();
             }
             std::shared_ptr<AiProvider> provider = own.value()->provider;
             return continueIn(context(), provider->listModels(),
                               [this, out, provider](const Result<QStringList, AiProviderError>& listed) {
                                 std::vector<std::string> models;
                                 if (listed.ok()) {
                                   for (const QString& model : listed.value()) models.push_back(model.toStdString());
                                 }
                                 out(state().copyWith({.availableModels = std::move(models)}));
                               });
           })
        .unwrap();
  });

  // The choice is shown once the attempt to store it has ended. A failed store is only logged, so
  // the new name still appears.
  onConcurrent<SwitchModel>([this](const SwitchModel& event, Emitter<AiChatState>& out) -> QFuture<void> {
    const std::string model = event.model;
    if (!services_.config) {
      out(state().copyWith({.modelName = model}));
      return readyVoid();
    }
    return continueIn(context(), services_.config->setSelectedModel(QString::fromStdString(model)),
                      [this, out, model](const Result<void, AiConfigError>& stored) {
                        if (!stored.ok()) logChat(QStringLiteral("The model choice could not be stored"));
                        out(state().copyWith({.modelName = model}));
                      });
  });

  // In tool mode the text is passed on to SendMessageWithTools and nothing else happens here.
  // Otherwise the provider is resolved first, so without one the user's message is not added to
  // the conversation and only an error is shown.
  onConcurrent<SendMessage>([this](const SendMessage& event, Emitter<AiChatState>& out) -> QFuture<void> {
    if (state().toolUseEnabled) {
      addLater(SendMessageWithTools(event.message));
      return readyVoid();
    }
    const std::string text = event.message;
    return continueIn(context(), resolveProvider(), [this, out, text](const Resolved& resolved) {
      if (!resolved.ok()) {
        out(state().copyWith({.error = resolved.error()}));
        return;
      }
      if (!resolved.value()) {
        out(state().copyWith({.error = kNoProviderText}));
        return;
      }
      const ResolvedProvider provider = *resolved.value();
      // Read after the provider is resolved, so messages added during the wait are part of the
      // request.
      std::vector<ChatMessage> messages = state().messages;
      messages.push_back(ChatMessage{.role = ChatRole::user, .content = text, .timestamp = DateTime::now()});
      // Emitted before the stream starts: chunks are appended to the buffer in the state, which
      // has to be empty by then.
      out(state().copyWith({.messages = messages,
                            .isStreaming = true,
                            .streamBuffer = std::string(),
                            .error = kClearField,
                            .providerName = provider.label}));
      const std::string prompt = buildSystemPrompt();
      // Kept for the end of the reply, when StreamCompleted and CancelStream take the message's
      // label from it.
      activeProvider_ = provider;
      streamReply(provider, messages, prompt, AiThinkingLevel::low, true);
    });
  });

  onConcurrent<StreamChunkReceived>([this](const StreamChunkReceived& event, Emitter<AiChatState>& out) {
    // The buffer holds the whole reply so far: "Hel" followed by "lo" gives "Hello".
    out(state().copyWith({.streamBuffer = state().streamBuffer + event.chunk}));
  });

  // Turns the buffer into an assistant message and saves the conversation. The buffer has to be
  // read before the emit that clears it, and a finished reply moves the provider status to tested.
  onConcurrent<StreamCompleted>([this](const StreamCompleted&, Emitter<AiChatState>& out) {
    // Comes before the reset below, since the budget is updated from the provider that answered.
    if (activeProvider_) updateBudgetFromProvider(*activeProvider_);
    std::vector<ChatMessage> messages = state().messages;
    ChatMessage reply{.role = ChatRole::assistant, .content = state().streamBuffer, .timestamp = DateTime::now()};
    if (activeProvider_) reply.providerLabel = activeProvider_->label;
    messages.push_back(std::move(reply));
    out(state().copyWith({.messages = messages,
                          .isStreaming = false,
                          .streamBuffer = std::string(),
                          .providerStatus = AiProviderStatus::tested,
                          .appAiAvailable = hostedAvailable()}));
    activeProvider_.reset();
    storeConversation(messages);
  });

  // The partial text is dropped with the buffer, while the user's message stays in the
  // conversation.
  onConcurrent<StreamErrored>([this](const StreamErrored& event, Emitter<AiChatState>& out) {
    const AiProviderError error = AiProviderError::fromStreamError(event.error);
    out(state().copyWith({.isStreaming = false,
                          .streamBuffer = std::string(),
                          .error = friendlyErrorMessage(error.message.toStdString())}));
  });

  // Unlike an error, a stop by the user keeps what has arrived: a non-empty buffer becomes an
  // assistant message with the provider's label. An empty one adds no message.
  onConcurrent<CancelStream>([this](const CancelStream&, Emitter<AiChatState>& out) {
    reply_.cancel();
    // Callbacks of the cancelled reply that are already on their way now fail their number check,
    // so no chunk or completion is added after the stop.
    ++replyGeneration_;
    // A tool turn still waiting for its reply is abandoned: nothing it asks for runs.
    ++turnGeneration_;
    if (!state().streamBuffer.empty()) {
      std::vector<ChatMessage> messages = state().messages;
      ChatMessage partial{.role = ChatRole::assistant, .content = state().streamBuffer, .timestamp = DateTime::now()};
      if (activeProvider_) partial.providerLabel = activeProvider_->label;
      messages.push_back(std::move(partial));
      out(state().copyWith({.messages = std::move(messages), .isStreaming = false, .streamBuffer = std::string()}));
    } else {
      out(state().copyWith({.isStreaming = false, .streamBuffer = std::string()}));
    }
    activeProvider_.reset();
  });

  onConcurrent<ClearHistory>([this](const ClearHistory&, Emitter<AiChatState>& out) {
    // A reply still streaming goes on.
    out(state().copyWith(
        {.messages = std::vector<ChatMessage>{}, .streamBuffer = std::string(), .error = kClearField}));
    // Without a loaded project there is no stored copy to remove, and only the conversation in
    // memory is cleared.
    if (const std::optional<std::string> projectId = state().projectId) clearStoredConversation(*projectId);
  });

  // Ends in one of three ways: an error when there is no own provider, an immediate repeat with
  // the own provider, or a held request that waits for the user's answer.
  onConcurrent<AppAiStreamFailed>([this](const AppAiStreamFailed& event, Emitter<AiChatState>& out) -> QFuture<void> {
    const AiProviderError error = AiProviderError::fromStreamError(event.error);
    const bool budget = isBudgetFailure(error);
    const std::vector<ChatMessage> messages = event.messages;
    const std::string prompt = event.systemPrompt;
    // An empty error text gets a fixed sentence, so the user does not see a blank message.
    const std::string errorText = event.error.empty() ? std::string("AI request failed.") : error.message.toStdString();
    return continueIn(context(), byokFallback(), [this, out, budget, messages, prompt, errorText](const Resolved& own) {
      if (!own.ok() || !own.value()) {
        out(state().copyWith({.isStreaming = false,
                              .streamBuffer = std::string(),
                              .error = budget ? budgetText() : friendlyErrorMessage(errorText)}));
        return;
      }
      const ResolvedProvider provider = *own.value();
      // Consent is needed only for a spent budget. A timeout is repeated at once even when
      // fallbackConsent_ is false; a budget failure with the same flag is held.
      if (!budget || fallbackConsent_) {
        activeProvider_ = provider;
        // The buffer is cleared so that the hosted provider's half reply does not run into the new
        // one. isStreaming is left alone because the reply goes on.
        out(state().copyWith({.streamBuffer = std::string(), .providerName = provider.label}));
        // No thinking level is passed to the own provider, and false makes this the last attempt.
        streamReply(provider, messages, prompt, std::nullopt, false);
        return;
      }
      // The false records that the request came from chat mode, so an approval resumes it with
      // streamReply and not with the tool loop.
      heldRequest_ = HeldRequest{messages, prompt, false};
      out(state().copyWith({.isStreaming = false, .streamBuffer = std::string(), .budgetFallbackPending = true}));
    });
  });

  onConcurrent<BudgetFallbackApproved>(
      [this](const BudgetFallbackApproved&, Emitter<AiChatState>& out) -> QFuture<void> {
        // AppAiStreamFailed reads this flag: while it is set, a further budget failure goes to the
        // own provider without a question.
        fallbackConsent_ = true;
        // The provider is built now and not kept with the held request, so settings changed while
        // the question was open take effect.
        return continueIn(context(), byokFallback(), [this, out](const Resolved& own) -> QFuture<void> {
                 if (!own.ok() || !own.value()) {
                   // Dropped along with the question, so a later approval cannot send this old
                   // request.
                   heldRequest_.reset();
                   out(state().copyWith({.error = budgetText(), .budgetFallbackPending = false}));
                   return readyVoid();
                 }
                 const ResolvedProvider provider = *own.value();
                 activeProvider_ = provider;
                 out(state().copyWith(
                     {.streamBuffer = std::string(), .providerName = provider.label, .budgetFallbackPending = false}));
                 // Taking the request empties the slot before anything is sent, so a second
                 // approval finds nothing and does not send it twice.
                 std::optional<HeldRequest> held = std::exchange(heldRequest_, std::nullopt);
                 if (!held) return readyVoid();
                 // Streaming was switched off while the question was open. It is switched on again
                 // only when there is a request to send, otherwise the panel would wait for a
                 // reply that never comes.
                 out(state().copyWith({.isStreaming = true}));
                 // A tool turn goes back into its loop with the held messages; the held system
                 // prompt is used only by the chat-mode branch below.
                 if (held->fromToolTurn) return executeToolLoop(provider, std::move(held->messages), out);
                 streamReply(provider, held->messages, held->systemPrompt, std::nullopt, false);
                 return readyVoid();
               })
            .unwrap();
      });

  onConcurrent<BudgetFallbackDeclined>([this](const BudgetFallbackDeclined&, Emitter<AiChatState>& out) {
    // The held request is discarded unsent, and the user sees the budget message with its reset
    // date.
    heldRequest_.reset();
    out(state().copyWith({.error = budgetText(), .budgetFallbackPending = false}));
  });
}

}  // namespace tellwick::ai
