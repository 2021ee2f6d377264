#include "features/editor/presentation/widgets/callout_box_component.h"

#include "features/editor/domain/entities/callout_box_node.h"

namespace tellwick::editor {

QString calloutTypeIcon(const QString& calloutType) {
  if (calloutType == QLatin1String("warning")) return QStringLiteral("warning_amber");
  if (calloutType == QLatin1String("tip")) return QStringLiteral("lightbulb");
  if (calloutType == QLatin1String("danger")) return QStringLiteral("dangerous");
  return QStringLiteral("info");
}

MutableComponentViewModelPtr CalloutBoxComponentBuilder::createViewModel(const MutableDocument&,
                                                                         const DocumentNode& node) const {
  return customBlockViewModel<CalloutBoxNode, CalloutBoxComponentViewModel>(
      node, [](const CalloutBoxNode& n, CalloutBoxComponentViewModel& vm) {
        vm.calloutType = n.calloutType();
        vm.typeLabel = n.label();
        vm.typeIcon = calloutTypeIcon(n.calloutType());
        vm.text = n.text();
        vm.isCollapsed = n.isCollapsed();
      });
}

}  // namespace tellwick::editor
