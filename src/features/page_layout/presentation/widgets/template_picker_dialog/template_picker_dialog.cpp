/*
 * Builds a dialog of cards for adding a page and hands back the elements and page size of the one
 * chosen. The constructor lays out a blank card, the built-in templates and the custom ones; a
 * click ends in choose, which stores the result and accepts, while closing in another way leaves
 * the result empty. Custom cards also open a menu leading to exportTemplate or confirmDelete.
 * Saving, deleting and the theme come in through the services, and messages go to the parent
 * widget where there is one, because the picker may be closed by then.
 */
#include "features/page_layout/presentation/widgets/template_picker_dialog/template_picker_dialog.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "features/page_layout/domain/usecases/built_in_templates.h"
#include "features/page_layout/domain/usecases/template_export_import.h"
#include "core/widgets/dialog_parts.h"
#include "platform/log/debug_log.h"

namespace tellwick::page_layout {

namespace {

constexpr int kCardWidth = 116;

// A card that also opens its menu on a right click or a long press.
class TemplateCard final : public QToolButton {
 public:
  // The hold timer starts on a left press and is stopped by the release. If it fires first, the
  // press has become a long press, and held_ tells the release to do nothing more.
  explicit TemplateCard(QWidget* parent) : QToolButton(parent) {
    hold_.setSingleShot(true);
    hold_.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&hold_, &QTimer::timeout, this, [this] {
      held_ = true;
      setDown(false);
      if (onMenu) onMenu();
    });
  }
  // Set after construction, for custom templates only; while it is empty, neither a right click
  // nor a long press opens anything.
  std::function<void()> onMenu;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (onMenu) {
      onMenu();
      event->accept();
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The release after a long press may go elsewhere once the menu is open, so every press starts
    // with the mark cleared.
    held_ = false;
    if (onMenu && event->button() == Qt::LeftButton) hold_.start();
    QToolButton::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    hold_.stop();
    if (held_) {
      // The press opened the menu: it is no tap.
      held_ = false;
      event->accept();
      return;
    }
    QToolButton::mouseReleaseEvent(event);
  }

 private:
  QTimer hold_;
  bool held_ = false;
};

}  // namespace

QString suggestedTemplateFileName(const QString& templateName) {
  QString name = templateName;
  // Removal comes before joining the white space, so "My / Page" loses the slash, its two spaces
  // form one run, and the name becomes "My_Page".
  name.remove(QRegularExpression(QStringLiteral(R"([<>:"/\\|?*])")));
  name.replace(QRegularExpression(QStringLiteral(R"(\s+)")), QStringLiteral("_"));
  while (name.startsWith(u'_')) name.remove(0, 1);
  while (name.endsWith(u'_')) name.chop(1);
  // File systems take names of at most 255 bytes: a longer one could never be written.
  const qsizetype room = 255 - qsizetype(qstrlen(kTemplateFileSuffix));
  // The limit counts UTF-8 bytes, not QString units: a suffix of 30 bytes would leave 225, which
  // holds 112 letters of two bytes each.
  if (name.toUtf8().size() > room) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
      bytes += name.mid(kept, next - kept).toUtf8().size();
      // kept moves on only after a whole grapheme fits, so a letter and its combining accent are
      // not parted. A first grapheme that is too long leaves nothing, and the name falls back to
      // "template" below.
      if (bytes > room) break;
      kept = next;
    }
    name.truncate(kept);
    while (name.endsWith(u'_')) name.chop(1);
  }
  if (name.isEmpty()) name = QStringLiteral("template");
  return name + QLatin1String(kTemplateFileSuffix);
}

