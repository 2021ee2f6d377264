/*
 * Builds the editor's top bar once and then keeps its widgets up to date in place. Two values
 * drive it, inputs_ from the surrounding page and document_ for the open document; the constructor
 * and the setters for inputs, document and theme end in refresh(), which passes them on to the
 * buttons, the title chip, the avatars and the pinned row. Clicks travel the other way, through
 * callbacks held in inputs_ or through report() with an action id. The "More options" menu is
 * first described as plain entries by menuEntries(), which buildMenu() turns into self-painted
 * rows. Pinned buttons and menu entries share the same action ids, and actionOn() tells for both
 * whether such an action is on.
 */
#include "features/editor/presentation/panels/editor_app_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>

#include <algorithm>

#include "core/widgets/menu_placement.h"
#include "core/utils/responsive.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "features/collaboration/presentation/widgets/presence_overlay.h"
#include "features/editor/bloc/revision_mode_cubit.h"
#include "features/editor/data/editor_action_registry.h"
#include "features/editor/presentation/dialogs/toolbar_customization_dialog.h"
#include "features/settings/bloc/dyslexia_settings_cubit.h"
#include "features/settings/bloc/reading_guide_settings_cubit.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

using exporting::WritingLayoutType;
using Entry = EditorMenuEntry;

constexpr int kAppBarMenuRowHeight = 40;
constexpr int kAppBarMenuTwoLineHeight = 52;
constexpr int kAppBarMenuIcon = 24;
constexpr int kAppBarPinMark = 14;

// "comment_outlined" is the outlined form of "comment"; other names are the filled form.
std::pair<QString, bool> appBarIconForm(const QString& name) {
  static const QString suffix = QStringLiteral("_outlined");
  if (name.endsWith(suffix)) return {name.left(name.size() - suffix.size()), true};
  return {name, false};
}

void appBarSetIcon(IconButton* button, const QString& name) {
  const auto [glyph, outlined] = appBarIconForm(name);
  button->setIconName(glyph, outlined);
}

// One menu row: the menu keeps the mouse and keys (the row lets them
// through), so choosing and arrow-key travel stay the menu's own.
class AppBarMenuRow : public QWidget {
 public:
  AppBarMenuRow(Entry entry, const ThemeData& theme, QMenu* menu, QAction* action)
      : QWidget(menu), entry_(std::move(entry)), theme_(theme), menu_(menu), action_(action) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The minimum height is also the height sizeHint() returns, so this choice sets the row's size
    // in the menu: 40 for a single line, 52 when there is a second line.
    setMinimumHeight(entry_.secondLine.isEmpty() ? kAppBarMenuRowHeight : kAppBarMenuTwoLineHeight);
    setAccessibleName(entry_.label);
  }

  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    // The sum mirrors paintEvent(): margin, icon, gap, the longer text, margin. A label 100 wide
    // gives 16+24+12+100+16 = 168 and is raised to 220; one 200 wide gives 268, or 286 with a pin
    // mark and 314 with a check as well. A mark drawn in paintEvent() without its share here would
    // eat into the label.
    int width = 16 + kAppBarMenuIcon + 12 + std::max(metrics.horizontalAdvance(entry_.label),
                                                      metrics.horizontalAdvance(entry_.secondLine)) + 16;
    if (entry_.pinMark) width += kAppBarPinMark + 4;
    if (entry_.checkMark) width += 8 + 20;
    return {std::max(width, 220), minimumHeight()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = theme_.colorScheme;
    // A caption is text alone, so it returns before the highlight, icon and marks are drawn.
    if (entry_.kind == Entry::Kind::caption) {
      QFont caption = font();
      caption.setBold(true);
      caption.setPixelSize(12);
      p.setFont(caption);
      p.setPen(c.outline);
      p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, entry_.label);
      return;
    }
    // The row gets no mouse events of its own, so it asks the menu which action is active. The
    // repaint that moves the highlight comes from the hovered handler in buildMenu().
    if (menu_ && menu_->activeAction() == action_ && entry_.enabled) p.fillRect(rect(), c.surfaceContainerHighest);
    QColor text = c.onSurface;
    if (!entry_.enabled) text.setAlphaF(0.38);
    const QRectF icon(16, (height() - kAppBarMenuIcon) / 2.0, kAppBarMenuIcon, kAppBarMenuIcon);
    if (entry_.spinner) {
      QPen pen(c.primary, 2);
      pen.setCapStyle(Qt::RoundCap);
      p.setPen(pen);
      // Qt counts arc angles in sixteenths of a degree, from three o'clock and counter-clockwise
      // when positive. This starts at the top and runs 270 degrees clockwise, leaving the upper
      // left quarter open. The arc stands still; it takes the icon's place while the entry's work
      // is running.
      p.drawArc(icon.adjusted(3, 3, -3, -3), 90 * 16, -270 * 16);
    } else {
      const auto [glyph, outlined] = appBarIconForm(entry_.icon);
      p.setPen(entry_.iconColor.isValid() ? entry_.iconColor : c.onSurfaceVariant);
      fonts::paintIcon(p, icon, glyph, outlined);
    }
    // The free right edge, moved left by each mark drawn, so the check stands outermost and the
    // pin beside it. In a row 300 wide with both marks it goes 284, 260, 242; the label then
    // starts at 52 and is 190 wide.
    int right = width() - 16;
    if (entry_.checkMark) {
      p.setPen(c.primary);
      fonts::paintIcon(p, QRectF(right - 20, (height() - 20) / 2.0, 20, 20), QStringLiteral("check"), false);
      right -= 20 + 4;
    }
    if (entry_.pinMark) {
      p.setPen(c.outline);
      fonts::paintIcon(p, QRectF(right - kAppBarPinMark, (height() - kAppBarPinMark) / 2.0, kAppBarPinMark, kAppBarPinMark),
                       QStringLiteral("push_pin"), false);
      right -= kAppBarPinMark + 4;
    }
    const QRect label(int(icon.right()) + 12, 0, right - int(icon.right()) - 12, height());
    p.setPen(text);
    p.setFont(font());
    if (entry_.secondLine.isEmpty()) {
      p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, entry_.label);
    } else {
      // The two lines meet at the middle: in a row 52 high the label sits on the bottom of the
      // upper 26, and the second line starts at 28.
      const int mid = height() / 2;
      p.drawText(label.adjusted(0, 0, 0, -(height() - mid)), Qt::AlignBottom | Qt::AlignLeft, entry_.label);
      QFont small = font();
      // pixelSize() is -1 for a font set in points, and then 11 is used. Otherwise the second line
      // is two pixels smaller than the label but not under 10: 14 gives 12, 11 gives 10.
      small.setPixelSize(std::max(10, font().pixelSize() > 0 ? font().pixelSize() - 2 : 11));
      p.setFont(small);
      p.setPen(c.onSurfaceVariant);
      p.drawText(label.adjusted(0, mid + 2, 0, 0), Qt::AlignTop | Qt::AlignLeft, entry_.secondLine);
    }
  }

 private:
  Entry entry_;
  ThemeData theme_;
  QPointer<QMenu> menu_;
  // Compared with the menu's active action and not dereferenced.
  QAction* action_;
};

