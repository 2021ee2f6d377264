/*
 * Turns a JSON object into a form of text fields, label/value rows and an accent colour, and
 * reports edits as a changed copy of the element. read fills the form; an edit passes through
 * schedule to a single timer, and the timer or flush calls sendUpdate, which collects the whole
 * form and merges it into the JSON of element_. filling_ keeps loading from counting as editing,
 * and pending_ is set just while an update waits. After construction only setElement replaces
 * element_, so the owner has to hand changed elements back for later merges to start from the
 * newest object.
 */
#include "features/page_layout/presentation/widgets/property_editors/ttrpg_content_editor.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/page_layout/presentation/widgets/property_editors/color_picker_field.h"
#include "features/page_layout/presentation/widgets/property_editors/property_field.h"
#include "platform/json/json.h"

namespace tellwick::page_layout {

namespace {

// A missing key and a value that is not a string both give an empty text: the number 12 is not
// converted to "12".
QString ttrpgText(const Json& object, const char* key) {
  const Json* value = jsonFind(object, key);
  if (!value || !value->is_string()) return {};
  return QString::fromStdString(value->get<std::string>());
}

// Entries that are not objects are skipped, while an object without a usable label or value still
// becomes a row with empty text. With the fallback key "key", an entry holding only key "HP" and
// value "9" becomes the row HP, 9.
void readTtrpgRows(const Json& list, const char* labelKey, const char* fallbackKey, TtrpgEditorContent& out) {
  for (const Json& item : list) {
    if (!item.is_object()) continue;
    QString label = ttrpgText(item, labelKey);
    if (label.isEmpty() && fallbackKey) label = ttrpgText(item, fallbackKey);
    out.attributes.emplace_back(label, ttrpgText(item, "value"));
  }
}

QString ttrpgFieldStyle(const ThemeData& theme, const char* widget) {
  return QStringLiteral("%1{border:1px solid %2;border-radius:4px;padding:0 6px;background:transparent;color:%3;}"
                        "%1:focus{border:2px solid %4;}")
      .arg(QLatin1String(widget), theme.colorScheme.outline.name(), theme.colorScheme.onSurface.name(),
           theme.colorScheme.primary.name());
}

}  // namespace

TtrpgEditorContent readTtrpgEditorContent(const std::optional<QString>& contentJson) {
  TtrpgEditorContent out;
  if (!contentJson || contentJson->isEmpty()) return out;
  auto parsed = parseJson(*contentJson);
  if (!parsed || !parsed->is_object()) return out;
  const Json& json = *parsed;
  out.title = ttrpgText(json, "title");
  out.subtitle = ttrpgText(json, "subtitle");
  out.body = ttrpgText(json, "body");
  out.footerText = ttrpgText(json, "footerText");
  // An accent that is present but empty still counts as a value; only a missing or non-string one
  // leaves the optional unset.
  if (const Json* accent = jsonFind(json, "accentColorHex"); accent && accent->is_string()) {
    out.accentColorHex = QString::fromStdString(accent->get<std::string>());
  }
  // Being an array is what decides, not having entries: an empty "attributes" list gives no rows
  // and does not fall back to the metadata.
  if (const Json* list = jsonFind(json, "attributes"); list && list->is_array()) {
    readTtrpgRows(*list, "label", nullptr, out);
  } else if (const Json* metadata = jsonFind(json, "metadata"); metadata && metadata->is_object()) {
    // The rows as the renderers read them when there is no list of their own.
    if (const Json* fields = jsonFind(*metadata, "fields"); fields && fields->is_array()) {
      readTtrpgRows(*fields, "label", "key", out);
    }
  }
  return out;
}

QString writeTtrpgEditorContent(const std::optional<QString>& storedJson, const TtrpgEditorContent& content) {
  Json object = Json::object();
  if (storedJson && !storedJson->isEmpty()) {
    // Stored text that does not parse to an object is replaced by a fresh object holding just the
    // editor's keys.
    if (auto parsed = parseJson(*storedJson); parsed && parsed->is_object()) object = std::move(*parsed);
  }
  object["title"] = content.title.toStdString();
  object["subtitle"] = content.subtitle.toStdString();
  object["body"] = content.body.toStdString();
  object["footerText"] = content.footerText.toStdString();
  Json rows = Json::array();
  for (const auto& [label, value] : content.attributes) {
    Json row = Json::object();
    row["label"] = label.toStdString();
    row["value"] = value.toStdString();
    rows.push_back(std::move(row));
  }
  // Written even when there are no rows. From then on readTtrpgEditorContent finds this list and
  // no longer takes rows from the metadata, so rows the user removed do not come back.
  object["attributes"] = std::move(rows);
  if (content.accentColorHex) {
    object["accentColorHex"] = content.accentColorHex->toStdString();
  } else {
    object.erase("accentColorHex");
  }
  return dumpJsonString(object);
}

TtrpgContentEditor::TtrpgContentEditor(const LayoutElement& element,
                                       std::function<void(const LayoutElement&)> onElementChanged,
                                       std::shared_ptr<TimerSource> timers, QWidget* parent)
    : QWidget(parent),
      element_(element),
      onElementChanged_(std::move(onElementChanged)),
      timers_(timers ? std::move(timers) : makeQtTimerSource()) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->setAlignment(Qt::AlignTop);
  auto captioned = [&](const QString& label, QWidget* field) {
    auto* box = new QVBoxLayout;
    box->setSpacing(2);
    QLabel* caption = styledLabel(label, theme.textTheme.labelSmall, this);
    QPalette pal = caption->palette();
    pal.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
    caption->setPalette(pal);
    box->addWidget(caption);
    box->addWidget(field);
    column->addLayout(box);
  };
  title_ = lineField(QStringLiteral("Title"), this);
  captioned(QStringLiteral("Title"), title_);
  subtitle_ = lineField(QStringLiteral("Subtitle"), this);
  captioned(QStringLiteral("Subtitle"), subtitle_);

