#pragma once

// Turns one flowed preview page into a hand-laid page: a layout page tied to
// the paragraph where the preview page starts, holding one flow frame that
// fills the text block. Size and margins are the compile's own (the page
// geometry helper), so the frame holds the same text block as the flowed
// pages around it. Header only: the layout storage it writes through sits
// above this library.

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

#include "features/export/domain/usecases/preview/content_snapshot.h"
#include "features/page_layout/data/repositories/layout_repository.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"
#include "platform/time/date_time.h"

namespace tellwick::workspace {

class PagePromotionService {
 public:
  explicit PagePromotionService(const page_layout::LayoutRepository& layouts,
                                std::function<DateTime()> now = [] { return DateTime::now(); },
                                std::function<QString()> newId = [] {
                                  return QUuid::createUuid().toString(QUuid::WithoutBraces);
                                })
      : layouts_(layouts), now_(std::move(now)), newId_(std::move(newId)) {}

  // The first of `pages` anchored at the document and node, or none.
  static std::optional<page_layout::LayoutPage> anchoredPage(const std::vector<page_layout::LayoutPage>& pages,
                                                             const QString& documentId, const QString& nodeId) {
    for (const page_layout::LayoutPage& page : pages) {
      if (page.contentAnchor && page.contentAnchor->documentId == documentId &&
          page.contentAnchor->paragraphNodeId == nodeId)
        return page;
    }
    return std::nullopt;
  }

  // The layout page already anchored where the preview page starts, or none.
  page_layout::LayoutResult<std::optional<page_layout::LayoutPage>> findPage(
      const exporting::PageContentRange& range) const {
    auto pages = layouts_.getPagesForDocument(range.documentId);
    if (!pages) return fail(pages.error());
    return anchoredPage(pages.value(), range.documentId, range.startNodeId);
  }

  // The new layout page's id. A frame that cannot be stored takes its page
  // back with it: no page is left without its text.
  page_layout::LayoutResult<QString> promotePage(const exporting::PageContentRange& range, const DesignTheme& theme,
                                                 const QString& projectId, bool isTtrpg) const {
    const DateTime now = now_();
    const DesignPageGeometry g = designPageGeometry(theme, isTtrpg);
    page_layout::LayoutPage page;
    page.id = newId_();
    page.documentId = range.documentId;
    page.projectId = projectId;
    page.pageNumber = range.pageIndex + 1;
    page.pageWidthPt = g.width;
    page.pageHeightPt = g.height;
    page.contentAnchor = page_layout::ContentAnchor{range.documentId, range.startNodeId};
    page.createdAt = page.updatedAt = now;
    if (auto made = layouts_.createPage(page); !made) return fail(made.error());

    page_layout::LayoutElement frame;
    frame.id = newId_();
    frame.pageId = page.id;
    frame.projectId = projectId;
    frame.type = page_layout::LayoutElementType::flowContent;
    frame.x = g.inside;
    frame.y = g.top;
    frame.width = g.width - g.inside - g.outside;
    frame.height = g.height - g.top - g.bottom;
    frame.contentJson = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("documentId"), range.documentId},
                                                                    {QStringLiteral("startNodeId"), range.startNodeId},
                                                                    {QStringLiteral("endNodeId"), range.endNodeId}})
                                              .toJson(QJsonDocument::Compact));
    frame.flowOrder = 0;
    frame.createdAt = frame.updatedAt = now;
    if (auto made = layouts_.createElement(frame); !made) {
      (void)layouts_.deletePage(page.id);
      return fail(made.error());
    }
    return page.id;
  }

  // Deletes the layout page with its frames: the page flows again.
  page_layout::LayoutResult<void> resetToAuto(const QString& layoutPageId) const {
    return layouts_.deletePage(layoutPageId);
  }

 private:
  const page_layout::LayoutRepository& layouts_;
  std::function<DateTime()> now_;
  std::function<QString()> newId_;
};

}  // namespace tellwick::workspace
