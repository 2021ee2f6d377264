#include "features/graph_view/presentation/widgets/graph_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/widgets/icon_button.h"
#include "features/graph_view/presentation/widgets/graph_painter.h"
#include "features/projects/presentation/shell_style.h"

namespace tellwick::graph_view {

namespace {

void styleCard(QFrame* card, const ColorScheme& scheme) {
  card->setAutoFillBackground(true);
  QPalette palette = card->palette();
  palette.setColor(QPalette::Window, scheme.surfaceContainerHigh);
  card->setPalette(palette);
  card->setFrameShape(QFrame::StyledPanel);
}

// One legend shape: outlined, or filled for tags, in the kind's colour.
class LegendShape : public QWidget {
 public:
  LegendShape(GraphNodeType type, double size, QColor color, QWidget* parent)
      : QWidget(parent), type_(type), size_(size), color_(color) {
    setFixedSize(16, 16);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = graphNodeShape(type_, QPointF(8, 8), size_ / 2);
    if (type_ == GraphNodeType::tag) {
      // A tag's shape is 0.7 of the radius; the legend's dot is its own size.
      QPainterPath dot;
      dot.addEllipse(QPointF(8, 8), size_ / 2, size_ / 2);
      painter.fillPath(dot, color_);
    } else {
      painter.strokePath(path, QPen(color_, 1.5));
    }
  }

 private:
  GraphNodeType type_;
  double size_;
  QColor color_;
};

struct LegendRow {
  const char* name;
  GraphNodeType type;
  double size;
  QRgb color;
};
constexpr LegendRow kLegendRows[] = {
    {"Document", GraphNodeType::document, 14, 0xFF42A5F5},
    {"Character", GraphNodeType::character, 14, 0xFFEF5350},
    {"Location", GraphNodeType::location, 14, 0xFF26C6DA},
    {"Tag", GraphNodeType::tag, 10, 0xFF26A69A},
    {"Plotline", GraphNodeType::plotline, 14, 0xFF7E57C2},
    {"Event", GraphNodeType::timelineEvent, 14, 0xFFFF7043},
    {"Organization", GraphNodeType::organization, 14, 0xFF5C6BC0},
};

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
  physics_ = new IconButton(QStringLiteral("pause"), false, QStringLiteral("Pause physics"), theme, this);
  column->addWidget(zoomIn_);
  column->addWidget(zoomOut_);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedWidth(24);
  column->addWidget(divider, 0, Qt::AlignHCenter);
  column->addWidget(reset_);
  column->addWidget(physics_);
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
  for (const LegendRow& row : kLegendRows) {
    auto* line = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(line);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(6);
    rowLayout->addWidget(new LegendShape(row.type, row.size, QColor::fromRgba(row.color), line));
    auto* name = new QLabel(QString::fromUtf8(row.name), line);
    name->setObjectName(QStringLiteral("graphLegendRow"));
    projects::styleLabel(name, theme.textTheme.bodySmall, scheme.onSurface);
    rowLayout->addWidget(name, 1);
    column->addWidget(line);
  }
}

QStringList GraphLegend::rowNames() const {
  QStringList names;
  for (QLabel* label : findChildren<QLabel*>(QStringLiteral("graphLegendRow"))) names << label->text();
  return names;
}

}  // namespace tellwick::graph_view
