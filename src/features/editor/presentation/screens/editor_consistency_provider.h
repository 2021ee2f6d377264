#pragma once

// Which provider the editor's consistency check asks: the writer's own when
// they chose it over the hosted one and it is set up; else the hosted one
// while a writer is signed in to a configured backend; else whatever the AI
// settings build; else none (the screen then opens the AI settings).

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>

#include "platform/result/result.h"

namespace tellwick::ai {
class AiConfigRepository;
class AiProvider;
}  // namespace tellwick::ai

namespace tellwick::editor {

using ConsistencyProviderChoice = std::function<QFuture<Result<std::shared_ptr<ai::AiProvider>, QString>>()>;

// `hosted` gives the hosted provider, or null while nobody is signed in or
// the backend is not configured. `config` may be null (no settings store).
ConsistencyProviderChoice chooseConsistencyProvider(std::shared_ptr<ai::AiConfigRepository> config,
                                                    std::function<std::shared_ptr<ai::AiProvider>()> hosted);

}  // namespace tellwick::editor