bool writeTemplateFile(const LayoutTemplate& layoutTemplate, const QString& path) {
  const QByteArray bytes = TemplateExportImport::exportTemplate(layoutTemplate).toUtf8();
  // QSaveFile writes to a temporary file and puts it in place of the target at commit, so a failed
  // write leaves an earlier file at this path as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// Only a failed read gives none; the reason goes to the debug log, since the message the user sees
// does not carry it.
std::optional<std::vector<TemplateElementDef>> parseCustomTemplateElements(const QString& elementsJson) {
  auto read = readTemplateElements(elementsJson);
  if (!read) {
    logDebug(QStringLiteral("TemplatePicker"), QStringLiteral("unreadable template elements: ") + read.error());
    return std::nullopt;
  }
  return std::move(*read);
}

QString templateIconFor(const QString& iconName) {
  static const QStringList known = {QStringLiteral("view_agenda"), QStringLiteral("view_column"),
                                    QStringLiteral("view_sidebar"), QStringLiteral("image"),
                                    QStringLiteral("subtitles"),    QStringLiteral("title"),
                                    QStringLiteral("auto_stories"), QStringLiteral("menu_book")};
  return known.contains(iconName) ? iconName : QStringLiteral("dashboard");
}

TemplatePickerDialog::TemplatePickerDialog(std::vector<LayoutTemplate> customTemplates, TemplatePickerServices services,
                                           QWidget* parent)
    : QDialog(parent), custom_(std::move(customTemplates)), services_(std::move(services)) {
  // Taken before any widget is built, because the labels, cards and buttons below are styled from
  // look_.
  look_ = currentAppTheme(services_.theme);
  setObjectName(QStringLiteral("templatePickerDialog"));
  setAccessibleName(QStringLiteral("Add Page"));
  QVBoxLayout* column = projects::dialogColumn(this);
  column->addWidget(projects::dialogTitle(QStringLiteral("Add Page"), look_, this));
  auto* content = new QWidget;
  auto* rows = new QVBoxLayout(content);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(12);
  QAbstractButton* blank = addCard(content, QStringLiteral("note_add"), QStringLiteral("Blank Page"),
                                   QStringLiteral("Empty page with no elements"));
  // A result left at its defaults has no elements and a page of 612 x 792.
  connect(blank, &QAbstractButton::clicked, this, [this] { choose(TemplatePickerResult{}); });
  rows->addWidget(blank, 0, Qt::AlignLeft);

  const auto heading = [&](const QString& text) {
    auto* label = new QLabel(text, content);
    projects::styleLabel(label, look_.textTheme.titleSmall, look_.colorScheme.onSurfaceVariant);
    rows->addWidget(label);
    headings_ << text;
  };
  heading(QStringLiteral("Built-in Templates"));
  auto* builtIns = new QWidget(content);
  auto* flow = new FlowLayout(builtIns, 12, 12);
  for (const BuiltInTemplate& t : builtInTemplates()) {
    QAbstractButton* card = addCard(builtIns, templateIconFor(t.iconName), t.name, t.description);
    connect(card, &QAbstractButton::clicked, this, [this, elements = t.elements] {
      choose(TemplatePickerResult{elements, kBuiltInTemplatePageWidth, kBuiltInTemplatePageHeight});
    });
    flow->addWidget(card);
  }
  rows->addWidget(builtIns);
  if (!custom_.empty()) {
    heading(QStringLiteral("Custom"));
    auto* customs = new QWidget(content);
    auto* customFlow = new FlowLayout(customs, 12, 12);
    // Runs over the member, since the constructor's parameter has already been moved from.
    for (const LayoutTemplate& t : custom_) {
      QAbstractButton* card = addCard(customs, QStringLiteral("dashboard_customize"), t.name, t.description);
      connect(card, &QAbstractButton::clicked, this, [this, t] {
        // The stored JSON is read only at the click, so one unreadable template does not keep the
        // picker from opening. On failure the picker closes with no result, and the message goes
        // on the parent instead.
        auto elements = parseCustomTemplateElements(t.elementsJson);
        if (!elements) {
          if (QWidget* host = parentWidget()) showAppSnackBar(host, QStringLiteral("This template could not be read"), SnackBarLevel::error);
          reject();
          return;
        }
        // A template that lacks a page width or height takes the built-in size for that value
        // alone.
        choose(TemplatePickerResult{std::move(*elements), t.pageWidthPt.value_or(kBuiltInTemplatePageWidth),
                                    t.pageHeightPt.value_or(kBuiltInTemplatePageHeight)});
      });
      // The cast holds because addCard creates a TemplateCard every time; if it ever makes another
      // kind of button, this line must change with it.
      static_cast<TemplateCard*>(card)->onMenu = [this, t] { showCustomTemplateMenu(t); };
      customFlow->addWidget(card);
    }
    rows->addWidget(customs);
  }
  rows->addStretch(1);
  QWidget* body = projects::dialogScrollBody(content, 520, this);
  body->setFixedHeight(480);
  column->addWidget(body);
  QHBoxLayout* actions = projects::dialogActions(column);
  QPushButton* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, look_, this);
  actions->addWidget(cancel);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QAbstractButton* TemplatePickerDialog::addCard(QWidget* parent, const QString& icon, const QString& title,
                                               const QString& description) {
  auto* card = new TemplateCard(parent);
  card->setObjectName(QStringLiteral("templateCard"));
  card->setFixedWidth(kCardWidth);
  card->setMinimumHeight(112);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(4);
  auto* iconLabel = new QLabel(card);
  iconLabel->setPixmap(formIcon(icon, look_.colorScheme.primary, 32).pixmap(32, 32));
  column->addWidget(iconLabel, 0, Qt::AlignHCenter);
  // Two lines at most each, cut with an ellipsis.
  const auto textLine = [&](const QString& text, const TextStyle& style, const QColor& colour) {
    auto* label = new QLabel(card);
    // Names and descriptions come from templates, so plain text shows markup in them as typed.
    label->setTextFormat(Qt::PlainText);
    projects::styleLabel(label, style, colour);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    const QFontMetrics metrics(label->font());
    const int width = kCardWidth - 24;
    QString shown = text;
    if (metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height() > metrics.lineSpacing() * 2) {
      // Wrapping at words leaves unused space at the end of the first line, so about four
      // characters are held back from the two lines: with an average of 6 pixels, 184 - 24 = 160.
      shown = metrics.elidedText(text, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 4);
    }
    label->setText(shown);
    label->setFixedWidth(width);
    label->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(label, 0, Qt::AlignHCenter);
  };
  // Like the text labels, the icon lets the mouse through, so presses on it reach the card's tap
  // and hold handling.
  iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  textLine(title, look_.textTheme.labelMedium, look_.colorScheme.onSurface);
  textLine(description, look_.textTheme.labelSmall, look_.colorScheme.onSurfaceVariant);
  column->addStretch(1);
  // A QToolButton's size hint does not count a layout set inside it, so the height must come from
  // the column, and only after all labels are in.
  card->setMinimumHeight(column->sizeHint().height());
  card->setAccessibleName(title);
  // Keeps the whole title, as the label may show it shortened; cardTitles and card read this
  // property.
  card->setProperty("cardTitle", title);
  card->setCursor(Qt::PointingHandCursor);
  card->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;border-radius:8px;color:%2;}"
                                     "QToolButton:hover{background:%3;}")
                          .arg(look_.colorScheme.outlineVariant.name(), look_.colorScheme.onSurface.name(),
                               look_.colorScheme.surfaceContainerHighest.name()));
  cards_.push_back(card);
  return card;
}

