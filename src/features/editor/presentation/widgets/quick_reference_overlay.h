#pragma once

// Floats one panel per open quick reference over the editor area: a bar with
// the title, a lock and a close button that drags the panel, a corner grip
// that resizes it, and a press anywhere raises it. What a panel shows comes
// from the screen (a read-only reader of the document's content).

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "features/editor/bloc/quick_reference_cubit.h"
#include "platform/stream/stream.h"

class QLabel;
class QToolButton;

namespace tellwick::editing {

class QuickReferencePanel;

class QuickReferenceOverlay : public QWidget {
 public:
  using ContentFactory = std::function<QWidget*(const QuickReferenceDescriptor&, QWidget* parent)>;

  QuickReferenceOverlay(std::shared_ptr<QuickReferenceCubit> cubit, ContentFactory content, QWidget* parent = nullptr);
  ~QuickReferenceOverlay() override;

  // The editor area the panels float over; fills the overlay.
  void setContent(QWidget* content);
  QuickReferencePanel* panel(const std::string& id) const;
  int panelCount() const { return static_cast<int>(panels_.size()); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onState(const QuickReferenceState& state);

  std::shared_ptr<QuickReferenceCubit> cubit_;
  ContentFactory contentFactory_;
  QWidget* content_ = nullptr;
  std::map<std::string, QuickReferencePanel*> panels_;
  Subscription subscription_;
};

class QuickReferencePanel : public QWidget {
 public:
  QuickReferencePanel(QuickReferenceCubit& cubit, const QuickReferenceDescriptor& descriptor, QWidget* body,
                      QWidget* parent);

  void apply(const QuickReferenceDescriptor& descriptor);
  QWidget* bar() const { return bar_; }
  QWidget* grip() const { return grip_; }
  QToolButton* closeButton() const { return close_; }
  QToolButton* lockButton() const { return lock_; }
  QLabel* titleLabel() const { return title_; }
  QWidget* body() const { return body_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QuickReferenceCubit& cubit_;
  std::string id_;
  QWidget* bar_;
  QLabel* title_;
  QToolButton* lock_;
  QToolButton* close_;
  QWidget* body_;
  QWidget* grip_;
  QPointF pressGlobal_;
  QPointF startPosition_;
  QSizeF startSize_;
};

}  // namespace tellwick::editing
