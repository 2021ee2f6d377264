/*
 * Serves page pictures from a bounded cache and starts a drawing when a page is missing. Callers
 * asking for a page already being drawn join its waiting list; when the answer comes, a current
 * picture is cached, evicting the least recently used, and the waiting callers are told. cache_
 * and accessOrder_ hold the same page numbers and change together. The generation counter ties a
 * drawing to the PDF it was started for, and alive_ tells late answers whether the manager still
 * exists.
 */
#include "features/workspace/data/preview/raster_cache_manager.h"

#include <algorithm>

#include "platform/log/debug_log.h"

namespace tellwick::workspace {

RasterCacheManager::RasterCacheManager(std::shared_ptr<PageRasterizer> renderer) : renderer_(std::move(renderer)) {}

RasterCacheManager::~RasterCacheManager() {
  dispose();
  *alive_ = false;
}

void RasterCacheManager::getPage(int pageIndex, std::function<void(ProofImagePtr)> done) {
  if (auto hit = cache_.find(pageIndex); hit != cache_.end()) {
    touch(pageIndex);
    done(hit->second);
    return;
  }
  if (!pdf_) {
    done(nullptr);
    return;
  }
  if (auto running = pending_.find(pageIndex); running != pending_.end()) {
    running->second->waiting.push_back(std::move(done));
    return;
  }
  auto render = std::make_shared<Render>();
  render->waiting.push_back(std::move(done));
  // Registered before the renderer is called, so an answer given at once finds its entry to
  // remove.
  pending_[pageIndex] = render;
  renderAndCache(pageIndex, render);
}

void RasterCacheManager::renderAndCache(int pageIndex, const std::shared_ptr<Render>& render) {
  const int started = generation_;
  std::weak_ptr<bool> alive = alive_;
  renderer_->renderPage(pageIndex, pdf_, [this, alive, render, pageIndex, started](ProofImagePtr image) {
    // Checked before any member is touched, as an answer can arrive after the manager is
    // destroyed.
    const bool live = !alive.expired() && *alive.lock();
    ProofImagePtr answer;
    if (live) {
      // Only this drawing's own entry goes: an invalidation may have replaced it.
      if (auto entry = pending_.find(pageIndex); entry != pending_.end() && entry->second == render) pending_.erase(entry);
      if (image && generation_ == started) {
        addToCache(pageIndex, image);
        answer = image;
      } else if (image) {
        logDebug(QStringLiteral("RasterCacheManager: discarding stale render for page %1 (generation %2 \u2192 %3)")
                     .arg(pageIndex)
                     .arg(started)
                     .arg(generation_));
        image->dispose();
      }
    } else if (image) {
      image->dispose();
    }
    // Uses only the captured render, so callers waiting on a stale drawing or a destroyed manager
    // still get their null.
    for (auto& done : render->waiting) done(answer);
  });
}

void RasterCacheManager::addToCache(int pageIndex, ProofImagePtr image) {
  // With 20 pages cached the front one goes, leaving 19 and room for the new one.
  while (static_cast<int>(cache_.size()) >= kMaxCacheSize && !accessOrder_.empty()) {
    const int oldest = accessOrder_.front();
    accessOrder_.pop_front();
    if (auto evicted = cache_.find(oldest); evicted != cache_.end()) {
      if (evicted->second && !evicted->second->disposed) evicted->second->dispose();
      cache_.erase(evicted);
    }
  }
  cache_[pageIndex] = std::move(image);
  touch(pageIndex);
}

void RasterCacheManager::touch(int pageIndex) {
  accessOrder_.erase(std::remove(accessOrder_.begin(), accessOrder_.end(), pageIndex), accessOrder_.end());
  accessOrder_.push_back(pageIndex);
}

ProofImagePtr RasterCacheManager::getCachedPage(int pageIndex) {
  auto hit = cache_.find(pageIndex);
  if (hit == cache_.end()) return nullptr;
  touch(pageIndex);
  return hit->second;
}

void RasterCacheManager::preRenderAround(int centerPage, int totalPages) {
  for (int offset = -2; offset <= 2; ++offset) {
    const int page = centerPage + offset;
    // Around page 0 of 10 this leaves pages 0, 1 and 2.
    if (page < 0 || page >= totalPages || cache_.count(page)) continue;
    getPage(page, [](const ProofImagePtr&) {});
  }
}

void RasterCacheManager::setPdfBytes(PdfBytes bytes) {
  if (bytes == pdf_) return;
  invalidate();
  pdf_ = std::move(bytes);
}

void RasterCacheManager::invalidate() {
  ++generation_;
  // Drawings in progress are not cancelled: their callbacks hold their own Render and answer null
  // later, while a new getPage() starts a fresh one.
  pending_.clear();
  for (auto& [page, image] : cache_) {
    if (image && !image->disposed) image->dispose();
  }
  cache_.clear();
  accessOrder_.clear();
}

void RasterCacheManager::dispose() {
  invalidate();
  pdf_.reset();
}

}  // namespace tellwick::workspace
