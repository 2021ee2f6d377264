#pragma once

// The design preview's compile: `prefetch` gathers on the UI thread every
// value the compile needs (rows, theme, named styles, the first saved
// preset's choices, image, font and texture bytes, the faces the named
// styles name) into one bundle of plain values; `compile` always renders it
// in a one-shot worker. A failing worker is an error for the caller to show:
// a second compile on the UI thread would freeze the window for the book.

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/style_definition.h"
#include "features/export/domain/entities/compile_settings.h"
#include "features/export/domain/entities/document_boundary.h"
#include "features/export/domain/preview_pdf_pipeline.h"
#include "features/export/domain/entities/laid_out_book.h"
#include "features/export/domain/usecases/preview/content_snapshot.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/state/cancel_token.h"

namespace tellwick {
class PreferenceStore;
}
namespace tellwick::database {
class AppDatabase;
}
namespace tellwick::editing {
class NamedStylesRepository;
}
namespace tellwick::page_layout {
class LayoutPageReader;
}
namespace tellwick::workspace {
class ActiveDesignThemes;
}

namespace tellwick::exporting {

struct PreviewCompileBundle {
  QString projectTitle;
  QString projectType;
  std::optional<QString> projectAuthor;
  std::vector<binder::DocumentEntity> documents;  // every document of the project, by stored order
  std::optional<workspace::DesignTheme> designTheme;
  QHash<QString, QByteArray> imageBytes;  // asset id to bytes
  std::vector<StyleDefinition> namedStyles;
  std::map<QString, SectionFormatRule> sectionRules;
  std::optional<QString> layoutPresetId;
  // The project's first compile preset (the defaults when it has none): its
  // page size, face, size and spacing are laid out as its export would be.
  CompileSettings compileSettings;
  std::vector<UserReplacement> compileReplacements;
  std::optional<QString> customTitle;
  std::optional<QString> draftDate;
  bool stripAnnotations = true;
  std::optional<QString> resolvedAuthor;
  std::optional<FontBytesMap> fontBytes;
  std::optional<QByteArray> textureBytes;
  // Family to the regular face's bytes of every family a named style names.
  FontBytesMap styleFontBytes;
  // The documents' hand-laid pages with their elements and images; none
  // when no document has any.
  std::shared_ptr<const LaidOutBook> laidOutBook;
};

struct PreviewCompileResult {
  QByteArray pdfBytes;
  int pageCount = 1;
  // What the page map is built from: the documents in compiled order, and
  // whether a title page stands before them.
  std::vector<binder::DocumentEntity> compiledDocuments;
  bool titlePageRendered = false;
  // Per page, the nodes it shows (empty when the writer did not tell).
  std::vector<PreviewPageNodes> pageNodes;
  // The page map of the fields above, made on the compile's worker so that
  // the UI thread only takes it over (none from a compile that did not).
  std::optional<ContentSnapshot> snapshot;
};

struct PreviewCompileException {
  QString message;
  bool cancelled = false;  // the compile's cancel token stopped it
  QString toString() const { return message; }
};

// One hand-laid page as the preview reads it: its id and its background image.
struct PreviewLayoutPage {
  QString id;
  std::optional<QString> backgroundImageAssetId;
};

// A document's laid-out pages, read only for the images they name.
class PreviewLayoutSource {
 public:
  virtual ~PreviewLayoutSource() = default;
  // The document's pages in page order.
  virtual Result<std::vector<PreviewLayoutPage>, QString> getPagesForDocument(const QString& documentId) const = 0;
  // The style map of each element on the page (see layoutStyleMap).
  virtual Result<std::vector<Json>, QString> getElementStylesForPage(const QString& pageId) const = 0;
  // The stored pages and elements themselves, for printing them; none by default.
  virtual Result<std::vector<page_layout::LayoutPage>, QString> getLayoutPages(const QString&) const {
    return std::vector<page_layout::LayoutPage>{};
  }
  virtual Result<std::vector<page_layout::LayoutElement>, QString> getLayoutElements(const QString&) const {
    return std::vector<page_layout::LayoutElement>{};
  }
};

// An element's style JSON as a map: an empty object for none, an empty
// text, JSON that does not parse, or JSON that is not an object.
Json layoutStyleMap(const std::optional<std::string>& styleJson);

// Until page layout exists: no document has laid-out pages.
class NoPreviewLayout final : public PreviewLayoutSource {
 public:
  Result<std::vector<PreviewLayoutPage>, QString> getPagesForDocument(const QString&) const override {
    return std::vector<PreviewLayoutPage>{};
  }
  Result<std::vector<Json>, QString> getElementStylesForPage(const QString&) const override {
    return std::vector<Json>{};
  }
};

// The stored pages and elements, read through the page layout's reader (pages
// by page number, elements by stacking order).
class StoredPreviewLayout final : public PreviewLayoutSource {
 public:
  explicit StoredPreviewLayout(std::shared_ptr<const page_layout::LayoutPageReader> layouts);
  Result<std::vector<PreviewLayoutPage>, QString> getPagesForDocument(const QString& documentId) const override;
  Result<std::vector<Json>, QString> getElementStylesForPage(const QString& pageId) const override;
  Result<std::vector<page_layout::LayoutPage>, QString> getLayoutPages(const QString& documentId) const override;
  Result<std::vector<page_layout::LayoutElement>, QString> getLayoutElements(const QString& pageId) const override;

