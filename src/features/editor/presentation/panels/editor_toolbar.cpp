/*
 * Builds a scrolling strip of formatting controls, with an overflow button and a row of count
 * chips beside it. State comes in through setState, which stores it whole and lets refresh push it
 * to the controls; user actions go out through the callbacks. Clicking a button made by addButton
 * therefore does not change its look, which waits for the next state. refresh finds many buttons
 * by accessible name, so the constructor must have created the controls before it runs. The
 * overflow menu is built anew on request from the strip's geometry and scroll position, and its
 * entries act on the real controls.
 */
#include "features/editor/presentation/panels/editor_toolbar.h"

#include <QTimer>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "core/widgets/horizontal_scroll_hint.h"
#include "features/editor/data/services/page_count_estimator.h"
#include "features/editor/presentation/block_type_switcher.h"
#include "features/editor/presentation/toolbar/typewriter_sound_button.h"
#include "features/editor/presentation/widgets/style_picker/style_picker.h"
#include "features/editor/presentation/side_panels/annotation_toolbar_button.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kToolbarButtonSize = 32;
constexpr int kToolbarIconSize = 18;

// A square tool button drawing one icon of the icon font, or a short text
// label in bold in its place; checked buttons take the primary colour on a
// light container.
class ToolbarIconButton : public QToolButton {
 public:
  // The label is kept as the button's own text, and paintEvent draws the icon just when that text
  // is empty. With Qt::TabFocus a mouse click does not move the keyboard focus here, so the caret
  // can stay in the text while formatting is applied.
  ToolbarIconButton(const QString& icon, const QString& label, const ThemeData& theme, QWidget* parent)
      : QToolButton(parent), icon_(icon), theme_(theme) {
    setText(label);
    setFixedSize(kToolbarButtonSize, kToolbarButtonSize);
    setFocusPolicy(Qt::TabFocus);
    setAutoRaise(true);
  }

