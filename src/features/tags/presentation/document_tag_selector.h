#pragma once

// "Assign Tags": a small card at a point of the window listing the project's
// tags, each ticked when the document carries it; a click links or unlinks
// it and the card stays, following the state. Closed by its close button,
// Escape or a press outside the card.

#include <QAbstractButton>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/tags/bloc/tags_state.h"
#include "platform/stream/stream.h"

class QVBoxLayout;

namespace tellwick {
class ModalLayer;
}

namespace tellwick::tags {

class TagsBloc;

// The card's top-left corner for a wanted one: moved 8 inside the area when
// the card would cross its right or bottom edge, then never left of or above 8.
QPoint clampTagSelectorPosition(QPoint wanted, QSize area, QSize card = {260, 360});

// One tag: a tick box and a dot in the tag's colour (the primary colour
// without one) and its name; at least 48 high, clickable along its width.
class TagCheckItem : public QAbstractButton {
  Q_OBJECT

 public:
  TagCheckItem(const TagEntity& tag, bool ticked, const ThemeData& theme, QWidget* parent = nullptr);
  const TagEntity& tag() const { return tag_; }
  bool isTicked() const { return ticked_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TagEntity tag_;
  bool ticked_;
  ThemeData theme_;
};

class TagSelectorPopup : public QWidget {
  Q_OBJECT

 public:
  TagSelectorPopup(std::shared_ptr<TagsBloc> bloc, std::string documentId, const ThemeData& theme,
                   QWidget* parent = nullptr);
  const std::vector<TagCheckItem*>& items() const { return items_; }
  QAbstractButton* closeButton() const { return close_; }

 signals:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render(const TagsState& state);

  std::shared_ptr<TagsBloc> bloc_;
  std::string documentId_;
  ThemeData theme_;
  QAbstractButton* close_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  std::vector<TagCheckItem*> items_;
  Subscription subscription_;
};

class DocumentTagSelector {
 public:
  // Opens over `context`'s window with the card's corner at `globalPos`,
  // only while the tags are loaded and there is at least one; otherwise
  // shows nothing and returns null.
  static ModalLayer* showAtPosition(QWidget* context, std::shared_ptr<TagsBloc> bloc, const std::string& documentId,
                                    const QPoint& globalPos, const ThemeData& theme);
};

}  // namespace tellwick::tags
