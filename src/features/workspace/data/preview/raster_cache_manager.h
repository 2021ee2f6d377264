#pragma once

// The design preview's pages: the PDF being shown and the pictures of at most
// 20 of its pages, the least recently shown going first. A page is drawn on
// demand, one drawing per page at a time; each new PDF raises a generation,
// and a drawing of an older one is released when it arrives instead of being
// kept.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "features/workspace/data/preview/page_rasterizer.h"

namespace tellwick::workspace {

class RasterCacheManager {
 public:
  static constexpr int kMaxCacheSize = 20;

  explicit RasterCacheManager(std::shared_ptr<PageRasterizer> renderer);
  ~RasterCacheManager();
  RasterCacheManager(const RasterCacheManager&) = delete;
  RasterCacheManager& operator=(const RasterCacheManager&) = delete;

  // Answers with the page's picture, or null without a PDF or when it could
  // not be drawn: at once when cached, else when its drawing ends.
  void getPage(int pageIndex, std::function<void(ProofImagePtr)> done);
  // The cached picture (now the most recently used), or null; draws nothing.
  ProofImagePtr getCachedPage(int pageIndex);
  // Starts drawings of the uncached pages from two before to two after.
  void preRenderAround(int centerPage, int totalPages);
  // A different PDF (by identity) empties the cache; the same one changes nothing.
  void setPdfBytes(PdfBytes bytes);
  void invalidate();
  // invalidate(), and the PDF is forgotten.
  void dispose();

  int generation() const { return generation_; }
  const PdfBytes& pdfBytes() const { return pdf_; }
  // Least recently used first.
  std::vector<int> cachedPages() const { return {accessOrder_.begin(), accessOrder_.end()}; }
  bool isRendering(int pageIndex) const { return pending_.count(pageIndex) > 0; }

 private:
  struct Render {
    std::vector<std::function<void(ProofImagePtr)>> waiting;
  };
  void renderAndCache(int pageIndex, const std::shared_ptr<Render>& render);
  void addToCache(int pageIndex, ProofImagePtr image);
  void touch(int pageIndex);

  std::shared_ptr<PageRasterizer> renderer_;
  PdfBytes pdf_;
  std::map<int, ProofImagePtr> cache_;
  std::deque<int> accessOrder_;
  int generation_ = 0;
  std::map<int, std::shared_ptr<Render>> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tellwick::workspace
