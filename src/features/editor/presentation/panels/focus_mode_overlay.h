#pragma once

// Focus mode: the page alone, centred at most 700 wide over the whole
// screen, with a quiet status line of the counts. Escape and F11 leave it,
// taken before the window's own shortcuts.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/theme/theme_data.h"

class QLabel;

namespace tellwick::editor {

class EditorKeyClaim;

// A band of the page the reading guide brings forward, in logical pixels.
struct FocusRegion {
  double top = 0;
  double height = 0;
  friend bool operator==(const FocusRegion&, const FocusRegion&) = default;
};

struct FocusModeCounts {
  int wordCount = 0;
  int sessionWordCount = 0;
  std::optional<int> goal{};  // the daily goal while one is active or reached
  int wordsToday = 0;
  bool goalReached = false;
  friend bool operator==(const FocusModeCounts&, const FocusModeCounts&) = default;
};

class FocusModeOverlay : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxContentWidth = 700;

  FocusModeOverlay(const ThemeData& theme, std::function<void()> onExit, QWidget* parent = nullptr);

  // The overlay takes the content in; the previous content is handed back
  // to the caller's care (unparented), not deleted.
  QWidget* setContent(QWidget* content);
  QWidget* content() const { return content_; }
  void setCounts(const FocusModeCounts& counts);
  const FocusModeCounts& counts() const { return counts_; }
  void setTheme(const ThemeData& theme);
  QString statusText() const;
  QLabel* statusLine() const { return status_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();

  ThemeData theme_;
  std::function<void()> onExit_;
  QPointer<QWidget> content_;
  QLabel* status_ = nullptr;
  FocusModeCounts counts_;
};

}  // namespace tellwick::editor
