#pragma once

// The open document's links: its own bookmarks, each leading to the document
// it points to, and its backlinks, each leading to a document that points
// here. The panel makes its own state holder, adds through the document
// picker and removes from either end; opening a document is the host's.

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/bookmarks/domain/entities/bookmark_entity.h"
#include "features/bookmarks/presentation/bookmark_document_picker.h"
#include "platform/stream/stream.h"

class QLabel;
class QVBoxLayout;

namespace tellwick {
class IconButton;
}

namespace tellwick::bookmarks {

class BookmarkRepository;
class BookmarksBloc;

// A bookmark, or a backlink (the same row seen from its target).
class BookmarkTile : public QFrame {
  Q_OBJECT

 public:
  BookmarkTile(const BookmarkEntity& bookmark, bool isBacklink, std::shared_ptr<BookmarkRepository> repository,
               const ThemeData& theme, std::function<void()> onTap, std::function<void()> onRemove,
               QWidget* parent = nullptr);

  const BookmarkEntity& bookmark() const { return bookmark_; }
  bool isBacklink() const { return isBacklink_; }
  // The document the tile leads to.
  const std::string& linkedDocumentId() const;
  QString titleText() const;
  // Empty while hidden.
  QString subtitleText() const;
  IconButton* removeButton() const { return remove_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A Tab stop: Enter or Space goes to the document, as a click does.
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void showTitle(const QString& linkedTitle);
  void elide();

  BookmarkEntity bookmark_;
  bool isBacklink_;
  std::function<void()> onTap_;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QString fullTitle_;
  QString fullSubtitle_;
  IconButton* remove_ = nullptr;
  QColor focusMark_;
};

class BookmarksPanel : public QWidget {
  Q_OBJECT

 public:
  BookmarksPanel(std::string projectId, std::string documentId, std::function<void(const std::string&)> onNavigate,
                 std::shared_ptr<BookmarkRepository> repository, PickerDocumentSource documents,
                 const ThemeData& theme, QWidget* parent = nullptr);
  ~BookmarksPanel() override;

  // Another document reloads the panel for it; the same id does nothing.
  void setDocumentId(const std::string& documentId);
  const std::string& documentId() const { return documentId_; }

  BookmarksBloc& bloc() const { return *bloc_; }
  std::vector<BookmarkTile*> tiles() const;
  // "Bookmarks (<n>)" and "Backlinks (<n>)" while loaded.
  QStringList headerTexts() const;
  QStringList emptyTexts() const;
  IconButton* addButton() const { return add_; }
  // The picker open now, if any.
  BookmarkDocumentPickerDialog* picker() const { return picker_; }

  // Opens the picker; its result adds a bookmark from the open document.
  void addBookmark();

 private:
  void render();
  QWidget* sectionHeader(const QString& icon, const QString& title, int count, bool withAdd, QWidget* parent);
  QLabel* emptyText(const QString& text, QWidget* parent);

  std::string projectId_;
  std::string documentId_;
  std::function<void(const std::string&)> onNavigate_;
  std::shared_ptr<BookmarkRepository> repository_;
  PickerDocumentSource documents_;
  ThemeData theme_;
  std::shared_ptr<BookmarksBloc> bloc_;
  Subscription stateSubscription_;
  QVBoxLayout* column_ = nullptr;
  QWidget* body_ = nullptr;
  IconButton* add_ = nullptr;
  QPointer<BookmarkDocumentPickerDialog> picker_;
};

}  // namespace tellwick::bookmarks
