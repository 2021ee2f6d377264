#pragma once

// The compiled book one page at a time, inside a page-shaped frame with the
// proportions of the theme's page: "Preparing preview...", the compile's
// progress with "Cancel", an error with "Retry", or the page with a bar to
// page through it (buttons, arrow keys, a typed page number, a chapter menu).

#include <QWidget>

#include "core/theme/theme_data.h"
#include "features/workspace/presentation/cubit/design_preview_cubit.h"
#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "platform/stream/stream.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace tellwick::workspace {

// Width over height of the theme's page: its own size, else 6 × 9 in (8.5 × 11 for a module).
double previewAspectRatio(const DesignTheme& theme, bool isTtrpg);

// A white page with a soft shadow on a grey ground, as large as fits with 16 around.
class PageFrame : public QWidget {
  Q_OBJECT

 public:
  explicit PageFrame(QWidget* parent = nullptr);
  void setAspectRatio(double widthOverHeight);
  double aspectRatio() const { return ratio_; }
  void setImage(const QImage& image);  // a null image shows nothing
  QRect pageRect() const;
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double ratio_ = 6.0 / 9.0;
  QImage image_;
};

class DesignPreviewViewer : public QWidget {
  Q_OBJECT

 public:
  DesignPreviewViewer(DesignPreviewCubit& preview, DesignThemeCubit& theme, const ThemeData& look,
                      QWidget* parent = nullptr);

  PageFrame* frame() const { return frame_; }
  QLabel* statusLabel() const { return status_; }
  QPushButton* retryButton() const { return retry_; }
  QPushButton* cancelButton() const { return cancel_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QPushButton* pageIndicator() const { return indicator_; }
  QLineEdit* pageField() const { return field_; }
  QToolButton* chapterButton() const { return chapters_; }
  QWidget* navigationBar() const { return bar_; }
  bool isEditingPage() const { return editing_; }

  void startEditingPage();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showState(const DesignPreviewState& state);
  void showPage(int pageIndex);
  void endEditing();
  void fillChapterMenu(const DesignPreviewReady& ready);

  DesignPreviewCubit& preview_;
  DesignThemeCubit& theme_;
  ThemeData look_;
  PageFrame* frame_ = nullptr;
  QWidget* overlay_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* errorIcon_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QWidget* bar_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QPushButton* indicator_ = nullptr;
  QLineEdit* field_ = nullptr;
  QToolButton* chapters_ = nullptr;
  bool editing_ = false;
  int shownPage_ = -1;
  int pageRequest_ = 0;  // an answer for an older request is ignored
  Subscription previewSubscription_;
  Subscription themeSubscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tellwick::workspace