 protected:
  // Replaces the QToolButton painting entirely, as the base class is not called. The order
  // matters: ground first, then the focus ring, then the icon or label on top. For the ground, the
  // checked colour wins over the hover and press colour.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = theme_.colorScheme;
    if (isChecked() || isDown() || underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(isChecked() ? c.primaryContainer : c.surfaceContainerHighest);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    if (hasFocus()) {
      p.setPen(QPen(c.primary, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    QColor ink = isChecked() ? c.onPrimaryContainer : c.onSurfaceVariant;
    if (!isEnabled()) ink.setAlphaF(0.38);
    p.setPen(ink);
    if (!text().isEmpty()) {
      QFont bold = font();
      bold.setBold(true);
      bold.setPixelSize(14);
      p.setFont(bold);
      p.drawText(rect(), Qt::AlignCenter, text());
      return;
    }
    // Centres the icon: (32 - 18) / 2 leaves 7 pixels on each side.
    const double inset = (kToolbarButtonSize - kToolbarIconSize) / 2.0;
    fonts::paintIcon(p, QRectF(inset, inset, kToolbarIconSize, kToolbarIconSize), icon_, false);
  }

 private:
  QString icon_;
  ThemeData theme_;
};

constexpr int kStatChipHeight = 28;
const QColor kToolbarGoalGreen(0x2E, 0x7D, 0x32);

// A scheme without a valid tertiary colour falls back to its secondary one, so the chips using it
// are not painted with an invalid colour.
QColor toolbarTertiary(const ColorScheme& c) { return c.tertiary.isValid() ? c.tertiary : c.secondary; }

// The chips' row asks for the most room it has needed at this width; it
// still gives way, down to its chips' own minimum, when the toolbar shrinks.
class ToolbarStatsArea final : public QWidget {
 public:
  using QWidget::QWidget;
  // The larger of the natural width and the reserve wins: chips that need 310 pixels with 340
  // reserved still ask for 340. The minimum size hint is left alone, so the reserve is a wish and
  // not a floor.
  QSize sizeHint() const override {
    QSize size = QWidget::sizeHint();
    size.setWidth(std::max(size.width(), reserved));
    return size;
  }
  // Width in pixels, raised by keepStatsRoom and set back to 0 when the toolbar's width changes.
  int reserved = 0;
};

}  // namespace

// The order of the calls is the order of the controls in the strip. Controls are created with the
// toolbar as parent, but adding them to row_ makes them children of the strip, so their geometry
// is in strip coordinates, which hiddenControls relies on.
EditorToolbar::EditorToolbar(const ThemeData& theme, EditorToolbarCallbacks callbacks, QWidget* parent)
    : QWidget(parent), theme_(theme), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("editorToolbar"));
  setAccessibleName(QStringLiteral("Formatting toolbar"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 8, 1);
  outer->setSpacing(8);
  auto* strip = new QWidget;
  row_ = new QHBoxLayout(strip);
  row_->setContentsMargins(8, 2, 8, 2);
  row_->setSpacing(2);
  strip_ = strip;
  auto* hint = new HorizontalScrollHint(strip, 24, false, std::nullopt, this);
  hint->setFrameShape(QFrame::NoFrame);
  hint->setFixedHeight(44);
  // What the edge would cut is in the overflow menu: the bar draws every
  // control it shows whole and at full ink.
  hint->setShowsOnlyWholeControls(true);
  hint_ = hint;
  outer->addWidget(hint, 1);
  // What does not fit stays in reach: the strip scrolls, and this lists it.
  overflow_ = new ToolbarIconButton(QStringLiteral("more_horiz"), QString(), theme, this);
  overflow_->setObjectName(QStringLiteral("toolbarOverflow"));
  overflow_->setAccessibleName(QStringLiteral("More formatting"));
  overflow_->setToolTip(QStringLiteral("More formatting"));
  overflow_->hide();
  connect(overflow_, &QToolButton::clicked, this, &EditorToolbar::showOverflowMenu);
  outer->addWidget(overflow_);
  // The scroll range depends on both the strip's width and the viewport's, so this one signal
  // covers a resized toolbar as well as controls that appear, vanish or grow.
  connect(hint->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &EditorToolbar::refreshOverflow);
  // Takes a pointer to the callback's member and looks the callback up at each click. An unset
  // callback is skipped, because calling an empty std::function throws.
  const auto call = [this](std::function<void()> EditorToolbarCallbacks::*member) {
    return [this, member] {
      if (callbacks_.*member) (callbacks_.*member)();
    };
  };
  // Dereferences the result of the lookup directly, so the button must already have been added
  // under exactly this name.
  const auto tip = [this](const char* name, const char* tooltip) { button(QLatin1String(name))->setToolTip(QLatin1String(tooltip)); };
  addButton(QStringLiteral("Undo"), QStringLiteral("undo"), call(&EditorToolbarCallbacks::onUndo));
  addButton(QStringLiteral("Redo"), QStringLiteral("redo"), call(&EditorToolbarCallbacks::onRedo));
  tip("Undo", "Undo (Ctrl+Z)");
  tip("Redo", "Redo (Ctrl+Y)");
  addDivider();
  // The default state has the prose layout, so the refresh at the end of the constructor hides
  // this control again until a script layout is set.
  switcher_ = new BlockTypeSwitcher(ExportBlockType::action, state_.layoutType, [this](ExportBlockType type) {
    if (callbacks_.onExportBlockTypeChanged) callbacks_.onExportBlockTypeChanged(type);
  }, theme, this);
  row_->addWidget(switcher_);
  addDivider();
  // addDivider returns nothing, so the divider is picked up as the row's last item. This must
  // directly follow the addDivider call; a control added in between would be remembered in its
  // place. The divider is kept so that it can be hidden along with the control it closes off.
  switcherDivider_ = row_->itemAt(row_->count() - 1)->widget();
  // Sends the wished size, worked out from the state at the time of the click: at 16 it asks for
  // 15. The label and state_ stay as they are until setState brings the new size, and the request
  // is not clamped here.
  addButton(QStringLiteral("Smaller text"), QStringLiteral("text_decrease"), [this] {
    if (callbacks_.onFontSizeChanged) callbacks_.onFontSizeChanged(state_.fontSize - 1);
  });
  tip("Smaller text", "Decrease font size");
  fontSize_ = new QLabel(this);
  fontSize_->setMinimumWidth(24);
  fontSize_->setAlignment(Qt::AlignCenter);
  row_->addWidget(fontSize_);
  addButton(QStringLiteral("Larger text"), QStringLiteral("text_increase"), [this] {
    if (callbacks_.onFontSizeChanged) callbacks_.onFontSizeChanged(state_.fontSize + 1);
  });
  tip("Larger text", "Increase font size");
  addDivider();
  stylePicker_ = new StylePicker(theme, {[this](const std::optional<QString>& id) {
                                           if (callbacks_.onNamedStyleSelected) callbacks_.onNamedStyleSelected(id);
                                         },
                                         [this] {
                                           if (callbacks_.onManageStyles) callbacks_.onManageStyles();
                                         }},
                                  this);
  row_->addWidget(stylePicker_);
  addDivider();
  stylePickerDivider_ = row_->itemAt(row_->count() - 1)->widget();
  addButton(QStringLiteral("Bold"), QStringLiteral("format_bold"), call(&EditorToolbarCallbacks::onBold), true);
  addButton(QStringLiteral("Italic"), QStringLiteral("format_italic"), call(&EditorToolbarCallbacks::onItalic), true);
  addButton(QStringLiteral("Underline"), QStringLiteral("format_underlined"), call(&EditorToolbarCallbacks::onUnderline), true);
  addButton(QStringLiteral("Strikethrough"), QStringLiteral("strikethrough_s"),
            call(&EditorToolbarCallbacks::onStrikethrough), true);
  tip("Bold", "Bold (Ctrl+B)");
  tip("Italic", "Italic (Ctrl+I)");
  tip("Underline", "Underline (Ctrl+U)");
  tip("Strikethrough", "Strikethrough (Ctrl+Shift+S)");
  addDivider();
  // The heading, list and quote buttons never show an active state.
  addButton(QStringLiteral("Heading 1"), QStringLiteral("looks_one"), call(&EditorToolbarCallbacks::onHeading1), false,
            QStringLiteral("H1"));
  addButton(QStringLiteral("Heading 2"), QStringLiteral("looks_two"), call(&EditorToolbarCallbacks::onHeading2), false,
            QStringLiteral("H2"));
  addButton(QStringLiteral("Heading 3"), QStringLiteral("looks_3"), call(&EditorToolbarCallbacks::onHeading3), false,
            QStringLiteral("H3"));
  addDivider();
  addButton(QStringLiteral("Bullet list"), QStringLiteral("format_list_bulleted"),
            call(&EditorToolbarCallbacks::onBulletList));
  addButton(QStringLiteral("Numbered list"), QStringLiteral("format_list_numbered"),
            call(&EditorToolbarCallbacks::onNumberedList));
  addButton(QStringLiteral("Block quote"), QStringLiteral("format_quote"), call(&EditorToolbarCallbacks::onBlockQuote));
  tip("Bullet list", "Bullet List");
  tip("Numbered list", "Numbered List");
  tip("Block quote", "Block Quote");
  addDivider();
  // Each button sends the same word that refresh compares with textAlign. There is no button
  // group: at most one is checked because one string is compared with four different words, and an
  // unknown word leaves all four unchecked.
  for (const auto& [name, value, icon] :
       {std::tuple{"Align left", "left", "format_align_left"}, std::tuple{"Align center", "center", "format_align_center"},
        std::tuple{"Align right", "right", "format_align_right"}, std::tuple{"Justify", "justify", "format_align_justify"}}) {
    addButton(QLatin1String(name), QLatin1String(icon), [this, value = QString::fromLatin1(value)] {
      if (callbacks_.onAlignment) callbacks_.onAlignment(value);
    }, true);
  }
  tip("Align left", "Align Left");
  tip("Align center", "Align Center");
  tip("Align right", "Align Right");
  addDivider();
  addButton(QStringLiteral("Link"), QStringLiteral("link"), call(&EditorToolbarCallbacks::onLink));
  tip("Link", "Insert Link (Ctrl+K)");
  addDivider();
  // Colour annotations: the split button toggles in the current colour and chooses it.
  annotationButton_ = new AnnotationToolbarButton(
      theme, {.onToggle = [this](const QString& key) {
                if (callbacks_.onToggleAnnotation) callbacks_.onToggleAnnotation(key);
              },
              .onColorChosen = [this](const QString& key) {
                if (callbacks_.onAnnotationColorChanged) callbacks_.onAnnotationColorChanged(key);
              }},
      this);
  row_->addWidget(annotationButton_);
  // The pair sits in the row as one widget, but both of its buttons are listed here so that
  // button() can find them by name too.
  buttons_.push_back(annotationButton_->toggleButton());
  buttons_.push_back(annotationButton_->menuButton());
  addDivider();
  dualDialogueDivider_ = row_->itemAt(row_->count() - 1)->widget();
  addButton(QStringLiteral("Dual dialogue"), QStringLiteral("people"), call(&EditorToolbarCallbacks::onDualDialogue), true);
  tip("Dual dialogue", "Dual Dialogue");
  addDivider();
  addButton(QStringLiteral("Typewriter mode"), QStringLiteral("keyboard"), call(&EditorToolbarCallbacks::onTypewriterMode), true);
  TypewriterSoundCallbacks soundCallbacks;
  soundCallbacks.onSoundToggled = call(&EditorToolbarCallbacks::onTypewriterSound);
  soundCallbacks.onBellToggled = call(&EditorToolbarCallbacks::onTypewriterBell);
  soundCallbacks.onProfileChosen = [this](TypewriterSoundProfile profile) {
    if (callbacks_.onTypewriterSoundProfile) callbacks_.onTypewriterSoundProfile(profile);
  };
  soundCallbacks.onVolumeChanged = [this](double volume) {
    if (callbacks_.onTypewriterSoundVolume) callbacks_.onTypewriterSoundVolume(volume);
  };
  soundButton_ = new TypewriterSoundButton(theme, std::move(soundCallbacks), this);
  row_->addWidget(soundButton_);
  addButton(QStringLiteral("Entity highlights"), QStringLiteral("highlight"), call(&EditorToolbarCallbacks::onEntityHighlight), true);
  tip("Entity highlights", "Entity Highlights");
  addDivider();
  addButton(QStringLiteral("Preserve formatting"), QStringLiteral("lock"), call(&EditorToolbarCallbacks::onPreserveFormatting), true);
  tip("Preserve formatting", "Preserve Formatting");
  // The trailing controls.
  addButton(QStringLiteral("Preview design font"), QStringLiteral("palette"), call(&EditorToolbarCallbacks::onToggleDesignPreview), true);
  // An empty row that is filled from outside through trackedChangesSlot(). The event filter on it
  // tells the toolbar when its contents ask for a new layout.
  trackedChanges_ = new QWidget(this);
  trackedChanges_->setObjectName(QStringLiteral("trackedChangesSlot"));
  auto* slot = new QHBoxLayout(trackedChanges_);
  slot->setContentsMargins(0, 0, 0, 0);
  row_->addWidget(trackedChanges_);
  trackedChanges_->installEventFilter(this);
  row_->addStretch(1);

  stats_ = new ToolbarStatsArea(this);
  stats_->setObjectName(QStringLiteral("editorStats"));
  auto* statsRow = new QHBoxLayout(stats_);
  statsRow->setContentsMargins(0, 0, 0, 0);
  statsRow->setSpacing(6);
  for (ToolbarStatChip** chip : {&wordsChip_, &charsChip_, &pageChip_, &sessionChip_, &targetChip_}) {
    *chip = new ToolbarStatChip(stats_);
    statsRow->addWidget(*chip);
  }
  pageChip_->setToolTip(QStringLiteral("Estimated screenplay pages (1 page ~ 1 minute)"));
  // The session chip holds its room while hidden: its first word moves no button into the overflow.
  QSizePolicy keepRoom = sessionChip_->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  sessionChip_->setSizePolicy(keepRoom);
  // Sample text, set for its width alone: while no session words are counted, refresh leaves the
  // content untouched, so the hidden chip keeps the room of this long text.
  sessionChip_->setContent(QStringLiteral("trending_up"), QStringLiteral("+99,999 session"), theme.colorScheme.primary);
  sessionChip_->hide();
  // Keeps the progress bar readable when the row is squeezed; the other chips set no minimum width
  // of their own.
  targetChip_->setMinimumWidth(100);
  outer->addWidget(stats_);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
  setPalette(palette);
  refresh();
}

// The name does three jobs: it is the accessible name, the tooltip until tip() replaces it, and
// the key that button() searches for. It must be unique, since the search stops at the first
// match, and renaming a button means changing the lookups in refresh as well.
QToolButton* EditorToolbar::addButton(const QString& name, const QString& icon, std::function<void()> action,
                                      bool checkable, const QString& label) {
  auto* button = new ToolbarIconButton(icon, label, theme_, this);
  button->setAccessibleName(name);
  button->setToolTip(name);
  button->setCheckable(checkable);
  if (action) {
    // Qt has already flipped a checkable button when clicked arrives, so it is flipped back before
    // the action runs. The order matters, since the action may lead straight to setState: for Bold
    // going on, the button goes true by Qt, false here, then true by refresh. Flipping back after
    // the action would undo that last step.
    connect(button, &QToolButton::clicked, this, [button, action, checkable] {
      // The state comes back from the screen; the click alone does not keep the button down.
      if (checkable) button->setChecked(!button->isChecked());
      action();
    });
  }
  row_->addWidget(button);
  buttons_.push_back(button);
  return button;
}

void EditorToolbar::addDivider() {
  // hiddenControls leaves out dividers by skipping whatever is a QFrame, so a strip control
  // derived from QFrame would be missing from the overflow menu.
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFixedWidth(9);
  row_->addWidget(line);
}

// Returns null for an unknown name. The first match in order of creation wins.
QToolButton* EditorToolbar::button(const QString& name) const {
  for (QToolButton* b : buttons_) {
    if (b->accessibleName() == name) return b;
  }
  return nullptr;
}

void EditorToolbar::setState(const EditorToolbarState& state) {
  state_ = state;
  refresh();
}

void EditorToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Below 600 pixels the chips go away altogether and leave their room to the strip.
  stats_->setVisible(width() >= kStatsMinWidth);
  // The chips' room is decided once per width and only grows meanwhile, so
  // a count that gains a digit moves no button.
  if (event->size().width() != event->oldSize().width()) {
    // The reserve has to be cleared first, because keepStatsRoom never lowers it. A change of
    // height alone, such as entering focus mode, keeps the reserve.
    static_cast<ToolbarStatsArea*>(stats_)->reserved = 0;
    keepStatsRoom();
  }
  // Polished controls may ask for more room than before the first show.
  strip_->adjustSize();
}

