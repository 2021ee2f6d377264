/*
 * Lists a blank start and the saved templates, and lets saved ones be deleted on the spot. The
 * dialog opens on its loading page, reads the repository from a zero-delay timer, then switches to
 * the list or the failure message. Tiles and their delete buttons hold positions in the loaded
 * vector, so vector and tiles are replaced together, and a deletion ends in a full re-read.
 * Choosing stores the result before closing, because the callback given at opening reads it when
 * the dialog finishes; cancelling leaves it empty.
 */
#include "features/templates/presentation/template_picker_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/utils/app_error_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/home_form_dialogs.h"
#include "core/widgets/home_style.h"
#include "features/templates/data/template_repository.h"

namespace tellwick::templates {

namespace {

QString deleteTemplateQuestion(const QString& name) {
  return QStringLiteral("Delete \"") + name + QStringLiteral("\"? This cannot be undone.");
}

QWidget* pickerDivider(const ThemeData& theme, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, projects::ruleColor(theme));
  line->setPalette(palette);
  return line;
}

}  // namespace

QString templateGroupHeading(const std::string& blockType) {
  // Only the first letter is raised: "short_story" gives "Short story Templates". The empty case
  // returns early because type[0] needs a character.
  QString type = QString::fromStdString(blockType).replace(QLatin1Char('_'), QLatin1Char(' '));
  if (type.isEmpty()) return QStringLiteral("Other Templates");
  type[0] = type[0].toUpper();
  return type + QStringLiteral(" Templates");
}

TemplatePickerEntry::TemplatePickerEntry(const QString& title, const QString& subtitle, bool deletable,
                                         const ThemeData& theme, QWidget* parent)
    : QAbstractButton(parent), theme_(theme), fullSubtitle_(subtitle) {
  // The button's own text keeps the full title, from which elideTexts cuts again at each new
  // width; the accessible name holds it uncut too.
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const ColorScheme scheme = projects::resolvedScheme(theme);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, deletable ? 4 : 16, 8);
  row->setSpacing(8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setToolTip(title);
  // Cut like the subtitle: a long name would push the delete button out of the list.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  title_->setFont(projects::homeFont(theme.textTheme.bodyLarge));
  projects::setForeground(title_, scheme.onSurface);
  subtitle_ = new QLabel(this);
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setFont(projects::homeFont(theme.textTheme.bodySmall));
  projects::setForeground(subtitle_, scheme.onSurfaceVariant);
  subtitle_->setVisible(!subtitle.isEmpty());
  // One line, cut with an ellipsis as the entry narrows.
  subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  for (QLabel* label : {title_, subtitle_}) {
    // Presses on the words fall through to the button beneath, so the whole row acts as one
    // target.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(label);
  }
  row->addLayout(texts, 1);
  if (deletable) {
    delete_ = new IconButton(QStringLiteral("delete"), true, QStringLiteral("Delete template"), theme, this);
    row->addWidget(delete_);
  }
  elideTexts();
}

QSize TemplatePickerEntry::sizeHint() const {
  // The hint is at least 56 high: a row layout of 48 gives 56, one of 70 gives 70.
  return {320, std::max(56, layout() ? layout()->sizeHint().height() : 56)};
}

void TemplatePickerEntry::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  elideTexts();
}

void TemplatePickerEntry::elideTexts() {
  // Cuts from the stored full strings, not from what the labels show, so text lost in a narrow
  // list returns when it widens.
  for (const auto& [label, full] : {std::pair{title_, text()}, std::pair{subtitle_, fullSubtitle_}}) {
    const int width = std::max(0, label->width());
    // At width zero the text would be cut to nothing, so 280 is used instead.
    label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, width > 0 ? width : 280));
  }
}

void TemplatePickerEntry::paintEvent(QPaintEvent*) {
  // At rest nothing is painted and the background shows through. Otherwise a veil of the text
  // colour covers the row, 0.12 opaque while pressed and 0.08 for hover or focus alone.
  if (!underMouse() && !isDown() && !hasFocus()) return;
  QPainter painter(this);
  QColor layer = projects::resolvedScheme(theme_).onSurface;
  layer.setAlphaF(isDown() ? 0.12 : 0.08);
  painter.fillRect(rect(), layer);
}

