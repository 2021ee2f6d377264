/*
 * Builds the shortcuts reference from the shared table and shows it over a window.
 * showKeyboardShortcuts() takes the current theme, builds the dialog, limits its height, hands it
 * to the in-window layer and then watches the window for resizes. The constructor nests the
 * content: a section for each category, a row for each entry, a badge for each key. Only the list
 * between the heading and the Close button scrolls. Colours and fonts are read from the theme
 * while building, and nothing here updates them afterwards.
 */
#include "core/accessibility/keyboard_shortcuts_dialog.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/accessibility/keyboard_shortcuts_data.h"
#include "core/theme/apply_theme.h"
#include "core/theme/current_theme.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"

namespace tellwick {

namespace {

// Starts from the widget's own palette and replaces one role, so its other colours stay as they
// were.
void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

QLabel* iconLabel(const QString& name, bool outlined, int size, const QColor& color, QWidget* parent) {
  QLabel* icon = formIconLabel(name, size, parent, outlined);
  setTextColor(icon, color);
  return icon;
}

// A label named `name`, in `style` and `color`, wrapping its words when `wraps`.
QLabel* namedLabel(const QString& text, const TextStyle& style, const char* name, const QColor& color, QWidget* parent,
                   bool wraps = false) {
  QLabel* label = styledLabel(text, style, parent);
  label->setObjectName(QLatin1String(name));
  label->setWordWrap(wraps);
  setTextColor(label, color);
  return label;
}

// A widget named `name` holding a `Layout` with `margins` and `spacing`.
template <class Layout>
Layout* namedBox(const char* name, const QMargins& margins, int spacing, QWidget* parent) {
  // The layout is returned, not the widget, because callers mostly add to it; they reach the
  // widget through parentWidget().
  auto* box = new QWidget(parent);
  box->setObjectName(QLatin1String(name));
  auto* layout = new Layout(box);
  layout->setContentsMargins(margins);
  layout->setSpacing(spacing);
  return layout;
}

// A key name in a small rounded box.
class KeyBadge : public QWidget {
 public:
  KeyBadge(const QString& key, const ThemeData& theme, QWidget* parent) : QWidget(parent), key_(key) {
    setObjectName(QStringLiteral("keyBadge"));
    setAccessibleName(key);
    const ColorScheme s = theme.colorScheme.resolved();
    // A scheme may leave the container colour unset, and the plain surface colour then fills the
    // badge.
    fill_ = s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface;
    border_ = s.outlineVariant;
    text_ = s.onSurface;
    font_ = toFont(theme.textTheme.bodySmall);
    // The families are tried in order, and the style hint steers the choice when neither is
    // installed.
    font_.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("monospace")});
    font_.setStyleHint(QFont::Monospace);
    font_.setWeight(QFont::DemiBold);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QString key() const { return key_; }
  QSize sizeHint() const override {
    // Measured with font_, since the widget's own font is never set to it. The text gets 6 px on
    // each side and 2 above and below: 20 by 14 px of text makes a badge of 32 by 18, which the
    // fixed size policy then holds.
    const QFontMetrics metrics(font_);
    return {metrics.horizontalAdvance(key_) + 2 * 6, metrics.height() + 2 * 2};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border_, 0.5));
    painter.setBrush(fill_);
    // The inset of 0.25 is half the pen's width, so the whole stroke falls inside the widget
    // instead of being cut at its edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
    painter.setFont(font_);
    painter.setPen(text_);
    painter.drawText(rect(), Qt::AlignCenter, key_);
  }

 private:
  QString key_;
  QColor fill_, border_, text_;
  QFont font_;
};

