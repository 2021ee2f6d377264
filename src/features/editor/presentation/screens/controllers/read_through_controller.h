#pragma once

// Read-through: the documents of a folder, of the project's top level or of a
// chosen set, one after another in place of the editor area.
// Contract: entering takes a folder's documents depth first (sub-folders read
// through, titled by the folder), the open document's folder (top-level
// documents by sort order, created time, then id, titled "Root", when it has
// none), or a chosen set ("Selection"); each document without content gets
// the stored one (`storedContent`). Every change of the mode runs `changed`
// and shows the view in the area (`area`) with the open document's font
// size, or, on leaving, removes it and runs `areaGivenBack` (through
// `present` when it is set). Opening a
// document from the view leaves the mode first, then `openDocument`. Entering
// a folder that the binder (`binder`) does not hold does nothing.

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/documents/domain/document_entity.h"

class QStackedWidget;

namespace tellwick::binder {
struct BinderLoaded;
}

namespace tellwick::editing {
struct EditorLoaded;
}

namespace tellwick::editor {

class ReadThroughView;
struct EditorReadThroughRequest;

class ReadThroughController {
 public:
  struct Inputs {
    std::function<const binder::BinderLoaded*()> binder;
    std::function<const editing::EditorLoaded*()> loaded;
    std::function<std::string(const std::string& documentId)> storedContent;
    std::function<ThemeData()> theme;
    std::function<QStackedWidget*()> area;
    std::function<void()> changed;
    std::function<void()> areaGivenBack;
    std::function<void(const std::string& documentId)> openDocument;
    // Where each state of the mode goes (none: leaving); unset, to `show`.
    std::function<void(const EditorReadThroughRequest* request)> present;
  };

  explicit ReadThroughController(Inputs inputs);
  ~ReadThroughController();
  ReadThroughController(const ReadThroughController&) = delete;
  ReadThroughController& operator=(const ReadThroughController&) = delete;

  void enterFolder(const std::string& folderId);
  void enterForCurrentDocument();
  void enterWithDocuments(std::vector<binder::DocumentEntity> documents);
  void exit();
  // What the mode shows again, after a change of the open document's font size.
  void refresh();
  // The view for the request in place of the editor area, or none to give the area back.
  void show(const EditorReadThroughRequest* request);
  // The request the mode's state stands for; its `open` is for `show` to hand on.
  EditorReadThroughRequest request();

  bool isActive() const { return active_; }
  const std::vector<binder::DocumentEntity>& documents() const { return documents_; }
  const std::optional<QString>& title() const { return title_; }
  ReadThroughView* view() const { return view_; }

 private:
  void enter(std::vector<binder::DocumentEntity> documents, QString title);
  std::vector<binder::DocumentEntity> withStoredContent(std::vector<binder::DocumentEntity> documents) const;

  Inputs inputs_;
  bool active_ = false;
  std::vector<binder::DocumentEntity> documents_;
  std::optional<QString> title_;
  QPointer<ReadThroughView> view_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