TemplatePickerDialog::TemplatePickerDialog(std::shared_ptr<TemplateRepository> repository, std::string blockType,
                                           const ThemeData& theme, QWidget* parent)
    : projects::HomeDialog(theme, parent), repository_(std::move(repository)), blockType_(std::move(blockType)) {
  setTitle(QStringLiteral("Choose Template"));
  auto* pagesHost = new QWidget(this);
  // Pages are shown by index, so they must be added in the order of Phase: spinner 0, failure
  // message 1, list 2.
  pages_ = new QStackedLayout(pagesHost);
  auto* loading = new QWidget(pagesHost);
  auto* loadingColumn = new QVBoxLayout(loading);
  loadingColumn->addWidget(new LoadingSpinner(projects::resolvedScheme(theme).primary, loading, 36), 0,
                           Qt::AlignCenter);
  pages_->addWidget(loading);

  message_ = new QLabel(QStringLiteral("Failed to load templates"), pagesHost);
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignCenter);
  message_->setFont(projects::homeFont(theme.textTheme.bodyMedium));
  pages_->addWidget(message_);

  auto* scroll = listScroll_ = new QScrollArea(pagesHost);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listPage_ = new QWidget(scroll);
  listPage_->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  list_ = new QVBoxLayout(listPage_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  scroll->setWidget(listPage_);
  pages_->addWidget(scroll);
  pagesHost->setMinimumHeight(160);
  bodyLayout()->addWidget(pagesHost, 1);

  cancel_ = addTextButton(QStringLiteral("Cancel"));
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(360);
  showPhase(Phase::loading);
  // Read once the picker is up, so its loading state shows first.
  QTimer::singleShot(0, this, &TemplatePickerDialog::load);
}

void TemplatePickerDialog::showPhase(Phase phase) {
  phase_ = phase;
  pages_->setCurrentIndex(static_cast<int>(phase));
}

void TemplatePickerDialog::load() {
  if (!repository_) {
    showPhase(Phase::failed);
    return;
  }
  // Every saved template, so one saved under another type is not lost: the
  // chosen type's first, then the others by type, newest first within each.
  auto read = repository_->getAllTemplates();
  if (!read) {
    showPhase(Phase::failed);
    return;
  }
  // Replaced only after a good read. rebuildList follows in the same call, so no click can land
  // between the new vector and the old tiles.
  templates_ = std::move(*read);
  std::stable_sort(templates_.begin(), templates_.end(), [this](const TemplateEntity& a, const TemplateEntity& b) {
    const bool aChosen = a.blockType == blockType_;
    const bool bChosen = b.blockType == blockType_;
    // With "scene" chosen, the types essay, scene, poem, scene come out as scene, scene, essay,
    // poem. Two entries of the same type compare as equal, and the stable sort then keeps the
    // order in which the repository gave them.
    if (aChosen != bChosen) return aChosen;
    return !aChosen && a.blockType < b.blockType;
  });
  rebuildList();
  showPhase(Phase::list);
}

