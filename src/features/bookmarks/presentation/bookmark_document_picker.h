#pragma once

// "Add Bookmark": the project's documents out of the trash, without the
// current one and without folders, searched by title, and an optional
// label. The selection survives a search that hides it.

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/widgets/home_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::bookmarks {

struct BookmarkPickerResult {
  std::string documentId;
  std::string label;  // trimmed, possibly empty
};

// A document the picker may offer.
struct PickerDocument {
  std::string id;
  std::string title;
  std::string documentType;  // the stored text
  bool isFolder = false;
};

// The project's documents out of the trash in binder order; none when they cannot be read.
using PickerDocumentSource = std::function<std::optional<std::vector<PickerDocument>>(const std::string& projectId)>;
// Read through the document queries of `db`, which must outlive the source.
PickerDocumentSource pickerDocumentsFrom(database::AppDatabase& db);

// One dense row: the type's icon, the title and the stored type below it.
class PickerDocumentRow : public QAbstractButton {
  Q_OBJECT

 public:
  PickerDocumentRow(const PickerDocument& document, const ThemeData& theme, QWidget* parent = nullptr);
  const std::string& documentId() const { return id_; }
  QString titleText() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ThemeData theme_;
  std::string id_;
  QString icon_;
  QLabel* title_ = nullptr;
};

class BookmarkDocumentPickerDialog : public projects::HomeDialog {
  Q_OBJECT

 public:
  BookmarkDocumentPickerDialog(std::string projectId, std::string currentDocumentId, PickerDocumentSource documents,
                               const ThemeData& theme, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QLineEdit* labelField() const { return label_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* cancelButton() const { return cancel_; }
  QLabel* emptyLabel() const { return empty_; }
  bool isLoading() const { return loading_; }
  // The rows listed now, in offered order.
  const std::vector<PickerDocumentRow*>& rows() const { return rows_; }
  const std::optional<std::string>& selectedId() const { return selected_; }
  std::optional<BookmarkPickerResult> result() const { return result_; }

  void select(const std::string& documentId);
  void submit();

 private:
  void loadDocuments();
  void onSearchChanged();
  void rebuildList();

  std::string projectId_;
  std::string currentDocumentId_;
  PickerDocumentSource source_;
  std::vector<PickerDocument> offered_;
  std::vector<PickerDocument> listed_;
  std::vector<PickerDocumentRow*> rows_;
  std::optional<std::string> selected_;
  bool loading_ = true;
  QLineEdit* search_ = nullptr;
  QLineEdit* label_ = nullptr;
  QStackedLayout* pages_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QWidget* listPage_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::optional<BookmarkPickerResult> result_;
};

// The icon of a stored document type (an unknown type counts as a chapter).
QString pickerDocumentIcon(const std::string& documentType);

// Opens the picker on the window's modal layer; `done` gets the result, or
// none after "Cancel" or a dismissal.
QPointer<BookmarkDocumentPickerDialog> showBookmarkDocumentPicker(
    QWidget* context, const std::string& currentDocumentId, const std::string& projectId, PickerDocumentSource documents,
    const ThemeData& theme, std::function<void(std::optional<BookmarkPickerResult>)> done);

}  // namespace tellwick::bookmarks
