/*
 * Maps every page of a compiled preview to a document and a span of its nodes. buildSnapshot
 * drives the work: it either takes the nodes found for each page or estimates them, asking
 * distributePages for page counts and then extractNodeIds and nodeRangeForPage for the span on
 * each page. It appends ranges in page order, so a range's position equals its pageIndex, and
 * getContentRange relies on that to look pages up by position.
 */
#include "features/export/domain/usecases/preview/content_snapshot.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/json/json.h"

namespace tellwick::exporting {

std::optional<PageContentRange> ContentSnapshot::getContentRange(int pageIndex) const {
  if (pageIndex < 0 || pageIndex >= int(ranges_.size())) return std::nullopt;
  return ranges_[std::size_t(pageIndex)];
}

std::vector<SnapshotChapter> ContentSnapshot::chapters() const {
  std::vector<SnapshotChapter> out;
  for (const PageContentRange& r : ranges_) {
    // A document that turns up again on later pages keeps the first page recorded for it.
    const bool seen = std::any_of(out.begin(), out.end(),
                                  [&](const SnapshotChapter& c) { return c.documentId == r.documentId; });
    if (!seen) out.push_back({r.documentId, r.pageIndex, r.documentTitle});
  }
  return out;
}

std::vector<int> ContentSnapshotService::distributePages(const std::vector<binder::DocumentEntity>& documents,
                                                         int pages, std::int64_t totalWords) {
  const int n = int(documents.size());
  if (n == 0) return {};
  std::vector<int> out(static_cast<std::size_t>(n), 0);
  if (pages <= 0) return out;
  // With too few pages the leading documents get one each and the rest stay at zero, so those get
  // no range in an estimated snapshot.
  if (pages <= n) {
    for (int i = 0; i < pages; ++i) out[std::size_t(i)] = 1;
    return out;
  }
  std::fill(out.begin(), out.end(), 1);
  const int extra = pages - n;
  // Largest remainder method. For 10 pages and documents of 500, 300 and 200 words, extra is 7 and
  // the shares are 3.5, 2.1 and 1.4; the whole parts use 6, the last page goes to the first
  // document, and the result is 5, 3, 2.
  if (totalWords > 0) {
    std::vector<double> remainders(static_cast<std::size_t>(n));
    int used = 0;
    for (int i = 0; i < n; ++i) {
      const double share = double(documents[std::size_t(i)].wordCount) / double(totalWords) * extra;
      const int whole = int(std::floor(share));
      out[std::size_t(i)] += whole;
      used += whole;
      remainders[std::size_t(i)] = share - whole;
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // The stable sort leaves equal remainders in document order, so the same input gives the same
    // spread.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return remainders[std::size_t(a)] > remainders[std::size_t(b)]; });
    // totalWords comes from the caller and may exceed the sum of the counts; k < n then keeps the
    // index inside order.
    for (int k = 0; k < extra - used && k < n; ++k) out[std::size_t(order[std::size_t(k)])] += 1;
  } else {
    // 8 pages over 3 documents leave 5 extra, which gives 3, 3, 2.
    for (int i = 0; i < n; ++i) out[std::size_t(i)] += extra / n + (i < extra % n ? 1 : 0);
  }
  return out;
}

std::vector<QString> ContentSnapshotService::extractNodeIds(const std::string& content) {
  if (content.empty()) return {};
  auto decoded = parseJson(std::string_view(content));
  if (!decoded || !decoded->is_object()) return {};
  auto nodes = decoded->find("nodes");
  if (nodes == decoded->end() || !nodes->is_array()) return {};
  std::vector<QString> ids;
  for (const Json& node : *nodes) {
    if (!node.is_object()) continue;
    auto id = node.find("id");
    if (id != node.end() && id->is_string() && !id->get<std::string>().empty()) {
      ids.push_back(QString::fromStdString(id->get<std::string>()));
    }
  }
  return ids;
}

std::pair<QString, QString> ContentSnapshotService::nodeRangeForPage(const std::vector<QString>& ids, int page,
                                                                     int pageCount) {
  // Start rounds down and end rounds up, so a node that straddles a page break belongs to both
  // pages. Five ids on two pages give ids 0 to 2, then 2 to 4. With more pages than ids,
  // neighbouring pages repeat an id.
  if (ids.empty()) return {};
  if (pageCount < 1) return {ids.front(), ids.back()};
  const int n = int(ids.size());
  const int start = std::clamp(int(std::floor(double(page) * n / pageCount)), 0, n - 1);
  const int end = std::clamp(int(std::ceil(double(n) / pageCount * (page + 1))) - 1, 0, n - 1);
  return {ids[std::size_t(start)], ids[std::size_t(end)]};
}

ContentSnapshot ContentSnapshotService::buildSnapshot(const std::vector<binder::DocumentEntity>& documents,
                                                      int pageCount, bool titlePageRendered,
                                                      const std::vector<PreviewPageNodes>& pageNodes) {
  if (documents.empty() || pageCount < 1) return {};
  std::vector<PageContentRange> ranges;
  int next = 0;
  if (titlePageRendered) ranges.push_back({next++, kTitlePageRangeId, QStringLiteral("Title Page"), {}, {}});
  // The list is used only when it has exactly one entry per page. It is indexed by absolute page,
  // so entry 0 is passed over when a title page took that slot.
  if (int(pageNodes.size()) == pageCount) {
    const auto titleOf = [&](const QString& id) {
      for (const auto& d : documents) {
        if (QString::fromStdString(d.id) == id) return QString::fromStdString(d.title);
      }
      return QString();
    };
    // Pages that come before the first known document are credited to the first one.
    QString document = QString::fromStdString(documents.front().id);
    for (; next < pageCount; ++next) {
      const PreviewPageNodes& page = pageNodes[std::size_t(next)];
      if (!page.documentId.isEmpty()) document = page.documentId;
      ranges.push_back({next, document, titleOf(document), page.firstNodeId, page.lastNodeId});
    }
    return ContentSnapshot(std::move(ranges));
  }
  const int remaining = pageCount - next;
  if (remaining > 0) {
    std::int64_t words = 0;
    for (const auto& d : documents) words += d.wordCount;
    const std::vector<int> perDocument = distributePages(documents, remaining, words);
    for (std::size_t i = 0; i < documents.size() && next < pageCount; ++i) {
      const auto& d = documents[i];
      const std::vector<QString> ids = extractNodeIds(d.content);
      const int k = perDocument[i];
      for (int p = 0; p < k && next < pageCount; ++p) {
        auto [start, end] = nodeRangeForPage(ids, p, k);
        ranges.push_back({next++, QString::fromStdString(d.id), QString::fromStdString(d.title), start, end});
      }
    }
  }
  return ContentSnapshot(std::move(ranges));
}

}  // namespace tellwick::exporting
