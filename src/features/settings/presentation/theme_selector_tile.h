#pragma once

// The settings tile that shows the current look and offers the others in a
// drop-down grouped by category. Group headers and the dividers between
// groups are in the list but cannot be chosen, by mouse or keyboard.

#include "platform/stream/stream.h"

#include <QComboBox>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace tellwick {

class ThemeCubit;
struct ThemeState;

// What a drop-down row is, under ThemeDropDown::kKindRole.
enum class ThemeRowKind { header, divider, entry };

// A drop-down without an underline whose closed form shows the current
// label right-aligned.
class ThemeDropDown : public QComboBox {
  Q_OBJECT

 public:
  static constexpr int kKindRole = Qt::UserRole + 1;
  static constexpr int kModeRole = Qt::UserRole + 2;

  explicit ThemeDropDown(QWidget* parent = nullptr);

  ThemeRowKind kindAt(int row) const;
  // The row of a mode's entry, -1 when none.
  int rowOf(int mode) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ThemeSelectorTile : public QWidget {
  Q_OBJECT

 public:
  explicit ThemeSelectorTile(ThemeCubit& cubit, QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }
  ThemeDropDown* dropDown() const { return dropDown_; }
  QProgressBar* progress() const { return progress_; }

 private:
  void render(const ThemeState& state);
  void onActivated(int row);

  ThemeCubit& cubit_;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  ThemeDropDown* dropDown_ = nullptr;
  QProgressBar* progress_ = nullptr;
  Subscription subscription_;
};

}  // namespace tellwick