bool EditorToolbar::eventFilter(QObject* watched, QEvent* event) {
  // The track-changes controls grow and shrink with their mode; the strip keeps its own width, so it follows.
  if (watched == trackedChanges_ && event->type() == QEvent::LayoutRequest) {
    // The filter sees the request before the slot itself has handled it, so the resize waits for
    // the next turn of the event loop. With strip_ as the context object, the call is dropped if
    // the strip is destroyed first.
    QTimer::singleShot(0, strip_, [strip = strip_] { strip->adjustSize(); });
  }
  return QWidget::eventFilter(watched, event);
}

// Raises the reserve to what the chips need now. With 300 reserved and 306 needed it becomes 306,
// and a later need of 298 changes nothing. updateGeometry makes the outer layout ask for the size
// hint again. The cast holds because the constructor assigns stats_ a ToolbarStatsArea.
void EditorToolbar::keepStatsRoom() {
  auto* area = static_cast<ToolbarStatsArea*>(stats_);
  const int need = area->layout() ? area->layout()->sizeHint().width() : 0;
  if (need <= area->reserved) return;
  area->reserved = need;
  area->updateGeometry();
}

void EditorToolbar::mousePressEvent(QMouseEvent* event) {
  // Presses on no control come up here: the strip and the scroller ignore them.
  if (event->button() == Qt::LeftButton && callbacks_.onEmptyClick) {
    callbacks_.onEmptyClick();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

// A maximum above 0 means the strip is wider than the viewport: 900 in 700 gives 200. The scroll
// position plays no part, so the button stays when the strip is scrolled to its end.
void EditorToolbar::refreshOverflow() { overflow_->setVisible(hint_->horizontalScrollBar()->maximum() > 0); }

// Compares each control's place in the strip with the stretch in view. Scrolled to 100 with a
// viewport of 400, pixels 100 to 499 are in view. QRect::right() is the last pixel inside, so a
// control ending at 499 is in sight and one ending at 500 is not, hence the >=.
std::vector<QWidget*> EditorToolbar::hiddenControls() const {
  std::vector<QWidget*> out;
  const int from = hint_->horizontalScrollBar()->value();
  const int to = from + hint_->viewport()->width();
  for (int i = 0; i < row_->count(); ++i) {
    QWidget* w = row_->itemAt(i)->widget();
    // The trailing stretch has no widget. isHidden is true just for controls hidden on purpose, so
    // the list also works before the window is shown. The size label is no action and has no place
    // in a menu.
    if (!w || w->isHidden() || qobject_cast<QFrame*>(w) || w == fontSize_) continue;
    const QRect place = w->geometry();
    if (place.left() < from || place.right() >= to) out.push_back(w);
  }
  return out;
}

// Names, enabled states and check marks are copied once, as they are now; a later setState does
// not reach a menu already built. Controls wholly in sight are not listed.
QMenu* EditorToolbar::buildOverflowMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("toolbarOverflowMenu"));
  QPointer<EditorToolbar> self(this);
  for (QWidget* control : hiddenControls()) {
    // A control made of buttons (the annotation pair) lists each of them.
    std::vector<QWidget*> parts;
    if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)) {
      parts.push_back(control);
    } else if (control == trackedChanges_) {
      // The track-changes controls sit one level down, in their own row.
      for (QAbstractButton* b : control->findChildren<QAbstractButton*>()) {
        if (!b->isHidden()) parts.push_back(b);
      }
    } else {
      for (QAbstractButton* b : control->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!b->isHidden()) parts.push_back(b);
      }
    }
    for (QWidget* part : parts) {
      // The tooltip stands in for a missing accessible name; a part with neither gets no entry.
      const QString name = part->accessibleName().isEmpty() ? part->toolTip() : part->accessibleName();
      if (name.isEmpty()) continue;
      QAction* action = menu->addAction(name);
      action->setEnabled(part->isEnabled());
      if (auto* button = qobject_cast<QAbstractButton*>(part); button && button->isCheckable()) {
        action->setCheckable(true);
        action->setChecked(button->isChecked());
      }
      // The pointers turn null if a widget is deleted while the menu is open. The target is the
      // part to run, while shown is the whole control, so choosing one button of a pair scrolls
      // the complete pair into sight.
      QPointer<QWidget> target(part);
      QPointer<QWidget> shown(control);
      connect(action, &QAction::triggered, this, [self, target, shown] {
        if (!self || !target) return;
        // Brought into sight first, so a control with a pop-up of its own opens it at its place.
        if (shown) self->hint_->ensureWidgetVisible(shown, 0, 0);
        if (auto* box = qobject_cast<QComboBox*>(target.data())) {
          box->showPopup();
        } else if (auto* button = qobject_cast<QAbstractButton*>(target.data())) {
          // Takes the same path as a mouse click, including the flip back in addButton, and does
          // nothing on a disabled button.
          button->click();
        }
      });
    }
  }
  return menu;
}

