#pragma once

// The band above the binder tree that narrows it to tagged documents: a
// "Tags" header (with "Clear" while a filter is on) and one chip per tag
// in a row that scrolls sideways. It takes no space unless the tags are
// loaded and there is at least one.

#include <QAbstractButton>
#include <QWidget>

#include <memory>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/tags/bloc/tags_state.h"
#include "platform/stream/stream.h"

class QHBoxLayout;
class QLabel;

namespace tellwick {
class HorizontalScrollHint;
}

namespace tellwick::tags {

class TagsBloc;

// A small chip with the tag's name in 11-point type, after a dot of its
// colour; its accent is the tag's colour, or the primary colour without one.
class FilterTagChip : public QAbstractButton {
  Q_OBJECT

 public:
  FilterTagChip(const TagEntity& tag, bool active, const ThemeData& theme, QWidget* parent = nullptr);
  const TagEntity& tag() const { return tag_; }
  bool isActive() const { return active_; }
  void setActive(bool active);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont chipFont() const;
  TagEntity tag_;
  bool active_;
  ThemeData theme_;
};

class TagFilterBar : public QWidget {
  Q_OBJECT

 public:
  TagFilterBar(std::shared_ptr<TagsBloc> bloc, const ThemeData& theme, QWidget* parent = nullptr);

  const std::vector<FilterTagChip*>& chips() const { return chips_; }
  // Shown only while a filter is on.
  QAbstractButton* clearButton() const { return clear_; }
  QLabel* caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render(const TagsState& state);

  std::shared_ptr<TagsBloc> bloc_;
  ThemeData theme_;
  QLabel* icon_ = nullptr;
  QLabel* caption_ = nullptr;
  QAbstractButton* clear_ = nullptr;
  QWidget* chipRow_ = nullptr;
  QHBoxLayout* chipLayout_ = nullptr;
  HorizontalScrollHint* scroller_ = nullptr;
  std::vector<FilterTagChip*> chips_;
  Subscription subscription_;
};

}  // namespace tellwick::tags
