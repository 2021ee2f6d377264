#pragma once

// The merged timeline of a series: a legend of the books that have events,
// then one card per event in timeline order, each on a rail dot and edged in
// its book's colour. Tapping a card reports its event.

#include <QWidget>
#include <functional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/series/domain/entities/series_timeline_entry.h"

namespace tellwick::series {

class SeriesTimelineView : public QWidget {
  Q_OBJECT

 public:
  SeriesTimelineView(std::vector<SeriesTimelineEntry> entries,
                     std::function<void(const timeline::TimelineEventEntity&)> onEventTap, const ThemeData& theme,
                     QWidget* parent = nullptr);

  // The legend's titles and the cards' event titles, in order.
  QStringList legendTitles() const { return legend_; }
  QStringList cardTitles() const;
  // As if the card at `index` was tapped.
  void tapCard(int index);

 private:
  std::vector<SeriesTimelineEntry> entries_;
  std::function<void(const timeline::TimelineEventEntity&)> onEventTap_;
  QStringList legend_;
};

}  // namespace tellwick::series
