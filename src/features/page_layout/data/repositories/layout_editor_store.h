#pragma once

// What the layout editor needs of storage. Reads answer at once; writes
// finish in a future, so the editor's next event waits on them and a test
// can hold a write back. A failed write is a failed future carrying a
// LayoutStoreError.

#include <QFuture>
#include <QString>
#include <stdexcept>
#include <vector>

#include "features/page_layout/data/repositories/layout_repository.h"

namespace tellwick::page_layout {

class LayoutStoreError : public std::runtime_error {
 public:
  explicit LayoutStoreError(const LayoutError& error)
      : std::runtime_error(error.message().toStdString()), error_(error) {}
  const LayoutError& error() const { return error_; }

 private:
  LayoutError error_;
};

class LayoutEditorStore {
 public:
  virtual ~LayoutEditorStore() = default;

  // Whether the document exists, is not in the trash and is the project's.
  virtual LayoutResult<bool> documentInProject(const QString& documentId, const QString& projectId) const = 0;
  virtual LayoutResult<std::vector<LayoutPage>> getPagesForDocument(const QString& documentId) const = 0;
  virtual LayoutResult<std::vector<LayoutElement>> getElementsForPage(const QString& pageId) const = 0;

  virtual QFuture<void> createPage(const LayoutPage& page) = 0;
  virtual QFuture<void> deletePage(const QString& pageId) = 0;
  virtual QFuture<void> createElement(const LayoutElement& element) = 0;
  virtual QFuture<void> updateElement(const LayoutElement& element) = 0;
  virtual QFuture<void> deleteElement(const QString& elementId) = 0;
  virtual QFuture<void> createTemplate(const LayoutTemplate& layoutTemplate) = 0;
  virtual QFuture<void> deleteTemplate(const QString& templateId) = 0;
};

// A finished write: done, or failed with the repository's error.
QFuture<void> finishedWrite(const LayoutResult<void>& result);

// The editor's storage over the layout repository; every write is done by
// the time it returns.
class RepositoryLayoutStore final : public LayoutEditorStore {
 public:
  explicit RepositoryLayoutStore(database::AppDatabase& db) : db_(&db), repository_(db) {}

  LayoutResult<bool> documentInProject(const QString& documentId, const QString& projectId) const override;
  LayoutResult<std::vector<LayoutPage>> getPagesForDocument(const QString& documentId) const override {
    return repository_.getPagesForDocument(documentId);
  }
  LayoutResult<std::vector<LayoutElement>> getElementsForPage(const QString& pageId) const override {
    return repository_.getElementsForPage(pageId);
  }
  QFuture<void> createPage(const LayoutPage& page) override { return finishedWrite(repository_.createPage(page)); }
  QFuture<void> deletePage(const QString& pageId) override { return finishedWrite(repository_.deletePage(pageId)); }
  QFuture<void> createElement(const LayoutElement& element) override {
    return finishedWrite(repository_.createElement(element));
  }
  QFuture<void> updateElement(const LayoutElement& element) override {
    return finishedWrite(repository_.updateElement(element));
  }
  QFuture<void> deleteElement(const QString& elementId) override {
    return finishedWrite(repository_.deleteElement(elementId));
  }
  QFuture<void> createTemplate(const LayoutTemplate& layoutTemplate) override {
    return finishedWrite(repository_.createTemplate(layoutTemplate));
  }
  QFuture<void> deleteTemplate(const QString& templateId) override {
    return finishedWrite(repository_.deleteTemplate(templateId));
  }

 private:
  database::AppDatabase* db_;
  LayoutRepository repository_;
};

}  // namespace tellwick::page_layout