  body_ = new QPlainTextEdit(this);
  body_->setAccessibleName(QStringLiteral("Body"));
  body_->setTabChangesFocus(true);
  body_->setFont(toFont(theme.textTheme.bodySmall));
  body_->setStyleSheet(ttrpgFieldStyle(theme, "QPlainTextEdit"));
  const int line = QFontMetrics(body_->font()).lineSpacing();
  body_->setFixedHeight(3 * line + 2 * (body_->frameWidth() + 4));
  // QPlainTextEdit has no editingFinished signal as QLineEdit does, so the event filter watches
  // for the focus leaving the body.
  body_->installEventFilter(this);
  connect(body_, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged also fires for setPlainText in read, hence the check.
    if (!filling_) schedule();
  });
  captioned(QStringLiteral("Body"), body_);

  auto* header = new QHBoxLayout;
  QLabel* attributes = styledLabel(QStringLiteral("Attributes"), theme.textTheme.labelSmall, this);
  QPalette pal = attributes->palette();
  pal.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
  attributes->setPalette(pal);
  header->addWidget(attributes, 1);
  add_ = new IconButton(QStringLiteral("add"), QStringLiteral("Add attribute"), this);
  add_->setIconSize(18);
  add_->setFixedSize(28, 28);
  header->addWidget(add_);
  column->addLayout(header);
  connect(add_, &QAbstractButton::clicked, this, [this] { addAttribute(); });

  // Rows get a layout of their own, so those added later still land between the Attributes header
  // and the footer.
  rowsColumn_ = new QVBoxLayout;
  rowsColumn_->setSpacing(4);
  column->addLayout(rowsColumn_);

  footer_ = lineField(QStringLiteral("Footer Text"), this);
  captioned(QStringLiteral("Footer Text"), footer_);

  accent_ = new ColorPickerField(
      QStringLiteral("Accent Color"), std::nullopt,
      [this](std::optional<QString> value) {
        // sendUpdate takes the colour from accentColorHex_, not from the field, so it has to be
        // stored before the update is scheduled.
        accentColorHex_ = std::move(value);
        schedule();
      },
      timers_, this);
  column->addWidget(accent_);
  // Comes last because read writes to every field and adds rows to rowsColumn_.
  read(element);
}

// The child widgets are deleted by the QWidget base destructor, after this class's own members are
// gone, so the connections have to be cut here. findChildren also reaches the fields nested in the
// rows. A waiting update is dropped, not sent; call flush first to keep it.
TtrpgContentEditor::~TtrpgContentEditor() {
  // Children that lose the focus as they go must not call back into a half destroyed editor.
  for (QLineEdit* field : findChildren<QLineEdit*>()) field->disconnect(this);
  body_->removeEventFilter(this);
  body_->disconnect(this);
  pending_.reset();
}

QLineEdit* TtrpgContentEditor::lineField(const QString& label, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setAccessibleName(label);
  field->setPlaceholderText(label);
  const ThemeData theme = currentAppTheme();
  field->setFont(toFont(theme.textTheme.bodySmall));
  field->setMinimumHeight(32);
  field->setStyleSheet(ttrpgFieldStyle(theme, "QLineEdit"));
  // textEdited fires for typing but not for setText, so read and addRow can fill line fields
  // without scheduling an update.
  connect(field, &QLineEdit::textEdited, this, [this] { schedule(); });
  connect(field, &QLineEdit::editingFinished, this, [this] { flush(); });
  return field;
}

void TtrpgContentEditor::read(const LayoutElement& element) {
  const TtrpgEditorContent content = readTtrpgEditorContent(element.contentJson);
  // Needed for the body, whose signal does not tell typing from filling.
  filling_ = true;
  title_->setText(content.title);
  subtitle_->setText(content.subtitle);
  body_->setPlainText(content.body);
  footer_->setText(content.footerText);
  filling_ = false;
  accentColorHex_ = content.accentColorHex;
  // A colour edit still waiting belongs to the content shown before, so it is discarded before the
  // new colour is set.
  accent_->discardPendingEdit();
  accent_->setValue(accentColorHex_);
  clearRows();
  for (const auto& [label, value] : content.attributes) addRow(label, value);
}

