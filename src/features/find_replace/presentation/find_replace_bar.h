#pragma once

// The compact find bar above the editor: the find field with its match count,
// previous and next, the case and whole-word chips, close, and, in replace
// mode, the replace field with "Replace" and "All". It turns clicks and keys
// into events of the screen's FindReplaceBloc and shows its state; it exists
// only while find is open, so every opening starts with empty fields.

#include <QWidget>

#include "core/theme/theme_data.h"
#include "platform/stream/stream.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVariantAnimation;
class QAbstractButton;

namespace tellwick {
class IconButton;
}

namespace tellwick::find_replace {

class FindReplaceBloc;
struct FindReplaceState;

class FindReplaceBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kAnimationMs = 150;

  FindReplaceBar(FindReplaceBloc& bloc, const ThemeData& theme, QWidget* parent = nullptr);
  ~FindReplaceBar() override;

  QLineEdit* findField() const { return findField_; }
  QLineEdit* replaceField() const { return replaceField_; }
  QLabel* countLabel() const { return countLabel_; }
  QAbstractButton* replaceToggle() const;
  QAbstractButton* previousButton() const;
  QAbstractButton* nextButton() const;
  QAbstractButton* caseChip() const { return caseChip_; }
  QAbstractButton* wholeWordChip() const { return wholeWordChip_; }
  QAbstractButton* closeButton() const;
  QPushButton* replaceButton() const { return replaceButton_; }
  QPushButton* replaceAllButton() const { return replaceAllButton_; }
  QWidget* replaceRow() const { return replaceRow_; }
  // Puts the keys into the find field with its text selected.
  void focusFindField();

 signals:
  // Each step the bar asked for: one per Enter, F3 or button press.
  void matchStepRequested(bool forward);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render(const FindReplaceState& state);
  void step(bool forward);
  void animateHeight();

  FindReplaceBloc& bloc_;
  ThemeData theme_;
  IconButton* replaceToggle_ = nullptr;
  QLineEdit* findField_ = nullptr;
  QLabel* countLabel_ = nullptr;
  IconButton* previous_ = nullptr;
  IconButton* next_ = nullptr;
  QAbstractButton* caseChip_ = nullptr;
  QAbstractButton* wholeWordChip_ = nullptr;
  IconButton* close_ = nullptr;
  QWidget* replaceRow_ = nullptr;
  QLineEdit* replaceField_ = nullptr;
  QPushButton* replaceButton_ = nullptr;
  QPushButton* replaceAllButton_ = nullptr;
  QVariantAnimation* heightAnimation_ = nullptr;
  Subscription subscription_;
  bool rendered_ = false;
};

}  // namespace tellwick::find_replace
