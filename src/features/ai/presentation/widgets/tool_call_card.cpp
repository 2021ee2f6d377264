/*
 * Builds one tool call as a row: a status mark on the left, a column of texts in the middle and a
 * risk mark on the right. The constructor chooses the widgets from its copy of the call, and after
 * that only the selection changes, through setSelected. A click on the box and a click elsewhere
 * on the card both pass canToggle and end in the toggle callback with the wanted state. The card
 * leaves its own selection alone until setSelected is called, so the receiver of the callback
 * decides what is shown.
 */
#include "features/ai/presentation/widgets/tool_call_card.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/loading_spinner.h"
#include "features/ai/presentation/widgets/ai_chat_marks.h"
#include "core/widgets/elided_label.h"
#include "platform/json/json.h"

namespace tellwick::ai {

namespace {

// Only ASCII letters count, so an accented letter never causes a word break in
// titleCaseArgumentName.
bool isLower(QChar c) { return c >= u'a' && c <= u'z'; }
bool isUpper(QChar c) { return c >= u'A' && c <= u'Z'; }

// A text as itself, anything else as compact JSON; null has no text form.
QString valueText(const Json& value) {
  // The empty text makes toolCallArgumentsLine skip the argument.
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

QString statusName(AiToolCallStatus status) {
  switch (status) {
    case AiToolCallStatus::pending: return QStringLiteral("Pending");
    case AiToolCallStatus::approved: return QStringLiteral("Approved");
    case AiToolCallStatus::rejected: return QStringLiteral("Rejected");
    case AiToolCallStatus::executing: return QStringLiteral("Running");
    case AiToolCallStatus::succeeded: return QStringLiteral("Succeeded");
    case AiToolCallStatus::failed: return QStringLiteral("Failed");
  }
  return {};
}

}  // namespace

// Works in two passes: spaces go in first, then each piece gets a capital. "targetDocumentID"
// gains a space before the "D" and the "I", which follow lower-case letters, but none before the
// last "D", which follows a capital.
QString titleCaseArgumentName(const QString& name) {
  if (name.isEmpty()) return name;
  QString spaced;
  spaced.reserve(name.size() + 4);
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    if (i > 0 && isUpper(c) && isLower(name.at(i - 1))) spaced += u' ';
    spaced += c == u'_' ? QChar(u' ') : c;
  }
  // Two underscores in a row give an empty piece here; it is kept, so the join restores both
  // spaces, and the check below keeps at(0) off it.
  QStringList pieces = spaced.split(u' ');
  for (QString& piece : pieces) {
    if (!piece.isEmpty()) piece[0] = piece.at(0).toUpper();
  }
  return pieces.join(u' ');
}

QString toolCallArgumentsLine(const AiToolCall& call) {
  QStringList parts;
  if (!call.arguments.is_object()) return {};
  for (const auto& [name, value] : call.arguments.items()) {
    const QString text = valueText(value);
    if (text.isEmpty()) continue;
    parts << titleCaseArgumentName(QString::fromStdString(name)) + QStringLiteral(": ") + text;
    // Counts the parts written, not the arguments seen: with a first value that is null, the
    // second to fourth can still appear.
    if (parts.size() == 3) break;
  }
  return parts.join(QStringLiteral(", "));
}

// The switch has to give statusMark_ a widget for every status, because the lines after it use the
// pointer unchecked.
ToolCallCard::ToolCallCard(const AiToolCall& call, bool selected, bool enabled, Toggle toggle, QWidget* parent)
    : QFrame(parent), call_(call), selected_(selected), enabled_(enabled), toggle_(std::move(toggle)) {
  const ThemeData theme = currentAppTheme();
  const ColorScheme& colors = theme.colorScheme;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 10, 8);
  row->setSpacing(8);

