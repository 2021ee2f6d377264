#pragma once

// What the window does before it closes: every open editor writes its
// unsaved edits, and while text whose write failed is still waiting the
// writer is asked whether to wait with the window open, try again or quit
// anyway.

#include <QString>
#include <functional>

class QWidget;

namespace tellwick::editing {
class PendingSaves;
enum class WriteFailure;
}

namespace tellwick {

enum class QuitAnswer { wait, tryAgain, quitAnyway };

inline constexpr char kQuitPendingQuestion[] = "Some changes could not be saved yet.";

// True when the window may close: everything is stored, or the writer chose
// to quit anyway; false when the writer chose to wait. `pending` may be null;
// `ask` is asked once per round while content is still waiting, with the
// words that say what waits and why.
bool writeBeforeQuit(editing::PendingSaves* pending, const std::function<QuitAnswer(const QString& details)>& ask);

// Why the waiting text could not be stored, and what lets it be; empty when
// the cause is none the writer can act on.
QString quitPendingReason(editing::WriteFailure failure);

// Which documents wait, then why: the words beneath the question.
QString quitPendingDetails(const editing::PendingSaves& pending);

// The question as a dialog over `parent`, with `details` beneath it.
QuitAnswer askQuitWithPendingSaves(QWidget* parent, const QString& details = {});

}  // namespace tellwick
