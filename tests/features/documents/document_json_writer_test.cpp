/*
 * Runs one DocumentJsonWriter over a document that is edited step by step, and after each edit
 * compares its output with a full DocumentSerializer::toJson. The steps build on each other: each
 * starts from the document the previous one left, so their order matters.
 */
#include "features/documents/domain/usecases/document_json_writer.h"

#include <gtest/gtest.h>

#include <QFile>

#include "brava_editor/core/paragraph_node.h"
#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::editor {
namespace {

NodePtr writerPara(const QString& id, const QString& text) { return ParagraphNode::make(id, SpannedText(text)); }

// Kept entries must never outlive a change: after each kind of edit the text
// is the serializer's own.
TEST(DocumentJsonWriterTest, WritesWhatTheSerializerWritesAcrossEdits) {
  QFile fixture(QStringLiteral(":/fixtures/every_node_type.json"));
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  auto read = DocumentSerializer::fromJsonFlexible(std::string_view(fixture.readAll().toStdString()));
  ASSERT_TRUE(read);
  MutableDocument& document = *read.value();
  // One writer serves all steps; a fresh one per step would have nothing kept from earlier writes
  // and could not reveal stale entries.
  DocumentJsonWriter writer;
  const struct {
    const char* name;
    std::function<void()> edit;
  } steps[] = {
      {"first write", [] {}},
      {"nothing changed", [] {}},
      {"a node replaced in place", [&] { document.replaceNodeById("p1", writerPara("p1", "Changed")); }},
      {"a node inserted at the start", [&] { document.insertNodeAt(0, writerPara("new", "First")); }},
      {"a node removed in the middle", [&] { document.deleteNode("h2"); }},
      {"a node appended", [&] { document.insertNodeAt(document.nodeCount(), writerPara("end", "Last")); }},
      {"two nodes swapped", [&] {
         // The shared pointer keeps the node alive after deleteNode. With A, B at the front,
         // removal leaves B, and inserting at 1 gives B, A.
         const NodePtr first = document.getNodeAt(0);
         document.deleteNode(first->id());
         document.insertNodeAt(1, first);
       }},
      {"twenty nodes appended", [&] {
         for (int i = 0; i < 20; ++i) document.insertNodeAt(document.nodeCount(), writerPara(QStringLiteral("a%1").arg(i), "Added"));
       }},
      {"the twenty replaced at their places", [&] {
         // Needs the ids a0 to a19 added by the previous step.
         for (int i = 0; i < 20; ++i) document.replaceNodeById(QStringLiteral("a%1").arg(i), writerPara(QStringLiteral("a%1").arg(i), "Again"));
       }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.edit();
    EXPECT_EQ(writer.write(document), DocumentSerializer::toJson(document));
  }
}

}  // namespace
}  // namespace tellwick::editor
