/*
 * Shows documents in floating panels above the editor and saves what is typed in them. The cubit's
 * state decides which panels exist, their place, size, stacking and edit flag: clicks and drags
 * call the cubit, and onState then makes the widgets match. Text takes another path: a change
 * waits in its panel until a timer runs out, or until closing, turning read-only or the overlay's
 * end flushes it to the write service. The overlay either carries the main content itself or lies
 * over other widgets, masked down to the panels.
 */
#include "features/editor/presentation/widgets/quick_reference_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editing {

namespace {

// The corner grip: three short diagonal strokes.
class QuickReferenceResizeGrip : public QWidget {
 public:
  // The grip only draws itself and sets the cursor; its drags are handled by the panel's event
  // filter.
  explicit QuickReferenceResizeGrip(QWidget* parent) : QWidget(parent) {
    setFixedSize(QuickReferencePanel::kGripSize, QuickReferencePanel::kGripSize);
    setCursor(Qt::SizeFDiagCursor);
    setToolTip(QStringLiteral("Resize"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(currentAppTheme().colorScheme.outlineVariant, 1));
    const double w = width(), h = height();
    // Each stroke joins the bottom and right edges at the same distance from the corner; for 4 it
    // runs from (w - 4, h) to (w, h - 4).
    for (double d : {4.0, 7.0, 10.0}) p.drawLine(QPointF(w - d, h), QPointF(w, h - d));
  }
};

void quickReferenceButtonLook(QToolButton* button, const QString& icon, bool outlined, const QColor& color,
                              const QString& tip) {
  button->setIcon(outlined ? formIcon(icon, color, 18) : [&] {
    // 36 device pixels at a ratio of 2 make 18 logical ones. The ratio must be set before the
    // painter opens, or the 18 by 18 icon would fill only a quarter of the pixmap; the fill is
    // needed because a new pixmap's pixels are undefined.
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(color);
    fonts::paintIcon(painter, QRectF(0, 0, 18, 18), icon, false);
    return QIcon(pixmap);
  }());
  button->setIconSize(QSize(18, 18));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
}

}  // namespace

// Words are counted on the trimmed text, characters on the untrimmed one, in UTF-16 units. Plain "
// Hello  brave world " gives 3 words and 20 characters. For JSON content the counts come from the
// extracted text, while the content itself is passed on unchanged; plain text carries no version.
QuickReferenceWrite quickReferenceWriteFor(const std::string& documentId, const std::string& content) {
  const bool json = editor::DocumentSerializer::isJsonFormat(content);
  const QString text = json ? editor::DocumentSerializer::extractPlainText(content) : QString::fromStdString(content);
  const QString trimmed = text.trimmed();
  // Splitting an empty string would yield one empty part and so count one word; trimming likewise
  // keeps outer spaces from adding empty parts.
  const std::int64_t words =
      trimmed.isEmpty() ? 0 : trimmed.split(QRegularExpression(QStringLiteral("\\s+"))).size();
  return {.documentId = documentId,
          .content = content,
          .wordCount = words,
          .characterCount = text.size(),
          .contentVersion = json ? std::optional<std::int64_t>(1) : std::nullopt};
}

// The writer holds a reference to the database, so the database must outlive it. A false result is
// what makes a panel report a failed save.
std::function<bool(const QuickReferenceWrite&)> quickReferenceDatabaseWriter(database::AppDatabase& db) {
  return [&db](const QuickReferenceWrite& write) {
    return database::DocumentOperations(db)
        .updateDocumentContent(write.documentId, write.content, write.contentVersion, write.wordCount,
                               write.characterCount)
        .ok();
  };
}

// ---- Overlay ----

QuickReferenceOverlay::QuickReferenceOverlay(std::shared_ptr<QuickReferenceCubit> cubit, ContentFactory content,
                                             QuickReferenceServices services, QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), contentFactory_(std::move(content)), services_(std::move(services)) {
  // The listener checks this guarded pointer, which turns null once the overlay is destroyed,
  // instead of using a bare this.
  QPointer<QuickReferenceOverlay> self(this);
  subscription_ = cubit_->stream().listen([self](const QuickReferenceState& state) {
    if (self) self->onState(state);
  });
  // Shows the panels the cubit already holds, without waiting for its next change.
  onState(cubit_->state());
}

QuickReferenceOverlay::~QuickReferenceOverlay() {
  // Written while the services still exist; the panels go with the children.
  flushPendingWrites();
  subscription_.cancel();
}

void QuickReferenceOverlay::setContent(QWidget* content) {
  // Without this check, setting the same widget again would delete it and then use it. The overlay
  // owns its content: a replaced widget is deleted here.
  if (content_ == content) return;
  delete content_;
  content_ = content;
  if (!content_) return;
  content_->setParent(this);
  content_->setGeometry(rect());
  // Keeps the content beneath panels that are already open.
  content_->lower();
  content_->show();
}

QuickReferencePanel* QuickReferenceOverlay::panel(const std::string& id) const {
  auto found = panels_.find(id);
  return found == panels_.end() ? nullptr : found->second;
}

void QuickReferenceOverlay::setDocumentsInPanes(std::set<std::string> ids) {
  // Stored before the loop, because refreshEditOffer asks canEdit, which reads this set.
  inPanes_ = std::move(ids);
  for (auto& [id, panel] : panels_) {
    // A document open in a pane is not edited in a panel as well: what was typed is written first,
    // then the panel turns read-only.
    if (inPanes_.contains(id) && panel->isEditable()) {
      panel->flush();
      cubit_->toggleEditable(id);
    }
    panel->refreshEditOffer();
  }
}

// An open pane overrules the service. Without a canEdit service, every document not in a pane may
// be edited.
bool QuickReferenceOverlay::canEdit(const std::string& id) const {
  if (inPanes_.contains(id)) return false;
  return !services_.canEdit || services_.canEdit(id);
}

void QuickReferenceOverlay::flushPendingWrites() {
  for (auto& [id, panel] : panels_) panel->flush();
}

void QuickReferenceOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (content_) content_->setGeometry(rect());
  // Panels are pulled in before the mask is worked out, since the mask is made from their
  // geometry.
  clampPanels();
  refreshPassThrough();
}