bool appBarIsScript(WritingLayoutType type) { return type != WritingLayoutType::prose; }

// The menu without the absent actions' entries, and without a section left
// with no entry (its caption and the divider before it).
std::vector<Entry> withoutAbsentEntries(std::vector<Entry> entries, const QSet<QString>& absent) {
  if (absent.isEmpty()) return entries;
  std::vector<Entry> kept;
  for (Entry& entry : entries) {
    if (entry.kind == Entry::Kind::item && absent.contains(entry.id)) continue;
    kept.push_back(std::move(entry));
  }
  // A second pass, because a caption can be judged only by what follows it once the absent items
  // are out.
  std::vector<Entry> out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // A caption needs an item right behind it; the end of the list, a divider or another caption
    // there means its section is empty. With divider, "Analysis", divider, "Writing Tools", item,
    // the first two go and the list starts at the second divider. The look ahead is sound because
    // kept[i + 1] has not been moved from yet.
    if (kept[i].kind == Entry::Kind::caption && (i + 1 == kept.size() || kept[i + 1].kind != Entry::Kind::item)) {
      if (!out.empty() && out.back().kind == Entry::Kind::divider) out.pop_back();
      continue;
    }
    out.push_back(std::move(kept[i]));
  }
  return out;
}

}  // namespace

QString editorDocumentTypeIcon(binder::DocumentType type) {
  using binder::DocumentType;
  switch (type) {
    case DocumentType::chapter: return QStringLiteral("description");
    case DocumentType::scene: return QStringLiteral("movie");
    case DocumentType::beat: return QStringLiteral("flag");
    case DocumentType::note: return QStringLiteral("note");
    case DocumentType::character: return QStringLiteral("person");
    case DocumentType::location: return QStringLiteral("place");
    case DocumentType::folder: return QStringLiteral("folder");
    case DocumentType::research: return QStringLiteral("science");
    case DocumentType::organization: return QStringLiteral("account_balance");
  }
  // Reached only by a value outside the listed types. The switch has no default, so a compiler can
  // warn when a new type lacks a case. The names are glyph names that the title icon's label shows
  // in the icon font.
  return QStringLiteral("description");
}