void TemplatePickerDialog::rebuildList() {
  // takeAt hands over the item but not its widget, so both are released here. The widgets go
  // through deleteLater since a rebuild can start inside a signal handler; the closing stretch is
  // an item with no widget.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  entries_.clear();
  const ThemeData& look = theme();
  auto* blank = new TemplatePickerEntry(QStringLiteral("Blank Document"), QStringLiteral("Start with an empty document"),
                                        false, look, listPage_);
  connect(blank, &QAbstractButton::clicked, this, &TemplatePickerDialog::chooseBlank);
  list_->addWidget(blank);
  // Stays first, so template i is entries_[i + 1].
  entries_.push_back(blank);
  list_->addWidget(pickerDivider(look, listPage_));
  if (templates_.empty()) {
    auto* note = new QLabel(
        QStringLiteral("No templates yet. Save a document as a template from the editor menu."), listPage_);
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setContentsMargins(16, 12, 16, 12);
    note->setFont(projects::homeFont(look.textTheme.bodyMedium));
    projects::setForeground(note, projects::resolvedScheme(look).onSurfaceVariant);
    list_->addWidget(note);
  } else {
    // Starts unset, not as an empty string, so that even an untyped first group gets its heading.
    // One heading per type depends on load having put equal types side by side.
    std::optional<std::string> group;
    for (std::size_t i = 0; i < templates_.size(); ++i) {
      const TemplateEntity& entry = templates_[i];
      if (group != entry.blockType) {
        group = entry.blockType;
        auto* heading = new QLabel(templateGroupHeading(entry.blockType), listPage_);
        heading->setTextFormat(Qt::PlainText);
        heading->setContentsMargins(16, 12, 16, 4);
        heading->setFont(projects::homeFont(look.textTheme.labelMedium, QFont::DemiBold));
        projects::setForeground(heading, projects::resolvedScheme(look).onSurfaceVariant);
        projects::markAccessibleHeading(heading);
        list_->addWidget(heading);
      }
      auto* tile = new TemplatePickerEntry(QString::fromStdString(entry.name),
                                           entry.description ? QString::fromStdString(*entry.description) : QString(),
                                           true, look, listPage_);
      // The position is captured, not the template, and stays right until the next rebuild
      // replaces the tile.
      connect(tile, &QAbstractButton::clicked, this, [this, i] { choose(i); });
      connect(tile->deleteButton(), &QAbstractButton::clicked, this, [this, i] { askToDelete(i); });
      list_->addWidget(tile);
      entries_.push_back(tile);
    }
  }
  list_->addStretch(1);
  // The list is as tall as its entries, up to a height past which it scrolls.
  listScroll_->setMinimumHeight(std::min(listPage_->sizeHint().height() + 2, 420));
}

void TemplatePickerDialog::chooseBlank() {
  // A default result is still a result: the caller can tell it from the empty optional that
  // cancelling leaves.
  result_ = TemplatePickerResult{};
  accept();
}

void TemplatePickerDialog::choose(std::size_t index) {
  if (index >= templates_.size()) return;
  // Set before accept, which emits finished and so runs the callback that reads result_.
  result_ = TemplatePickerResult{
      .content = templates_[index].content, .name = templates_[index].name, .blockType = templates_[index].blockType};
  accept();
}

void TemplatePickerDialog::askToDelete(std::size_t index) {
  if (index >= templates_.size()) return;
  // Copied because templates_ may be replaced while the question is open, which would leave a
  // reference dangling.
  const TemplateEntity entry = templates_[index];
  auto* question = new projects::ConfirmDialog(QStringLiteral("Delete Template"),
                                               deleteTemplateQuestion(QString::fromStdString(entry.name)),
                                               QStringLiteral("Delete"), theme());
  applyResponsiveDialogConstraints(question, this);
  question_ = question;
  QPointer<TemplatePickerDialog> self(this);
  // The guarded pointer and the visibility test make a late confirmation do nothing once the
  // picker is destroyed or closed.
  connect(question, &projects::ConfirmDialog::confirmed, this, [self, entry] {
    if (self && self->isVisible()) self->deleteTemplate(entry);
  });
  projects::showHomeDialog(this, question, theme());
}

void TemplatePickerDialog::deleteTemplate(const TemplateEntity& entry) {
  // A missing repository counts as a failed deletion. The list then stays as it was and only the
  // message is added.
  const bool deleted = repository_ && repository_->deleteTemplate(entry.id).ok();
  if (!deleted) {
    showAppErrorSnackBar(this, QStringLiteral("Failed to delete template"));
    return;
  }
  showAppSnackBar(this, QStringLiteral("Template deleted"), SnackBarLevel::success);
  // The old list stays until the new one replaces it.
  load();
}

QPointer<TemplatePickerDialog> showTemplatePickerDialog(
    QWidget* context, std::shared_ptr<TemplateRepository> repository, const std::string& blockType,
    const ThemeData& theme, std::function<void(std::optional<TemplatePickerResult>)> done) {
  // With no context nothing opens and done is not called, so the caller must handle a null return
  // itself.
  if (!context) return nullptr;
  auto* dialog = new TemplatePickerDialog(std::move(repository), blockType, theme);
  applyResponsiveDialogConstraints(dialog, context);
  // finished comes after accept and reject alike, and its int is ignored: result() here is the
  // picker's own optional, which hides the QDialog function of that name. The dialog is also the
  // connection's context, so the callback goes away with it.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int) {
    if (done) done(dialog->result());
  });
  projects::showHomeDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::templates