void QuickReferenceOverlay::refreshPassThrough() {
  // With content of its own the overlay needs no mask. Without it, the mask lets clicks between
  // the panels reach the widgets below.
  if (content_) return;
  QRegion panels;
  for (auto& [id, panel] : panels_) panels += panel->geometry();
  // An empty mask would take the whole area: with no panel the layer is hidden instead.
  setVisible(!panels.isEmpty());
  if (!panels.isEmpty()) {
    setMask(panels);
    raise();
  }
}

void QuickReferenceOverlay::clampPanels() {
  // A shrunk window pulls the panels back in, as a drag would have.
  const QSizeF available = size();
  // The moves are collected first so that movePanel is not called while the panel list is being
  // walked.
  std::vector<std::pair<std::string, QPointF>> moves;
  for (const QuickReferenceDescriptor& d : cubit_->state().panels) {
    const QPointF kept = QuickReferencePanel::clampedPosition(d.position, d.size, available);
    if (kept != d.position) moves.emplace_back(d.id, kept);
  }
  for (auto& [id, at] : moves) cubit_->movePanel(id, at);
}

void QuickReferenceOverlay::onState(const QuickReferenceState& state) {
  // Closed panels write what is pending, then go later in the event loop:
  // the close button that asked is still inside its own signal.
  for (auto it = panels_.begin(); it != panels_.end();) {
    const bool open = std::any_of(state.panels.begin(), state.panels.end(),
                                  [&](const QuickReferenceDescriptor& p) { return p.id == it->first; });
    if (open) {
      ++it;
      continue;
    }
    it->second->flush();
    it->second->hide();
    it->second->deleteLater();
    it = panels_.erase(it);
  }
  std::vector<const QuickReferenceDescriptor*> byOrder;
  for (const QuickReferenceDescriptor& descriptor : state.panels) {
    // A reference into the map: an unknown id gets a null entry here, and the assignment below
    // fills that entry.
    QuickReferencePanel*& shown = panels_[descriptor.id];
    if (!shown) {
      shown = new QuickReferencePanel(*this, descriptor, contentFactory_, this);
      shown->show();
    }
    shown->apply(descriptor);
    byOrder.push_back(&descriptor);
  }
  // Each raise puts a panel on top, so raising in rising zOrder leaves the highest in front; equal
  // values keep their order in the state.
  std::stable_sort(byOrder.begin(), byOrder.end(), [](auto* a, auto* b) { return a->zOrder < b->zOrder; });
  for (const QuickReferenceDescriptor* descriptor : byOrder) panels_[descriptor->id]->raise();
  // Comes last because the mask must follow the geometry apply has just set, on every step of a
  // drag too.
  refreshPassThrough();
}

// ---- Panel ----

