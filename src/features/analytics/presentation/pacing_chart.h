#pragma once

// The "Pacing" view: the manuscript's folders and documents in binder order,
// each with its word count and a bar scaled to the largest entry, coloured
// short (amber) or long (the error colour) against the average of its kind;
// above them three summary chips and the legend. One painted list: only the
// rows in view are painted, so a binder of thousands of documents scrolls
// as lightly as a short one.

#include <QAbstractScrollArea>

#include <utility>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/analytics/domain/pacing.h"

namespace tellwick::analytics {

QColor pacingDeviationColor(PacingDeviation deviation, const ColorScheme& scheme);

class PacingChart : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit PacingChart(ThemeData look, QWidget* parent = nullptr);

  void setTree(const binder::DocumentTree& roots);

  const std::vector<PacingEntry>& entries() const { return entries_; }
  const PacingSummary& summary() const { return summary_; }
  bool showsEmptyView() const { return entries_.empty(); }
  // The chips' label and value texts, in order.
  std::vector<std::pair<QString, QString>> summaryChips() const;
  PacingDeviation deviationOf(const PacingEntry& entry) const;
  // The entries whose rows meet [top, bottom) of the content, as a half-open range.
  std::pair<int, int> rowsIn(int top, int bottom) const;
  // A row's place in the content (scrolled by the vertical bar).
  QRect rowRect(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Chip {
    QString icon, label, value;
    QRect rect;
  };
  void relayout();
  void paintHeader(QPainter& painter) const;
  void paintRow(QPainter& painter, int index) const;
  void paintEmpty(QPainter& painter) const;

  ThemeData look_;
  std::vector<PacingEntry> entries_;
  PacingSummary summary_;
  std::vector<Chip> chips_;
  int legendTop_ = 0;
  int barsTop_ = 0;
  std::vector<int> rowTops_;  // from barsTop_, one more than the entries (the end)
};

}  // namespace tellwick::analytics
