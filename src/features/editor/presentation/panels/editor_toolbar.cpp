#include "features/editor/presentation/panels/editor_toolbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include "features/editor/data/services/page_count_estimator.h"
#include "features/editor/presentation/block_type_switcher.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kToolbarButtonSize = 32;
constexpr int kToolbarIconSize = 18;

// A square tool button drawing one icon of the icon font; checked buttons
// take the primary colour on a light container.
class ToolbarIconButton : public QToolButton {
 public:
  ToolbarIconButton(const QString& icon, const ThemeData& theme, QWidget* parent)
      : QToolButton(parent), icon_(icon), theme_(theme) {
    setFixedSize(kToolbarButtonSize, kToolbarButtonSize);
    setFocusPolicy(Qt::TabFocus);
    setAutoRaise(true);
  }

 protected:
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
    const double inset = (kToolbarButtonSize - kToolbarIconSize) / 2.0;
    fonts::paintIcon(p, QRectF(inset, inset, kToolbarIconSize, kToolbarIconSize), icon_, false);
  }

 private:
  QString icon_;
  ThemeData theme_;
};

QString toolbarCount(int n) { return QLocale(QLocale::English).toString(n); }

}  // namespace

EditorToolbar::EditorToolbar(const ThemeData& theme, EditorToolbarCallbacks callbacks, QWidget* parent)
    : QWidget(parent), theme_(theme), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("editorToolbar"));
  setAccessibleName(QStringLiteral("Formatting toolbar"));
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(8, 2, 8, 2);
  row_->setSpacing(2);
  const auto call = [this](std::function<void()> EditorToolbarCallbacks::*member) {
    return [this, member] {
      if (callbacks_.*member) (callbacks_.*member)();
    };
  };
  // Text size.
  addButton(QStringLiteral("Smaller text"), QStringLiteral("text_decrease"), [this] {
    if (callbacks_.onFontSizeChanged) callbacks_.onFontSizeChanged(std::max(kMinFontSize, state_.fontSize - 1));
  });
  fontSize_ = new QLabel(this);
  fontSize_->setMinimumWidth(24);
  fontSize_->setAlignment(Qt::AlignCenter);
  row_->addWidget(fontSize_);
  addButton(QStringLiteral("Larger text"), QStringLiteral("text_increase"), [this] {
    if (callbacks_.onFontSizeChanged) callbacks_.onFontSizeChanged(std::min(kMaxFontSize, state_.fontSize + 1));
  });
  addDivider();
  addButton(QStringLiteral("Undo"), QStringLiteral("undo"), call(&EditorToolbarCallbacks::onUndo));
  addButton(QStringLiteral("Redo"), QStringLiteral("redo"), call(&EditorToolbarCallbacks::onRedo));
  switcher_ = new BlockTypeSwitcher(ExportBlockType::action, state_.layoutType, [this](ExportBlockType type) {
    if (callbacks_.onExportBlockTypeChanged) callbacks_.onExportBlockTypeChanged(type);
  }, theme, this);
  row_->addWidget(switcher_);
  addDivider();
  switcherDivider_ = row_->itemAt(row_->count() - 1)->widget();
  addButton(QStringLiteral("Bold"), QStringLiteral("format_bold"), call(&EditorToolbarCallbacks::onBold), true);
  addButton(QStringLiteral("Italic"), QStringLiteral("format_italic"), call(&EditorToolbarCallbacks::onItalic), true);
  addButton(QStringLiteral("Underline"), QStringLiteral("format_underlined"), call(&EditorToolbarCallbacks::onUnderline), true);
  addButton(QStringLiteral("Strikethrough"), QStringLiteral("strikethrough_s"),
            call(&EditorToolbarCallbacks::onStrikethrough), true);
  addDivider();
  addButton(QStringLiteral("Heading 1"), QStringLiteral("looks_one"), call(&EditorToolbarCallbacks::onHeading1), true);
  addButton(QStringLiteral("Heading 2"), QStringLiteral("looks_two"), call(&EditorToolbarCallbacks::onHeading2), true);
  addButton(QStringLiteral("Heading 3"), QStringLiteral("looks_3"), call(&EditorToolbarCallbacks::onHeading3), true);
  addButton(QStringLiteral("Bullet list"), QStringLiteral("format_list_bulleted"),
            call(&EditorToolbarCallbacks::onBulletList));
  addButton(QStringLiteral("Numbered list"), QStringLiteral("format_list_numbered"),
            call(&EditorToolbarCallbacks::onNumberedList));
  addButton(QStringLiteral("Block quote"), QStringLiteral("format_quote"), call(&EditorToolbarCallbacks::onBlockQuote));
  addDivider();
  for (const auto& [name, value, icon] :
       {std::tuple{"Align left", "left", "format_align_left"}, std::tuple{"Align center", "center", "format_align_center"},
        std::tuple{"Align right", "right", "format_align_right"}, std::tuple{"Justify", "justify", "format_align_justify"}}) {
    addButton(QLatin1String(name), QLatin1String(icon), [this, value = QString::fromLatin1(value)] {
      if (callbacks_.onAlignment) callbacks_.onAlignment(value);
    }, true);
  }
  addDivider();
  addButton(QStringLiteral("Link"), QStringLiteral("link"), call(&EditorToolbarCallbacks::onLink));
  addButton(QStringLiteral("Dual dialogue"), QStringLiteral("view_column"), call(&EditorToolbarCallbacks::onDualDialogue), true);
  addButton(QStringLiteral("Annotate"), QStringLiteral("border_color"), [this] {
    if (callbacks_.onToggleAnnotation) callbacks_.onToggleAnnotation(state_.annotationColorKey);
  }, true);
  QToolButton* colours = addButton(QStringLiteral("Annotation colour"), QStringLiteral("palette"), {});
  colours->setPopupMode(QToolButton::InstantPopup);
  auto* colourMenu = new QMenu(colours);
  for (const char* key : {"yellow", "red", "green", "blue", "purple"}) {
    QAction* action = colourMenu->addAction(QString::fromLatin1(key).left(1).toUpper() + QString::fromLatin1(key).mid(1));
    connect(action, &QAction::triggered, this, [this, key = QString::fromLatin1(key)] {
      if (callbacks_.onAnnotationColorChanged) callbacks_.onAnnotationColorChanged(key);
    });
  }
  colours->setMenu(colourMenu);
  addButton(QStringLiteral("Preserve formatting"), QStringLiteral("lock"), call(&EditorToolbarCallbacks::onPreserveFormatting), true);
  QToolButton* styles = addButton(QStringLiteral("Named styles"), QStringLiteral("style"), {});
  styles->setPopupMode(QToolButton::InstantPopup);
  auto* stylesMenu = new QMenu(styles);
  connect(stylesMenu, &QMenu::aboutToShow, this, [this, stylesMenu] {
    stylesMenu->clear();
    QAction* none = stylesMenu->addAction(QStringLiteral("No style"));
    connect(none, &QAction::triggered, this, [this] {
      if (callbacks_.onNamedStyleSelected) callbacks_.onNamedStyleSelected(std::nullopt);
    });
    for (const StyleDefinition& style : state_.namedStyles) {
      QAction* action = stylesMenu->addAction(style.name);
      action->setCheckable(true);
      action->setChecked(state_.formatting.namedStyleId == style.id);
      connect(action, &QAction::triggered, this, [this, id = style.id] {
        if (callbacks_.onNamedStyleSelected) callbacks_.onNamedStyleSelected(id);
      });
    }
    stylesMenu->addSeparator();
    QAction* manage = stylesMenu->addAction(QStringLiteral("Manage Styles..."));
    connect(manage, &QAction::triggered, this, [this] {
      if (callbacks_.onManageStyles) callbacks_.onManageStyles();
    });
  });
  styles->setMenu(stylesMenu);
  addDivider();
  addButton(QStringLiteral("Typewriter mode"), QStringLiteral("keyboard"), call(&EditorToolbarCallbacks::onTypewriterMode), true);
  QToolButton* sound = addButton(QStringLiteral("Typewriter sound"), QStringLiteral("volume_up"),
                                 call(&EditorToolbarCallbacks::onTypewriterSound), true);
  sound->setPopupMode(QToolButton::MenuButtonPopup);
  auto* soundMenu = new QMenu(sound);
  connect(soundMenu, &QMenu::aboutToShow, this, [this, soundMenu] {
    soundMenu->clear();
    for (TypewriterSoundProfile profile : {TypewriterSoundProfile::classic, TypewriterSoundProfile::mechanical,
                                           TypewriterSoundProfile::soft, TypewriterSoundProfile::vintage,
                                           TypewriterSoundProfile::real}) {
      const QString name = typewriterSoundProfileName(profile);
      QAction* action = soundMenu->addAction(name.left(1).toUpper() + name.mid(1));
      action->setCheckable(true);
      action->setChecked(state_.typewriterSoundProfile == profile);
      connect(action, &QAction::triggered, this, [this, profile] {
        if (callbacks_.onTypewriterSoundProfile) callbacks_.onTypewriterSoundProfile(profile);
      });
    }
    soundMenu->addSeparator();
    QAction* bell = soundMenu->addAction(QStringLiteral("Bell at line end"));
    bell->setCheckable(true);
    bell->setChecked(state_.typewriterBellEnabled);
    connect(bell, &QAction::triggered, this, [this] {
      if (callbacks_.onTypewriterBell) callbacks_.onTypewriterBell();
    });
    for (const int percent : {25, 50, 75, 100}) {
      QAction* volume = soundMenu->addAction(QStringLiteral("Volume %1%").arg(percent));
      volume->setCheckable(true);
      volume->setChecked(std::abs(state_.typewriterSoundVolume * 100 - percent) < 0.5);
      connect(volume, &QAction::triggered, this, [this, percent] {
        if (callbacks_.onTypewriterSoundVolume) callbacks_.onTypewriterSoundVolume(percent / 100.0);
      });
    }
  });
  sound->setMenu(soundMenu);
  addButton(QStringLiteral("Entity highlights"), QStringLiteral("highlight"), call(&EditorToolbarCallbacks::onEntityHighlight), true);
  row_->addStretch(1);
  counts_ = new QLabel(this);
  counts_->setObjectName(QStringLiteral("editorCounts"));
  row_->addWidget(counts_);
  pageChip_ = new QLabel(this);
  pageChip_->setObjectName(QStringLiteral("editorPageChip"));
  pageChip_->setToolTip(QStringLiteral("Estimated screenplay pages (1 page ~ 1 minute)"));
  row_->addWidget(pageChip_);
  addButton(QStringLiteral("Preview design font"), QStringLiteral("palette"), call(&EditorToolbarCallbacks::onToggleDesignPreview), true);
  trackedChanges_ = new QWidget(this);
  trackedChanges_->setObjectName(QStringLiteral("trackedChangesSlot"));
  auto* slot = new QHBoxLayout(trackedChanges_);
  slot->setContentsMargins(0, 0, 0, 0);
  row_->addWidget(trackedChanges_);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, theme.colorScheme.onSurfaceVariant);
  setPalette(palette);
  refresh();
}