// popup returns at once, so the menu has to outlive this call. As a new one is built for each
// opening, deleting it on close keeps old menus from gathering as children of the toolbar.
void EditorToolbar::showOverflowMenu() {
  QMenu* menu = buildOverflowMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(overflow_->mapToGlobal(QPoint(0, overflow_->height())));
}

ToolbarStatChip::ToolbarStatChip(QWidget* parent) : QWidget(parent) { setFixedHeight(kStatChipHeight); }

void ToolbarStatChip::setContent(const QString& icon, const QString& text, const QColor& color,
                                 std::optional<double> progress) {
  // refresh sets the chips on each state, so equal content stops here and costs neither layout nor
  // repaint. No progress and a progress of 0 count as different, since they are drawn in different
  // forms.
  if (icon == icon_ && text == text_ && color == color_ && progress == progress_) return;
  icon_ = icon;
  text_ = text;
  color_ = color;
  progress_ = progress;
  setAccessibleName(text);
  // The width follows from the text, so the row must measure the chip again.
  updateGeometry();
  update();
}

QSize ToolbarStatChip::sizeHint() const {
  const int textWidth = fontMetrics().horizontalAdvance(text_);
  // With an icon the extra 36 pixels are margin 8, icon 16, gap 4 and margin 8; with a progress
  // there is no icon, just two margins of 8. A text 60 wide gives 96 or 76. These numbers must
  // match the places used in paintEvent.
  return {(progress_ ? 16 : 8 + 16 + 4 + 8) + textWidth, kStatChipHeight};
}

void ToolbarStatChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor ground = color_;
  ground.setAlphaF(0.1);
  p.setPen(Qt::NoPen);
  p.setBrush(ground);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
  p.setPen(color_);
  if (progress_) {
    QFont small = font();
    small.setPixelSize(11);
    p.setFont(small);
    // At the height of 28 the text fills 2 to 20 and the bar 21 to 24, so they do not touch.
    p.drawText(QRectF(8, 2, width() - 16, height() - 10), Qt::AlignCenter, text_);
    const QRectF track(8, height() - 7, width() - 16, 3);
    QColor trackInk = color_;
    trackInk.setAlphaF(0.2);
    p.fillRect(track, trackInk);
    // Relies on a progress between 0 and 1, which refresh ensures by clamping. In a chip 100 wide
    // the track is 84, and 0.5 fills 42 of it.
    p.fillRect(QRectF(track.left(), track.top(), track.width() * *progress_, track.height()), color_);
    return;
  }
  fonts::paintIcon(p, QRectF(8, (height() - 16) / 2.0, 16, 16), icon_, false);
  QRectF room(28, 0, width() - 36, height());
  if (text_.startsWith(QLatin1Char('~'))) {
    // The page estimate's "about": at this size the face's tilde is a flat
    // stroke that reads as a minus ("-0.1 pg"), so the wave is drawn, in the
    // tilde's own room, high enough to read as one.
    const QFontMetricsF metrics(font());
    const double advance = metrics.horizontalAdvance(QLatin1Char('~'));
    // The first term is the baseline of vertically centred text, and half the x-height above it is
    // the middle of the small letters. With height 28, ascent 12, descent 4 and x-height 7 the
    // baseline is 18 and the wave's middle 14.5.
    const double middle = (height() + metrics.ascent() - metrics.descent()) / 2.0 - metrics.xHeight() / 2.0;
    const double amplitude = std::max(1.5, metrics.xHeight() * 0.25);
    const double left = room.left() + 1;
    // The wave gets at least 7 pixels, less 1 on each side. With an advance of 9 it runs from 29
    // to 36 and the text goes on at 37; with an advance of 5 it ends at 34 and the text starts at
    // 35.
    const double right = room.left() + std::max(advance, 7.0) - 1;
    const double quarter = (right - left) / 4;
    QPainterPath wave(QPointF(left, middle + amplitude / 2));
    wave.cubicTo(QPointF(left + quarter, middle - amplitude * 1.2), QPointF(left + quarter * 2, middle - amplitude * 0.8),
                 QPointF(left + quarter * 2, middle));
    // The first curve bulges upwards, as y grows downwards, and this one down. The control points
    // on both sides of the join lie on one vertical line through it, so the wave has no kink.
    wave.cubicTo(QPointF(left + quarter * 2, middle + amplitude * 0.8), QPointF(left + quarter * 3, middle + amplitude * 1.2),
                 QPointF(right, middle - amplitude / 2));
    p.save();
    p.setPen(QPen(color_, 1.3, Qt::SolidLine, Qt::RoundCap));
    // The brush of the chip's ground is still set, and drawPath would fill the wave with it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    p.restore();
    room.setLeft(room.left() + std::max(advance, 7.0));
    // Just the drawing drops the tilde; text_ and the accessible name keep it.
    p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, text_.mid(1));
    return;
  }
  p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// Pushes the whole of state_ into the controls and can run any number of times. The buttons act on
