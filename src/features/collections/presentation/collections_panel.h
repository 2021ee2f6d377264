#pragma once

// The binder's "COLLECTIONS" section: the project's smart collections, the
// create, edit and delete flows, and under the list the documents that match
// the selected collection. It changes collections only through the
// project's collections state holder.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/collections/bloc/collections_state.h"
#include "platform/stream/stream.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tellwick::tags {
class TagsBloc;
}

namespace tellwick::collections {

class CollectionsBloc;

struct CollectionsPanelInputs {
  std::shared_ptr<CollectionsBloc> bloc;
  // The project's tags; may be null (no tag chips, an empty tag map).
  std::shared_ptr<tags::TagsBloc> tags;
  // The binder's flat list while it is loaded; none otherwise.
  std::function<std::optional<std::vector<binder::DocumentEntity>>()> binderDocuments;
  // Opens a document exactly as the binder's own selection does.
  std::function<void(const std::string&)> onDocumentSelected;
};

// "<n> tags" · "Draft, Revised" · "Chapter, Scene" · "\"text\"", or "All documents".
QString collectionSummary(const FilterCriteria& criteria);

// One row of the collection list.
class CollectionItem : public QWidget {
  Q_OBJECT

 public:
  CollectionItem(const CollectionEntity& collection, bool selected, const ThemeData& theme, QWidget* parent = nullptr);
  const std::string& collectionId() const { return id_; }
  bool isSelected() const { return selected_; }
  QLabel* nameLabel() const { return name_; }
  QLabel* summaryLabel() const { return summary_; }
  QToolButton* moreButton() const { return more_; }

 signals:
  void tapped();
  void editRequested();
  void deleteRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void showMenu();

  std::string id_;
  bool selected_;
  ThemeData theme_;
  QLabel* name_ = nullptr;
  QLabel* summary_ = nullptr;
  QToolButton* more_ = nullptr;
};

// One matching document: its type's icon, title and word count.
class CollectionDocumentRow : public QWidget {
  Q_OBJECT

 public:
  CollectionDocumentRow(const binder::DocumentEntity& document, const ThemeData& theme, QWidget* parent = nullptr);
  const std::string& documentId() const { return id_; }
  QLabel* titleLabel() const { return title_; }
  // Null when the count is 0.
  QLabel* wordCountLabel() const { return words_; }

 signals:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::string id_;
  QLabel* title_ = nullptr;
  QLabel* words_ = nullptr;
};

class CollectionsPanel : public QWidget {
  Q_OBJECT

 public:
  CollectionsPanel(CollectionsPanelInputs inputs, const ThemeData& theme, QWidget* parent = nullptr);
  ~CollectionsPanel() override;

  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

  QWidget* header() const { return header_; }
  QLabel* countLabel() const { return count_; }
  QToolButton* addButton() const { return add_; }
  // Null while the panel is collapsed or the project has collections.
  QLabel* emptyText() const { return empty_; }
  const std::vector<CollectionItem*>& items() const { return items_; }
  const std::vector<CollectionDocumentRow*>& documentRows() const { return documentRows_; }
  // Null unless a collection is selected and nothing matches.
  QLabel* noMatchesText() const { return noMatches_; }

  void tap(const std::string& collectionId);
  void startCreate();
  void startEdit(const CollectionEntity& collection);
  void confirmDelete(const CollectionEntity& collection);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void apply(const CollectionsState& state);
  void rebuildBody();

  CollectionsPanelInputs inputs_;
  ThemeData theme_;
  bool expanded_ = false;
  CollectionsLoaded shown_;
  Subscription subscription_;
  QWidget* header_ = nullptr;
  QLabel* arrow_ = nullptr;
  QLabel* count_ = nullptr;
  QToolButton* add_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyColumn_ = nullptr;
  QLabel* empty_ = nullptr;
  QLabel* noMatches_ = nullptr;
  std::vector<CollectionItem*> items_;
  std::vector<CollectionDocumentRow*> documentRows_;
};

// "Delete "<name>"? This won't delete any documents."
QString deleteCollectionQuestion(const QString& name);

}  // namespace tellwick::collections