QStringList TemplatePickerDialog::cardTitles() const {
  QStringList out;
  for (QAbstractButton* c : cards_) out << c->property("cardTitle").toString();
  return out;
}

// Titles need not be unique: the first card made wins, so a built-in template hides a custom one
// of the same name. An unknown title gives null.
QAbstractButton* TemplatePickerDialog::card(const QString& title) const {
  for (QAbstractButton* c : cards_) {
    if (c->property("cardTitle").toString() == title) return c;
  }
  return nullptr;
}

QStringList TemplatePickerDialog::headings() const { return headings_; }

void TemplatePickerDialog::choose(TemplatePickerResult result) {
  // Stored first, because accept emits finished, and the handler set in showTemplatePickerDialog
  // reads the result at once.
  result_ = std::move(result);
  accept();
}

void TemplatePickerDialog::showCustomTemplateMenu(const LayoutTemplate& layoutTemplate) {
  auto* menu = new QDialog;
  menu->setObjectName(QStringLiteral("customTemplateMenu"));
  menu->setAccessibleName(layoutTemplate.name);
  QVBoxLayout* column = projects::dialogColumn(menu);
  auto* title = new QLabel(layoutTemplate.name, menu);
  title->setTextFormat(Qt::PlainText);
  projects::styleLabel(title, look_.textTheme.titleMedium, look_.colorScheme.onSurface);
  column->addWidget(title);
  QPushButton* exportButton =
      projects::dialogButton(QStringLiteral("Export Template"), projects::ButtonLook::text, look_, menu, "file_download");
  QPushButton* deleteButton = projects::dialogButton(QStringLiteral("Delete Template"), projects::ButtonLook::textError,
                                                     look_, menu, "delete");
  column->addWidget(exportButton);
  column->addWidget(deleteButton);
  // The menu's buttons may be pressed after the picker is gone, so they reach it through a guarded
  // pointer and carry their own copy of the template.
  QPointer<TemplatePickerDialog> self(this);
  connect(exportButton, &QPushButton::clicked, menu, [menu, self, layoutTemplate] {
    menu->accept();
    if (self) self->exportTemplate(layoutTemplate);
  });
  connect(deleteButton, &QPushButton::clicked, menu, [menu, self, layoutTemplate] {
    menu->accept();
    if (self) self->confirmDelete(layoutTemplate);
  });
  showInWindowDialog(this, menu, look_, true);
}