EditorAppBar::EditorAppBar(const ThemeData& theme, EditorAppBarInputs inputs, std::shared_ptr<EditorTimerSource> timers,
                           QWidget* parent)
    : QWidget(parent), theme_(theme), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("editorAppBar"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme.appBarTheme.backgroundColor.isValid() ? theme.appBarTheme.backgroundColor
                                                                                  : theme.colorScheme.surface);
  setPalette(palette);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(4);
  binder_ = new IconButton(QStringLiteral("menu_book"), false, QStringLiteral("Hide Binder"), theme, this);
  // The handlers here look up inputs_ at the moment of the click, so setInputs() can swap
  // callbacks and layout without connecting anything again. An unset callback makes the click do
  // nothing.
  connect(binder_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.isCompactLayout) {
      if (inputs_.onOpenBinderDrawer) inputs_.onOpenBinderDrawer();
    } else if (inputs_.onToggleBinder) {
      inputs_.onToggleBinder();
    }
  });
  row->addWidget(binder_);

  titleChip_ = new QWidget(this);
  titleChip_->setObjectName(QStringLiteral("editorTitleChip"));
  // The chip is a plain QWidget without a clicked signal, so eventFilter() handles its mouse
  // releases. The labels inside let the mouse through; otherwise they would be the target and the
  // filter on the chip would not see the event first.
  titleChip_->installEventFilter(this);
  auto* chipRow = new QHBoxLayout(titleChip_);
  chipRow->setContentsMargins(8, 2, 4, 2);
  chipRow->setSpacing(4);
  titleIcon_ = new QLabel(titleChip_);
  titleIcon_->setFont(fonts::iconFont(false, 18));
  titleIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  chipRow->addWidget(titleIcon_);
  title_ = new QLabel(QStringLiteral("Editor"), titleChip_);
  title_->setObjectName(QStringLiteral("editorTitle"));
  // Titles are typed by the writer: as plain text, one such as "<b>One</b>" shows as typed instead
  // of being read as rich text.
  title_->setTextFormat(Qt::PlainText);
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // An explicit minimum replaces the label's own, which for unwrapped text is the full text width.
  // Without it a long title would keep the whole bar, and so the window, from getting narrower.
  title_->setMinimumWidth(40);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(18);
  titleFont.setWeight(QFont::Medium);
  title_->setFont(titleFont);
  chipRow->addWidget(title_, 1);
  titleArrow_ = new QLabel(QStringLiteral("arrow_drop_down"), titleChip_);
  titleArrow_->setFont(fonts::iconFont(false, 20));
  titleArrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
  chipRow->addWidget(titleArrow_);
  row->addWidget(titleChip_, 0);
  saveIndicator_ = new SaveIndicator(theme, [this] {
    if (inputs_.onSave) inputs_.onSave();
  }, std::move(timers), this);
  row->addWidget(saveIndicator_);
  row->addStretch(1);
  avatars_ = new collaboration::CollaboratorAvatars(this);
  row->addWidget(avatars_);

  find_ = new IconButton(QStringLiteral("find_replace"), false, QStringLiteral("Find & Replace (Ctrl+F)"), theme, this);
  connect(find_, &QAbstractButton::clicked, this, [this] {
    // Hands over whether the find bar is open right now, asked at the click rather than taken from
    // findButtonOpen_, which is only as fresh as the last refresh().
    if (inputs_.onToggleFindReplace) inputs_.onToggleFindReplace(inputs_.neighbours.findBarOpen());
  });
  row->addWidget(find_);
  save_ = new IconButton(QStringLiteral("save"), false, QStringLiteral("Save"), theme, this);
  connect(save_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onSave) inputs_.onSave();
  });
  row->addWidget(save_);
  ai_ = new IconButton(QStringLiteral("smart_toy"), true, QStringLiteral("AI Chat"), theme, this);
  connect(ai_, &QAbstractButton::clicked, this, [this] {
    report(QStringLiteral("ai_chat"));
  });
  row->addWidget(ai_);
  crossRef_ = new IconButton(QStringLiteral("hub"), true, QStringLiteral("Cross-References"), theme, this);
  connect(crossRef_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.isCompactLayout) {
      if (inputs_.onShowCrossReferencesSheet) inputs_.onShowCrossReferencesSheet();
    } else if (inputs_.onToggleCrossReferences) {
      inputs_.onToggleCrossReferences();
    }
  });
  row->addWidget(crossRef_);
  pinnedHost_ = new QWidget(this);
  pinnedHost_->setObjectName(QStringLiteral("editorPinnedActions"));
  auto* pinnedRow = new QHBoxLayout(pinnedHost_);
  pinnedRow->setContentsMargins(0, 0, 0, 0);
  pinnedRow->setSpacing(0);
  row->addWidget(pinnedHost_);
  more_ = new IconButton(QStringLiteral("more_vert"), false, QStringLiteral("More options"), theme, this);
  connect(more_, &QAbstractButton::clicked, this, [this] {
    // A new menu for each opening, so its entries show the state at that moment. WA_DeleteOnClose
    // frees it; without that, each opening would leave one more menu under the bar.
    QMenu* menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // At the window's right edge: the menu ends on the button's end.
    popupInsideWindow(*menu, QRect(more_->mapToGlobal(QPoint(0, 0)), more_->size()), *this);
  });
  row->addWidget(more_);
  // Last, since refresh() touches the widgets created above.
  refresh();
}

void EditorAppBar::setInputs(EditorAppBarInputs inputs) {
  inputs_ = std::move(inputs);
  refresh();
}

void EditorAppBar::setDocument(const std::optional<EditorAppBarDocument>& document) {
  document_ = document;
  refresh();
}

QSize EditorAppBar::sizeHint() const { return {QWidget::sizeHint().width(), kHeight}; }

QWidget* EditorAppBar::titleArea() const { return titleChip_; }

void EditorAppBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The number of pinned buttons depends on the breakpoint, so a change of size can show or hide
  // some. The rest of the bar takes its layout from inputs_ and needs no refresh here.
  refreshPinned();
}

