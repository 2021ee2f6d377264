#include "features/editor/presentation/panels/editor_app_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/widgets/icon_button.h"
#include "features/editor/data/editor_action_registry.h"
#include "features/editor/presentation/dialogs/toolbar_customization_dialog.h"

namespace tellwick::editor {

namespace {

using AppBarFlag = bool EditorAppBarInputs::*;

// One row of the more-options menu. Rows without an id are dividers; rows
// with a caption only are section captions.
struct AppBarMenuRow {
  const char* id = nullptr;
  const char* label = nullptr;
  const char* icon = nullptr;
  enum class When { always, loaded, document, script, ttrpg } when = When::always;
  AppBarFlag on = nullptr;
  const char* caption = nullptr;
};

using When = AppBarMenuRow::When;

// The entries whose state holders exist; the others join with their features.
const std::vector<AppBarMenuRow>& appBarMenuRows() {
  static const std::vector<AppBarMenuRow> rows = {
      {"help", "Help", "help_outline"},
      {"keyboard_shortcuts", "Keyboard Shortcuts", "keyboard"},
      {"customize_toolbar", "Customize Toolbar...", "tune"},
      {.caption = "Views & Modes"},
      {"read_through", "Read-through Mode", "auto_stories", When::loaded, &EditorAppBarInputs::isReadThrough},
      {"split_view", "Split View", "splitscreen", When::always, &EditorAppBarInputs::isSplitView},
      {"focus_mode", "Focus Mode", "center_focus_weak"},
      {.caption = "Panels"},
      {"add_comment", "Add Comment", "add_comment", When::loaded},
      {"comments", "Comments", "comment", When::always, &EditorAppBarInputs::showComments},
      {"annotations_panel", "Annotations", "border_color", When::always, &EditorAppBarInputs::showAnnotationsPanel},
      {"bookmarks", "Bookmarks", "bookmark_border", When::always, &EditorAppBarInputs::showBookmarks},
      {"scratchpad", "Scratchpad", "sticky_note_2", When::always, &EditorAppBarInputs::showScratchpad},
      {"cross_ref", "Cross-References", "hub", When::document, &EditorAppBarInputs::showCrossReferences},
      {"scene_nav", "Scene Navigator", "segment", When::document, &EditorAppBarInputs::showSceneNavigator},
      {"dialogue_stats", "Dialogue Statistics", "bar_chart", When::script, &EditorAppBarInputs::showDialogueStats},
      {"scene_numbers", "Scene Numbers", "format_list_numbered", When::script, &EditorAppBarInputs::showSceneNumbers},
      {"ai_chat", "AI Chat", "smart_toy", When::always, &EditorAppBarInputs::showAiChat},
      {.caption = "Advanced"},
      {"export_nav", "Export", "download"},
      {"export_ymra", "Export YMRA", "castle", When::ttrpg},
      {"edit_stat_block", "Edit Stat Block", "shield", When::ttrpg},
      {"project_font", "Project Font", "font_download", When::loaded},
      {"document_font", "Document Font", "text_fields", When::loaded},
      {},
      {"edit_properties", "Edit Properties", "edit_note", When::loaded},
      {"snapshots", "Snapshots", "history", When::loaded},
      {"save_as_template", "Save as Template", "save_as", When::loaded},
      {"share", "Share", "share", When::loaded},
      {.when = When::loaded},
      {"writing_mode_prose", "Prose Mode", "article", When::loaded},
      {"writing_mode_screenplay", "Screenplay Mode", "movie", When::loaded},
      {"writing_mode_stagePlay", "Stage Play Mode", "theater_comedy", When::loaded},
      {.when = When::loaded},
      {"smart_type_prose", "SmartType in Prose", "auto_awesome", When::loaded, &EditorAppBarInputs::isSmartTypeInProse},
  };
  return rows;
}

bool appBarRowShown(const AppBarMenuRow& row, const EditorAppBarInputs& in, bool loaded) {
  switch (row.when) {
    case When::always: return true;
    case When::loaded: return loaded || (row.on == &EditorAppBarInputs::isReadThrough && in.isReadThrough);
    case When::document: return in.documentId.has_value();
    case When::script: return in.documentId && in.writingLayoutType != exporting::WritingLayoutType::prose;
    case When::ttrpg: return in.projectType == projects::ProjectType::ttrpgModule;
  }
  return true;
}

bool appBarRowOn(const AppBarMenuRow& row, const EditorAppBarInputs& in, const std::optional<EditorAppBarDocument>& doc) {
  const QString id = QLatin1String(row.id);
  if (id == QLatin1String("focus_mode")) return doc && doc->focusModeEnabled;
  if (id == QLatin1String("writing_mode_prose")) return in.writingLayoutType == exporting::WritingLayoutType::prose;
  if (id == QLatin1String("writing_mode_screenplay")) return in.writingLayoutType == exporting::WritingLayoutType::screenplay;
  if (id == QLatin1String("writing_mode_stagePlay")) return in.writingLayoutType == exporting::WritingLayoutType::stagePlay;
  return row.on && in.*(row.on);
}

QString appBarRowLabel(const AppBarMenuRow& row, const EditorAppBarInputs& in) {
  const QString id = QLatin1String(row.id);
  if (id == QLatin1String("scene_nav") && in.writingLayoutType == exporting::WritingLayoutType::prose) {
    return QStringLiteral("Document Navigator");
  }
  if (id == QLatin1String("ai_chat") && !in.isAiConfigured) return QStringLiteral("AI Chat (not configured)");
  return QLatin1String(row.label);
}

}  // namespace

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
  connect(binder_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.isCompactLayout) {
      if (inputs_.onOpenBinderDrawer) inputs_.onOpenBinderDrawer();
    } else if (inputs_.onToggleBinder) {
      inputs_.onToggleBinder();
    }
  });
  row->addWidget(binder_);
  title_ = new QLabel(QStringLiteral("Editor"), this);
  title_->setObjectName(QStringLiteral("editorTitle"));
  title_->setTextFormat(Qt::PlainText);
  title_->installEventFilter(this);
  QFont titleFont = title_->font();
  titleFont.setPixelSize(18);
  titleFont.setWeight(QFont::Medium);
  title_->setFont(titleFont);
  row->addWidget(title_, 0);
  saveIndicator_ = new SaveIndicator(theme, [this] {
    if (inputs_.onSave) inputs_.onSave();
  }, std::move(timers), this);
  row->addWidget(saveIndicator_);
  row->addStretch(1);
  pinnedHost_ = new QWidget(this);
  pinnedHost_->setObjectName(QStringLiteral("editorPinnedActions"));
  auto* pinnedRow = new QHBoxLayout(pinnedHost_);
  pinnedRow->setContentsMargins(0, 0, 0, 0);
  pinnedRow->setSpacing(4);
  row->addWidget(pinnedHost_);
  find_ = new IconButton(QStringLiteral("find_replace"), false, QStringLiteral("Find & Replace (Ctrl+F)"), theme, this);
  connect(find_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onToggleFindReplace) inputs_.onToggleFindReplace(findBarOpen_);
  });
  row->addWidget(find_);
  save_ = new IconButton(QStringLiteral("save"), false, QStringLiteral("Save"), theme, this);
  connect(save_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onSave) inputs_.onSave();
  });
  row->addWidget(save_);
  ai_ = new IconButton(QStringLiteral("smart_toy"), true, QStringLiteral("AI Chat"), theme, this);
  connect(ai_, &QAbstractButton::clicked, this, [this] {
    if (inputs_.onMenuAction) inputs_.onMenuAction(QStringLiteral("ai_chat"));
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
  more_ = new IconButton(QStringLiteral("more_vert"), false, QStringLiteral("More options"), theme, this);
  connect(more_, &QAbstractButton::clicked, this, [this] {
    QMenu* menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(more_->mapToGlobal(QPoint(0, more_->height())));
  });
  row->addWidget(more_);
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

void EditorAppBar::setFindBarOpen(bool open) {
  findBarOpen_ = open;
  refresh();
}

QSize EditorAppBar::sizeHint() const { return {QWidget::sizeHint().width(), kHeight}; }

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
  title_->setText(document_ ? document_->title : QStringLiteral("Editor"));
  title_->setCursor(document_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  saveIndicator_->setVisible(document_.has_value());
  if (document_) saveIndicator_->setStatus(document_->saveStatus, document_->saveErrorMessage);
  find_->setIconColor(findBarOpen_ ? c.primary : QColor());
  save_->setEnabled(document_ && document_->hasUnsavedChanges);
  ai_->setVisible(!inputs_.isCompactLayout);
  ai_->setIconName(QStringLiteral("smart_toy"), !inputs_.showAiChat);
  ai_->setIconColor(inputs_.showAiChat ? c.primary : inputs_.isAiConfigured ? QColor() : c.outline);
  ai_->setTooltipText(inputs_.isAiConfigured ? QStringLiteral("AI Chat") : QStringLiteral("AI Chat (not configured)"));
  crossRef_->setVisible(inputs_.documentId.has_value());
  crossRef_->setIconName(QStringLiteral("hub"), !inputs_.showCrossReferences);
  crossRef_->setIconColor(inputs_.showCrossReferences ? c.primary : QColor());
  refreshPinned();
}

void EditorAppBar::refreshPinned() {
  if (pinnedIds_ != inputs_.pinnedActionIds) {
    pinnedIds_ = inputs_.pinnedActionIds;
    for (IconButton* button : pinned_) delete button;
    pinned_.clear();
    for (const QString& id : pinnedIds_) {
      const editing::EditorActionMeta* meta = editing::EditorActionRegistry::find(id);
      if (!meta) continue;
      auto* button = new IconButton(meta->icon, true, meta->label, theme_, pinnedHost_);
      button->setObjectName(QStringLiteral("pinned_") + id);
      button->setProperty("actionId", id);
      connect(button, &QAbstractButton::clicked, this, [this, id] {
        if (inputs_.onMenuAction) inputs_.onMenuAction(id);
      });
      pinnedHost_->layout()->addWidget(button);
      pinned_.push_back(button);
    }
  }
  // A toggle that is on wears its active icon in the primary colour, read as the menu reads it.
  for (IconButton* button : pinned_) {
    const QString id = button->property("actionId").toString();
    const editing::EditorActionMeta* meta = editing::EditorActionRegistry::find(id);
    bool on = false;
    if (meta->isToggle) {
      for (const AppBarMenuRow& menuRow : appBarMenuRows()) {
        if (menuRow.id && id == QLatin1String(menuRow.id)) on = appBarRowOn(menuRow, inputs_, document_);
      }
    }
    button->setIconName(on && meta->activeIcon ? *meta->activeIcon : meta->icon, !on);
    button->setIconColor(on ? theme_.colorScheme.primary : QColor());
  }
}

QStringList EditorAppBar::menuEntryIds() const {
  QStringList ids;
  const bool loaded = document_.has_value();
  for (const AppBarMenuRow& row : appBarMenuRows()) {
    if (!appBarRowShown(row, inputs_, loaded)) continue;
    ids << (row.id ? QString::fromLatin1(row.id) : QString());
  }
  return ids;
}

QMenu* EditorAppBar::buildMenu(QWidget* parent) const {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("editorMoreMenu"));
  const bool loaded = document_.has_value();
  const auto report = inputs_.onMenuAction;
  for (const AppBarMenuRow& row : appBarMenuRows()) {
    if (!appBarRowShown(row, inputs_, loaded)) continue;
    if (row.caption) {
      menu->addSection(QLatin1String(row.caption));
      continue;
    }
    if (!row.id) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(appBarRowLabel(row, inputs_));
    const QString id = QLatin1String(row.id);
    action->setData(id);
    const bool on = appBarRowOn(row, inputs_, document_);
    if (on) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    if (id == QLatin1String("customize_toolbar") && inputs_.pinnedToolbar) {
      QObject::connect(action, &QAction::triggered, menu,
                       [pinned = inputs_.pinnedToolbar, type = inputs_.projectType, layout = inputs_.writingLayoutType,
                        parent] {
                         auto* dialog = new editing::ToolbarCustomizationDialog(pinned, type, layout, parent);
                         dialog->setAttribute(Qt::WA_DeleteOnClose);
                         dialog->open();
                       });
      continue;
    }
    QObject::connect(action, &QAction::triggered, menu, [report, id] {
      if (report) report(id);
    });
  }
  return menu;
}

bool EditorAppBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == title_ && document_ && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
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
