#pragma once

// Keeps a side panel on the editor's live document: it listens to the
// document of whichever view the controller has, moves when the controller
// gets another view or the view another document, and folds every change of
// one event-loop turn into one refresh.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "features/editor/presentation/controllers/editor_controller.h"

namespace tellwick::editor {

class LiveDocumentFollower : public QObject {
  Q_OBJECT

 public:
  // Follows nothing until it is given a controller.
  explicit LiveDocumentFollower(std::function<void()> refresh, QObject* parent = nullptr);
  ~LiveDocumentFollower() override;

  // Another controller: listens to its document and refreshes at once.
  void setController(EditorController* controller);
  EditorController* controller() const { return controllerAlive() ? controller_ : nullptr; }
  // The live document, or null while there is no view.
  MutableDocument* document() const;
  MutableDocumentComposer* composer() const;
  // Refreshes now, dropping a refresh that was waiting.
  void refreshNow();
  bool refreshPending() const { return timer_.isActive(); }

 private:
  bool controllerAlive() const { return controller_ && !controllerLifetime_.expired(); }
  void bindView();
  void unbindView();
  void bindDocument();
  void unbindDocument();

  EditorController* controller_ = nullptr;
  std::weak_ptr<const int> controllerLifetime_;
  int viewListener_ = 0;
  QPointer<BravaEditorWidget> view_;
  QMetaObject::Connection replacedConnection_;
  std::weak_ptr<MutableDocument> document_;
  int documentListener_ = 0;
  std::function<void()> refresh_;
  QTimer timer_;
};

}  // namespace tellwick::editor
