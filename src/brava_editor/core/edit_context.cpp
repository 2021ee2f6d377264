/*
 * Keeps the editables in a list searched by key, which preserves registration order. The document
 * and composer are also held as plain pointers, so their accessors skip the search. Every change
 * to the list must therefore end with keepWellKnown, as put and remove do. Failed lookups are
 * logged and then thrown.
 */
#include "brava_editor/core/edit_context.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/editor_exception.h"
#include "platform/di/type_name.h"
#include "brava_editor/core/editor_loggers.h"

#include <typeindex>

namespace tellwick::editor {

EditContext::EditContext(std::vector<Entry> editables) {
  // Going through put means a repeated key keeps its first place but takes the last editable:
  // document A, composer B, document C ends as document C, composer B.
  for (auto& [key, editable] : editables) put(key, std::move(editable));
}

Editable* EditContext::lookup(const QString& key) const {
  for (const auto& [k, editable] : editables_) {
    if (k == key) return editable.get();
  }
  return nullptr;
}

void EditContext::failAbsent(const QString& key) {
  const QString message =
      QStringLiteral("Tried to find an editor resource for the ID '%1', but there's no resource with that ID.").arg(key);
  editorLog().shout(message);
  throw EditorException(message);
}

void EditContext::failWrongType(const QString& key, const std::type_info& wanted, const Editable& actual) {
  // Both values go into one arg call, so a percent sign in the type name cannot disturb the key's
  // placeholder.
  const QString message =
      QStringLiteral("Tried to find an editor resource of type '%1' for ID '%2', but the resource with that ID is of type '")
          .arg(QString::fromStdString(shortTypeName(std::type_index(wanted))), key) +
      actual.editableTypeName();
  editorLog().shout(message);
  throw EditorException(message);
}

void EditContext::put(const QString& key, std::shared_ptr<Editable> editable) {
  for (auto& entry : editables_) {
    if (entry.first == key) {
      // Replacing in place keeps the key's turn in the order in which editables hear of
      // transactions.
      entry.second = std::move(editable);
      keepWellKnown();
      return;
    }
  }
  editables_.emplace_back(key, std::move(editable));
  keepWellKnown();
}

void EditContext::remove(const QString& key, const Editable* only) {
  // With "only" given, an owner that leaves late cannot remove an editable that has since replaced
  // its own under the same key.
  std::erase_if(editables_, [&](const Entry& e) { return e.first == key && (!only || e.second.get() == only); });
  keepWellKnown();
}

// These pointers own nothing and would dangle once the list drops its editable. A key that is gone
// resets its pointer to null.
void EditContext::keepWellKnown() {
  document_ = lookup(QStringLiteral("document"));
  composer_ = lookup(QStringLiteral("composer"));
}

MutableDocument& EditContext::document() const {
  const QString key = QStringLiteral("document");
  if (!document_) failAbsent(key);
  // The check above rules out null and typedMaybe throws on a wrong type, so the dereference has
  // an object.
  return *typedMaybe<MutableDocument>(document_, key);
}

MutableDocumentComposer& EditContext::composer() const {
  const QString key = QStringLiteral("composer");
  if (!composer_) failAbsent(key);
  return *typedMaybe<MutableDocumentComposer>(composer_, key);
}

// Null means only that the key is absent; an editable of another type still throws.
MutableDocument* EditContext::maybeDocument() const {
  return typedMaybe<MutableDocument>(document_, QStringLiteral("document"));
}

MutableDocumentComposer* EditContext::maybeComposer() const {
  return typedMaybe<MutableDocumentComposer>(composer_, QStringLiteral("composer"));
}

}  // namespace tellwick::editor
