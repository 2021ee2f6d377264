/*
 * Finds the node an insert works at, and gives the tabletop prompts a default answer of none, so
 * prompts that override none of them behave as if the writer had cancelled.
 */
#include "features/quick_insert/domain/entities/quick_insert_context.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"

namespace tellwick::quick_insert {

// The result is a snapshot: an edit that adds or removes nodes before this one makes the index
// stale, so ask again after such an edit.
std::optional<InsertionPoint> QuickInsertContext::getInsertionPoint() const {
  if (!document || !composer) return std::nullopt;
  const std::optional<editor::DocumentSelection> selection = composer->selection();
  if (!selection) return std::nullopt;
  const QString nodeId = selection->extent().nodeId();
  // Checked before the index is asked for, so a selection left on a deleted node never yields a
  // point.
  if (!document->getNodeById(nodeId)) return std::nullopt;
  return InsertionPoint{document->getNodeIndexById(nodeId), nodeId};
}

}  // namespace tellwick::quick_insert

namespace tellwick::quick_insert {

// The future is already finished, so a caller chaining on it isn't held up.
QFuture<std::optional<QString>> QuickInsertPrompts::skillCheck(StatBlockSystem) {
  return QtFuture::makeReadyFuture(std::optional<QString>());
}

QFuture<std::optional<RoomEntryValues>> QuickInsertPrompts::roomEntry() {
  return QtFuture::makeReadyFuture(std::optional<RoomEntryValues>());
}

QFuture<std::optional<RandomTableConfig>> QuickInsertPrompts::randomTable() {
  return QtFuture::makeReadyFuture(std::optional<RandomTableConfig>());
}

QFuture<std::optional<StatBlockDialogResult>> QuickInsertPrompts::statBlock(const StatBlockDialogRequest&) {
  return QtFuture::makeReadyFuture(std::optional<StatBlockDialogResult>());
}

QFuture<std::optional<ttrpg::CompendiumPickerResult>> QuickInsertPrompts::compendiumPicker(
    const QString&, const std::vector<ttrpg::CompendiumEntryInfo>&) {
  return QtFuture::makeReadyFuture(std::optional<ttrpg::CompendiumPickerResult>());
}

}  // namespace tellwick::quick_insert
