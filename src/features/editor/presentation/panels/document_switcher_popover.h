#pragma once

// The project's documents by title, dropping from the document title in the
// app bar: type part of a title, move with the arrow keys, Enter or a click
// opens the document, Escape or a press outside closes the list.

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/binder/bloc/binder_state.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPropertyAnimation;

namespace tellwick::editor {

// The binder's documents without folders, by sort order, whose lower-cased
// title contains the trimmed, lower-cased query (every one for a blank
// query); none unless the binder is loaded.
std::vector<const binder::DocumentEntity*> documentSwitcherMatches(const binder::BinderState& binder,
                                                                   const QString& query);

class DocumentSwitcherPopover : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 320;
  static constexpr int kMaxHeight = 400;
  static constexpr int kRowHeight = 48;

  // `binder` is read each time the list is filtered; it may give null (not loaded).
  DocumentSwitcherPopover(std::function<const binder::BinderState*()> binder,
                          std::optional<std::string> currentDocumentId, const ThemeData& theme,
                          std::function<void(const std::string&)> onSelect, std::function<void()> onDismiss,
                          QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QListWidget* list() const { return list_; }
  QLabel* emptyLabel() const { return empty_; }
  // -1 when no row is highlighted.
  int highlightedIndex() const { return highlighted_; }
  const std::optional<std::string>& currentDocumentId() const { return current_; }
  const ThemeData& theme() const { return theme_; }
  QStringList titles() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool handleKey(QKeyEvent* event);
  void updateFilteredDocs(const QString& query);
  void moveHighlight(int step);
  void ensureVisible();
  void select(int row);
  void fitHeight();

  std::function<const binder::BinderState*()> binder_;
  std::optional<std::string> current_;
  ThemeData theme_;
  std::function<void(const std::string&)> onSelect_;
  std::function<void()> onDismiss_;
  QLineEdit* search_ = nullptr;
  QListWidget* list_ = nullptr;
  QLabel* empty_ = nullptr;
  QPropertyAnimation* scroll_ = nullptr;
  int highlighted_ = -1;
  std::vector<std::string> ids_;
};

// Keeps at most one switcher, 40 below the title area's top-left, over a
// transparent layer on the whole window that closes it when pressed.
class DocumentSwitcherHost : public QObject {
  Q_OBJECT

 public:
  explicit DocumentSwitcherHost(QObject* parent = nullptr);
  ~DocumentSwitcherHost() override;

  // Closes a switcher already shown first. `onSelected` runs after it has closed.
  void show(QWidget* window, QWidget* titleArea, std::function<const binder::BinderState*()> binder,
            std::optional<std::string> currentDocumentId, const ThemeData& theme,
            std::function<void(const std::string&)> onSelected);
  void dismiss();
  DocumentSwitcherPopover* current() const { return popover_; }
  QWidget* layer() const { return layer_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();

  QPointer<DocumentSwitcherPopover> popover_;
  QPointer<QWidget> layer_;
  QPointer<QWidget> window_;
  QPointer<QWidget> title_;
};

}  // namespace tellwick::editor