void EditorAppBar::setTheme(const ThemeData& theme) {
  if (theme == theme_) return;
  theme_ = theme;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme_.appBarTheme.backgroundColor.isValid() ? theme_.appBarTheme.backgroundColor
                                                                                   : theme_.colorScheme.surface);
  setPalette(palette);
  // The search goes through all descendants, so it also reaches the pinned buttons inside
  // pinnedHost_, including hidden ones that may be shown again later.
  for (IconButton* button : findChildren<IconButton*>()) button->setTheme(theme_);
  saveIndicator_->setTheme(theme_);
  // The title area is drawn with the look's colours: made again.
  titleAreaStale_ = true;
  refresh();
  update();
}

void EditorAppBar::refresh() {
  setFixedHeight(kHeight);
  const ColorScheme& c = theme_.colorScheme;
  if (inputs_.isCompactLayout) {
    binder_->setIconName(QStringLiteral("menu_book"), false);
    binder_->setTooltipText(QStringLiteral("Open Binder"));
  } else {
    binder_->setIconName(QStringLiteral("menu_book"), !inputs_.isBinderVisible);
    binder_->setTooltipText(inputs_.isBinderVisible ? QStringLiteral("Hide Binder") : QStringLiteral("Show Binder"));
  }
  refreshTitleArea();
  // The find button changes only with the find bar's open flag.
  if (const bool findOpen = inputs_.neighbours.findBarOpen(); findOpen != findButtonOpen_ || findButtonBuilds_ == 0) {
    findButtonOpen_ = findOpen;
    ++findButtonBuilds_;
    find_->setIconColor(findOpen ? c.primary : QColor());
  }
  // The save button changes only with the unsaved and saving flags.
  SaveButtonKey saveKey;
  if (document_) saveKey = {true, document_->hasUnsavedChanges, document_->saveStatus == SaveStatus::saving};
  if (saveKey != saveButtonKey_ || saveButtonBuilds_ == 0) {
    saveButtonKey_ = saveKey;
    ++saveButtonBuilds_;
    // Of the three parts of the key, only the unsaved flag reaches the button; without a document
    // it is not set from document_ at all.
    save_->setEnabled(saveKey.unsaved);
  }
  find_->setVisible(!inputs_.absentActions.contains(QStringLiteral("find")));
  ai_->setVisible(!inputs_.isCompactLayout && !inputs_.absentActions.contains(QStringLiteral("ai_chat")));
  ai_->setIconName(QStringLiteral("smart_toy"), !inputs_.showAiChat);
  // The order of the tests matters: an open panel wins, so its button is primary even when AI is
  // not configured. Closed and configured passes no colour; closed and not configured is toned
  // down to the outline colour.
  ai_->setIconColor(inputs_.showAiChat ? c.primary : inputs_.isAiConfigured ? QColor() : c.outline);
  ai_->setTooltipText(inputs_.isAiConfigured ? QStringLiteral("AI Chat") : QStringLiteral("AI Chat (not configured)"));
  // Asks for inputs_.documentId, not document_: an id can be there while the document itself is
  // not loaded yet. menuEntries() uses the same test for the matching entry.
  crossRef_->setVisible(inputs_.documentId.has_value() && !inputs_.absentActions.contains(QStringLiteral("cross_ref")));
  crossRef_->setIconName(QStringLiteral("hub"), !inputs_.showCrossReferences);
  crossRef_->setIconColor(inputs_.showCrossReferences ? c.primary : QColor());
  followPresence();
  refreshPinned();
}

void EditorAppBar::followPresence() {
  // Compared by pointer, because refresh() runs for many unrelated changes and the same source
  // should keep its one subscription. A different source, or none, goes on to cancel the old
  // subscription first, so a former source can't overwrite the avatars.
  if (inputs_.presence.get() == followedPresence_) return;
  followedPresence_ = inputs_.presence.get();
  presenceSubscription_.cancel();
  if (!inputs_.presence) {
    avatars_->setCollaborators({});
    return;
  }
  // The current state is shown at once; the subscription below then brings later changes. With the
  // subscription alone the avatars could stay empty or stale until somebody joined or left.
  avatars_->setCollaborators(inputs_.presence->state().collaborators);
  presenceSubscription_ = inputs_.presence->stream().listen(
      [avatars = QPointer(avatars_)](const collaboration::PresenceState& state) {
        if (avatars) avatars->setCollaborators(state.collaborators);
      });
}

