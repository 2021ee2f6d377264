/*
 * Shows the links of one subject as a scrolling list of sections, or a message while loading,
 * after a failure or when there are none. The constructor, setSubject and retry all go through
 * load, which shows the loading view and queues finish; finish reads the repository and picks the
 * next phase. showPhase swaps in a newly built view, so a single view is current at a time. A
 * request counter ties each queued finish to its load, and one that has been overtaken does
 * nothing. Clicking a tile goes through navigate to the router.
 */
#include "features/cross_references/presentation/cross_reference_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/apply_theme.h"
#include "core/widgets/button_icon.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"
#include "core/widgets/home_style.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::cross_references {

namespace {

using Type = CrossReferenceEntityType;

// The order of the sections on screen. A kind missing from this array would never be shown, even
// though isEmpty could still report the result as filled.
constexpr Type kSectionOrder[] = {Type::character, Type::location, Type::organization, Type::document,
                                  Type::tag,       Type::plotline, Type::timelineEvent};

QLabel* referenceLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent,
                       int weight = 0) {
  auto* label = new QLabel(text, parent);
  // Without this Qt guesses the format, and text that looks like markup would be rendered as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(projects::homeFont(style, weight));
  projects::setForeground(label, color);
  return label;
}

// The count on a small chip in the primary-container colour.
class CountBadge final : public QLabel {
 public:
  CountBadge(int count, const ColorScheme& scheme, const TextStyle& style, QWidget* parent)
      : QLabel(QString::number(count), parent), fill_(scheme.primaryContainer) {
    setObjectName(QStringLiteral("countBadge"));
    setFont(projects::homeFont(style, 600));
    projects::setForeground(this, scheme.onPrimaryContainer);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(8, 1, 8, 1);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    // A radius of half the height makes the ends full half circles, whatever height the font
    // gives.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // The painter must end before QLabel opens its own on the same widget. The fill is painted
    // first so that the number lands on top of it.
    p.end();
    QLabel::paintEvent(event);
  }

 private:
  QColor fill_;
};

}  // namespace

QString crossReferenceSectionTitle(Type type) {
  switch (type) {
    case Type::character: return QStringLiteral("Characters");
    case Type::location: return QStringLiteral("Locations");
    case Type::organization: return QStringLiteral("Organizations");
    case Type::document: return QStringLiteral("Documents");
    case Type::tag: return QStringLiteral("Tags");
    case Type::plotline: return QStringLiteral("Plotlines");
    case Type::timelineEvent: return QStringLiteral("Timeline Events");
  }
  return {};
}

QString crossReferenceIcon(Type type) {
  switch (type) {
    case Type::character: return QStringLiteral("person_outline");
    case Type::location: return QStringLiteral("place");
    case Type::organization: return QStringLiteral("account_balance");
    case Type::document: return QStringLiteral("description");
    case Type::tag: return QStringLiteral("label");
    case Type::plotline: return QStringLiteral("timeline");
    case Type::timelineEvent: return QStringLiteral("event");
  }
  return {};
}

CrossReferenceItemTile::CrossReferenceItemTile(CrossReferenceItem item, const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), theme_(theme) {
  setObjectName(QStringLiteral("crossReferenceRow"));
  setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse test in
  // paintEvent relies on.
  setAttribute(Qt::WA_Hover);
  // The tile paints its own text and never sets the button's text, so assistive tools need the
  // name given here.
  setAccessibleName(projects::qs(item_.label));
  if (item_.relationshipLabel) setAccessibleDescription(projects::qs(*item_.relationshipLabel));
}

QString CrossReferenceItemTile::secondLine() const {
  return item_.relationshipLabel ? projects::qs(*item_.relationshipLabel) : QString();
}

// The taller row makes room for the second line; paintEvent chooses its layout by the same test on
// relationshipLabel.
QSize CrossReferenceItemTile::sizeHint() const { return {240, item_.relationshipLabel ? 52 : 40}; }

void CrossReferenceItemTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ColorScheme scheme = projects::resolvedScheme(theme_);
  if (underMouse() || hasFocus()) {
    QColor hover = scheme.onSurface;
    hover.setAlphaF(0.06F);
    p.fillRect(rect(), hover);
  }
  p.setPen(scheme.onSurfaceVariant);
  fonts::paintIcon(p, QRectF(16, (height() - 20) / 2.0, 20, 20), crossReferenceIcon(item_.type), true);
  fonts::paintIcon(p, QRectF(width() - 32, (height() - 20) / 2.0, 20, 20), QStringLiteral("chevron_right"), false);
  const int textLeft = 52;
  // Text starts at 52, past the icon that ends at 36, and stops 40 short of the right edge, 8
  // before the chevron. A 240 wide tile leaves 148; the floor of 1 keeps the width positive in a
  // very narrow panel.
  const int textWidth = std::max(1, width() - textLeft - 40);
  const QFont title = projects::homeFont(theme_.textTheme.bodyMedium);
  const QFont small = projects::homeFont(theme_.textTheme.bodySmall);
  const QString label = QFontMetrics(title).elidedText(projects::qs(item_.label), Qt::ElideRight, textWidth);
  p.setPen(scheme.onSurface);
  p.setFont(title);
  if (!item_.relationshipLabel) {
    p.drawText(QRect(textLeft, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    return;
  }
  // The two lines meet at the middle. At a height of 52, half is 26: the label sits at the bottom
  // of 4 to 26 and the second line at the top of 27 to 49.
  const int half = height() / 2;
  p.drawText(QRect(textLeft, 4, textWidth, half - 4), Qt::AlignBottom | Qt::AlignLeft, label);
  p.setPen(scheme.onSurfaceVariant);
  p.setFont(small);
  p.drawText(QRect(textLeft, half + 1, textWidth, half - 4), Qt::AlignTop | Qt::AlignLeft,
             QFontMetrics(small).elidedText(secondLine(), Qt::ElideRight, textWidth));
}

CrossReferencePanel::CrossReferencePanel(std::string entityId, CrossReferenceEntityType entityType,
                                         std::string projectId, std::shared_ptr<CrossReferenceRepository> repository,
                                         const ThemeData& theme, CrossReferenceRouter router, QWidget* parent)
    : QWidget(parent),
      entityId_(std::move(entityId)),
      entityType_(entityType),
      projectId_(std::move(projectId)),
      repository_(std::move(repository)),
      theme_(theme),
      router_(std::move(router)) {
  setObjectName(QStringLiteral("crossReferencePanelContent"));
  // The default asks for the current router at the time of a click, so none is held from
  // construction.
  if (!router_) router_ = [] { return AppRouterExtension::current(); };
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // Must stay last, since load puts the loading view into column_. The repository is not read
  // inside the constructor, because finish is queued.
  load();
}

void CrossReferencePanel::setSubject(const std::string& entityId, CrossReferenceEntityType entityType,
                                     const std::string& projectId) {
  // Setting the same subject again keeps the view and does not read again; retry is the way to
  // force a fresh read.
  if (entityId == entityId_ && entityType == entityType_ && projectId == projectId_) return;
  entityId_ = entityId;
  entityType_ = entityType;
  projectId_ = projectId;
  load();
}

void CrossReferencePanel::retry() { load(); }

// Starts a new read and makes earlier ones stale. Two subject changes in a row may queue requests
// 5 and 6: finish(5) sees request_ at 6 and returns, so the repository is read once, for the
// latest subject. The timer is bound to this panel, so a queued finish is dropped if the panel is
// destroyed first.
void CrossReferencePanel::load() {
  const std::uint64_t request = ++request_;
  ++loads_;
  result_.reset();
  showPhase(Phase::loading);
  // The read runs after the loading view has shown; a newer load makes this one stale.
  QTimer::singleShot(0, this, [this, request] { finish(request); });
}

void CrossReferencePanel::finish(std::uint64_t request) {
  if (request != request_) return;
  // The read runs on the panel's own thread and blocks it until done. Without a repository the
  // result is empty, so the panel shows the empty message and not the error.
  auto read = repository_ ? repository_->getReferences(entityId_, entityType_, projectId_)
                          : Result<CrossReferenceResult, database::DatabaseError>(CrossReferenceResult{});
  // Checked again in case another load began while the read was running; its result must not be
  // replaced by this older one.
  if (request != request_) return;
  if (!read) {
    showPhase(Phase::error);
    return;
  }
  result_ = std::move(read).value();
  showPhase(result_->isEmpty() ? Phase::empty : Phase::result);
}

// For Phase::result, result_ must already be set, since it is dereferenced here. finish fills it
// before calling.
void CrossReferencePanel::showPhase(Phase phase) {
  phase_ = phase;
  // The button belongs to the old view and goes with it. buildMessage sets the pointer again for
  // the error phase alone.
  retry_ = nullptr;
  if (view_) {
    // Deleted later: the click that led here may belong to one of its buttons.
    view_->hide();
    view_->deleteLater();
  }
  // Replacing view_ at once keeps the lookups below, such as tiles, away from the old view, which
  // can live until the event loop deletes it.
  view_ = phase == Phase::result ? buildResult(*result_) : buildMessage(phase);
  column_->addWidget(view_);
}

QWidget* CrossReferencePanel::buildMessage(Phase phase) {
  const ColorScheme scheme = projects::resolvedScheme(theme_);
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("crossReferenceMessage"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  QColor muted = scheme.onSurfaceVariant;
  switch (phase) {
    case Phase::loading: {
      auto* bar = new QProgressBar(box);
      // An equal minimum and maximum makes Qt show a busy bar with no percentage.
      bar->setRange(0, 0);
      bar->setTextVisible(false);
      bar->setFixedHeight(4);
      column->addWidget(bar);
      column->addWidget(referenceLabel(QStringLiteral("Loading cross-references..."), theme_.textTheme.bodySmall, muted, box));
      column->addStretch(1);
      return box;
    }
    case Phase::error: {
      column->addStretch(1);
      column->addWidget(new projects::IconView(QStringLiteral("error_outline"), 40, scheme.error, box), 0, Qt::AlignHCenter);
      auto* text = referenceLabel(QStringLiteral("Failed to load cross-references."), theme_.textTheme.bodyMedium,
                                  scheme.onSurface, box);
      text->setAlignment(Qt::AlignCenter);
      column->addWidget(text);
      retry_ = new QPushButton(QStringLiteral("Retry"), box);
      retry_->setObjectName(QStringLiteral("crossReferenceRetry"));
      retry_->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
      setLabelledButtonIcon(retry_, projects::homeIcon(QStringLiteral("refresh"), scheme.onPrimary, 18), 18);
      connect(retry_, &QPushButton::clicked, this, &CrossReferencePanel::retry);
      column->addWidget(retry_, 0, Qt::AlignHCenter);
      // With a stretch of 1 above and 2 below, the message settles a third of the way down the
      // free space.
      column->addStretch(2);
      return box;
    }
    // Serves the empty phase; showPhase sends Phase::result to buildResult instead.
    default: {
      column->addStretch(1);
      // Fades the icon and the hints below; the main line takes its colour straight from the
      // scheme and stays at full strength.
      muted.setAlphaF(0.6F);
      column->addWidget(new projects::IconView(QStringLiteral("hub"), 48, muted, box), 0, Qt::AlignHCenter);
      auto* text = referenceLabel(QStringLiteral("No cross-references found."), theme_.textTheme.bodyMedium,
                                  scheme.onSurfaceVariant, box);
      text->setAlignment(Qt::AlignCenter);
      column->addWidget(text);
      for (const char* line : {"Link entities to see connections here.",
                               "Try: tagging a document, adding a character relationship, or linking a scene to a "
                               "location."}) {
        auto* hint = referenceLabel(QString::fromUtf8(line), theme_.textTheme.bodySmall, muted, box);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        column->addWidget(hint);
      }
      column->addStretch(2);
      return box;
    }
  }
}

// Builds a header, its tiles and a closing rule for each kind that has items, in the order of
// kSectionOrder. Colours are read from the theme while building, so these widgets keep them until
// the next view is built.
QWidget* CrossReferencePanel::buildResult(const CrossReferenceResult& result) {
  const ColorScheme scheme = projects::resolvedScheme(theme_);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("crossReferenceResult"));
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the list follow the width of the panel. With no horizontal bar to scroll by, tiles
  // shorten long labels to fit.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 4, 0, 4);
  rows->setSpacing(0);
  for (Type type : kSectionOrder) {
    const auto& items = result.listOf(type);
    if (items.empty()) continue;
    auto* header = new QWidget(list);
    header->setObjectName(QStringLiteral("crossReferenceSection"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 4);
    row->setSpacing(8);
    row->addWidget(new projects::IconView(crossReferenceIcon(type), 18, scheme.primary, header), 0, Qt::AlignVCenter);
    QLabel* title = referenceLabel(crossReferenceSectionTitle(type), theme_.textTheme.titleSmall, scheme.primary, header, 600);
    // sectionTitles finds the headings by this name, so the two must change together.
    title->setObjectName(QStringLiteral("sectionTitle"));
    projects::markAccessibleHeading(title);
    row->addWidget(title);
    row->addWidget(new CountBadge(int(items.size()), scheme, theme_.textTheme.labelSmall, header), 0, Qt::AlignVCenter);
    row->addStretch(1);
    rows->addWidget(header);
    for (const CrossReferenceItem& item : items) {
      auto* tile = new CrossReferenceItemTile(item, theme_, list);
      // The item is captured by copy, because the vector it comes from belongs to result_, which
      // the next load clears.
      connect(tile, &QAbstractButton::clicked, this, [this, item] { navigate(item); });
      rows->addWidget(tile);
    }
    auto* divider = new QWidget(list);
    divider->setFixedHeight(1);
    // A plain QWidget paints no background of its own; this makes Qt fill it with the palette's
    // Window colour set below.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, projects::ruleColor(theme_));
    divider->setPalette(palette);
    rows->addSpacing(4);
    rows->addWidget(divider);
  }
  rows->addStretch(1);
  // The scroll area takes ownership of the list here. The layout is set and filled beforehand, as
  // Qt asks for a widget handed to a scroll area.
  scroll->setWidget(list);
  return scroll;
}

void CrossReferencePanel::navigate(const CrossReferenceItem& item) const {
  // Tags have no page to open, so a click on one does nothing; the tag case in the switch below
  // merely completes the enum.
  if (item.type == Type::tag) return;
  const std::optional<AppRouterExtension> router = router_();
  // With no router available the click is quietly ignored.
  if (!router) return;
  const QString project = projects::qs(projectId_);
  const QString id = projects::qs(item.id);
  switch (item.type) {
    case Type::character: router->pushToCharacterProfile(project, id); break;
    case Type::location: router->pushToLocationProfile(project, id); break;
    case Type::organization: router->pushToOrganizationProfile(project, id); break;
    case Type::document: router->pushToEditor(project, id); break;
    // Plotlines and timeline events open the project's whole grid or timeline; the id of the
    // clicked item is not passed on.
    case Type::plotline: router->goToPlotGrid(project); break;
    case Type::timelineEvent: router->goToTimeline(project); break;
    case Type::tag: break;
  }
}

// Empty while a message is showing, since only buildResult makes labels with this name.
QStringList CrossReferencePanel::sectionTitles() const {
  QStringList out;
  if (!view_) return out;
  for (QLabel* label : view_->findChildren<QLabel*>(QStringLiteral("sectionTitle"))) out << label->text();
  return out;
}

// The pointers belong to the current view, so they must not be kept across a load, retry or change
// of subject.
std::vector<CrossReferenceItemTile*> CrossReferencePanel::tiles() const {
  std::vector<CrossReferenceItemTile*> out;
  if (!view_) return out;
  for (auto* tile : view_->findChildren<CrossReferenceItemTile*>()) out.push_back(tile);
  return out;
}

// Collects every label in the view, whatever the phase. On a result view that means the section
// titles and also the counts, as CountBadge is a QLabel; tile texts are painted and do not appear.
QStringList CrossReferencePanel::messageTexts() const {
  QStringList out;
  if (!view_) return out;
  for (QLabel* label : view_->findChildren<QLabel*>()) out << label->text();
  return out;
}

}  // namespace tellwick::cross_references