void TemplatePickerDialog::exportTemplate(const LayoutTemplate& layoutTemplate) {
  if (!services_.chooseSavePath) return;
  const std::optional<QString> path = services_.chooseSavePath(this, QStringLiteral("Export Template"),
                                                               suggestedTemplateFileName(layoutTemplate.name),
                                                               QStringLiteral("json"));
  // An empty path counts as cancelled, like none: no file is written and no message shown.
  if (!path || path->isEmpty()) return;
  QWidget* host = parentWidget() ? parentWidget() : this;
  if (!writeTemplateFile(layoutTemplate, *path)) {
    showAppErrorSnackBar(host, QStringLiteral("Failed to export template"));
    return;
  }
  showAppSnackBar(host, QStringLiteral("Template exported"), SnackBarLevel::success);
}

void TemplatePickerDialog::confirmDelete(const LayoutTemplate& layoutTemplate) {
  auto* confirm = new QDialog;
  confirm->setObjectName(QStringLiteral("deleteTemplateConfirm"));
  confirm->setAccessibleName(QStringLiteral("Delete Template"));
  QVBoxLayout* column = projects::dialogColumn(confirm);
  column->addWidget(projects::dialogTitle(QStringLiteral("Delete Template"), look_, confirm));
  auto* text = new QLabel(QStringLiteral("Delete \"%1\"? This cannot be undone.").arg(layoutTemplate.name), confirm);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  column->addWidget(text);
  QHBoxLayout* actions = projects::dialogActions(column);
  QPushButton* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, look_, confirm);
  QPushButton* remove =
      projects::dialogButton(QStringLiteral("Delete"), projects::ButtonLook::filledError, look_, confirm);
  actions->addWidget(cancel);
  actions->addWidget(remove);
  connect(cancel, &QPushButton::clicked, confirm, &QDialog::reject);
  QPointer<TemplatePickerDialog> self(this);
  connect(remove, &QPushButton::clicked, confirm, [confirm, self, id = layoutTemplate.id] {
    confirm->accept();
    if (!self) return;
    // Host and service are copied out before reject, since closing may destroy the picker; nothing
    // after it touches self.
    QWidget* host = self->parentWidget();
    auto deleteTemplate = self->services_.deleteTemplate;
    // The picker closes first: its list no longer holds.
    self->reject();
    if (!deleteTemplate) return;
    QPointer<QWidget> hostGuard(host);
    // The answer can come later, when the host too may be gone; then only the message is dropped.
    deleteTemplate(id, [hostGuard](bool ok) {
      if (!hostGuard) return;
      if (ok) {
        showAppSnackBar(hostGuard, QStringLiteral("Template deleted"));
      } else {
        showAppErrorSnackBar(hostGuard, QStringLiteral("Failed to delete template"));
      }
    });
  });
  showInWindowDialog(this, confirm, look_, true);
}

TemplatePickerDialog* showTemplatePickerDialog(QWidget* context, std::vector<LayoutTemplate> customTemplates,
                                               TemplatePickerServices services,
                                               std::function<void(std::optional<TemplatePickerResult>)> done) {
  // Read before services is moved into the dialog; afterwards its theme function could no longer
  // be relied on.
  const ThemeData look = currentAppTheme(services.theme);
  auto* dialog = new TemplatePickerDialog(std::move(customTemplates), std::move(services), context);
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done](int) {
    // This is the picker's own result(), which hides QDialog's integer one, so the pointer must
    // keep its full type. finished fires on accept and reject alike, so a close without a choice
    // passes none.
    if (done) done(dialog->result());
  });
  showInWindowDialog(context, dialog, look, true);
  return dialog;
}

}  // namespace tellwick::page_layout