void EditorAppBar::refreshTitleArea() {
  // Rebuilt only when what it shows changes: the layout's form, the title and type, and the save status.
  TitleAreaKey key;
  key.compact = inputs_.isCompactLayout;
  if (document_) {
    key.loaded = true;
    key.title = document_->title;
    key.type = document_->type;
    key.saveStatus = document_->saveStatus;
    key.saveErrorMessage = document_->saveErrorMessage;
  }
  if (titleAreaBuilds_ > 0 && key == titleAreaKey_ && !titleAreaStale_) return;
  // True when the same loaded document, in the same layout, differs from the last build in save
  // status or error message alone. Saving to saved under one title qualifies; a renamed document,
  // a switch to compact or a theme change does not.
  const bool onlyStatus = titleAreaBuilds_ > 0 && !titleAreaStale_ && document_ && titleAreaKey_.loaded &&
                          key.compact == titleAreaKey_.compact && key.title == titleAreaKey_.title &&
                          key.type == titleAreaKey_.type;
  // These follow the test above on purpose: it compares the new key with the previous one and
  // reads the stale mark, and both are overwritten here.
  titleAreaStale_ = false;
  titleAreaKey_ = key;
  ++titleAreaBuilds_;
  if (onlyStatus) {
    // The first letter and each save change only the status: the chip's text,
    // font and style sheet stay, and setting them again lays the bar out anew.
    saveIndicator_->setStatus(document_->saveStatus, document_->saveErrorMessage);
    return;
  }
  // Title: "Editor" until loaded; a plain title in compact windows; a chip that opens the switcher otherwise.
  const ColorScheme& c = theme_.colorScheme;
  const bool chip = document_ && !inputs_.isCompactLayout;
  title_->setText(document_ ? document_->title : QStringLiteral("Editor"));
  titleIcon_->setVisible(chip);
  if (document_) titleIcon_->setText(editorDocumentTypeIcon(document_->type));
  titleArrow_->setVisible(document_.has_value());
  titleArrow_->setFont(fonts::iconFont(false, inputs_.isCompactLayout ? 20 : 18));
  titleChip_->setCursor(document_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The rule names the chip's object name so the border stays on the chip; a rule without a
  // selector would also apply to the labels inside it. Changing the object name in the constructor
  // would lose the border.
  titleChip_->setStyleSheet(chip ? QStringLiteral("#editorTitleChip { border: 1px solid %1; border-radius: 8px; }")
                                       .arg(c.outlineVariant.name())
                                 : QString());
  // Without a document the indicator is gone, so the next document's first status is compared with nothing.
  saveIndicator_->setVisible(document_.has_value());
  if (document_) {
    saveIndicator_->setStatus(document_->saveStatus, document_->saveErrorMessage);
  } else {
    saveIndicator_->reset();
  }
}

int EditorAppBar::pinnedLimit() const {
  switch (breakpointOf(this)) {
    case Breakpoint::mobile: return 2;
    case Breakpoint::tablet: return 3;
    case Breakpoint::desktop:
    case Breakpoint::wide: break;
  }
  // Desktop and wide windows leave the switch with break and get six places.
  return 6;
}

// The ids must match those in the action registry and in menuEntries() letter for letter; an
// unknown id, or an action without an on state, gives false. Sources that may be missing, such as
// the document or the reading guide, are tested first and count as off.
bool EditorAppBar::actionOn(const QString& id) const {
  const EditorAppBarInputs& in = inputs_;
  if (id == QLatin1String("focus_mode")) return document_ && document_->focusModeEnabled;
  if (id == QLatin1String("annotations_panel")) return in.showAnnotationsPanel;
  if (id == QLatin1String("comments")) return in.showComments;
  if (id == QLatin1String("scene_nav")) return in.showSceneNavigator;
  if (id == QLatin1String("bookmarks")) return in.showBookmarks;
  if (id == QLatin1String("scratchpad")) return in.showScratchpad;
  if (id == QLatin1String("ai_chat")) return in.showAiChat;
  if (id == QLatin1String("cross_ref")) return in.showCrossReferences;
  if (id == QLatin1String("grammar")) return in.neighbours.grammarEnabled();
  if (id == QLatin1String("reading_guide")) {
    return in.readingGuide && in.readingGuide->state().settings.mode != settings::ReadingGuideMode::off;
  }
  // Every status but idle counts as on, whereas co-editing below is on only when active: a
  // connection still being made does not light its button.
  if (id == QLatin1String("tts")) return in.neighbours.ttsStatus() != TtsStatus::idle;
  if (id == QLatin1String("co_editing")) return in.neighbours.coEditingStatus() == CoEditingStatus::active;
  if (id == QLatin1String("split_view")) return in.isSplitView;
  if (id == QLatin1String("read_through")) return in.isReadThrough;
  if (id == QLatin1String("dialogue_stats")) return in.showDialogueStats;
  if (id == QLatin1String("scene_numbers")) return in.showSceneNumbers;
  if (id == QLatin1String("style_analysis")) return in.showStyleAnalysis;
  if (id == QLatin1String("revision_mode")) return in.revisionMode && in.revisionMode->state().isActive;
  return false;
}

void EditorAppBar::refreshPinned() {
  // Only ids that apply here take a place; a project type that is not set fails a project restriction.
  std::vector<QString> shown;
  const int limit = pinnedLimit();
  for (const QString& id : inputs_.pinnedActionIds) {
    // The limit counts ids that passed the tests below, so a skipped id uses up no place. With a
    // limit of 2 and pins A, B, C, D, where A is absent here, B and C are shown.
    if (int(shown.size()) >= limit) break;
    const editing::EditorActionMeta* meta = editing::EditorActionRegistry::find(id);
    if (!meta || inputs_.absentActions.contains(id)) continue;
    // An empty set means no restriction, here for layouts and on the next line for project types.
    if (!meta->layouts.empty() && !meta->layouts.count(inputs_.writingLayoutType)) continue;
    if (!meta->projectTypes.empty() && (!inputs_.projectType || !meta->projectTypes.count(*inputs_.projectType))) continue;
    shown.push_back(id);
  }
  // The pool grows to the largest number needed so far and does not shrink; spare buttons are
  // hidden further down. Because a button may stand for another action after the next refresh, its
  // handler reads the "actionId" property at the click instead of capturing an id.
  while (pinnedPool_.size() < shown.size()) {
    auto* button = new IconButton(QStringLiteral("push_pin"), false, QString(), theme_, pinnedHost_);
    connect(button, &QAbstractButton::clicked, this, [this, button] {
      report(button->property("actionId").toString());
    });
    pinnedHost_->layout()->addWidget(button);
    pinnedPool_.push_back(button);
  }
  pinnedShown_ = shown;
  for (std::size_t i = 0; i < pinnedPool_.size(); ++i) {
    IconButton* button = pinnedPool_[i];
    if (i >= shown.size()) {
      button->hide();
      continue;
    }
    // Not null: each id in shown has already been found in the registry by the loop above.
    const editing::EditorActionMeta* meta = editing::EditorActionRegistry::find(shown[i]);
    const bool on = meta->isToggle && actionOn(shown[i]);
    button->setObjectName(QStringLiteral("pinned_") + shown[i]);
    button->setProperty("actionId", shown[i]);
    button->setTooltipText(meta->label);
    // The active icon is optional; an action that is on without one keeps its usual icon and is
    // marked by colour alone.
    appBarSetIcon(button, on && meta->activeIcon ? *meta->activeIcon : meta->icon);
    button->setIconColor(on ? theme_.colorScheme.primary : QColor());
    button->show();
  }
}

std::vector<IconButton*> EditorAppBar::pinnedButtons() const {
  // The shown buttons are the front of the pool, in pinned order. The range is valid because
  // refreshPinned() fills the pool up to the shown count before it sets pinnedShown_.
  return {pinnedPool_.begin(), pinnedPool_.begin() + std::ptrdiff_t(pinnedShown_.size())};
}

std::vector<EditorMenuEntry> EditorAppBar::menuEntries() const {
  const EditorAppBarInputs& in = inputs_;
  const ColorScheme& c = theme_.colorScheme;
  // Two different conditions: loaded means the document's data is here, document only that an id
  // is set. Entries that work on the content ask for the first, the navigator and cross-reference
  // entries for the second.
  const bool loaded = document_.has_value();
  const bool document = in.documentId.has_value();
  const bool script = appBarIsScript(in.writingLayoutType);
  const auto pinned = [&](const QString& id) {
    // Looks at the whole stored list, so an entry keeps its pin mark even when the window is too
    // narrow to show its button in the bar.
    return std::find(in.pinnedActionIds.begin(), in.pinnedActionIds.end(), id) != in.pinnedActionIds.end();
  };
  std::vector<Entry> out;
  const auto divider = [&] {
    Entry e;
    e.kind = Entry::Kind::divider;
    out.push_back(e);
  };
  const auto section = [&](const char* caption) {
    // The divider directly before each caption is what withoutAbsentEntries() takes back when the
    // section turns out empty.
    divider();
    Entry e;
    e.kind = Entry::Kind::caption;
    e.label = QString::fromUtf8(caption);
    e.enabled = false;
    out.push_back(e);
  };
  // What may stand at the row's end: pin allows the pin mark and, while on, the check; check
  // allows only the check; none shows neither, even for an entry that is on.
  enum class Trail { none, pin, check };
  // An entry with an on state wears its on icon in the primary colour while on.
  const auto item = [&](const char* id, QString label, const char* icon, const char* onIcon = nullptr, bool on = false,
                        Trail trail = Trail::none) -> Entry& {
    Entry e;
    e.id = QString::fromLatin1(id);
    e.label = std::move(label);
    e.icon = QString::fromLatin1(on && onIcon ? onIcon : icon);
    if (on) e.iconColor = c.primary;
    e.pinMark = trail == Trail::pin && pinned(e.id);
    e.checkMark = trail != Trail::none && on;
    out.push_back(std::move(e));
    // The reference points into the vector and holds only until the next entry is added, since
    // growth can move the elements. Callers therefore finish changing an entry before they call
    // item(), divider() or section() again.
    return out.back();
  };
  const auto t = [](const char* text) { return QString::fromUtf8(text); };

  item("help", t("Help"), "help_outline");
  item("keyboard_shortcuts", t("Keyboard Shortcuts"), "keyboard_outlined");
  item("customize_toolbar", t("Customize Toolbar..."), "tune");
  section("Views & Modes");
  // Also listed without a loaded document while read-through is on, so the mode can still be
  // switched off.
  if (loaded || in.isReadThrough) {
    item("read_through", t("Read-through Mode"), "auto_stories", nullptr, in.isReadThrough, Trail::pin);
  }
  item("split_view", t("Split View"), "splitscreen", nullptr, in.isSplitView, Trail::pin);
  if (in.dyslexia) {
    const auto& dyslexia = in.dyslexia->state().settings;
    if (dyslexia.enabled && dyslexia.bionicReading != settings::BionicReadingMode::off) {
      item("bionic_preview", t("Bionic Reading Preview"), "auto_fix_high", nullptr, in.isBionicPreview, Trail::check);
    }
  }
  item("focus_mode", t("Focus Mode"), "center_focus_weak", "center_focus_strong", actionOn(QStringLiteral("focus_mode")),
       Trail::pin);
  if (loaded) {
    item("revision_mode", t("Revision Mode"), "rate_review_outlined", "rate_review",
         actionOn(QStringLiteral("revision_mode")), Trail::pin);
  }
  section("Panels");
  if (loaded) item("add_comment", t("Add Comment"), "add_comment_outlined");
  // A missing counter counts as zero, and zero shows the bare label; three unresolved comments
  // give "Comments (3)".
  const int unresolved = in.unresolvedCommentCount ? in.unresolvedCommentCount() : 0;
  item("comments", unresolved >= 1 ? QStringLiteral("Comments (%1)").arg(unresolved) : t("Comments"),
       "comment_outlined", "comment", in.showComments, Trail::pin);
  if (loaded) item("quick_ref_panel", t("Quick Reference"), "article_outlined", nullptr, false, Trail::pin);
  item("annotations_panel", t("Annotations"), "border_color_outlined", "border_color", in.showAnnotationsPanel,
       Trail::pin);
  item("bookmarks", t("Bookmarks"), "bookmark_border", "bookmark", in.showBookmarks, Trail::pin);
  item("scratchpad", t("Scratchpad"), "sticky_note_2_outlined", "sticky_note_2", in.showScratchpad, Trail::pin);
  if (document) {
    item("cross_ref", t("Cross-References"), "hub_outlined", "hub", in.showCrossReferences, Trail::pin);
    item("scene_nav", script ? t("Scene Navigator") : t("Document Navigator"), "segment", nullptr,
         in.showSceneNavigator, Trail::pin);
    if (script) {
      item("dialogue_stats", t("Dialogue Statistics"), "bar_chart", nullptr, in.showDialogueStats, Trail::pin);
      item("scene_numbers", t("Scene Numbers"), "format_list_numbered", nullptr, in.showSceneNumbers, Trail::pin);
    }
  }
  Entry& ai = item("ai_chat", in.isAiConfigured ? t("AI Chat") : t("AI Chat (not configured)"), "smart_toy_outlined",
                   "smart_toy", in.showAiChat, Trail::pin);
  if (!in.showAiChat && !in.isAiConfigured) ai.iconColor = c.outline;
  section("Analysis");
  Entry& grammar =
      item("grammar", t("Grammar Check"), "spellcheck_outlined", "spellcheck", in.neighbours.grammarEnabled(), Trail::pin);
  grammar.spinner = in.neighbours.grammarChecking();
  if (loaded) {
    const bool analysing = in.neighbours.styleAnalysisStatus() == StyleAnalysisStatus::loading;
    Entry& style = item("style_analysis", t("Style Analysis"), "analytics_outlined", nullptr, false, Trail::pin);
    // The entry was added as not on, so an open panel tints the icon but puts no check on the row.
    // While the analysis is loading the spinner replaces the icon and the entry can't be chosen;
    // grammar above keeps its entry usable while checking.
    if (in.showStyleAnalysis) style.iconColor = c.primary;
    style.spinner = analysing;
    style.enabled = !analysing;
    item("consistency", t("Consistency Check"), "fact_check_outlined", nullptr, false, Trail::pin);
  }
  section("Writing Tools");
  if (loaded) item("named_styles", t("Named Styles"), "style_outlined", nullptr, false, Trail::pin);
  item("reading_guide", t("Reading Guide"), "visibility_outlined", "visibility", actionOn(QStringLiteral("reading_guide")),
       Trail::pin);
  if (loaded) {
    const bool reading = actionOn(QStringLiteral("tts"));
    item("tts", reading ? t("Stop Read Aloud") : t("Read Aloud"), "record_voice_over_outlined", "record_voice_over",
         reading, Trail::pin);
  }
  section("Advanced");
  if (loaded) {
    const CoEditingStatus coEditing = in.neighbours.coEditingStatus();
    const bool active = coEditing == CoEditingStatus::active;
    Entry& co = item("co_editing", active ? t("Leave Co-Editing") : t("Co-Editing"), "people_outline", "people", active,
                     Trail::pin);
    co.spinner = coEditing == CoEditingStatus::connecting;
    co.enabled = !co.spinner;
  }
  item("export_nav", t("Export"), "download", nullptr, false, Trail::pin);
  if (in.projectType == projects::ProjectType::ttrpgModule) {
    item("export_ymra", t("Export YMRA"), "castle", nullptr, false, Trail::pin);
    item("edit_stat_block", t("Edit Stat Block"), "shield_outlined");
  }
  if (loaded) {
    item("project_font", t("Project Font"), "font_download_outlined");
    item("document_font", t("Document Font"), "text_fields");
  }
  // Without a loaded document this divider ends the list; QMenu by default hides separators at its
  // end.
  divider();
  if (loaded) {
    item("edit_properties", t("Edit Properties"), "edit_note");
    item("snapshots", t("Snapshots"), "history", nullptr, false, Trail::pin);
    item("save_as_template", t("Save as Template"), "save_as_outlined");
    item("share", t("Share"), "share", nullptr, false, Trail::pin);
    divider();
    // The current layout's icon is primary; the check marks it too.
    const auto mode = [&](const char* id, const char* label, const char* icon, WritingLayoutType type) {
      Entry& e = item(id, t(label), icon, nullptr, false, Trail::check);
      if (in.writingLayoutType == type) {
        e.iconColor = c.primary;
        e.checkMark = true;
      }
    };
    mode("writing_mode_prose", "Prose Mode", "article", WritingLayoutType::prose);
    mode("writing_mode_screenplay", "Screenplay Mode", "movie_outlined", WritingLayoutType::screenplay);
    mode("writing_mode_stagePlay", "Stage Play Mode", "theater_comedy_outlined", WritingLayoutType::stagePlay);
    divider();
    Entry& smart = item("smart_type_prose", t("SmartType in Prose"), "auto_awesome_outlined", nullptr,
                        in.isSmartTypeInProse, Trail::check);
    smart.secondLine = t("Auto-complete entity names");
  }
  // Absent actions are taken out here in one place, so the code above need not ask about them, and
  // menuEntryIds() and buildMenu() get the same list.
  return withoutAbsentEntries(std::move(out), in.absentActions);
}

QStringList EditorAppBar::menuEntryIds() const {
  QStringList ids;
  // Dividers and captions are given no id, so they appear in the list as empty strings and keep
  // their positions.
  for (const Entry& entry : menuEntries()) ids << entry.id;
  return ids;
}

QMenu* EditorAppBar::buildMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("editorMoreMenu"));
  QPointer<EditorAppBar> self(this);
  for (const Entry& entry : menuEntries()) {
    if (entry.kind == Entry::Kind::divider) {
      menu->addSeparator();
      continue;
    }
    auto* action = new QWidgetAction(menu);
    action->setText(entry.label);
    action->setData(entry.id);
    action->setEnabled(entry.enabled);
    // The action takes ownership of the row, and the menu owns the action, so closing the menu
    // frees them all.
    action->setDefaultWidget(new AppBarMenuRow(entry, theme_, menu, action));
    menu->addAction(action);
    if (entry.kind == Entry::Kind::caption) continue;
    const QString id = entry.id;
    // Handled by the bar itself, which opens the dialog; this id does not pass through report(),
    // so neither the signal nor onMenuAction sees it.
    if (id == QLatin1String("customize_toolbar")) {
      QObject::connect(action, &QAction::triggered, menu, [self] {
        if (self) self->openCustomization();
      });
      continue;
    }
    QObject::connect(action, &QAction::triggered, menu, [self, id] {
      // The guard covers a menu whose parent is not the bar and which may still be open when the
      // bar is gone.
      if (self) self->report(id);
    });
  }
  // Rows draw the menu's highlight themselves.
  QObject::connect(menu, &QMenu::hovered, menu, [menu] {
    // Every row is repainted, not just the hovered one, because the row that lost the highlight
    // must clear it as well.
    for (QAction* action : menu->actions()) {
      if (auto* widgetAction = qobject_cast<QWidgetAction*>(action); widgetAction && widgetAction->defaultWidget()) {
        widgetAction->defaultWidget()->update();
      }
    }
  });
  return menu;
}

