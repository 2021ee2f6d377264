#pragma once

// A story structure's beats grouped by act, acts in ascending order and
// beats in their order within each: an act header in the act's colour
// (blue, orange, green, grey past the third), then a tile per beat with its
// number, name, place in the story as a percent, description and tip.

#include <QColor>
#include <QScrollArea>
#include <QStringList>

#include "core/theme/theme_data.h"

namespace tellwick::plotting {

struct StoryTemplate;

QColor actColor(int actNumber);
// "8%" for a beat at 0.08: position × 100, rounded.
QString beatPercentText(double position);

class BeatPreview : public QScrollArea {
  Q_OBJECT

 public:
  BeatPreview(const StoryTemplate& storyTemplate, const ThemeData& theme, QWidget* parent = nullptr);

  const StoryTemplate& storyTemplate() const { return *template_; }
  // "Act 1", then the names of its beats, then "Act 2" ..., in the order shown.
  QStringList shownTexts() const { return shown_; }

 private:
  const StoryTemplate* template_;
  QStringList shown_;
};

}  // namespace tellwick::plotting