QToolButton* EditorToolbar::addButton(const QString& name, const QString& icon, std::function<void()> action,
                                      bool checkable) {
  auto* button = new ToolbarIconButton(icon, theme_, this);
  button->setAccessibleName(name);
  button->setToolTip(name);
  button->setCheckable(checkable);
  if (action) {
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
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  line->setFixedWidth(9);
  row_->addWidget(line);
}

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

QString EditorToolbar::countsText() const {
  const ToolbarCounts& c = state_.counts;
  QString text;
  if (c.swc > 0 || c.scc > 0) {
    text = toolbarCount(c.swc) + QStringLiteral(" of ") + toolbarCount(c.wc) + QStringLiteral(" words · ") +
           toolbarCount(c.scc) + QStringLiteral(" characters selected");
  } else {
    text = toolbarCount(c.wc) + (c.wc == 1 ? QStringLiteral(" word") : QStringLiteral(" words"));
    if (state_.targetWordCount && *state_.targetWordCount > 0) {
      text += QStringLiteral(" / ") + toolbarCount(*state_.targetWordCount);
    }
    text += QStringLiteral(" · ") + toolbarCount(c.cc) + QStringLiteral(" characters");
  }
  text += QStringLiteral(" · ") + (c.sess > 0 ? QStringLiteral("+") : QString()) + toolbarCount(c.sess) +
          QStringLiteral(" this session");
  return text;
}

void EditorToolbar::refresh() {
  const ToolbarFormatting& f = state_.formatting;
  const auto check = [this](const char* name, bool on) {
    if (QToolButton* b = button(QLatin1String(name))) b->setChecked(on);
  };
  check("Bold", f.isBold);
  check("Italic", f.isItalic);
  check("Underline", f.isUnderline);
  check("Strikethrough", f.isStrikethrough);
  check("Heading 1", f.blockType == QLatin1String("header1"));
  check("Heading 2", f.blockType == QLatin1String("header2"));
  check("Heading 3", f.blockType == QLatin1String("header3"));
  check("Align left", f.textAlign == QLatin1String("left"));
  check("Align center", f.textAlign == QLatin1String("center"));
  check("Align right", f.textAlign == QLatin1String("right"));
  check("Justify", f.textAlign == QLatin1String("justify"));
  check("Dual dialogue", f.isDualDialogue);
  check("Annotate", f.hasAnnotation);
  check("Preserve formatting", f.preserveFormatting);
  check("Typewriter mode", state_.typewriterModeEnabled);
  check("Typewriter sound", state_.typewriterSoundProfile.has_value());
  check("Entity highlights", state_.entityHighlightEnabled);
  check("Preview design font", state_.designPreviewEnabled);
  if (QToolButton* preview = button(QStringLiteral("Preview design font"))) {
    preview->setToolTip(state_.designPreviewEnabled ? QStringLiteral("Design font preview on")
                                                    : QStringLiteral("Preview design font"));
  }
  const bool script = state_.layoutType != WritingLayoutType::prose;
  if (QToolButton* dual = button(QStringLiteral("Dual dialogue"))) dual->setVisible(script);
  switcher_->setVisible(script);
  switcherDivider_->setVisible(script);
  if (script) {
    switcher_->setLayoutType(state_.layoutType);
    switcher_->setCurrentType(f.exportBlockType.value_or(ExportBlockType::action));
  }
  fontSize_->setText(QString::number(qRound(state_.fontSize)));
  fontSize_->setAccessibleName(QStringLiteral("Text size %1").arg(qRound(state_.fontSize)));
  counts_->setText(countsText());
  pageChip_->setText(editing::PageCountEstimator::label(state_.counts.cc));
  pageChip_->setVisible(script);
}

}  // namespace tellwick::editor
