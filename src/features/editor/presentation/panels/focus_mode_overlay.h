#pragma once

// Focus mode: the page alone, centred at most 700 wide on a plain backdrop
// over the whole window, with a status pill of the counts and the daily goal
// and an exit hint that show while the pointer is over the window (always on
// e-ink looks), and a close button that always shows. A key-down of Escape or
// F11 leaves it, taken before the window's own shortcuts.

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

#include "core/theme/theme_data.h"

class QFrame;
class QGraphicsOpacityEffect;
class QLabel;
class QToolButton;
class QVariantAnimation;
class QPropertyAnimation;

namespace tellwick::editor {

struct FocusModeCounts {
  int wordCount = 0;
  int sessionWordCount = 0;
  // The daily goal's target while the goal is active or reached, none otherwise.
  std::optional<int> goalTarget{};
  int goalWordsWritten = 0;
  bool goalAchieved = false;
  friend bool operator==(const FocusModeCounts&, const FocusModeCounts&) = default;
};

// The goal bar's fill and stage; the colour picks follow the theme's scheme.
struct FocusGoalLine {
  double progress = 0;  // 0..1
  QColor barColor;
  QString text;
  bool bold = false;
};
FocusGoalLine focusGoalLine(const FocusModeCounts& counts, const ColorScheme& scheme);

class FocusModeOverlay : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxContentWidth = 700;
  static constexpr std::chrono::milliseconds kBackdropFade{300};
  static constexpr std::chrono::milliseconds kHintFade{200};

  // `anchor` is the view focus mode stands in for: the overlay covers its
  // window while active and `anchor` is shown. None: the overlay stays a
  // plain child of whatever holds it.
  FocusModeOverlay(const ThemeData& theme, std::function<void()> onExit, QWidget* anchor = nullptr);
  ~FocusModeOverlay() override;

  // The overlay takes the content in; the previous content is handed back
  // to the caller's care (unparented), not deleted.
  QWidget* setContent(QWidget* content);
  QWidget* content() const { return content_; }
  void setCounts(const FocusModeCounts& counts);
  const FocusModeCounts& counts() const { return counts_; }
  void setTheme(const ThemeData& theme);

  // Over the anchor's window (and fading in) while on.
  void setActive(bool on);
  bool isActive() const { return active_; }

  QString statusText() const;
  QString goalText() const;
  bool isPointerInside() const { return pointerInside_; }
  // What shows now: the pill at once, the hint after its fade.
  bool isPillShown() const;
  double hintOpacity() const;
  double backdropOpacity() const { return backdropOpacity_; }
  QColor backdropColor() const;
  QFrame* pill() const { return pill_; }
  QFrame* hint() const { return hint_; }
  QToolButton* closeButton() const { return close_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void coverWindow();
  void setPointerInside(bool inside);
  void refreshChrome(bool animate);
  bool einkLook() const;

  ThemeData theme_;
  std::function<void()> onExit_;
  QPointer<QWidget> anchor_;
  QPointer<QWidget> window_;
  QPointer<QWidget> content_;
  bool active_ = false;
  bool pointerInside_ = false;
  double backdropOpacity_ = 1.0;
  FocusModeCounts counts_;
  QFrame* pill_ = nullptr;
  QLabel* status_ = nullptr;
  QWidget* goalRow_ = nullptr;
  QWidget* goalBar_ = nullptr;
  QLabel* goalLabel_ = nullptr;
  QFrame* hint_ = nullptr;
  QGraphicsOpacityEffect* hintOpacity_ = nullptr;
  QPropertyAnimation* hintFade_ = nullptr;
  QToolButton* close_ = nullptr;
  QVariantAnimation* backdropFade_ = nullptr;
};

}  // namespace tellwick::editor
