#pragma once

// The screen's split view (a second document beside the first) and its
// floating quick-reference panels.
// Contract: `show` makes the manager once, moving the screen's page into
// its first pane; `release` lets it go, puts the page back first in the
// editor stack and gives the view the keys, the second pane's save finishing
// before the manager is deleted. While shown, a new document in the primary
// holder is refused by the second pane from now on, and let go by it when it
// shows that one already. The quick-reference panels sit over the whole
// stack; they know the documents of both panes. `openQuickReference` opens
// a stored document's panel, or says the document is not found. The
// controller reads what the manager and the panels need through `editorServices`,
// `editorInputs` and its shared services, and reaches nothing else.
// The shared services (the database, the assistant's edits, the research
// files) are those `setServices` gave; each part left unset comes from
// `completeServices` whenever it is needed, so one the screen finds later
// still arrives. `registerPrimaryForAiEdits` keeps the primary pane
// registered with the assistant's edits under one document at a time:
// another document drops the earlier pair first, none lets go.
// The split's one fact is its flag, off at first, with the active pane
// (primary at first, primary again whenever the flag turns off). `toggle`,
// `close` and `openBeside` change the flag and tell `splitChanged` (the
// manager follows it there), then `flagChanged`; `close` also clears the
// second pane first and gives the page the keys after a frame. `openBeside`
// refuses the primary pane's document ("Document already open in the primary
// pane" through `refused`), else turns the split on and loads the document
// into the second pane after a frame. A second pane is made active only
// while the split is on. Keys and saves act on the active pane: the second
// pane's controller (none when it cannot be edited) and its save, which,
// when it has nothing to save, leaves the save to the primary pane.

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "core/theme/theme_data.h"
#include "core/utils/app_snack_bar.h"
#include "features/editor/data/editor_action_registry.h"
#include "features/editor/presentation/panels/split_editor_manager.h"
#include "platform/stream/stream.h"

class QWidget;

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::ai {
class AiEditCoordinator;
}

namespace tellwick::research {
class ResearchFileStorage;
}

namespace tellwick::editing {
class EditorBloc;
class QuickReferenceCubit;
class QuickReferenceOverlay;
}  // namespace tellwick::editing

namespace tellwick::editor {

class EditorController;

class SplitViewController {
 public:
  struct Services {
    database::AppDatabase* database = nullptr;
    std::shared_ptr<ai::AiEditCoordinator> aiEdits;
    std::shared_ptr<research::ResearchFileStorage> researchFiles;
  };

  struct Inputs {
    // Fresh for each manager; the controller adds the shared services.
    std::function<SplitEditorServices()> editorServices;
    // The screen's side of the inputs; the controller sets the primary view.
    std::function<SplitEditorInputs()> editorInputs;
    std::shared_ptr<editing::EditorBloc> primaryBloc;
    std::function<std::optional<QString>()> primaryDocumentId;
    // Fills the parts of `have` that are unset where it can.
    std::function<void(Services& have)> completeServices;
    std::function<ThemeData()> theme;
    // After the page is back: the layers that sit over it are raised again.
    std::function<void()> raiseOverlays;
    // The page's view takes the keys.
    std::function<void()> focusPrimary;
    std::function<void(const QString& message, SnackBarLevel level)> notice;

    // The flag's wiring (the screen's replaceable split hooks behind it).
    std::function<void(bool on)> splitChanged;
    std::function<void()> flagChanged;
    std::function<void()> clearSecondary;
    std::function<void(const std::string& documentId)> loadSecondary;
    // True when the second pane saved.
    std::function<bool()> saveSecondary;
    std::function<EditorController*()> secondaryController;
    EditorController* primaryController = nullptr;
    std::function<void()> savePrimary;
    std::function<void()> requestPrimaryFocus;
    std::function<void(const QString& message)> refused;
    std::function<void(std::function<void()>)> afterFrame;
  };

  explicit SplitViewController(Inputs inputs);
  ~SplitViewController();
  SplitViewController(const SplitViewController&) = delete;
  SplitViewController& operator=(const SplitViewController&) = delete;

  // The stack the page sits in, and the page.
  void build(QWidget* editorStack, QWidget* page);
  void setServices(Services services);
  const Services& services();
  void registerPrimaryForAiEdits(const std::optional<QString>& documentId);
  void show();
  void release();
  SplitEditorManager* manager() const { return manager_; }

  bool isSplitView() const { return splitView_; }
  editing::ActivePane activePane() const { return activePane_; }
  void toggle();
  void close();
  // Beside the current document.
  void openBeside(const std::string& documentId);
  void activePaneChanged(editing::ActivePane pane);
  void saveActivePane();
  EditorController* activeController() const;

  void openQuickReference(const QString& documentId);
  // A document the screen read already.
  void openQuickReferencePanel(const std::string& content, const std::string& documentId, const QString& title);
  editing::QuickReferenceOverlay* quickReferenceOverlay() const { return quickReferenceOverlay_; }
  editing::QuickReferenceCubit& quickReferenceCubit();
  void raiseQuickReference();

 private:
  void refreshDocumentsInPanes();
  void ensureQuickReferenceOverlay();

  void later(std::function<void()> action);
  void tellFlag();

  Inputs inputs_;
  Services services_;
  // The one document the primary pane is registered under with the assistant's edits.
  std::optional<std::string> aiEditsDocumentId_;
  bool splitView_ = false;
  editing::ActivePane activePane_ = editing::ActivePane::primary;
  QPointer<QWidget> editorStack_;
  QPointer<QWidget> page_;
  SplitEditorManager* manager_ = nullptr;
  Subscription primaryWatch_;
  std::shared_ptr<editing::QuickReferenceCubit> quickReferenceCubit_;
  QPointer<editing::QuickReferenceOverlay> quickReferenceOverlay_;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace tellwick::editor
