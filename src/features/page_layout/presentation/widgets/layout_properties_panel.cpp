/*
 * Builds and refreshes the side panel that shows and edits one page layout element. Setting an
 * element picks between the empty page and an editor view built for the element's type, then
 * pushes the element's values into the controls. User edits leave as changed copies through a
 * callback and do not alter the element the panel holds; the new value comes back when the element
 * is set again. connectPropertiesPanel closes that loop with the editor bloc: its states set the
 * element, and edits return to it as events. Refreshes block the controls' signals, so showing a
 * value is not mistaken for an edit.
 */
#include "features/page_layout/presentation/widgets/layout_properties_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "platform/di/service_locator.h"
#include "core/theme/current_theme.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "core/widgets/form_controls.h"
#include "features/assets/data/repositories/asset_repository.h"
#include "features/page_layout/presentation/bloc/layout_editor_bloc.h"
#include "features/page_layout/presentation/widgets/image_asset_picker_dialog.h"
#include "features/page_layout/presentation/widgets/property_editors/layer_controls.h"
#include "features/page_layout/presentation/widgets/property_editors/position_size_editor.h"
#include "features/page_layout/presentation/widgets/property_editors/style_editor.h"
#include "features/page_layout/presentation/widgets/property_editors/text_style_editor.h"
#include "features/page_layout/presentation/widgets/property_editors/ttrpg_content_editor.h"

