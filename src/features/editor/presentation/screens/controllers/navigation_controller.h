#pragma once

// Where a chosen document opens.
// Contract: a folder of the binder opens in read-through (`readThrough`);
// a character, location or organization opens its mirror's profile, or that
// list when no mirror row is found (a failed look-up reads as none); a
// research document opens the viewer; a compendium entry its profile; a
// legacy faction the organization's mirror. Each of those writes the unsaved
// edits first (`saveFirst`). Anything else, and a document the binder does
// not hold, opens in the editor, leaving read-through first. Every route
// carries the project's id. `redirectIfElsewhere` sends a document just
// opened in the editor to its compendium or faction page, one frame later.
// Log lines carry ids and kinds only.

#include <QMap>
#include <QString>

#include <functional>
#include <string>

#include "features/binder/bloc/binder_state.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::editor {

class NavigationController {
 public:
  struct Inputs {
    QString projectId;
    std::function<const binder::BinderState*()> binderState;
    // The mirrors' look-ups; unset, none is found.
    database::AppDatabase* database = nullptr;
    std::function<void(const QString& routeName, const QMap<QString, QString>& parameters)> goNamed;
    std::function<void()> saveFirst;
    std::function<void(const std::string& folderId)> readThrough;
    std::function<bool()> isReadThrough;
    std::function<void()> leaveReadThrough;
    // Runs an action one frame later.
    std::function<void(std::function<void()>)> afterFrame;
    std::function<void(const QString&)> log;
  };

  explicit NavigationController(Inputs inputs);

  void navigateToDocument(const std::string& documentId);
  void redirectIfElsewhere(const binder::DocumentEntity& document);
  // The named route with the project's id added.
  void goNamed(const char* routeName, const QMap<QString, QString>& parameters = {});
  void goToMirror(binder::DocumentType type, const std::string& documentId);

 private:
  void log(const QString& message) const;

  Inputs inputs_;
};

}  // namespace tellwick::editor
