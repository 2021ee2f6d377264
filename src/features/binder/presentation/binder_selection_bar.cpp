/*
 * Shows either a tip on multi-selecting or a bar of batch buttons, and turns the buttons into
 * events on the binder's bloc. The constructor builds both widgets once; render then swaps them
 * for the loaded state it is given and keeps that state's selected ids in ids_. The two menus and
 * the trash question copy ids_ as they open, so what runs is the batch the user was shown, even if
 * a render changes the selection meanwhile. Read-through works differently and reads the bloc's
 * state at the click. The selection itself belongs to the bloc: the clear button only sends an
 * event and waits for the next render.
 */
#include "features/binder/presentation/binder_selection_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/utils/app_snack_bar.h"
#include "features/binder/presentation/document_icons.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/presentation/binder_glyph.h"
#include "features/binder/presentation/binder_item_dialogs.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/shell_style.h"

namespace tellwick::binder {

namespace {

// Each word does two jobs in showLabelMenu: it is sent to the bloc as the label's value, and
// capitalised it is the entry's text. Changing a word here therefore changes what gets sent, not
// just what is read.
constexpr const char* kSelectionBarLabels[] = {"blue", "amber", "green", "slate", "purple", "teal", "orange", "rose"};

// "amber" becomes "A" + "mber"; the rest of the text keeps its case.
QString selectionBarCapitalized(const QString& text) {
  return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// The status's label read back from its answer.
QString selectionBarStatusLabel(const std::string& answer) {
  // "draft" has no branch of its own and reaches the last return, as does any unknown answer. A
  // status added to the menu needs a branch here, or its entry and its message would both read
  // "Draft".
  if (answer == "revised") return QStringLiteral("Revised");
  if (answer == "final") return QStringLiteral("Final");
  return QStringLiteral("Draft");
}

// The button has an icon and no text, so whoever makes one must also call selectionBarSetTip. The
// clear and read-through buttons get theirs in the constructor, the others in render because their
// tips hold the count.
QToolButton* selectionBarButton(const QString& glyph, const QColor& color, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setIcon(binderGlyphIcon(glyph, color, 18));
  button->setIconSize(QSize(18, 18));
  button->setFixedSize(30, 30);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The tip doubles as the accessible name, which a screen reader needs on a button that has only an
// icon.
void selectionBarSetTip(QToolButton* button, const QString& tip) {
  button->setToolTip(tip);
  button->setAccessibleName(tip);
}

}  // namespace

// The key's name is chosen when the program is built, by platform, not at run time.
QString multiSelectHintText() {
#ifdef Q_OS_MACOS
  const QString modifier = QStringLiteral("Cmd");
#else
  const QString modifier = QStringLiteral("Ctrl");
#endif
  return QStringLiteral("Tip: ") + modifier + QStringLiteral("+click to multi-select, Shift+click for range");
}

QString binderDocumentCount(std::size_t n) {
  return QString::number(n) + (n == 1 ? QStringLiteral(" document") : QStringLiteral(" documents"));
}

// Stacks the hint above the bar in one column; render keeps exactly one of them visible. Until the
// first render the hint is the one that shows.
BinderSelectionBar::BinderSelectionBar(
    BinderBloc& bloc, const ThemeData& theme,
    std::function<void(const std::vector<const DocumentEntity*>&)> onReadThroughSelection, QWidget* parent)
    : QWidget(parent), bloc_(bloc), theme_(theme), onReadThroughSelection_(std::move(onReadThroughSelection)) {
  setObjectName(QStringLiteral("binderSelectionBar"));
  const ColorScheme scheme = projects::schemeOf(theme_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  hint_ = new QWidget(this);
  auto* hintRow = new QHBoxLayout(hint_);
  hintRow->setContentsMargins(12, 4, 12, 4);
  hintRow->setSpacing(6);
  auto* touch = new QLabel(hint_);
  touch->setPixmap(binderGlyphIcon(QStringLiteral("touch_app"), scheme.onSurfaceVariant, 14).pixmap(14, 14));
  hintRow->addWidget(touch, 0, Qt::AlignTop);
  hintText_ = new QLabel(hint_);
  hintText_->setTextFormat(Qt::PlainText);
  // An explicit minimum overrides the label's own, so the tip cannot hold the panel wider than the
  // user wants it.
  hintText_->setMinimumWidth(1);
  // Wrapped, not cut: at 1280 px the binder is narrower than the line.
  hintText_->setWordWrap(true);
  hintText_->setText(multiSelectHintText());
  projects::styleLabel(hintText_, theme_.textTheme.labelSmall, scheme.onSurfaceVariant);
  hintText_->setAccessibleName(multiSelectHintText());
  hintRow->addWidget(hintText_, 1);
  column->addWidget(hint_);

  bar_ = new QWidget(this);
  // The style sheet below selects by this name, so the two must change together. Selecting by name
  // also keeps the bottom border off the buttons inside the bar.
  bar_->setObjectName(QStringLiteral("binderMultiSelectBar"));
  bar_->setAttribute(Qt::WA_StyledBackground);
  QColor tint = scheme.primary;
  tint.setAlphaF(0.08);
  // HexArgb carries the alpha into the style sheet: 0.08 of 255 is about 20, so the colour starts
  // with #14. A plain name() would drop it and paint the primary colour solid.
  bar_->setStyleSheet(QStringLiteral("#binderMultiSelectBar { background: %1; border-bottom: 1px solid %2; }")
                          .arg(tint.name(QColor::HexArgb), scheme.outlineVariant.name()));
  auto* barRow = new QHBoxLayout(bar_);
  barRow->setContentsMargins(8, 2, 4, 2);
  barRow->setSpacing(2);
  auto* checks = new QLabel(bar_);
  checks->setPixmap(binderGlyphIcon(QStringLiteral("checklist"), scheme.primary, 16).pixmap(16, 16));
  barRow->addWidget(checks);
  count_ = new QLabel(bar_);
  count_->setTextFormat(Qt::PlainText);
  projects::styleLabel(count_, theme_.textTheme.labelMedium, scheme.primary, QFont::DemiBold);
  barRow->addWidget(count_, 1);
  // With an empty callback no button is made, so readThrough_ stays null and readThroughButton()
  // returns null.
  if (onReadThroughSelection_) {
    readThrough_ = selectionBarButton(QStringLiteral("auto_stories"), scheme.onSurfaceVariant, bar_);
    selectionBarSetTip(readThrough_, QStringLiteral("Read-through"));
    connect(readThrough_, &QToolButton::clicked, this, [this] {
      if (const auto* loaded = std::get_if<BinderLoaded>(&bloc_.state())) {
        onReadThroughSelection_(loaded->selectedDocuments());
      }
    });
    barRow->addWidget(readThrough_);
  }
  status_ = selectionBarButton(QStringLiteral("flag"), scheme.onSurfaceVariant, bar_);
  label_ = selectionBarButton(QStringLiteral("label"), scheme.onSurfaceVariant, bar_);
  trash_ = selectionBarButton(QStringLiteral("delete"), scheme.error, bar_);
  clear_ = selectionBarButton(QStringLiteral("close"), scheme.onSurfaceVariant, bar_);
  selectionBarSetTip(clear_, QStringLiteral("Clear selection"));
  connect(status_, &QToolButton::clicked, this, [this] { showStatusMenu(); });
  connect(label_, &QToolButton::clicked, this, [this] { showLabelMenu(); });
  connect(trash_, &QToolButton::clicked, this, &BinderSelectionBar::confirmBatchDelete);
  connect(clear_, &QToolButton::clicked, this, [this] { bloc_.add(ClearSelectionEvent{}); });
  for (QToolButton* b : {status_, label_, trash_, clear_}) barRow->addWidget(b);
  column->addWidget(bar_);
  bar_->hide();
}

void BinderSelectionBar::render(const BinderLoaded& state) {
  // Stored before the early return, so ids_ follows the selection even while the bar is hidden.
  ids_ = state.selectedDocumentIds;
  const bool multi = state.isMultiSelecting();
  hint_->setVisible(!multi);
  bar_->setVisible(multi);
  if (!multi) return;
  // The texts below can use a fixed plural because this point is reached only while
  // multi-selecting.
  const QString n = QString::number(ids_.size());
  count_->setText(n + QStringLiteral(" selected"));
  selectionBarSetTip(status_, QStringLiteral("Set status for ") + n + QStringLiteral(" documents"));
  selectionBarSetTip(label_, QStringLiteral("Set label for ") + n + QStringLiteral(" documents"));
  selectionBarSetTip(trash_, QStringLiteral("Move ") + n + QStringLiteral(" to trash"));
}

// Returns while the menu is still open, as popup does not wait for a choice. The menu deletes
// itself on closing, so a caller must not keep the returned pointer.
QMenu* BinderSelectionBar::showStatusMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("binderBatchStatusMenu"));
  QPointer<BinderSelectionBar> self(this);
  // A copy, since a render between opening the menu and choosing an entry would overwrite ids_.
  const std::vector<std::string> ids = ids_;
  for (const char* answer : {"draft", "revised", "final"}) {
    QAction* action = menu->addAction(selectionBarStatusLabel(answer));
    connect(action, &QAction::triggered, this, [self, ids, status = std::string(answer)] {
      if (!self) return;
      self->bloc_.add(BatchSetStatusEvent(ids, status));
      showAppSnackBar(self,
                      QStringLiteral("Status set to ") + selectionBarStatusLabel(status) + QStringLiteral(" for ") +
                          binderDocumentCount(ids.size()),
                      SnackBarLevel::success);
    });
  }
  // The menu's top left corner goes to the button's bottom left corner.
  menu->popup(status_->mapToGlobal(QPoint(0, status_->height())));
  return menu;
}

QMenu* BinderSelectionBar::showLabelMenu() {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("binderBatchLabelMenu"));
  const ColorScheme scheme = projects::schemeOf(theme_);
  QPointer<BinderSelectionBar> self(this);
  const std::vector<std::string> ids = ids_;
  // The helper itself borrows the locals by reference and is used only inside this method; the
  // function it connects copies what it needs, because it runs after the method has returned.
  const auto entry = [&](const QIcon& icon, const QString& text, std::optional<std::string> label) {
    QAction* action = menu->addAction(icon, text);
    connect(action, &QAction::triggered, this, [self, ids, label, text] {
      if (!self) return;
      self->bloc_.add(BatchSetLabelEvent(ids, label));
      showAppSnackBar(
          self, QStringLiteral("Label set to ") + text + QStringLiteral(" for ") + binderDocumentCount(ids.size()),
          SnackBarLevel::success);
    });
  };
  // No value, rather than a word such as "none", stands for taking the label away.
  entry(binderGlyphIcon(QStringLiteral("block"), scheme.onSurfaceVariant, 16), QStringLiteral("None"), std::nullopt);
  for (const char* label : kSelectionBarLabels) {
    // A word without a colour in the scheme still gets a dot, in grey.
    const QColor color = colorFromLabel(std::string(label), scheme).value_or(QColor(Qt::gray));
    entry(binderDotIcon(color), selectionBarCapitalized(QString::fromLatin1(label)), std::string(label));
  }
  menu->popup(label_->mapToGlobal(QPoint(0, label_->height())));
  return menu;
}

void BinderSelectionBar::confirmBatchDelete() {
  // Taken once for the question, the event and the message, so all three speak of the same
  // documents.
  const std::vector<std::string> ids = ids_;
  const QString count = binderDocumentCount(ids.size());
  QPointer<BinderSelectionBar> self(this);
  showBinderQuestion(this, QStringLiteral("Move to Trash"),
                     QStringLiteral("Move ") + count + QStringLiteral(" to trash?"), QStringLiteral("Move to Trash"),
                     true, theme_, [self, ids, count] {
                       if (!self) return;
                       self->bloc_.add(BatchDeleteEvent(ids));
                       showAppSnackBar(self, count + QStringLiteral(" moved to trash"));
                     });
}

}  // namespace tellwick::binder
