/*
 * Shows a checklist of editor actions grouped by category and edits a working copy of the pinned
 * list. The copy, selection_, is read from the cubit on opening; ticks, row presses and the reset
 * button change it, and each change ends in showSelection(), which redraws the rows from
 * selection_, absent_ and the limit. The check boxes are therefore a view of selection_, not the
 * source of truth. The Done button writes the copy back to the cubit, while the close button
 * rejects the dialog and drops it.
 */
#include "features/editor/presentation/dialogs/toolbar_customization_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "core/utils/responsive.h"
#include "core/widgets/icon_button.h"
#include "features/editor/bloc/pinned_toolbar_cubit.h"
#include "features/editor/data/editor_action_registry.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editing {

namespace {

// "comment_outlined" is the outlined form of "comment".
void pinRowSetIcon(QLabel* label, const QString& name) {
  // The label's text is the glyph's name, which the icon font draws. "comment_outlined" has 16
  // characters, so cutting the 9 of the suffix leaves "comment".
  static const QString suffix = QStringLiteral("_outlined");
  const bool outlined = name.endsWith(suffix);
  label->setFont(fonts::iconFont(outlined, 22));
  label->setText(outlined ? name.left(name.size() - suffix.size()) : name);
}

}  // namespace

// pinned_ is declared before selection_ and so is initialised first, which the read through
// pinned_ relies on; reordering these members in the class would break it. The cubit must not be
// null.
ToolbarCustomizationDialog::ToolbarCustomizationDialog(std::shared_ptr<PinnedToolbarCubit> pinned,
                                                       std::optional<projects::ProjectType> projectType,
                                                       exporting::WritingLayoutType layout, const ThemeData& theme,
                                                       QWidget* parent)
    : QDialog(parent), pinned_(std::move(pinned)), theme_(theme), selection_(pinned_->state().pinnedActions) {
  setObjectName(QStringLiteral("toolbarCustomizationDialog"));
  setWindowTitle(QStringLiteral("Customize Toolbar"));
  const ColorScheme& c = theme.colorScheme;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 16, 16, 16);

  auto* titleRow = new QHBoxLayout();
  auto* title = new QLabel(QStringLiteral("Customize Toolbar"), this);
  QFont titleFont = title->font();
  titleFont.setPixelSize(22);
  title->setFont(titleFont);
  titleRow->addWidget(title, 1);
  close_ = new IconButton(QStringLiteral("close"), false, QStringLiteral("Close"), theme, this);
  connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
  titleRow->addWidget(close_);
  outer->addLayout(titleRow);

  auto* hint = new QLabel(QStringLiteral("Choose up to 6 actions to pin to the editor toolbar for quick access."), this);
  hint->setWordWrap(true);
  outer->addWidget(hint);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  const std::vector<EditorActionMeta> available = EditorActionRegistry::availableActions(projectType, layout);
  for (const QString& category : EditorActionRegistry::categories()) {
    // A category none of whose actions fit is skipped whole, so no caption stands without rows.
    const bool any = std::any_of(available.begin(), available.end(),
                                 [&](const EditorActionMeta& meta) { return meta.category == category; });
    if (!any) continue;
    auto* caption = new QLabel(category.toUpper(), list);
    QFont captionFont = caption->font();
    captionFont.setBold(true);
    captionFont.setPixelSize(12);
    caption->setFont(captionFont);
    caption->setStyleSheet(QStringLiteral("color: %1").arg(c.primary.name()));
    caption->setContentsMargins(0, 12, 0, 4);
    rows->addWidget(caption);
    captions_ << caption->text();
    for (const EditorActionMeta& meta : available) {
      if (meta.category != category) continue;
      Row row;
      row.id = meta.id;
      row.row = new QWidget(list);
      row.row->setObjectName(QStringLiteral("pinRow_") + meta.id);
      row.row->installEventFilter(this);
      auto* line = new QHBoxLayout(row.row);
      line->setContentsMargins(4, 2, 0, 2);
      row.icon = new QLabel(row.row);
      pinRowSetIcon(row.icon, meta.icon);
      row.icon->setFixedWidth(28);
      line->addWidget(row.icon);
      auto* texts = new QVBoxLayout();
      texts->setSpacing(0);
      row.label = new QLabel(meta.label, row.row);
      texts->addWidget(row.label);
      row.subtitle = new QLabel(QStringLiteral("Maximum reached"), row.row);
      QFont small = row.subtitle->font();
      small.setPixelSize(12);
      row.subtitle->setFont(small);
      texts->addWidget(row.subtitle);
      line->addLayout(texts, 1);
      row.box = new QCheckBox(row.row);
      row.box->setObjectName(QStringLiteral("pin_") + meta.id);
      row.box->setAccessibleName(meta.label);
      // Copied for the lambda, which outlives available, the local vector that meta refers into.
      const QString id = meta.id;
      connect(row.box, &QCheckBox::toggled, this, [this, id](bool ticked) { toggle(id, ticked); });
      line->addWidget(row.box);
      rows->addWidget(row.row);
      rows_.push_back(row);
    }
  }
  rows->addStretch(1);
  scroll->setWidget(list);
  outer->addWidget(scroll, 1);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  outer->addWidget(divider);
  auto* buttons = new QHBoxLayout();
  reset_ = new QPushButton(QStringLiteral("Reset to Defaults"), this);
  reset_->setFlat(true);
  // Changes the working copy alone; the defaults are stored once Done is pressed.
  connect(reset_, &QPushButton::clicked, this, [this] {
    selection_ = EditorActionRegistry::defaultPinned();
    showSelection();
  });
  buttons->addWidget(reset_);
  buttons->addStretch(1);
  done_ = new QPushButton(QStringLiteral("Done"), this);
  done_->setDefault(true);
  connect(done_, &QPushButton::clicked, this, [this] {
    pinned_->setPinnedActions(selection_);
    accept();
  });
  buttons->addWidget(done_);
  outer->addLayout(buttons);
  showSelection();
  if (parent) applyResponsiveDialogConstraints(this, parent);
  // minimumWidth() is read after the constraints are applied, so a minimum above 400 set by then
  // widens the dialog.
  resize(std::max(minimumWidth(), 400), 560);
}

