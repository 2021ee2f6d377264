#pragma once

// The studio's Documents step: a tick box per compilable binder item in tree
// order, indented by depth, the tabletop compendium entries in a section of
// their own, the active filters as removable chips and the selection's word
// total. Tiles are made once; a change of settings only re-ticks and
// re-filters them, so a large binder costs nothing while other fields change.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

#include "features/export/domain/entities/export_health_checks.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tellwick {
class FlowLayout;
}

namespace tellwick::exporting {

// One document's row: tick box, kind icon, title with its format badge and
// the "<n> words • <kind> • <section>" line.
class CompileDocumentTile : public QAbstractButton {
  Q_OBJECT

 public:
  CompileDocumentTile(const CompileDocumentFacts& facts, QWidget* parent = nullptr);
  const QString& documentId() const { return id_; }
  QString subtitle() const { return subtitle_; }
  QString badge() const { return badge_; }
  QString kindIcon() const { return icon_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString id_;
  QString title_;
  QString subtitle_;
  QString badge_;
  QString icon_;
  bool iconOutlined_ = false;
  int indent_ = 0;
};

// "Chapter" and "description" for a chapter, a compendium kind's own label
// and icon for an entry.
struct CompileDocumentKind {
  QString label;
  QString icon;  // icon-font name
  bool outlined = false;
};
CompileDocumentKind compileDocumentKind(const CompileDocumentFacts& facts);

struct CompileDocumentsStepCallbacks {
  // A tile ticked or unticked: the new selection, stored without syncing
  // the title and author fields.
  std::function<void(const DocumentIdSet&)> selectionToggled;
  // "Select all", "Clear all" and a removed filter chip: new settings.
  std::function<void(const CompileSettings&)> update;
};

class CompileDocumentsStep : public QWidget {
  Q_OBJECT

 public:
  // `documents` in the order they are listed (binder tree order).
  CompileDocumentsStep(std::vector<CompileDocumentFacts> documents, const CompileSettings& settings,
                       CompileDocumentsStepCallbacks callbacks, QWidget* parent = nullptr);

  void setSettings(const CompileSettings& settings);

  QPushButton* selectAllButton() const { return selectAll_; }
  QPushButton* clearAllButton() const { return clearAll_; }
  QAbstractButton* compendiumHeader() const { return compendiumHeader_; }
  bool compendiumExpanded() const { return compendiumExpanded_; }
  // Tiles in listed order (compendium entries last), shown or not.
  const std::vector<CompileDocumentTile*>& tiles() const { return tiles_; }
  CompileDocumentTile* tile(const QString& id) const;
  // The ids whose tiles show now.
  QStringList visibleIds() const;
  // The filter chips in order, their texts "Status: draft", "Label: blue".
  std::vector<QAbstractButton*> filterChips() const;
  QLabel* showingLine() const { return showing_; }
  QLabel* wordTotal() const { return wordTotal_; }
  QLabel* compendiumNote() const { return compendiumNote_; }

 private:
  void toggleCompendium();
  void applyFilters();
  void applySelection();
  void rebuildFilterChips();

  std::vector<CompileDocumentFacts> documents_;  // compilable only
  CompileSettings settings_;
  CompileDocumentsStepCallbacks callbacks_;
  bool compendiumExpanded_ = false;
  bool firstSet_ = true;

  std::vector<CompileDocumentTile*> tiles_;
  std::vector<bool> visible_;
  QPushButton* selectAll_ = nullptr;
  QPushButton* clearAll_ = nullptr;
  QWidget* filterBox_ = nullptr;
  FlowLayout* filterChips_ = nullptr;
  QLabel* showing_ = nullptr;
  QWidget* compendium_ = nullptr;
  QAbstractButton* compendiumHeader_ = nullptr;
  QLabel* compendiumTitle_ = nullptr;
  QLabel* compendiumNote_ = nullptr;
  QWidget* compendiumTiles_ = nullptr;
  QWidget* wordBox_ = nullptr;
  QLabel* wordTotal_ = nullptr;
};

}  // namespace tellwick::exporting
