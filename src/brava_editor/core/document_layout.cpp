/*
 * Asks the concrete layout's registeredComponent for a node id and reduces the answer to a
 * component pointer, or null for both kinds of miss, which only the log tells apart.
 */
#include "brava_editor/core/document_layout.h"

#include "brava_editor/core/editor_loggers.h"

namespace tellwick::editor {

DocumentComponent* DocumentLayout::getComponentByNodeId(const QString& nodeId) const {
  const Registered registered = registeredComponent(nodeId);
  const Logger& log = editorLog();
  if (!registered.found) {
    // The level is checked first so that the message is built only when logged.
    if (log.isLoggable(Level::INFO)) log.info(QStringLiteral("WARNING: could not find component for node ID: ") + nodeId);
    return nullptr;
  }
  if (!registered.component) {
    if (log.isLoggable(Level::INFO)) {
      log.info(QStringLiteral("WARNING: found component but it's not a DocumentComponent: ") + registered.description);
    }
    return nullptr;
  }
  return registered.component;
}

}  // namespace tellwick::editor