void TtrpgContentEditor::setElement(const LayoutElement& element) {
  const bool other = element.id != element_.id;
  // Stored for the same id as well: sendUpdate merges into this element's JSON, and an old copy
  // would undo keys changed elsewhere in the meantime.
  element_ = element;
  if (!other) return;
  // element_ is already the new one, so a late update would mix the old form with the new element.
  pending_.reset();
  read(element);
}

void TtrpgContentEditor::addRow(const QString& label, const QString& value) {
  Row row;
  row.widget = new QWidget(this);
  auto* line = new QHBoxLayout(row.widget);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  row.label = lineField(QStringLiteral("Label"), row.widget);
  row.label->setFixedWidth(80);
  row.label->setText(label);
  row.value = lineField(QStringLiteral("Value"), row.widget);
  row.value->setText(value);
  row.remove = new IconButton(QStringLiteral("remove_circle_outline"), QStringLiteral("Remove attribute"), row.widget);
  row.remove->setIconSize(18);
  row.remove->setFixedSize(28, 28);
  line->addWidget(row.label);
  line->addWidget(row.value, 1);
  line->addWidget(row.remove);
  // The button remembers its row by widget, not by index, since indexes shift: once the first of
  // three rows is removed, the row at 2 is at 1.
  QWidget* key = row.widget;
  connect(row.remove, &QAbstractButton::clicked, this, [this, key] {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].widget == key) {
        removeAttribute(static_cast<int>(i));
        return;
      }
    }
  });
  rowsColumn_->addWidget(row.widget);
  rows_.push_back(row);
}

// Schedules nothing, unlike removeAttribute, because it is part of loading. The rows are hidden at
// once since deleteLater acts only when control returns to the event loop.
void TtrpgContentEditor::clearRows() {
  for (Row& row : rows_) {
    row.widget->hide();
    row.widget->deleteLater();
  }
  rows_.clear();
}

// Adding a blank row does not schedule an update. The row is in rows_ from now on, so the next
// update includes it, even if it is still blank.
void TtrpgContentEditor::addAttribute() { addRow({}, {}); }

void TtrpgContentEditor::removeAttribute(int row) {
  if (row < 0 || row >= rowCount()) return;
  Row gone = rows_[static_cast<std::size_t>(row)];
  // The row leaves rows_ before it is hidden. Hiding can take the focus from one of its fields,
  // whose editingFinished then flushes a waiting update, and that update must no longer contain
  // the row.
  rows_.erase(rows_.begin() + row);
  gone.widget->hide();
  // The press that asked for this is still being delivered to the row's button.
  gone.widget->deleteLater();
  schedule();
}

// The pointer is good only until the row is removed or another element is read; an index out of
// range gives null.
QLineEdit* TtrpgContentEditor::labelField(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].label : nullptr;
}
QLineEdit* TtrpgContentEditor::valueField(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].value : nullptr;
}
IconButton* TtrpgContentEditor::removeButton(int row) const {
  return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].remove : nullptr;
}

void TtrpgContentEditor::schedule() {
  if (filling_) return;
  // Replacing the timer restarts the wait, so a run of edits across several fields ends in one
  // update.
  pending_ = timers_->startSingleShot(kLayoutEditQuietMs, [this] {
    // Kept, not destroyed, from inside its own signal.
    spent_ = std::move(pending_);
    sendUpdate();
  });
}

void TtrpgContentEditor::flush() {
  // Enter and the later focus loss both arrive here; the second finds nothing waiting, and leaving
  // an untouched field sends nothing.
  if (!pending_) return;
  pending_.reset();
  sendUpdate();
}

bool TtrpgContentEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && event->type() == QEvent::FocusOut) flush();
  // The event is only observed: the base result is passed on, so the body still handles its own
  // focus change.
  return QWidget::eventFilter(watched, event);
}

// Every key the editor owns is rewritten from the form, whichever field was edited. Earlier edits
// are therefore sent again even if element_ has not been refreshed since; only the other keys
// depend on the stored JSON.
void TtrpgContentEditor::sendUpdate() {
  TtrpgEditorContent content;
  content.title = title_->text();
  content.subtitle = subtitle_->text();
  content.body = body_->toPlainText();
  content.footerText = footer_->text();
  for (const Row& row : rows_) content.attributes.emplace_back(row.label->text(), row.value->text());
  content.accentColorHex = accentColorHex_;
  const QString json = writeTtrpgEditorContent(element_.contentJson, content);
  if (onElementChanged_) onElementChanged_(element_.copyWith({.contentJson = setText(json)}));
}

}  // namespace tellwick::page_layout