QWidget* keyBadges(const QString& keys, const ThemeData& theme, QWidget* parent) {
  const ColorScheme s = theme.colorScheme.resolved();
  auto* badges = new QWidget(parent);
  badges->setObjectName(QStringLiteral("keyBadges"));
  auto* flow = new FlowLayout(badges, 4, 4);
  bool first = true;
  for (const QStringList& alternative : shortcutKeyAlternatives(keys)) {
    // The slash goes before each alternative but the first; the "+" between keys is not drawn.
    // "Ctrl+Shift+Z / Ctrl+Y" makes five badges and one slash.
    if (!first) {
      flow->addWidget(namedLabel(QStringLiteral("/"), theme.textTheme.bodySmall, "keySeparator", s.outline, badges));
    }
    first = false;
    for (const QString& key : alternative) flow->addWidget(new KeyBadge(key, theme, badges));
  }
  // One line wide where it fits; only a long list wraps.
  int oneLine = 0;
  // The gap of 4 must match the spacing given to the flow layout. Items 32, 36 and 20 px wide need
  // 88 + 2 * 4 = 96 px, which becomes the minimum width; a sum above 240 is held at 240, and the
  // rest wraps.
  for (int i = 0; i < flow->count(); ++i) oneLine += flow->itemAt(i)->sizeHint().width() + (i ? 4 : 0);
  badges->setMinimumWidth(std::min(oneLine, 240));
  return badges;
}

QWidget* shortcutRow(const ShortcutEntry& entry, const ThemeData& theme, QWidget* parent) {
  const ColorScheme s = theme.colorScheme.resolved();
  auto* line = namedBox<QHBoxLayout>("shortcutRow", QMargins(0, 3, 0, 3), 12, parent);
  QWidget* row = line->parentWidget();
  auto* text = new QVBoxLayout;
  text->setSpacing(0);
  text->addWidget(namedLabel(entry.action, theme.textTheme.bodyMedium, "action", s.onSurface, row, true));
  if (entry.note) text->addWidget(namedLabel(*entry.note, theme.textTheme.bodySmall, "note", s.outline, row, true));
  // The stretch gives spare width to the text, so the badges stay at the right edge.
  line->addLayout(text, 1);
  line->addWidget(keyBadges(entry.keys, theme, row), 0, Qt::AlignVCenter);
  // Read as one phrase, such as "Save: Ctrl+S".
  row->setAccessibleName(entry.action + QStringLiteral(": ") + entry.keys);
  return row;
}

QWidget* categorySection(const ShortcutCategory& category, const ThemeData& theme, QWidget* parent) {
  const ColorScheme s = theme.colorScheme.resolved();
  auto* column = namedBox<QVBoxLayout>("shortcutSection", QMargins(0, 0, 0, 16), 0, parent);
  QWidget* section = column->parentWidget();
  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  heading->addWidget(iconLabel(category.icon, category.outlinedIcon, 18, s.primary, section));
  QLabel* title = namedLabel(category.title, theme.textTheme.titleSmall, "sectionTitle", s.primary, section);
  // Copied after namedLabel() has applied the style, so only the weight differs from it.
  QFont bold = title->font();
  bold.setWeight(QFont::Bold);
  title->setFont(bold);
  heading->addWidget(title, 1);
  column->addLayout(heading);
  column->addSpacing(8);
  for (const ShortcutEntry& entry : category.shortcuts) column->addWidget(shortcutRow(entry, theme, section));
  return section;
}

// Takes the height its content needs; the dialog's limit makes it scroll.
class ContentHighScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    // Wrapped rows grow taller as they get narrower, so the height is asked for at the viewport's
    // present width. Without one yet, the content's preferred width stands in.
    const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
    const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    // The scroll bar's width is added so that its appearing does not squeeze the rows.
    return {content->sizeHint().width() + verticalScrollBar()->sizeHint().width(), height};
  }
  // Lets the layout shrink the list to whatever the dialog's height limit leaves, rather than
  // insisting on the content's height.
  QSize minimumSizeHint() const override { return {0, 0}; }
};

