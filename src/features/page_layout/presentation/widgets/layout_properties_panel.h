#pragma once

// The 300-wide side column of the layout editor that shows and edits every
// property of the one selected element. It never writes anything itself:
// each edit becomes a changed copy of the element handed to the host, which
// sends it on as one undoable change; layer moves go to the host as actions.
// The host shows each new editor state through setElement; section views
// stay in place while the selection keeps its type.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/cubit/layout_view_cubits.h"
#include "features/page_layout/presentation/widgets/property_editors/layout_panel_services.h"
#include "platform/stream/stream.h"

class QLabel;
class QScrollArea;
class QSlider;
class QStackedWidget;

namespace tellwick {
class AutoScrollExpansionTile;
class ToggleSwitch;
}  // namespace tellwick

namespace tellwick::page_layout {

class LayoutEditorBloc;
class LayerControls;
class PositionSizeEditor;
class StyleEditor;
class TextStyleEditor;
class TtrpgContentEditor;

inline constexpr int kLayoutPropertiesPanelWidth = 300;

// The header label and icon of a type.
QString layoutElementLabel(LayoutElementType type);

class LayoutPropertiesPanel final : public QWidget {
  Q_OBJECT

 public:
  LayoutPropertiesPanel(QString projectId, LayoutPanelServices services, QWidget* parent = nullptr);
  ~LayoutPropertiesPanel() override;

  void setOnElementChanged(std::function<void(const LayoutElement&)> callback) { onElementChanged_ = std::move(callback); }
  void setOnLayerAction(std::function<void(LayerAction)> callback) { onLayerAction_ = std::move(callback); }

  // None: the empty state.
  void setElement(const std::optional<LayoutElement>& element);
  const std::optional<LayoutElement>& element() const { return element_; }

  // What is on show, for the tests and the accessibility walk.
  bool showsEmptyState() const;
  QLabel* headerLabel() const { return header_; }
  QLabel* opacityLabel() const { return opacityText_; }
  QSlider* opacitySlider() const { return opacity_; }
  ToggleSwitch* lockedSwitch() const { return locked_; }
  ToggleSwitch* visibleSwitch() const { return visible_; }
  // Section titles in order.
  QStringList sectionTitles() const;
  AutoScrollExpansionTile* section(const QString& title) const;
  TextStyleEditor* textStyleEditor() const { return textStyle_; }
  StyleEditor* styleEditor() const { return style_; }
  TtrpgContentEditor* ttrpgContentEditor() const { return ttrpg_; }
  PositionSizeEditor* positionSizeEditor() const { return position_; }
  LayerControls* layerControls() const { return layers_; }

 private:
  void build(const LayoutElement& element);
  void clearView();
  void showElement(const LayoutElement& element);
  void send(const LayoutElement& changed);
  AutoScrollExpansionTile* addSection(const QString& title, const QString& icon, QWidget* content, bool open);

  QString projectId_;
  LayoutPanelServices services_;
  std::function<void(const LayoutElement&)> onElementChanged_;
  std::function<void(LayerAction)> onLayerAction_;
  std::optional<LayoutElement> element_;

  QStackedWidget* stack_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* view_ = nullptr;
  QLabel* header_ = nullptr;
  QLabel* opacityText_ = nullptr;
  QSlider* opacity_ = nullptr;
  ToggleSwitch* locked_ = nullptr;
  QLabel* lockedIcon_ = nullptr;
  ToggleSwitch* visible_ = nullptr;
  QLabel* visibleIcon_ = nullptr;
  std::vector<AutoScrollExpansionTile*> sections_;
  TextStyleEditor* textStyle_ = nullptr;
  StyleEditor* style_ = nullptr;
  TtrpgContentEditor* ttrpg_ = nullptr;
  PositionSizeEditor* position_ = nullptr;
  LayerControls* layers_ = nullptr;
};

// Shows the bloc's selected element in the panel and turns each edit into
// ChangeElementProperty against the element the panel was built from; an
// edit while nothing is selected is ignored. Listens until the returned
// subscription goes; the panel's callbacks keep the bloc, so it must outlive
// the panel.
[[nodiscard]] Subscription connectPropertiesPanel(LayoutPropertiesPanel& panel, LayoutEditorBloc& bloc,
                                                  std::function<void(LayerAction)> onLayerAction);

}  // namespace tellwick::page_layout
