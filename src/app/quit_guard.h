#pragma once

// What the window does before it closes: every open editor writes its
// unsaved edits, and while text whose write failed is still waiting the
// writer is asked whether to try again or quit anyway.

#include <QString>
#include <functional>

class QWidget;

namespace tellwick::editing {
class PendingSaves;
enum class WriteFailure;
}

namespace tellwick {

enum class QuitAnswer { tryAgain, quitAnyway };

inline constexpr char kQuitPendingQuestion[] = "Some changes could not be saved yet.";

// Returns when the window may close: everything is stored, or the writer
// chose to quit anyway. `pending` may be null; `ask` is asked once per round
// while content is still waiting.
void writeBeforeQuit(editing::PendingSaves* pending, const std::function<QuitAnswer()>& ask);

// Why the waiting text could not be stored, and what lets it be; empty when
// the cause is none the writer can act on.
QString quitPendingReason(editing::WriteFailure failure);

// The question as a dialog over `parent`, with `why` beneath it.
QuitAnswer askQuitWithPendingSaves(QWidget* parent, const QString& why = {});

}  // namespace tellwick