// clicked, which setChecked does not emit, so showing a state does not call their callbacks back.
void EditorToolbar::refresh() {
  const ToolbarFormatting& f = state_.formatting;
  const auto check = [this](const char* name, bool on) {
    if (QToolButton* b = button(QLatin1String(name))) b->setChecked(on);
  };
  check("Bold", f.isBold);
  check("Italic", f.isItalic);
  check("Underline", f.isUnderline);
  check("Strikethrough", f.isStrikethrough);
  check("Align left", f.textAlign == QLatin1String("left"));
  check("Align center", f.textAlign == QLatin1String("center"));
  check("Align right", f.textAlign == QLatin1String("right"));
  check("Justify", f.textAlign == QLatin1String("justify"));
  check("Dual dialogue", f.isDualDialogue);
  annotationButton_->setState(f.hasAnnotation, state_.annotationColorKey);
  check("Preserve formatting", f.preserveFormatting);
  check("Typewriter mode", state_.typewriterModeEnabled);
  soundButton_->setSettings(
      {state_.typewriterSoundProfile, state_.typewriterBellEnabled, state_.typewriterSoundVolume});
  // Only paragraph styles are offered; with none the picker is left out.
  stylePicker_->setStyles(state_.namedStyles, f.namedStyleId);
  stylePicker_->setVisible(!stylePicker_->paragraphStyles().empty());
  // Asks isHidden, not isVisible: the latter is false until the window is shown, and this already
  // runs from the constructor.
  stylePickerDivider_->setVisible(!stylePicker_->isHidden());
  if (QToolButton* typewriter = button(QStringLiteral("Typewriter mode"))) {
    typewriter->setToolTip(state_.typewriterModeEnabled
                               ? QStringLiteral("Typewriter Mode: on \u2014 keeps the cursor pinned near the top of "
                                                "the page as you type")
                               : QStringLiteral("Typewriter Mode: off \u2014 click to pin the cursor near the top of the "
                                                "page as you type"));
  }
  // The strip's row is not resized by its scroll area: it keeps its own width,
  // and with it the scroll position.
  strip_->adjustSize();
  // In focus mode the bar takes no height at all.
  setMaximumHeight(state_.focusModeEnabled ? 0 : QWIDGETSIZE_MAX);
  check("Entity highlights", state_.entityHighlightEnabled);
  check("Preview design font", state_.designPreviewEnabled);
  if (QToolButton* preview = button(QStringLiteral("Preview design font"))) {
    preview->setToolTip(state_.designPreviewEnabled ? QStringLiteral("Design font preview on")
                                                    : QStringLiteral("Preview design font"));
  }
  const bool script = state_.layoutType != WritingLayoutType::prose;
  if (QToolButton* dual = button(QStringLiteral("Dual dialogue"))) dual->setVisible(script);
  dualDialogueDivider_->setVisible(script);
  switcher_->setVisible(script);
  switcherDivider_->setVisible(script);
  // In prose the switcher is hidden and keeps its last values. In a script layout, a caret without
  // an export block type shows as action.
  if (script) {
    switcher_->setLayoutType(state_.layoutType);
    switcher_->setCurrentType(f.exportBlockType.value_or(ExportBlockType::action));
  }
  // The editor state clamps what is reported; the size shows its whole part.
  const int shownSize = static_cast<int>(state_.fontSize);
  fontSize_->setText(QString::number(shownSize));
  fontSize_->setAccessibleName(QStringLiteral("Text size %1").arg(shownSize));
  // Compares the exact size, not the shown one: at 10.5 the label reads 10 and the button still
  // works, at 10 it is off.
  button(QStringLiteral("Smaller text"))->setEnabled(state_.fontSize > kMinFontSize);
  button(QStringLiteral("Larger text"))->setEnabled(state_.fontSize < kMaxFontSize);

  const ToolbarCounts& n = state_.counts;
  const ColorScheme& c = theme_.colorScheme;
  // With 5 of 1200 words selected the chip reads "5 / 1200 words", otherwise "1200 words".
  const bool selection = n.swc > 0;
  wordsChip_->setContent(QStringLiteral("notes"), (selection ? QStringLiteral("%1 / %2 words").arg(n.swc).arg(n.wc)
                                                             : QStringLiteral("%1 words").arg(n.wc)),
                         c.primary);
  // The selection's word count decides for characters too.
  charsChip_->setContent(QStringLiteral("abc"), (selection ? QStringLiteral("%1 / %2 chars").arg(n.scc).arg(n.cc)
                                                           : QStringLiteral("%1 chars").arg(n.cc)),
                         c.primary);
  pageChip_->setContent(QStringLiteral("description"), editing::PageCountEstimator::label(n.cc), toolbarTertiary(c));
  pageChip_->setVisible(script);
  if (n.sess > 0) {
    sessionChip_->setContent(QStringLiteral("trending_up"), QStringLiteral("+%1 session").arg(n.sess),
                             toolbarTertiary(c));
  } else if (n.sess < 0) {
    // The number brings its own minus sign, so only the growing count above has a sign in its
    // text.
    sessionChip_->setContent(QStringLiteral("trending_down"), QStringLiteral("%1 session").arg(n.sess), c.error);
  }
  sessionChip_->setVisible(n.sess != 0);
  // A missing target becomes 0 and is treated like one of 0 or less: the chip is hidden and the
  // division below is not reached.
  const int target = state_.targetWordCount.value_or(0);
  if (target > 0) {
    // The cast comes before the division, as whole numbers would give 0 until the target is met.
    // 250 of 1000 gives 0.25 and "25% of 1000"; 1200 of 1000 is held at 1.
    const double progress = std::clamp(static_cast<double>(n.wc) / target, 0.0, 1.0);
    targetChip_->setContent(QString(),
                            QStringLiteral("%1% of %2").arg(std::lround(progress * 100)).arg(target),
                            n.wc < target ? c.primary : kToolbarGoalGreen, progress);
    targetChip_->setToolTip(QStringLiteral("%1 / %2 words").arg(n.wc).arg(target));
  }
  targetChip_->setVisible(target > 0);
  // Comes last, once the chips have their new texts and visibility, so that the reserve is
  // measured on what is shown.
  keepStatsRoom();
}

}  // namespace tellwick::editor