// Keeps the dialog's height limit in step with its window's height.
class WindowHeightWatcher : public QObject {
 public:
  // The dialog is the parent, so the watcher and its filter go when the dialog does and dialog_ is
  // not used after that.
  WindowHeightWatcher(KeyboardShortcutsDialog* dialog, QWidget* window) : QObject(dialog), dialog_(dialog) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sits only on the window passed in, which makes the cast valid. The widget already
    // has its new height when the event arrives, and returning false lets the window handle its
    // own resize.
    if (event->type() == QEvent::Resize) dialog_->limitToWindowHeight(static_cast<QWidget*>(watched)->height());
    return false;
  }

 private:
  KeyboardShortcutsDialog* dialog_;
};

}  // namespace

KeyboardShortcutsDialog::KeyboardShortcutsDialog(const ThemeData& theme, QWidget* parent)
    : QDialog(parent), theme_(theme) {
  setObjectName(QStringLiteral("keyboardShortcutsDialog"));
  setAccessibleName(QStringLiteral("Keyboard Shortcuts"));
  setAttribute(Qt::WA_TranslucentBackground);
  const ColorScheme s = theme.colorScheme.resolved();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(0);
  column->addWidget(iconLabel(QStringLiteral("keyboard"), true, 40, s.primary, this), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  QLabel* title = styledLabel(QStringLiteral("Keyboard Shortcuts"), theme.textTheme.headlineSmall, this);
  title->setObjectName(QStringLiteral("title"));
  title->setAlignment(Qt::AlignCenter);
  setTextColor(title, s.onSurface);
  column->addWidget(title);
  column->addSpacing(16);

  list_ = new ContentHighScrollArea(this);
  list_->setObjectName(QStringLiteral("shortcutList"));
  // A Tab stop (its rows scroll by keys there), so it needs a name to be read.
  list_->setAccessibleName(QStringLiteral("Shortcuts by area"));
  list_->setFrameShape(QFrame::NoFrame);
  // The content takes the viewport's width; with the horizontal bar off, long texts wrap instead
  // of running out of sight.
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->viewport()->setAutoFillBackground(false);
  auto* sections = new QWidget;
  sections->setAutoFillBackground(false);
  auto* sectionColumn = new QVBoxLayout(sections);
  sectionColumn->setContentsMargins(0, 0, 0, 0);
  sectionColumn->setSpacing(0);
  for (const ShortcutCategory& category : keyboardShortcutCategories)
    sectionColumn->addWidget(categorySection(category, theme, sections));
  // Called once the content has its layout and rows, as QScrollArea expects; it also takes
  // ownership of the parentless widget.
  list_->setWidget(sections);
  column->addWidget(list_, 1);
  column->addSpacing(24);

  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  // Buttons in a QDialog are auto-default, which would let Enter pressed elsewhere in the dialog
  // activate this one.
  close_->setAutoDefault(false);
  close_->setCursor(Qt::PointingHandCursor);
  close_->setMinimumHeight(40);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(close_, 0, Qt::AlignRight);
}

void KeyboardShortcutsDialog::limitToWindowHeight(int windowHeight) {
  // The fraction is cut off: a window 905 px high allows 633. The floor of 0 is there because Qt
  // rejects a negative maximum.
  setMaximumHeight(std::max(0, static_cast<int>(windowHeight * 0.7)));
}

void KeyboardShortcutsDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintInWindowPanel(painter, rect(), theme_);
}

KeyboardShortcutsDialog* showKeyboardShortcuts(QWidget* context) {
  if (!context || !context->window()) return nullptr;
  const ThemeData theme = currentAppTheme();
  auto* dialog = new KeyboardShortcutsDialog(theme);
  applyResponsiveDialogConstraints(dialog, context);
  // Set before showing, so the first placement already keeps to the limit; the watcher only
  // handles later resizes.
  dialog->limitToWindowHeight(context->window()->height());
  showInWindowDialog(context, dialog, theme);
  // Installed last, so it runs before the layer's own filter and the layer places the dialog by the new limit.
  new WindowHeightWatcher(dialog, context->window());
  return dialog;
}

}  // namespace tellwick
