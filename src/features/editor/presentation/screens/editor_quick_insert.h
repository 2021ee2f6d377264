#pragma once

// What the editor screen's quick insert needs from the quick-insert
// catalogue: its state holder, its default button items and its two views.
// While none is given, the menu never opens and no button shows.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tellwick::editor {

class Editor;
class MutableDocument;
class MutableDocumentComposer;

// What an insert action works on.
struct QuickInsertContext {
  MutableDocument* document = nullptr;
  MutableDocumentComposer* composer = nullptr;
  Editor* editor = nullptr;
  QString projectId;
  QStringList characters;
  QStringList locations;
  QWidget* context = nullptr;
  QString statBlockSystem;
};

struct QuickInsertItem {
  QString id;
  QString label;
  std::function<QFuture<void>(const QuickInsertContext&)> insert;
};

// The menu's and the button's state (open, expanded), held by the catalogue.
class QuickInsertHolder {
 public:
  virtual ~QuickInsertHolder() = default;
  virtual bool isMenuOpen() const = 0;
  virtual bool isFabExpanded() const = 0;
  virtual void openMenu(const QString& projectType, const QString& layoutType, const QString& statBlockSystem) = 0;
  virtual void closeMenu() = 0;
  virtual void toggleFab() = 0;
  virtual void collapseFab() = 0;
  // Told after every change of the state.
  virtual void setListener(std::function<void()> changed) = 0;
};

struct EditorQuickInsert {
  std::shared_ptr<QuickInsertHolder> holder;
  // The button's items for the project and layout type; none: no button.
  std::function<std::vector<QuickInsertItem>(const QString& projectType, const QString& layoutType)> fabDefaults;
  // The slash menu and the floating button; each calls `choose` with the item picked.
  std::function<QWidget*(std::function<void(const QuickInsertItem&)> choose, QWidget* parent)> buildMenu;
  std::function<QWidget*(const std::vector<QuickInsertItem>& items, std::function<void(const QuickInsertItem&)> choose,
                         QWidget* parent)>
      buildFab;
};

}  // namespace tellwick::editor
