#pragma once

// A list of a section's entries as cards: the entry's icon in a disc, its
// name, one line below it (its type) and a delete button at the end. Each
// item carries its name as display text, its icon's name in kIconRole and
// the second line in kSubtitleRole. Only the cards in view are painted, so
// thousands of entries stay quick.

#include <QListView>

#include "core/theme/theme_data.h"

namespace tellwick {

class EntityCardView : public QListView {
  Q_OBJECT

 public:
  static constexpr int kCardHeight = 72;
  static constexpr int kIconRole = Qt::UserRole + 40;
  static constexpr int kSubtitleRole = Qt::UserRole + 41;

  explicit EntityCardView(const ThemeData& theme, QWidget* parent = nullptr);
  // A switched look; the cards and the scroll stay.
  void setTheme(const ThemeData& theme);
  QRect deleteButtonRect(int row) const;  // in viewport coordinates

 signals:
  void openRequested(int row);
  void deleteRequested(int row);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tellwick