QuickReferencePanel::QuickReferencePanel(QuickReferenceOverlay& overlay, const QuickReferenceDescriptor& descriptor,
                                         const QuickReferenceOverlay::ContentFactory& factory, QWidget* parent)
    : QWidget(parent),
      overlay_(overlay),
      id_(descriptor.id),
      bar_(new QWidget(this)),
      icon_(new QLabel(bar_)),
      title_(new QLabel(bar_)),
      edit_(new QToolButton(bar_)),
      close_(new QToolButton(bar_)),
      rule_(new QWidget(this)),
      badge_(new QLabel(QStringLiteral("Editing"), this)),
      grip_(new QuickReferenceResizeGrip(this)),
      writeTimer_(new QTimer(this)),
      fullTitle_(descriptor.title) {
  const ThemeData theme = currentAppTheme();
  setAttribute(Qt::WA_StyledBackground);
  // refreshLook's style sheet selects by this name, which keeps the border and background off the
  // child widgets.
  setObjectName(QStringLiteral("quickReferencePanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  bar_->setFixedHeight(kTitleBarHeight);
  auto* barRow = new QHBoxLayout(bar_);
  barRow->setContentsMargins(10, 0, 4, 0);
  barRow->setSpacing(6);
  bar_->setCursor(Qt::SizeAllCursor);
  icon_->setPixmap(formIcon(QStringLiteral("description"), theme.colorScheme.onSurfaceVariant, 16).pixmap(16, 16));
  title_->setTextFormat(Qt::PlainText);
  // The title's own length does not count towards the width, so a long one cannot widen the panel;
  // resizeEvent shortens it to fit.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont titleFont = title_->font();
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  for (QToolButton* button : {edit_, close_}) button->setAutoRaise(true);
  quickReferenceButtonLook(close_, QStringLiteral("close"), true, theme.colorScheme.onSurfaceVariant,
                           QStringLiteral("Close panel"));
  barRow->addWidget(icon_);
  barRow->addWidget(title_, 1);
  barRow->addWidget(edit_);
  barRow->addWidget(close_);
  column->addWidget(bar_);
  rule_->setFixedHeight(1);
  rule_->setAutoFillBackground(true);
  QPalette rulePalette = rule_->palette();
  rulePalette.setColor(QPalette::Window, theme.colorScheme.outlineVariant);
  rule_->setPalette(rulePalette);
  column->addWidget(rule_);

  if (descriptor.content.empty()) {
    auto* none = new QLabel(QStringLiteral("No content"), this);
    none->setAlignment(Qt::AlignCenter);
    QFont italic = none->font();
    italic.setItalic(true);
    none->setFont(italic);
    body_ = none;
  } else if (factory) {
    // The body may still report a change when the panel is gone; the guarded pointer then drops
    // it.
    QPointer<QuickReferencePanel> self(this);
    QuickReferenceContent made = factory(descriptor, this, [self](const std::string& content) {
      if (self) self->onChanged(content);
    });
    body_ = made.widget;
    setBodyEditable_ = std::move(made.setEditable);
  }
  // Reached without a factory, or when the factory returned no widget, so the code below can rely
  // on a body.
  if (!body_) body_ = new QWidget(this);
  body_->setParent(this);
  auto* bodyBox = new QVBoxLayout;
  // Room at the bottom for the grip.
  bodyBox->setContentsMargins(0, 0, 0, kGripSize);
  bodyBox->addWidget(body_);
  column->addLayout(bodyBox, 1);

  badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-size: 10px; border-radius: 4px; "
                                       "padding: 1px 6px; }")
                            .arg(theme.colorScheme.primaryContainer.name(), theme.colorScheme.onPrimaryContainer.name()));
  badge_->adjustSize();

  writeTimer_->setSingleShot(true);
  writeTimer_->setInterval(kWriteDelayMs);
  connect(writeTimer_, &QTimer::timeout, this, [this] { flush(); });

  // The bar and the grip are watched for drags, the body only so that a press on it brings the
  // panel to the front.
  bar_->installEventFilter(this);
  grip_->installEventFilter(this);
  body_->installEventFilter(this);

  const std::string id = id_;
  connect(close_, &QToolButton::clicked, this, [this, id] { overlay_.cubit().closePanel(id); });
  connect(edit_, &QToolButton::clicked, this, [this, id] {
    // Switching off saves first. Switching on asks again, since the answer may have changed after
    // the button was last shown.
    if (editable_) flush();
    else if (!overlay_.canEdit(id)) return;
    overlay_.cubit().toggleEditable(id);
  });
  editable_ = !descriptor.isEditable;  // so the first apply sets the look
  apply(descriptor);
}

QuickReferencePanel::~QuickReferencePanel() = default;