namespace tellwick::page_layout {

namespace {

// The titles and icon names that depend on the element type. A null styleTitle makes build leave
// out the style section, and with it the style editor.
struct PanelTypeLook {
  const char* label;
  const char* icon;
  const char* styleTitle;  // none for flow content
  const char* styleIcon;
};

// A type added to the enum needs a case here. Giving it a style title also gets it a StyleEditor
// in build, since text frames alone take the other branch.
PanelTypeLook panelLookOf(LayoutElementType type) {
  switch (type) {
    case LayoutElementType::textFrame:
      return {"Text Frame", "text_fields", "Text", "text_fields"};
    case LayoutElementType::imageFrame:
      return {"Image Frame", "image", "Image", "image"};
    case LayoutElementType::ttrpgBlock:
      return {"TTRPG Block", "grid_view", "Block Style", "style"};
    case LayoutElementType::shapeRect:
      return {"Rectangle", "rectangle", "Shape Style", "format_paint"};
    case LayoutElementType::shapeEllipse:
      return {"Ellipse", "circle", "Shape Style", "format_paint"};
    case LayoutElementType::ruleLine:
      return {"Rule Line", "horizontal_rule", "Rule Line Style", "horizontal_rule"};
    case LayoutElementType::flowContent:
      return {"Flow Content", "text_snippet", nullptr, nullptr};
  }
  // Reached when the value matches none of the enumerators above; it is then shown as a text
  // frame.
  return {"Text Frame", "text_fields", "Text", "text_fields"};
}

// Rounds to a whole percent: 0.456 becomes 45.6, then "46%". Rounding also absorbs floating-point
// error, where truncating could show one percent too little.
QString opacityPercent(double opacity) { return QStringLiteral("%1%").arg(std::lround(opacity * 100)); }

QLabel* panelIconLabel(const QString& name, int size, const QColor& color, QWidget* parent) {
  QLabel* icon = formIconLabel(name, size, parent, true);
  QPalette pal = icon->palette();
  pal.setColor(QPalette::WindowText, color);
  icon->setPalette(pal);
  return icon;
}

}  // namespace

QString layoutElementLabel(LayoutElementType type) { return QString::fromLatin1(panelLookOf(type).label); }

LayoutPanelServices defaultLayoutPanelServices() {
  LayoutPanelServices services;
  services.timers = makeQtTimerSource();
  // The repository is looked up at each call, not when the services are made. A failure passes on
  // just the error's message, as a QString.
  services.assetFile = [](const QString& assetId) -> Result<std::optional<QString>, QString> {
    auto file = getIt.get<assets::AssetRepository>()->getAssetFile(assetId.toStdString());
    if (!file) return fail(QString::fromStdString(file.error().message));
    return std::move(*file);
  };
  services.pickImage = [](QWidget* context, const QString& projectId,
                          std::function<void(std::optional<QString>)> done) {
    // The theme is read when the dialog opens, so it is the one current at that moment.
    showImageAssetPickerDialog(context, projectId, currentAppTheme(), defaultImageAssetPickerServices(),
                               std::move(done));
  };
  return services;
}

// Builds the empty page and a scroll area with nothing in it; the editors wait for the first
// setElement. The empty page's colours are taken here once, while build reads the theme afresh for
// each view.
LayoutPropertiesPanel::LayoutPropertiesPanel(QString projectId, LayoutPanelServices services, QWidget* parent)
    : QWidget(parent), projectId_(std::move(projectId)), services_(std::move(services)) {
  // A caller may leave the timers out; the editors made in build are handed this source, so it is
  // filled in before any of them exists.
  if (!services_.timers) services_.timers = makeQtTimerSource();
  setFixedWidth(kLayoutPropertiesPanelWidth);
  setAccessibleName(QStringLiteral("Properties"));
  const ThemeData theme = currentAppTheme();
  const ColorScheme& colors = theme.colorScheme;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  outer->addWidget(stack_);

  auto* empty = new QWidget(stack_);
  empty->setObjectName(QStringLiteral("emptyState"));
  auto* column = new QVBoxLayout(empty);
  column->setAlignment(Qt::AlignCenter);
  column->setSpacing(0);
  QColor faint = colors.onSurfaceVariant;
  faint.setAlpha(100);
  column->addWidget(panelIconLabel(QStringLiteral("touch_app"), 48, faint, empty), 0, Qt::AlignHCenter);
  column->addSpacing(12);
  QLabel* title = styledLabel(QStringLiteral("No selection"), theme.textTheme.bodyMedium, empty);
  QPalette pal = title->palette();
  pal.setColor(QPalette::WindowText, colors.onSurfaceVariant);
  title->setPalette(pal);
  column->addWidget(title, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  QLabel* hint = styledLabel(QStringLiteral("Select an element to edit its properties"), theme.textTheme.bodySmall, empty);
  QColor hintColor = colors.onSurfaceVariant;
  hintColor.setAlpha(150);
  // The title's palette is reused for the hint with its text colour replaced, so other palette
  // changes made for the title would carry over.
  pal.setColor(QPalette::WindowText, hintColor);
  hint->setPalette(pal);
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  column->addWidget(hint, 0, Qt::AlignHCenter);
  // The order of adding fixes the page numbers: the empty page is 0 and the scroll area 1.
  // setElement and showsEmptyState rely on them.
  stack_->addWidget(empty);

  scroll_ = new QScrollArea(stack_);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The panel has a fixed width and the content is resized to fit it, so scrolling is vertical.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stack_->addWidget(scroll_);
  stack_->setCurrentIndex(0);
}

LayoutPropertiesPanel::~LayoutPropertiesPanel() = default;

bool LayoutPropertiesPanel::showsEmptyState() const { return stack_->currentIndex() == 0; }

// Rebuilds the view when there is none or the type differs, because the type decides which
// sections exist. For the same type the controls are kept and given new values, so a refresh after
// each edit does not replace the field being typed in or fold the sections back.
void LayoutPropertiesPanel::setElement(const std::optional<LayoutElement>& element) {
  // Copied before element_ is overwritten, since the type and id comparisons below need the
  // previous element.
  const std::optional<LayoutElement> before = element_;
  element_ = element;
  if (!element) {
    clearView();
    stack_->setCurrentIndex(0);
    return;
  }
  if (!view_ || !before || before->type != element->type) {
    clearView();
    build(*element);
  } else if (before->id != element->id) {
    // Another element of the same type: what was typed for the last one is not its.
    for (PropertyField* field : view_->findChildren<PropertyField*>()) field->discardPendingEdit();
  }
  showElement(*element);
  stack_->setCurrentIndex(1);
}

// Forgets the pointers into the view, then deletes it. Calling it without a view does nothing. A
// new member that points into the view must be reset here too, or it would dangle after the next
// change of type.
void LayoutPropertiesPanel::clearView() {
  if (!view_) return;
  sections_.clear();
  textStyle_ = nullptr;
  style_ = nullptr;
  ttrpg_ = nullptr;
  position_ = nullptr;
  layers_ = nullptr;
  header_ = nullptr;
  opacityText_ = nullptr;
  opacity_ = nullptr;
  locked_ = visible_ = nullptr;
  lockedIcon_ = visibleIcon_ = nullptr;
  // Deleting the view cancels its editors' waiting updates unsent.
  delete scroll_->takeWidget();
  view_ = nullptr;
}

// Without a callback the edit is dropped. element_ stays as it was until the owner answers with
// setElement.
void LayoutPropertiesPanel::send(const LayoutElement& changed) {
  if (onElementChanged_) onElementChanged_(changed);
}

// Adds a tile at the end of the view's column, so the order of calls is the order on screen. view_
// must already have its layout.
AutoScrollExpansionTile* LayoutPropertiesPanel::addSection(const QString& title, const QString& icon, QWidget* content,
                                                           bool open) {
  ExpansionTileOptions options;
  options.leadingIcon = icon;
  options.initiallyExpanded = open;
  options.childPadding = QMargins(12, 4, 12, 12);
  auto* tile = new AutoScrollExpansionTile(title, content, options, view_);
  // sectionTitles and section recover the title from this name, so the suffix must stay the same
  // in all three places.
  tile->setAccessibleName(title + QStringLiteral(" settings section"));
  if (QWidget* glyph = tile->findChild<QWidget*>(QStringLiteral("leadingIcon"))) {
    QPalette pal = glyph->palette();
    pal.setColor(QPalette::WindowText, currentAppTheme().colorScheme.primary);
    glyph->setPalette(pal);
    glyph->setFixedSize(20, 20);
  }
  view_->layout()->addWidget(tile);
  sections_.push_back(tile);
  return tile;
}

// Creates the controls for one element type and leaves the display values to showElement, which
// must follow. It expects clearView to have run, as it overwrites the view pointers without
// freeing anything.
void LayoutPropertiesPanel::build(const LayoutElement& element) {
  const ThemeData theme = currentAppTheme();
  const ColorScheme& colors = theme.colorScheme;
  const PanelTypeLook look = panelLookOf(element.type);
  auto changed = [this](const LayoutElement& copy) { send(copy); };

  view_ = new QWidget;
  auto* column = new QVBoxLayout(view_);
  column->setContentsMargins(0, 8, 0, 16);
  column->setSpacing(0);
  column->setAlignment(Qt::AlignTop);

  auto* headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(16, 4, 16, 8);
  headerRow->setSpacing(8);
  headerRow->addWidget(panelIconLabel(QString::fromLatin1(look.icon), 18, colors.primary, view_));
  header_ = styledLabel(QString::fromLatin1(look.label), theme.textTheme.titleSmall, view_, true);
  header_->setObjectName(QStringLiteral("panelHeader"));
  headerRow->addWidget(header_, 1);
  column->addLayout(headerRow);
  auto* divider = new QFrame(view_);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background:%1;").arg(theme.dividerTheme.color.name()));
  column->addWidget(divider);

  auto* opacityRow = new QHBoxLayout;
  opacityRow->setContentsMargins(16, 8, 16, 8);
  opacityRow->setSpacing(8);
  opacityRow->addWidget(styledLabel(QStringLiteral("Opacity"), theme.textTheme.bodySmall, view_));
  opacity_ = new QSlider(Qt::Horizontal, view_);
  opacity_->setRange(0, 100);
  opacity_->setSingleStep(1);
  opacity_->setPageStep(10);
  opacity_->setAccessibleName(QStringLiteral("Opacity"));
  opacityRow->addWidget(opacity_, 1);
  opacityText_ = styledLabel(QString(), theme.textTheme.bodySmall, view_);
  opacityText_->setFixedWidth(40);
  opacityText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  opacityRow->addWidget(opacityText_);
  column->addLayout(opacityRow);
  // The label and the bubble follow the drag; the edit is sent once, at the release.
  connect(opacity_, &QSlider::valueChanged, this, [this](int value) {
    // The slider holds whole percents and the element a fraction: 45 on the slider is an opacity
    // of 0.45.
    const QString percent = opacityPercent(value / 100.0);
    opacityText_->setText(percent);
    opacity_->setToolTip(percent);
    if (opacity_->isSliderDown()) {
      // Puts the bubble above the handle's approximate place: on a slider 200 pixels wide, 25
      // gives x = 50. Multiplying before dividing matters in whole numbers, as 25 / 100 alone
      // would be 0.
      QToolTip::showText(opacity_->mapToGlobal(QPoint(opacity_->width() * value / 100, -28)), percent, opacity_);
      return;
    }
    // Changes made without holding the handle, such as arrow keys, have no release to wait for and
    // are sent at once.
    if (element_) send(element_->copyWith({.opacity = value / 100.0}));
  });
  connect(opacity_, &QSlider::sliderReleased, this, [this] {
    QToolTip::hideText();
    // Compared in whole percents, so pressing and releasing without a move sends nothing. An
    // opacity of 0.504 shows as 50 and is not rewritten to 0.5.
    if (element_ && std::lround(element_->opacity * 100) != opacity_->value()) {
      send(element_->copyWith({.opacity = opacity_->value() / 100.0}));
    }
  });

  auto* display = new QWidget;
  auto* displayColumn = new QVBoxLayout(display);
  displayColumn->setContentsMargins(0, 0, 0, 0);
  displayColumn->setSpacing(4);
  // Takes the member pointers by reference and fills them in. The icon starts blank because its
  // glyph depends on the state, which showElement sets.
  auto switchRow = [&](const QString& title, QLabel*& icon, ToggleSwitch*& toggle) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    icon = panelIconLabel(QString(), 20, colors.onSurfaceVariant, display);
    row->addWidget(icon);
    row->addWidget(styledLabel(title, theme.textTheme.bodyMedium, display), 1);
    toggle = new ToggleSwitch(display);
    toggle->setCheckable(true);
    toggle->setAccessibleName(title);
    row->addWidget(toggle);
    displayColumn->addLayout(row);
  };
  switchRow(QStringLiteral("Locked"), lockedIcon_, locked_);
  switchRow(QStringLiteral("Visible"), visibleIcon_, visible_);
  // toggled fires for changes made in code as well as by the user, which is why showElement blocks
  // it while setting the switches.
  connect(locked_, &QAbstractButton::toggled, this, [this](bool on) {
    if (element_) send(element_->copyWith({.locked = on}));
  });
  connect(visible_, &QAbstractButton::toggled, this, [this](bool on) {
    if (element_) send(element_->copyWith({.visible = on}));
  });
  addSection(QStringLiteral("Display"), QStringLiteral("visibility"), display, true);

  // Flow content has no style title, so textStyle_ and style_ both stay null for it; for other
  // types one of the two is set.
  if (look.styleTitle) {
    QWidget* content = nullptr;
    if (element.type == LayoutElementType::textFrame) {
      textStyle_ = new TextStyleEditor(element, changed, services_.timers);
      content = textStyle_;
    } else {
      style_ = new StyleEditor(element, projectId_, changed, services_);
      content = style_;
    }
    addSection(QString::fromLatin1(look.styleTitle), QString::fromLatin1(look.styleIcon), content, true);
  }
  // A TTRPG block gets this section in addition to its style section.
  if (element.type == LayoutElementType::ttrpgBlock) {
    ttrpg_ = new TtrpgContentEditor(element, changed, services_.timers);
    addSection(QStringLiteral("TTRPG Content"), QStringLiteral("grid_view"), ttrpg_, true);
  }
  layers_ = new LayerControls([this](LayerAction action) {
    if (onLayerAction_) onLayerAction_(action);
  });
  addSection(QStringLiteral("Layer"), QStringLiteral("layers"), layers_, false);
  position_ = new PositionSizeEditor(element, changed, services_.timers);
  addSection(QStringLiteral("Advanced"), QStringLiteral("tune"), position_, false);
  column->addStretch(1);
  // The scroll area takes ownership of the view here; clearView takes it back.
  scroll_->setWidget(view_);
}

// Pushes the element's values into the controls of a view that build has made. The style and TTRPG
// editors depend on the type and are checked for null; position_ exists in every built view.
void LayoutPropertiesPanel::showElement(const LayoutElement& element) {
  {
    const QSignalBlocker quiet(opacity_);
    // While the handle is held the drag wins, so a refresh arriving in the middle does not pull it
    // away from the pointer.
    if (!opacity_->isSliderDown()) opacity_->setValue(static_cast<int>(std::lround(element.opacity * 100)));
  }
  // The blocked signal would have updated the label and tooltip, so both are set by hand. They
  // follow the slider, not the element, which keeps them right during a drag.
  opacityText_->setText(opacityPercent(opacity_->value() / 100.0));
  opacity_->setToolTip(opacityText_->text());
  {
    const QSignalBlocker quietLocked(locked_);
    const QSignalBlocker quietVisible(visible_);
    locked_->setChecked(element.locked);
    visible_->setChecked(element.visible);
  }
  lockedIcon_->setText(element.locked ? QStringLiteral("lock") : QStringLiteral("lock_open"));
  visibleIcon_->setText(element.visible ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
  if (textStyle_) textStyle_->setElement(element);
  if (style_) style_->setElement(element);
  if (ttrpg_) ttrpg_->setElement(element);
  position_->setElement(element);
}

QStringList LayoutPropertiesPanel::sectionTitles() const {
  QStringList titles;
  // 17 is the length of " settings section": "Display settings section" has 24 characters and
  // leaves the 7 of "Display".
  for (AutoScrollExpansionTile* tile : sections_) titles.append(tile->accessibleName().chopped(17));
  return titles;
}

// Null when the current view has no such section, for example "TTRPG Content" while a rectangle is
// shown.
AutoScrollExpansionTile* LayoutPropertiesPanel::section(const QString& title) const {
  for (AutoScrollExpansionTile* tile : sections_) {
    if (tile->accessibleName() == title + QStringLiteral(" settings section")) return tile;
  }
  return nullptr;
}

// Ties the panel to the bloc both ways. The callbacks hold references to both, so the panel must
// outlive the subscription and the bloc must outlive the panel's use of its edit callback.
Subscription connectPropertiesPanel(LayoutPropertiesPanel& panel, LayoutEditorBloc& bloc,
                                    std::function<void(LayerAction)> onLayerAction) {
  auto showState = [&panel](const LayoutEditorState& state) {
    const LayoutElement* selected = state.selectedElement();
    panel.setElement(selected ? std::optional<LayoutElement>(*selected) : std::nullopt);
  };
  panel.setOnElementChanged([&panel, &bloc](const LayoutElement& changed) {
    const auto& shown = panel.element();
    // Drops an edit that comes in after the selection was cleared or moved to another element, so
    // the old and new values in the event belong to the same one.
    if (!shown || shown->id != changed.id) return;
    bloc.add(ChangeElementProperty(*shown, changed));
  });
  panel.setOnLayerAction(std::move(onLayerAction));
  // Shows the current state straight away, so the panel is filled without waiting for the next
  // change.
  showState(bloc.state());
  return bloc.stream().listen(showState);
}

}  // namespace tellwick::page_layout