void EditorAppBar::report(const QString& id) {
  // The signal goes out before the callback is looked up, so a slot that calls setInputs() decides
  // which callback then runs.
  emit menuActionChosen(id);
  if (inputs_.onMenuAction) inputs_.onMenuAction(id);
}

void EditorAppBar::openCustomization() {
  if (!inputs_.pinnedToolbar) return;
  // In the window's own modal layer, so a press outside the dialog closes it unsaved.
  auto* dialog =
      new editing::ToolbarCustomizationDialog(inputs_.pinnedToolbar, inputs_.projectType, inputs_.writingLayoutType,
                                              theme_, this);
  dialog->setAbsentActions(inputs_.absentActions);
  // The dialog paints no ground of its own: the layer draws its card.
  showInWindowDialog(this, dialog, theme_, true);
}

bool EditorAppBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == titleChip_ && document_ && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The right button is left alone in compact layout and falls through to the default handling.
    // Elsewhere the release is consumed even if onEditProperties is unset. Until a document is
    // loaded the outer test fails and the chip does not react.
    if (mouse->button() == Qt::RightButton && !inputs_.isCompactLayout) {
      if (inputs_.onEditProperties) inputs_.onEditProperties();
      return true;
    }
    if (mouse->button() == Qt::LeftButton) {
      if (inputs_.isCompactLayout) {
        if (inputs_.onShowBinderSheet) inputs_.onShowBinderSheet();
      } else if (inputs_.onShowDocumentSwitcher) {
        inputs_.onShowDocumentSwitcher();
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tellwick::editor
