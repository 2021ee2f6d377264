#pragma once

// The list of the project's documents that drops from the document title in
// the app bar: binder order, each with its type's icon, the open one marked.
// Choosing one opens it; a press outside closes the list and still reaches
// the page below.

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/binder_state.h"

class QListWidget;

namespace tellwick::editor {

class OutsidePressCloser;

// The documents (no folders) depth first, each before its children,
// collapsed folders included.
std::vector<const binder::DocumentEntity*> documentSwitcherEntries(const binder::BinderLoaded& binder);

class DocumentSwitcherPopover : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 320;

  DocumentSwitcherPopover(const binder::BinderLoaded& binder, const std::string& openDocumentId,
                          const ThemeData& theme, std::function<void(const std::string&)> onSelected,
                          QWidget* parent = nullptr);

  QListWidget* list() const { return list_; }
  // The row of the document, or -1.
  int rowOf(const std::string& documentId) const;

 private:
  QListWidget* list_ = nullptr;
  std::vector<std::string> ids_;
};

// Keeps at most one switcher, 40 below the title area's top-left, following
// it and hidden while it is off screen.
class DocumentSwitcherHost : public QObject {
  Q_OBJECT

 public:
  explicit DocumentSwitcherHost(QObject* parent = nullptr);
  ~DocumentSwitcherHost() override;

  // Replaces a switcher already shown. `onSelected` runs after it has closed.
  void show(QWidget* window, QWidget* titleArea, const binder::BinderLoaded& binder,
            const std::string& openDocumentId, const ThemeData& theme,
            std::function<void(const std::string&)> onSelected);
  void dismiss();
  DocumentSwitcherPopover* current() const { return popover_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();

  QPointer<DocumentSwitcherPopover> popover_;
  QPointer<QWidget> window_;
  QPointer<QWidget> title_;
  std::unique_ptr<OutsidePressCloser> closer_;
};

}  // namespace tellwick::editor