// Leaves at least kKeepVisible pixels of the panel's width in view: a panel 300 wide may go as far
// left as -300 + kKeepVisible. The outer max decides when the overlay is too narrow for both
// limits. The title bar never rises above the top edge, and yMax is held at 0 or more so that the
// clamp stays valid in an overlay lower than the bar.
QPointF QuickReferencePanel::clampedPosition(QPointF position, QSizeF size, QSizeF available) {
  const double x = std::max(-size.width() + kKeepVisible, std::min(position.x(), available.width() - kKeepVisible));
  const double yMax = std::max(0.0, available.height() - kTitleBarHeight);
  return {x, std::clamp(position.y(), 0.0, yMax)};
}

QSizeF QuickReferencePanel::clampedSize(QSizeF size) {
  return {std::clamp(size.width(), kMinWidth, kMaxWidth), std::clamp(size.height(), kMinHeight, kMaxHeight)};
}

void QuickReferencePanel::apply(const QuickReferenceDescriptor& descriptor) {
  setGeometry(QRectF(descriptor.position, descriptor.size).toRect());
  if (descriptor.isEditable != editable_) {
    // Pending text is written before the mode changes. The flag then changes before the body is
    // told, so anything the body reports while switching is judged by the new mode.
    if (editable_) flush();
    editable_ = descriptor.isEditable;
    if (setBodyEditable_) setBodyEditable_(editable_);
    refreshLook();
  }
  // Outside the condition, because the right to edit can change while the flag does not.
  refreshEditOffer();
}

void QuickReferencePanel::refreshLook() {
  const ThemeData theme = currentAppTheme();
  setStyleSheet(QStringLiteral("#quickReferencePanel { border: 1px solid %1; border-radius: 8px; background: %2; }")
                    .arg((editable_ ? theme.colorScheme.primary : theme.colorScheme.outlineVariant).name(),
                         theme.colorScheme.surfaceContainerLow.name()));
  quickReferenceButtonLook(edit_, QStringLiteral("edit"), !editable_,
                           editable_ ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant,
                           editable_ ? QStringLiteral("Switch to read-only") : QStringLiteral("Edit"));
  badge_->setVisible(editable_);
}

void QuickReferencePanel::refreshEditOffer() {
  // Reading can always be switched back to; editing only where the overlay allows it.
  edit_->setVisible(editable_ || overlay_.canEdit(id_));
}

void QuickReferencePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Shortened from the full title each time, not from the text shown, so a widened panel gets its
  // letters back.
  title_->setText(title_->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, std::max(0, title_->width())));
  // The grip and the badge are in no layout, so they are placed by hand and raised above the body.
  grip_->move(width() - grip_->width(), height() - grip_->height());
  grip_->raise();
  badge_->move(8, height() - 24 - badge_->height());
  badge_->raise();
}

void QuickReferencePanel::onChanged(const std::string& content) {
  // Changes the body reports while read-only are not edits by the writer and are not stored.
  if (!editable_) return;
  pending_ = content;
  // Starting a running timer restarts it, so the write comes kWriteDelayMs after the last change
  // and carries only the newest content.
  writeTimer_->start();
}

void QuickReferencePanel::flush() {
  writeTimer_->stop();
  if (!pending_) return;
  // Emptied before the write, so a flush that comes in during the write or the failure message
  // finds nothing and does not write twice.
  const std::string content = std::exchange(pending_, std::nullopt).value();
  const QuickReferenceServices& services = overlay_.services();
  if (!services.write) return;
  // A failed write is told; the next change tries again.
  if (!services.write(quickReferenceWriteFor(id_, content)) && services.onWriteFailed) {
    services.onWriteFailed(QStringLiteral("Failed to save"));
  }
}

void QuickReferencePanel::mousePressEvent(QMouseEvent* event) {
  overlay_.cubit().bringToFront(id_);
  QWidget::mousePressEvent(event);
}

bool QuickReferencePanel::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove) return QWidget::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
    overlay_.cubit().bringToFront(id_);
    // Global coordinates, because the bar and the grip move with the panel and local ones would
    // shift during the drag.
    pressGlobal_ = mouse->globalPosition();
    startPosition_ = pos();
    startSize_ = size();
    // Presses on the bar and the grip end here; one on the body goes on to it, so it can still
    // place its cursor.
    return watched == bar_ || watched == grip_;
  }
  if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
    // Measured from the press, not from the last move: pressed at 500 and now at 530, a panel that
    // began at x 100 goes to 130. A drag beyond a limit and back therefore meets the pointer at
    // the same spot again.
    const QPointF delta = mouse->globalPosition() - pressGlobal_;
    if (watched == bar_) {
      overlay_.cubit().movePanel(id_, clampedPosition(startPosition_ + delta, size(), overlay_.size()));
      return true;
    }
    if (watched == grip_) {
      overlay_.cubit().resizePanel(id_, clampedSize(QSizeF(startSize_.width() + delta.x(),
                                                           startSize_.height() + delta.y())));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tellwick::editing
