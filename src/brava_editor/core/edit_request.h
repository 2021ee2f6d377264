#pragma once

// Requests name what should happen; commands do it. A command reaches the
// editables through the edit context and reports what it changed through
// the executor.

#include "brava_editor/core/edit_context.h"
#include "brava_editor/core/edit_event.h"
#include "brava_editor/core/exact_cast.h"

#include <memory>
#include <vector>

namespace tellwick::editor {

class EditRequest {
 public:
  virtual ~EditRequest() = default;
  virtual QString typeName() const = 0;
  // The default text form is the type name.
  virtual QString toString() const { return typeName(); }
};

using EditRequestPtr = std::shared_ptr<const EditRequest>;
using EditRequests = std::vector<EditRequestPtr>;

enum class HistoryBehavior { undoable, nonHistorical };
QString toString(HistoryBehavior behavior);

class CommandExecutor;

// A command may keep what its first run learned (a drawn node id, the
// layout's answer), so that running it again on the same state gives the
// same result.
class EditCommand {
 public:
  virtual ~EditCommand() = default;
  virtual void execute(EditContext& context, CommandExecutor& executor) = 0;
  virtual HistoryBehavior historyBehavior() const { return HistoryBehavior::undoable; }
  virtual QString typeName() const = 0;
  // For the history's diagnostic lines; the text form unless a command says more.
  virtual QString describe() const { return toString(); }
  virtual QString toString() const { return typeName(); }
};

using EditCommandPtr = std::shared_ptr<EditCommand>;

class CommandExecutor {
 public:
  virtual ~CommandExecutor() = default;
  // Runs a sub-command to completion before returning.
  virtual void executeCommand(const EditCommandPtr& command) = 0;
  virtual void logChanges(const EditEvents& changes) = 0;
  void logChange(EditEventPtr change) { logChanges({std::move(change)}); }
};

class RequestDispatcher {
 public:
  virtual ~RequestDispatcher() = default;
  virtual void execute(const EditRequests& requests) = 0;
};

class EditReaction {
 public:
  virtual ~EditReaction() = default;
  // Requests executed here join the transaction being ended.
  virtual void modifyContent(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) {
    (void)context, (void)dispatcher, (void)changes;
  }
  // Requests executed here make a history entry of their own.
  virtual void react(EditContext& context, RequestDispatcher& dispatcher, const EditEvents& changes) {
    (void)context, (void)dispatcher, (void)changes;
  }
};

// Requests and commands that share the handler pattern: the handler answers
// a command for the requests it knows, and none for the others.
// The editor asks each handler in turn, a dozen casts for every keystroke.
template <class Request>
const Request* requestAs(const EditRequest& request) {
  return exactFirstCast<Request>(&request);
}

}  // namespace tellwick::editor
