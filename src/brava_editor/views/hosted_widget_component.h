#pragma once

// A block drawn by a child widget of the document's view: a card with its
// own controls. It answers the caret's geometry as a box (upstream before,
// downstream after), builds its widget again only for a view model that is
// not equal to the last one, takes its height from the widget at the
// layout's width, and tints the widget while an expanded selection covers
// the block, through an overlay that lets the mouse through (a widget
// cannot paint over its own children).

#include "brava_editor/presentation/box_components.h"
#include "brava_editor/presentation/layout_component.h"

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace tellwick::editor {

// Fills its parent with one colour, above the parent's other children.
class HostedSelectionTint final : public QWidget {
  Q_OBJECT

 public:
  explicit HostedSelectionTint(QWidget* parent);
  void setColor(const QColor& color);
  QColor color() const { return color_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_ = Qt::transparent;
};

// Builds its content again when the application's palette changes, since
// content widgets take their colours from the look when they are built.
class HostedWidgetComponent : public LayoutComponent {
 public:
  // The tint's alpha over a selected block.
  static constexpr double kSelectionTintAlpha = 0.3;

  explicit HostedWidgetComponent(QString componentKey);
  ~HostedWidgetComponent() override;

  QRectF update(const SingleColumnLayoutComponentViewModel& viewModel, double width) override;
  QSizeF size() const override { return box_.size(); }
  // The widget draws the block.
  void paint(QPainter&, const QPointF&, const QRectF&) const override {}
  DocumentComponent* documentComponent() override { return &box_; }
  bool isHosted() const override { return true; }
  QWidget* hostedWidget(QWidget* host) override;

  // The frame around the content (none before the first update).
  QWidget* frame() const { return frame_; }
  QWidget* content() const { return content_; }
  // The colour over the content: the selection colour at alpha 0.3 while
  // the block lies in an expanded selection, else transparent.
  QColor selectionTint() const;
  // How often the content widget was built.
  int builds() const { return builds_; }

 protected:
  // The content widget for a new view model; the component owns it.
  virtual QWidget* buildWidget(const SingleColumnLayoutComponentViewModel& viewModel) = 0;

 private:
  class Box final : public BoxComponent {
   public:
    void setSize(const QSizeF& size) { size_ = size; }
    bool take(const SelectionAwareViewModelMixin& viewModel, double opacity) { return setSelection(viewModel, opacity); }
    const std::optional<DocumentNodeSelection>& selection() const { return selection_; }
    QColor color() const { return selectionColor_; }
  };

  class LookWatch;

  void lookChanged();

  Box box_;
  QPointer<QWidget> frame_;
  bool rebuildQueued_ = false;
  qint64 builtWithPalette_ = 0;
  QPointer<QWidget> content_;
  HostedSelectionTint* tint_ = nullptr;
  QGraphicsOpacityEffect* opacityEffect_ = nullptr;
  ComponentViewModelPtr lastViewModel_;
  double width_ = -1;
  int builds_ = 0;
};

}  // namespace tellwick::editor
