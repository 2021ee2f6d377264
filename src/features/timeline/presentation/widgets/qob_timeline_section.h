#pragma once

// The module panel of a timeline event in a tabletop-module project: the id
// the event is exported under as a "lore" entity, on a chip that copies it,
// or a note that it comes with the first save. Without state of its own:
// the editor builds it again when the form changes.

#include <QWidget>

#include <optional>
#include <string>

#include "core/theme/theme_data.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"

class QAbstractButton;
class QLabel;

namespace tellwick::timeline {

// Small wrapped text in the muted on-surface colour, italic when asked.
QLabel* timelineMutedText(const QString& text, const ThemeData& theme, QWidget* parent, bool italic = false);

class QobTimelineSection : public QWidget {
  Q_OBJECT

 public:
  QobTimelineSection(const std::optional<TimelineEventEntity>& event, const QString& eventTitle,
                     const ThemeData& theme, QWidget* parent = nullptr);

  // The id shown (the stored one, else the preview of the title); empty when none.
  QString shownId() const { return id_; }
  bool isStoredId() const { return stored_; }
  // Null without an id.
  QAbstractButton* idChip() const { return chip_; }
  void copyId();

 private:
  QString id_;
  bool stored_ = false;
  QAbstractButton* chip_ = nullptr;
};

}  // namespace tellwick::timeline