  const auto mark = [this](const QString& icon, ColorRole color) {
    return new IconMark(icon, 18, std::move(color), this);
  };
  switch (call.status) {
    case AiToolCallStatus::pending:
      checkBox_ = new QCheckBox(this);
      checkBox_->setChecked(selected);
      checkBox_->setEnabled(enabled);
      checkBox_->setAccessibleName(QStringLiteral("Include this change"));
      // The box shows the selection it is given; a tick only asks for a change.
      connect(checkBox_, &QCheckBox::clicked, this, [this](bool ticked) {
        // The box has already flipped itself when clicked arrives, so it is put back first. Doing
        // this before the callback matters: a setSelected made inside toggle_ would otherwise be
        // overwritten. setChecked does not emit clicked, so this does not call itself.
        checkBox_->setChecked(selected_);
        if (canToggle()) toggle_(ticked);
      });
      statusMark_ = checkBox_;
      break;
    case AiToolCallStatus::approved:
      statusMark_ = mark(QStringLiteral("circle"), [](const ColorScheme& c) { return c.primary; });
      // Shrinks the mark to a dot, smaller than the 18 used for the other icons.
      statusMark_->setFixedSize(10, 10);
      break;
    case AiToolCallStatus::rejected:
      statusMark_ = mark(QStringLiteral("remove_circle_outline"), [](const ColorScheme& c) { return c.outline; });
      break;
    case AiToolCallStatus::executing:
      statusMark_ = new LoadingSpinner(colors.primary, this, 16);
      break;
    case AiToolCallStatus::succeeded:
      statusMark_ = mark(QStringLiteral("check_circle"), [](const ColorScheme& c) { return c.primary; });
      break;
    case AiToolCallStatus::failed:
      statusMark_ = mark(QStringLiteral("cancel"), [](const ColorScheme& c) { return c.error; });
      break;
  }
  // The checkbox already has its own accessible name, which says what ticking does.
  if (call.status != AiToolCallStatus::pending) statusMark_->setAccessibleName(statusName(call.status));
  row->addWidget(statusMark_, 0, Qt::AlignTop | Qt::AlignHCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // The description is preferred; the bare name stands in when it is empty.
  const QString title = QString::fromStdString(call.description.empty() ? call.name : call.description);
  title_ = new projects::ElidedLabel(title, 2, this);
  QFont titleFont = toFont(theme.textTheme.bodySmall);
  titleFont.setWeight(QFont::Medium);
  title_->setFont(titleFont);
  // The colour is looked up each time the lambda runs rather than captured, so a run after a theme
  // change uses the new scheme.
  followLook(title_, [label = title_] { label->setTextColor(currentAppTheme().colorScheme.onSurface); });
  texts->addWidget(title_);
  if (call.arguments.is_object() && !call.arguments.empty()) {
    arguments_ = new projects::ElidedLabel(toolCallArgumentsLine(call), 1, this);
    arguments_->setFont(toFont(theme.textTheme.labelSmall));
    followLook(arguments_, [label = arguments_] { label->setTextColor(currentAppTheme().colorScheme.onSurfaceVariant); });
    texts->addWidget(arguments_);
  }
  // A rejected call can carry a text as well. The optional is tested before it is dereferenced.
  if ((call.status == AiToolCallStatus::failed || call.status == AiToolCallStatus::rejected) && call.error &&
      !call.error->empty()) {
    error_ = new projects::ElidedLabel(QString::fromStdString(*call.error), 2, this);
    error_->setFont(toFont(theme.textTheme.bodySmall));
    followLook(error_, [label = error_] { label->setTextColor(currentAppTheme().colorScheme.error); });
    texts->addWidget(error_);
  }
  row->addLayout(texts, 1);

  // Any other risk leaves riskMark_ null, and no widget is added for it.
  if (call.risk == AiToolRisk::moderate) {
    riskMark_ = mark(QStringLiteral("warning_amber"), [](const ColorScheme& c) { return tertiaryOrSecondary(c); });
    riskMark_->setAccessibleName(QStringLiteral("Moderate risk"));
  } else if (call.risk == AiToolRisk::destructive) {
    riskMark_ = mark(QStringLiteral("warning"), [](const ColorScheme& c) { return c.error; });
    riskMark_->setAccessibleName(QStringLiteral("Destructive"));
  }
  if (riskMark_) row->addWidget(riskMark_, 0, Qt::AlignTop);
  // Nothing canToggle reads changes after construction, so the cursor is set just once.
  if (canToggle()) setCursor(Qt::PointingHandCursor);
}

bool ToolCallCard::canToggle() const {
  // Calling an empty std::function throws, so a card without a callback counts as not toggleable.
  return enabled_ && call_.status == AiToolCallStatus::pending && static_cast<bool>(toggle_);
}

// Does not invoke the callback: setChecked emits toggled, while the constructor listens to
// clicked.
void ToolCallCard::setSelected(bool selected) {
  selected_ = selected;
  if (checkBox_) checkBox_->setChecked(selected);
}

void ToolCallCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // Qt sends the release to the widget that was pressed even when the pointer has left it, so
  // dragging off the card cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && canToggle()) {
    toggle_(!selected_);
  }
}

// QFrame's own painting is not called, so a frame style would not show. The fill is read from the
// theme at every paint.
void ToolCallCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(currentAppTheme().colorScheme.surfaceContainerHighest);
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace tellwick::ai
