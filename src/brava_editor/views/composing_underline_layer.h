#pragma once

// The open input-method composition underlined where it sits in the text,
// one line under each line box it covers; the clause the input method is
// converting gets a heavier line, as desktop editors draw it.

#include "brava_editor/presentation/content_layers.h"

#include <QColor>
#include <QRectF>
#include <vector>

namespace tellwick::editor {

class MutableDocumentComposer;

class ComposingUnderlineLayer final : public ContentLayer {
 public:
  bool paintsBesideColumn() const override { return false; }
  explicit ComposingUnderlineLayer(MutableDocumentComposer& composer, QColor color = QColor(0, 0, 0, 170));
  ~ComposingUnderlineLayer() override;
  void computeLayout(const DocumentLayout* layout, const QSizeF& size) override;
  void paint(QPainter& painter, const QRectF& exposed) const override;
  const std::vector<QRectF>& boxes() const { return boxes_; }
  const std::vector<QRectF>& clauseBoxes() const { return clauseBoxes_; }

 private:
  void repaintBoxes();

  MutableDocumentComposer& composer_;
  QColor color_;
  int listener_ = 0;
  int clauseListener_ = 0;
  std::vector<QRectF> boxes_;
  std::vector<QRectF> clauseBoxes_;
};

}  // namespace tellwick::editor