// May be called again later, as it redraws the rows. selection_ is left alone: an absent action
// that is pinned stays ticked and still counts towards the limit.
void ToolbarCustomizationDialog::setAbsentActions(QSet<QString> absent) {
  absent_ = std::move(absent);
  showSelection();
}

// Uses >= so that a stored list longer than the maximum also blocks new ticks.
bool ToolbarCustomizationDialog::atLimit() const { return selection_.size() >= PinnedToolbarCubit::kMaxPinned; }

QCheckBox* ToolbarCustomizationDialog::checkBoxFor(const QString& actionId) const {
  for (const Row& row : rows_) {
    if (row.id == actionId) return row.box;
  }
  return nullptr;
}

QString ToolbarCustomizationDialog::subtitleFor(const QString& actionId) const {
  for (const Row& row : rows_) {
    // isHidden() tells whether the subtitle itself was hidden, so the answer is right even before
    // the dialog is shown, when isVisible() would be false for every row.
    if (row.id == actionId) return row.subtitle->isHidden() ? QString() : row.subtitle->text();
  }
  return {};
}

QStringList ToolbarCustomizationDialog::captions() const { return captions_; }

bool ToolbarCustomizationDialog::eventFilter(QObject* watched, QEvent* event) {
  // A press anywhere on a row ticks it, as on its box.
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The box handles a press on itself, so the row sees presses on its other parts. Toggling the
    // box emits toggled, which leads to toggle() just as a direct click does; a disabled box keeps
    // its row inert.
    for (const Row& row : rows_) {
      if (row.row == watched && row.box->isEnabled()) {
        row.box->toggle();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// A tick appends, so the order of ticking becomes the pinned order: with "a" and "b" pinned,
// unticking "a" and ticking it again gives "b", "a". A tick over the limit adds nothing, and
// showSelection() then clears the mark again.
void ToolbarCustomizationDialog::toggle(const QString& actionId, bool ticked) {
  const auto at = std::find(selection_.begin(), selection_.end(), actionId);
  if (!ticked) {
    selection_.erase(std::remove(selection_.begin(), selection_.end(), actionId), selection_.end());
  } else if (at == selection_.end() && !atLimit()) {
    selection_.push_back(actionId);
  }
  showSelection();
}

void ToolbarCustomizationDialog::showSelection() {
  const ColorScheme& c = theme_.colorScheme;
  const bool limit = atLimit();
  for (const Row& row : rows_) {
    const bool ticked = std::find(selection_.begin(), selection_.end(), row.id) != selection_.end();
    const bool absent = absent_.contains(row.id);
    // Being full does not disable a ticked row, since unticking one is the way to free a place.
    const bool full = limit && !ticked;
    const bool disabled = absent || full;
    {
      // Without the blocker setChecked() would emit toggled and re-enter toggle(), and through it
      // this method, in the middle of the loop.
      const QSignalBlocker quiet(row.box);
      row.box->setChecked(ticked);
    }
    row.box->setEnabled(!disabled);
    // An absent action shows no "Maximum reached", since freeing a place would not enable it.
    row.subtitle->setVisible(full && !absent);
    // A style sheet, since the application's sheet would win over a palette.
    for (QLabel* label : {row.icon, row.label, row.subtitle}) {
      label->setStyleSheet(QStringLiteral("color: %1").arg((disabled ? c.outline : c.onSurface).name()));
    }
  }
}

}  // namespace tellwick::editing
