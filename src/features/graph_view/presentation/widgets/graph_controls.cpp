/*
 * Builds two cards styled alike: a column of buttons and a legend of node kinds. The buttons hold
 * no graph state: a click runs the callback given at construction, and the owner reports back
 * through setRunning so that the physics button matches the simulation. The legend is built once,
 * in the fixed order of one table, and rowColor relies on that same order to find a row again.
 */
#include "features/graph_view/presentation/widgets/graph_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "core/widgets/icon_button.h"
#include "features/graph_view/presentation/widgets/graph_painter.h"
#include "core/widgets/shell_style.h"

namespace tellwick::graph_view {

namespace {

// A child widget doesn't paint its own background by default, so the fill has to be switched on or
// the canvas would show through the card. The palette is copied, changed in one role and set back,
// which leaves its other colours alone.
void styleCard(QFrame* card, const ColorScheme& scheme) {
  card->setAutoFillBackground(true);
  QPalette palette = card->palette();
  palette.setColor(QPalette::Window, scheme.surfaceContainerHigh);
  card->setPalette(palette);
  card->setFrameShape(QFrame::StyledPanel);
}

// One legend shape, filled and outlined as the canvas paints the kind's nodes.
class LegendShape : public QWidget {
 public:
  // The ground must be the colour of the card behind the shape, because the paint code mixes
  // towards it instead of painting with transparency. The object name matters too: the class has
  // no Q_OBJECT, so a search by type alone would match plain widgets as well.
  LegendShape(GraphNodeType type, QColor color, QColor ground, QWidget* parent)
      : QWidget(parent), type_(type), color_(color), ground_(ground) {
    setObjectName(QStringLiteral("graphLegendShape"));
    setFixedSize(16, 16);
  }
  QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The node's radius is 20 in a 40 box; here 7 in a 16 one.
    const QPainterPath path = graphNodeShape(type_, QPointF(8, 8), 7);
    // Moves each channel from the ground towards the colour: 0 gives the ground, 1 the full
    // colour. With a ground channel of 0.2 and a colour channel of 1.0, an amount of 0.8 gives 0.2
    // + 0.8 × 0.8 = 0.84. The result is opaque.
    const auto mix = [&](double amount) {
      return QColor::fromRgbF(ground_.redF() + (color_.redF() - ground_.redF()) * amount,
                              ground_.greenF() + (color_.greenF() - ground_.greenF()) * amount,
                              ground_.blueF() + (color_.blueF() - ground_.blueF()) * amount);
    };
    // The fill comes first, since the outline is centred on the path and its inner half has to lie
    // over the fill.
    painter.fillPath(path, mix(0.8));
    painter.strokePath(path, QPen(mix(0.6), 1.2));
  }

 private:
  GraphNodeType type_;
  QColor color_;
  QColor ground_;
};

// The legend's order.
constexpr GraphNodeType kLegendKinds[] = {GraphNodeType::document, GraphNodeType::character, GraphNodeType::location,
                                          GraphNodeType::tag,      GraphNodeType::plotline,  GraphNodeType::timelineEvent,
                                          GraphNodeType::organization};

}  // namespace

GraphControls::GraphControls(GraphControlActions actions, const ThemeData& theme, QWidget* parent)
    : QFrame(parent), theme_(theme) {
  setObjectName(QStringLiteral("graphControls"));
  styleCard(this, projects::schemeOf(theme));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(2);
  zoomIn_ = new IconButton(QStringLiteral("add"), false, QStringLiteral("Zoom in"), theme, this);
  zoomOut_ = new IconButton(QStringLiteral("remove"), false, QStringLiteral("Zoom out"), theme, this);
  reset_ = new IconButton(QStringLiteral("center_focus_strong"), false, QStringLiteral("Reset layout"), theme, this);
  // The button starts in its running look; setRunning corrects it if the simulation is paused.
  physics_ = new IconButton(QStringLiteral("pause"), false, QStringLiteral("Pause physics"), theme, this);
  column->addWidget(zoomIn_);
  column->addWidget(zoomOut_);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedWidth(24);
  column->addWidget(divider, 0, Qt::AlignHCenter);
  column->addWidget(reset_);
  column->addWidget(physics_);
  // Each action is moved into its own connection, so an empty callback makes its button do nothing
  // instead of throwing.
  auto bind = [this](IconButton* button, std::function<void()> action) {
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] {
      if (action) action();
    });
  };
  bind(zoomIn_, std::move(actions.onZoomIn));
  bind(zoomOut_, std::move(actions.onZoomOut));
  bind(reset_, std::move(actions.onResetLayout));
  bind(physics_, std::move(actions.onToggleSimulation));
}

// Changes only the button's look. It doesn't start or stop anything, so the owner calls it
// whenever the simulation's state changes.
void GraphControls::setRunning(bool running) {
  physics_->setIconName(running ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
  physics_->setTooltipText(running ? QStringLiteral("Pause physics") : QStringLiteral("Resume physics"));
}

GraphLegend::GraphLegend(const ThemeData& theme, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("graphLegend"));
  const ColorScheme scheme = projects::schemeOf(theme);
  styleCard(this, scheme);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(4);
  auto* heading = new QLabel(QStringLiteral("Legend"), this);
  projects::styleLabel(heading, theme.textTheme.labelSmall, scheme.onSurface, 600);
  column->addWidget(heading);
  // One shape is created per table entry, in table order; rowColor depends on this.
  for (const GraphNodeType type : kLegendKinds) {
    auto* line = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(line);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    // A kind whose nodes are coloured by a property shows its shape in a
    // neutral colour and names the property; the others show their colour.
    const char* source = graphNodeColourSource(type);
    const QColor color = source ? scheme.onSurfaceVariant : QColor::fromRgba(graphNodeKindColor(type));
    rowLayout->addWidget(new LegendShape(type, color, scheme.surfaceContainerHigh, line));
    const QString plural = QString::fromUtf8(pluralName(type));
    auto* name = new QLabel(source ? plural + QStringLiteral(": ") + QString::fromUtf8(source) : plural, line);
    name->setObjectName(QStringLiteral("graphLegendRow"));
    projects::styleLabel(name, theme.textTheme.bodySmall, scheme.onSurface);
    rowLayout->addWidget(name, 1);
    column->addWidget(line);
  }
}

// The kind's index in the table is also the index of its shape among the children. A kind outside
// the table gets index 7, which isn't below the 7 shapes, so the result is an invalid QColor.
QColor GraphLegend::rowColor(GraphNodeType type) const {
  const auto at = std::find(std::begin(kLegendKinds), std::end(kLegendKinds), type) - std::begin(kLegendKinds);
  const QList<LegendShape*> shapes = findChildren<LegendShape*>(QStringLiteral("graphLegendShape"));
  return at < shapes.size() ? shapes[at]->color() : QColor();
}

// The search by object name leaves out the "Legend" heading, which is a QLabel too.
QStringList GraphLegend::rowNames() const {
  QStringList names;
  for (QLabel* label : findChildren<QLabel*>(QStringLiteral("graphLegendRow"))) names << label->text();
  return names;
}

}  // namespace tellwick::graph_view
