#pragma once

// The Compendium section's list: a search over titles and entity ids, the
// entries in sections by kind, the empty state, and the create sheet and
// name dialog. The rows are one virtualised list: a keystroke filters the
// entries kept per delivery and repaints only the visible rows.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/ttrpg/domain/compendium_hub_rules.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QToolButton;

namespace tellwick::ttrpg {

struct CompendiumHubScreenServices {
  // Creates the entry; calls back with the new entry's id once it is in the
  // list, or none when the list has not got it yet.
  std::function<void(CompendiumDocumentType kind, const QString& name,
                     std::function<void(std::optional<std::string> documentId)> done)>
      onCreate;
  std::function<void(const std::string& documentId)> openEntry;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  // The name dialog; none when cancelled. Tests replace it.
  std::function<std::optional<QString>(QWidget* context, CompendiumDocumentType kind)> askName;
};

class CompendiumHubScreen : public QWidget {
  Q_OBJECT

 public:
  explicit CompendiumHubScreen(CompendiumHubScreenServices services, QWidget* parent = nullptr);

  void setEntries(std::vector<CompendiumHubEntry> entries);
  void setQobSystem(bool qob) { qob_ = qob; }
  const std::vector<CompendiumHubEntry>& entries() const { return entries_; }

  QLineEdit* searchField() const { return search_; }
  QListWidget* sectionsList() const { return list_; }
  // "empty", "sections" or "noMatch".
  QString shownState() const;
  QLabel* noMatchLabel() const { return noMatch_; }
  std::vector<CompendiumDocumentType> creatableTypes() const { return creatableCompendiumTypes(qob_); }

  // The create sheet over the window; its rows are buttons named for the kind.
  QWidget* showCreateMenu();
  void createEntry(CompendiumDocumentType kind);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void placeAddButton();
  void activate(QListWidgetItem* item);

  CompendiumHubScreenServices services_;
  std::vector<CompendiumHubEntry> entries_;
  bool qob_ = false;
  bool tutorialAsked_ = false;
  QLineEdit* search_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QListWidget* list_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* noMatch_ = nullptr;
  QToolButton* add_ = nullptr;
};

// The name example shown in a new entry's name field.
QString compendiumNameExample(CompendiumDocumentType kind);
// "New <Label>": the Name field; Enter or "Create" gives the trimmed text.
std::optional<QString> askCompendiumEntryName(QWidget* context, CompendiumDocumentType kind);

}  // namespace tellwick::ttrpg
