#pragma once

// Prompts for the insert actions' tests: every choice is answered with
// `answer` (none: dismissed), or held back until `release`.

#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <memory>
#include <optional>

#include "features/quick_insert/domain/entities/quick_insert_context.h"

namespace tellwick::quick_insert::testing {

class ScriptedPrompts : public QuickInsertPrompts {
 public:
  QFuture<std::optional<QString>> chooseName(const QString& title, const QStringList& names) override {
    asked << title + ": " + names.join(", ");
    pending = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = pending->future();
    pending->start();
    if (!hold) release();
    return future;
  }
  void release() {
    pending->addResult(answer);
    pending->finish();
  }
  std::optional<QString> answer;
  bool hold = false;
  QStringList asked;
  std::shared_ptr<QPromise<std::optional<QString>>> pending;
};

}  // namespace tellwick::quick_insert::testing
