#pragma once

// The wrapper the root puts around every page for an update notice. Nothing
// in the application raises the notice yet, so it shows its page unchanged.

#include <QPointer>
#include <QWidget>

namespace tellwick {

class PwaUpdateNotifier : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `page`; without one it is an empty box of no size.
  explicit PwaUpdateNotifier(QWidget* page, QWidget* parent = nullptr);

  QWidget* page() const { return page_; }
  bool isNoticeShown() const { return noticeShown_; }

  QSize sizeHint() const override;

 private:
  QPointer<QWidget> page_;
  bool noticeShown_ = false;
};

}  // namespace tellwick
