#pragma once

// The dialog in which a smart collection's name and criteria are set, a
// layer of the window's modal layer. It changes nothing itself: it hands
// back the result, or none when cancelled or dismissed.

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/collections/domain/collection_entity.h"

class QLineEdit;
class QPushButton;

namespace tellwick {
class ChoiceChip;
}

namespace tellwick::tags {
class TagsBloc;
}

namespace tellwick::collections {

struct CollectionEditResult {
  std::string name;  // trimmed, never empty
  FilterCriteria criteria;
};

class CollectionEditDialog : public QDialog {
  Q_OBJECT

 public:
  using Done = std::function<void(std::optional<CollectionEditResult>)>;

  // `tags` may be null (no tag chips then).
  CollectionEditDialog(std::optional<CollectionEntity> existing, std::shared_ptr<tags::TagsBloc> tags,
                       const ThemeData& theme, QWidget* parent = nullptr);

  // Opens the dialog over `context`'s window; `done` hears the result once.
  static CollectionEditDialog* show(QWidget* context, std::shared_ptr<tags::TagsBloc> tags, const ThemeData& theme,
                                    std::optional<CollectionEntity> existing, Done done);

  QLineEdit* nameField() const { return name_; }
  QLineEdit* searchField() const { return search_; }
  const std::vector<ChoiceChip*>& tagChips() const { return tagChips_; }
  const std::vector<ChoiceChip*>& statusChips() const { return statusChips_; }
  const std::vector<ChoiceChip*>& typeChips() const { return typeChips_; }
  QPushButton* submitButton() const { return submit_; }
  QPushButton* cancelButton() const { return cancel_; }
  // The result once submitted; none before (and after a refused submit).
  const std::optional<CollectionEditResult>& result() const { return result_; }

  // Empty names are refused silently; the dialog stays open.
  void submit();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ThemeData theme_;
  // Kept for the save: the editor shows no chips for these.
  FilterCriteria carried_;
  QLineEdit* name_ = nullptr;
  QLineEdit* search_ = nullptr;
  std::vector<ChoiceChip*> tagChips_;
  std::vector<ChoiceChip*> statusChips_;
  std::vector<ChoiceChip*> typeChips_;
  QPushButton* submit_ = nullptr;
  QPushButton* cancel_ = nullptr;
  OrderedSet<std::string> tagIds_;
  OrderedSet<binder::DocumentStatus> statuses_;
  OrderedSet<binder::DocumentType> types_;
  std::optional<CollectionEditResult> result_;
};

// "Draft", "Revised", "Final" and "Chapter" … "Organization", as the panel and the editor show them.
QString collectionStatusLabel(binder::DocumentStatus status);
QString collectionTypeLabel(binder::DocumentType type);

}  // namespace tellwick::collections
