#pragma once

// The editables an editor works on, by key, in registration order (the order
// in which they hear of transactions): "document", "composer" and, while a
// view exists, "layout".

#include "brava_editor/core/editable.h"
#include "brava_editor/core/exact_cast.h"

#include <QString>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tellwick::editor {

class MutableDocument;
class MutableDocumentComposer;

class EditContext {
 public:
  using Entry = std::pair<QString, std::shared_ptr<Editable>>;

  EditContext() = default;
  explicit EditContext(std::vector<Entry> editables);

  // Fails (after a SHOUT on "editor") when the key is absent or holds another type.
  template <class T>
  T& find(const QString& key) const {
    Editable* editable = lookup(key);
    if (!editable) failAbsent(key);
    auto* typed = exactFirstCast<T>(editable);
    if (!typed) failWrongType(key, typeid(T), *editable);
    return *typed;
  }
  // None when the key is absent; a wrong type fails as `find` does.
  template <class T>
  T* findMaybe(const QString& key) const {
    return typedMaybe<T>(lookup(key), key);
  }

  void put(const QString& key, std::shared_ptr<Editable> editable);
  // With `only`, removes the key only while it holds that editable.
  void remove(const QString& key, const Editable* only = nullptr);

  const std::vector<Entry>& entries() const { return editables_; }

  MutableDocument& document() const;
  MutableDocumentComposer& composer() const;
  MutableDocument* maybeDocument() const;
  MutableDocumentComposer* maybeComposer() const;

 private:
  template <class T>
  static T* typedMaybe(Editable* editable, const QString& key) {
    if (!editable) return nullptr;
    auto* typed = exactFirstCast<T>(editable);
    if (!typed) failWrongType(key, typeid(T), *editable);
    return typed;
  }
  Editable* lookup(const QString& key) const;
  void keepWellKnown();
  [[noreturn]] static void failAbsent(const QString& key);
  [[noreturn]] static void failWrongType(const QString& key, const std::type_info& wanted, const Editable& actual);

  std::vector<Entry> editables_;
  // The two editables every request asks for, looked up again by `put`
  // and `remove` only.
  Editable* document_ = nullptr;
  Editable* composer_ = nullptr;
};

}  // namespace tellwick::editor