 private:
  std::shared_ptr<const page_layout::LayoutPageReader> layouts_;
};

// A document's laid-out pages and, per page id, its elements' style maps.
struct PreviewDocumentLayout {
  std::vector<PreviewLayoutPage> pages;
  std::vector<std::pair<QString, std::vector<Json>>> elementStyles;
};
// By document, in the project's document order.
using PreviewLayoutMap = std::vector<std::pair<QString, PreviewDocumentLayout>>;

// Fills the bundle's image map from the asset store, reading each asset at
// most once per gathering: an id already tried (read, missing or failed) is
// not asked for again. One `tried` set serves one prefetch.
class PreviewImageLoader {
 public:
  virtual ~PreviewImageLoader() = default;
  // The chapter image, then the custom ornament.
  virtual void loadThemeImages(const workspace::DesignTheme& theme, QHash<QString, QByteArray>& images,
                               QSet<QString>& tried) const = 0;
  // Per document the page backgrounds, then the elements' "imageAssetId".
  // An "imageAssetId" that is not a text is a data error and stops the gathering.
  virtual Result<void, QString> loadLayoutImages(const PreviewLayoutMap& layouts, QHash<QString, QByteArray>& images,
                                                 QSet<QString>& tried) const = 0;
};

// Each asset read through `assetFile` (its file path, none when the asset
// or its file is gone, which is left out quietly); a look-up or read that
// fails is logged and left out.
class AssetPreviewImageLoader final : public PreviewImageLoader {
 public:
  using AssetFile = std::function<Result<std::optional<QString>, QString>(const QString& assetId)>;
  explicit AssetPreviewImageLoader(AssetFile assetFile) : assetFile_(std::move(assetFile)) {}
  void loadThemeImages(const workspace::DesignTheme& theme, QHash<QString, QByteArray>& images,
                       QSet<QString>& tried) const override;
  Result<void, QString> loadLayoutImages(const PreviewLayoutMap& layouts, QHash<QString, QByteArray>& images,
                                         QSet<QString>& tried) const override;

 private:
  void loadAssetBytes(const QString& assetId, QHash<QString, QByteArray>& images, QSet<QString>& tried) const;
  AssetFile assetFile_;
};

struct PreviewCompileServices {
  database::AppDatabase* db = nullptr;
  PreferenceStore* preferences = nullptr;
  const workspace::ActiveDesignThemes* designThemes = nullptr;
  editing::NamedStylesRepository* namedStyles = nullptr;  // null: no styles
  std::shared_ptr<const PreviewPdfPipeline> pdf;
  std::shared_ptr<const PreviewImageLoader> images;  // null: no images
  std::shared_ptr<const PreviewLayoutSource> layouts;  // null: no laid-out pages
};

using PreviewCompileOutcome = Result<PreviewCompileResult, PreviewCompileException>;

class PreviewCompileService {
 public:
  explicit PreviewCompileService(PreviewCompileServices services) : services_(std::move(services)) {}

  Result<PreviewCompileBundle, PreviewCompileException> prefetch(const QString& projectId) const;
  // Runs on a worker and finishes on the calling (UI) thread's event loop.
  // Cancelling the token ends it with a `cancelled` error and no bytes.
  QFuture<PreviewCompileOutcome> compile(const PreviewCompileBundle& bundle, CancelToken cancel = CancelToken()) const;

  // The compile on the current thread; `onWorker` builds the fonts from the
  // bundle's bytes and reads nothing else.
  static PreviewCompileOutcome compileBundle(const PreviewCompileBundle& bundle, const PreviewPdfPipeline& pdf,
                                            bool onWorker, const CancelToken& cancel = CancelToken());

 private:
  PreviewCompileServices services_;
};

// The hand-laid pages of `documents` read for printing: a document whose
// layout fails to load is logged and left out. Null when none has pages.
std::shared_ptr<LaidOutBook> readLaidOutBook(const PreviewLayoutSource& layouts,
                                             const std::vector<binder::DocumentEntity>& documents);

// The page count of PDF bytes from their tail: the page tree's count, else
// the page objects, else one page per 3 KB; 1 for no bytes.
int estimatePdfPageCount(const QByteArray& pdf);

}  // namespace tellwick::exporting
