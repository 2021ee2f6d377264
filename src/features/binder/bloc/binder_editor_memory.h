#pragma once

// The document the editor route remembers for a project, which the binder
// forgets when that document goes to the trash. The navigation memory lives
// with the router, outside the model libraries, so it reaches the binder
// through this interface.

#include <optional>
#include <string>

namespace tellwick::binder {

class BinderEditorMemory {
 public:
  virtual ~BinderEditorMemory() = default;
  virtual std::optional<std::string> rememberedDocument(const std::string& projectId) const = 0;
  virtual void forget(const std::string& projectId) = 0;
};

}  // namespace tellwick::binder
