/*
 * Picks the provider for the consistency check in steps that each wait for a settings answer. Each
 * call of the returned function starts its own promise and hands out its future; the lambdas share
 * the promise, so it outlives the call. The path ends either in the hosted provider or in
 * buildKeyed, and both add one result and finish.
 */
#include "features/editor/presentation/screens/editor_consistency_provider.h"

#include <QCoreApplication>
#include <QPromise>

#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "platform/state/continue_in.h"

namespace tellwick::editor {

namespace {

using Choice = Result<std::shared_ptr<ai::AiProvider>, QString>;

// The tests run from left to right, so a result is read only once the future is known to hold one.
template <class T>
bool answered(const QFuture<Result<T, ai::AiConfigError>>& future) {
  return !future.isCanceled() && future.resultCount() > 0 && future.result().ok();
}

// The keyed provider the settings build; none when they are incomplete.
// Continuations run on the UI thread, where the providers' networks live.
void buildKeyed(const std::shared_ptr<ai::AiConfigRepository>& config, std::shared_ptr<QPromise<Choice>> promise) {
  if (!config) {
    // A null provider here is a successful answer meaning "none", distinct from the failure with a
    // message that a broken settings read gives.
    promise->addResult(Choice(std::shared_ptr<ai::AiProvider>()));
    promise->finish();
    return;
  }
  continueIn(QCoreApplication::instance(), config->buildActiveProvider(), [promise](QFuture<Result<std::shared_ptr<ai::AiProvider>, ai::AiConfigError>> built) {
    if (built.isCanceled() || built.resultCount() == 0) {
      promise->addResult(Choice(fail(QStringLiteral("the AI settings could not be read"))));
    } else if (!built.result().ok()) {
      promise->addResult(Choice(fail(built.result().error().message)));
    } else {
      promise->addResult(Choice(built.result().value()));
    }
    promise->finish();
  });
}

}  // namespace

ConsistencyProviderChoice chooseConsistencyProvider(std::shared_ptr<ai::AiConfigRepository> config,
                                                    std::function<std::shared_ptr<ai::AiProvider>()> hosted) {
  return [config, hosted] {
    auto promise = std::make_shared<QPromise<Choice>>();
    promise->start();
    QFuture<Choice> future = promise->future();
    // The fallback for every case in which the writer's own provider isn't used; without a hosted
    // one it still ends in the settings.
    auto hostedOrKeyed = [config, hosted, promise] {
      if (std::shared_ptr<ai::AiProvider> provider = hosted ? hosted() : nullptr) {
        promise->addResult(Choice(std::move(provider)));
        promise->finish();
        return;
      }
      buildKeyed(config, promise);
    };
    if (!config) {
      hostedOrKeyed();
      return future;
    }
    // An explicit choice of the writer's own provider wins over the hosted one.
    continueIn(QCoreApplication::instance(), config->getPreferOwnProvider(),
               [config, promise, hostedOrKeyed](QFuture<Result<std::optional<bool>, ai::AiConfigError>> prefer) {
      // A failed read and a choice never stored both count as "no": an empty optional becomes
      // false and leads to hostedOrKeyed.
      if (!answered(prefer) || !prefer.result().value().value_or(false)) return hostedOrKeyed();
      continueIn(QCoreApplication::instance(), config->isConfigured(),
                 [config, promise, hostedOrKeyed](QFuture<Result<bool, ai::AiConfigError>> configured) {
        if (!answered(configured) || !configured.result().value()) return hostedOrKeyed();
        buildKeyed(config, promise);
      });
    });
    return future;
  };
}

}  // namespace tellwick::editor
