#pragma once

// A modal layer inside the window: a scrim over everything and one panel on
// it (a centred dialog, a sheet at the bottom, or a drawer at the start
// edge). A press on the scrim or Escape dismisses it. Living inside the
// window, it can be dismissed by a press outside its panel, which a modal
// top-level dialog cannot offer (the window under it gets no input).

#include <QPointer>
#include <QWidget>

#include "core/theme/theme_data.h"

namespace tellwick::projects {

class ModalOverlay : public QWidget {
  Q_OBJECT

 public:
  enum class Placement { center, bottom, start };

  // Shows `content` over the window holding `context`, on a panel in the
  // theme's container colour. Deletes itself once finished.
  ModalOverlay(QWidget* context, QWidget* content, Placement placement, const ThemeData& theme);
  ~ModalOverlay() override;

  QWidget* content() const { return content_; }
  Placement placement() const { return placement_; }
  QRect panelGeometry() const;

  // Hides the layer, emits finished once and deletes it later.
  void finish();
  bool isFinished() const { return finished_; }

 signals:
  // A press on the scrim or Escape; finish follows.
  void dismissed();
  void finished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Panel;
  void place();
  void dismiss();
  void focusFirst();

  Placement placement_;
  ThemeData theme_;
  QPointer<QWidget> window_;
  Panel* panel_ = nullptr;
  QWidget* content_ = nullptr;
  QPointer<QWidget> previousFocus_;
  bool finished_ = false;
};

}  // namespace tellwick::projects
