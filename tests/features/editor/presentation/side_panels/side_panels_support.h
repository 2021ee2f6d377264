#pragma once

// An app editor view on a built document, with the controller the panels
// reach it through.

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>

#include "brava_editor/core/image_node.h"
#include "brava_editor/core/paragraph_node.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/presentation/controllers/editor_controller.h"
#include "support/test_support.h"

namespace tellwick::editor::side_panels_test {

inline NodePtr scriptNode(const QString& id, const QString& kind, const QString& text) {
  MetadataMap metadata;
  metadata.set(QStringLiteral("exportBlockType"), MetadataValue(kind));
  return ParagraphNode::make(id, SpannedText(text), 0, metadata);
}

inline NodePtr headingNode(const QString& id, int level, const QString& text) {
  MetadataMap metadata;
  metadata.set(QStringLiteral("blockType"),
               MetadataValue(std::make_shared<NamedTextAttribution>(QStringLiteral("header%1").arg(level))));
  return ParagraphNode::make(id, SpannedText(text), 0, metadata);
}

struct LiveEditor {
  EditorController controller;
  std::unique_ptr<BravaEditorWidget> view;

  explicit LiveEditor(const std::vector<NodePtr>& nodes, bool attach = true,
                      const std::function<void(BravaEditorWidgetInputs&)>& adjust = {}) {
    BravaEditorWidgetInputs inputs;
    inputs.content = DocumentSerializer::toJson(MutableDocument(nodes));
    if (adjust) adjust(inputs);
    view = std::make_unique<BravaEditorWidget>(inputs);
    view->resize(700, 500);
    view->show();
    EXPECT_TRUE(testing::waitUntil([&] { return view->editorView() && view->editorView()->layout().hasLayout(); }));
    if (attach) controller.attach(view.get());
  }
  MutableDocument& document() { return view->document(); }
  // One transaction that types at the end of a text node.
  void type(const QString& nodeId, const QString& text);
  // Lets the panels' coalesced refresh run.
  static void turn() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
};

// The texts of the labels below `root` with an object name.
inline QStringList labelTexts(const QWidget* root, const QString& objectName) {
  QStringList out;
  for (const QLabel* label : root->findChildren<QLabel*>(objectName)) {
    if (!label->isHidden()) out << label->text();
  }
  return out;
}

}  // namespace tellwick::editor::side_panels_test
