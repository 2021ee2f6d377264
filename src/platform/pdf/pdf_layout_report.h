#pragma once

// What a document's layout produced: its pages and where each tagged
// element was painted. Tests and callers read layout from here, never from
// the file's bytes.

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace tellwick::pdf {

class PdfLayoutReport {
 public:
  struct Page {
    int number = 1;      // in the whole document, from 1
    int flowIndex = 0;   // within its own flow (0 for a single page)
    QSizeF size;
  };
  struct Placement {
    QString tag;
    int pageIndex = 0;   // in the whole document, from 0
    QRectF rect;         // in page points from the top-left corner
  };

  const std::vector<Page>& pages() const { return pages_; }
  const std::vector<Placement>& placements() const { return placements_; }
  // The placements of one tag, in painting order.
  std::vector<Placement> placementsOf(const QString& tag) const;
  // The clipped elements of the layout (see the flow), as their sizes.
  const std::vector<QSizeF>& clipped() const { return clipped_; }

  void addPage(Page page) { pages_.push_back(page); }
  void addPlacement(Placement placement) { placements_.push_back(std::move(placement)); }
  void addClipped(QSizeF size) { clipped_.push_back(size); }
  void clear();

 private:
  std::vector<Page> pages_;
  std::vector<Placement> placements_;
  std::vector<QSizeF> clipped_;
};

}  // namespace tellwick::pdf
