#pragma once

// One row of the font picker: the font's name and a sample line, both in the
// font itself, and a check mark on the current font.

#include "features/settings/domain/app_font.h"

#include <QAbstractButton>

namespace tellwick {

inline constexpr char kFontSampleText[] = "The quick brown fox jumps over the lazy dog";

class FontPreviewTile : public QAbstractButton {
  Q_OBJECT

 public:
  FontPreviewTile(AppFont font, bool isCurrent, QWidget* parent = nullptr);

  const AppFont& font() const { return font_; }
  bool isCurrent() const { return isCurrent_; }
  // The fonts the two lines are drawn in.
  QFont nameFont() const;
  QFont sampleFont() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppFont font_;
  bool isCurrent_;
};

}  // namespace tellwick
