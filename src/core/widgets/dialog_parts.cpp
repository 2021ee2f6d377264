/*
 * Makes the shared pieces of dialogs: a padded column, styled labels, a scrolling body and a row
 * of themed buttons. dialogTitle and dialogButton create a widget and pass it to styleLabel or
 * styleDialogButton, which can also be called on an existing widget. The scrolling body reports
 * its content's full height as its hint and a small minimum, so a layout can give it all the room
 * it wants or squeeze it until it scrolls.
 */
#include "core/widgets/dialog_parts.h"
#include "core/widgets/button_icon.h"
#include "core/theme/color_style.h"

#include "core/theme/apply_theme.h"
#include "core/widgets/shell_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tellwick::projects {

namespace {

// Wants the whole height of its content; the dialog shrinks it when the
// window is shorter.
class FullHeightScroll : public QScrollArea {
 public:
  FullHeightScroll(int contentWidth, QWidget* parent) : QScrollArea(parent), contentWidth_(contentWidth) {}
  QSize sizeHint() const override {
    // The width is the fixed contentWidth_ whatever the content asks for; without a content widget
    // the height is 0.
    const int h = widget() ? widget()->sizeHint().height() : 0;
    return {contentWidth_, h};
  }
  QSize minimumSizeHint() const override { return {0, 96}; }

 protected:
  // A field that grows after the dialog is shown asks the dialog for the room
  // again; a scroll area alone keeps its first height and cuts the field off.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // QScrollArea filters the events of its content widget, which is how the request arrives here.
    // updateGeometry makes the surrounding layout read sizeHint again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  int contentWidth_;
};

}  // namespace

QVBoxLayout* dialogColumn(QWidget* dialog) {
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  return column;
}

QLabel* dialogTitle(const QString& title, const ThemeData& theme, QWidget* parent) {
  auto* label = new QLabel(title, parent);
  label->setWordWrap(true);
  styleLabel(label, theme.textTheme.headlineSmall, resolvedScheme(theme).onSurface);
  label->setAccessibleName(title);
  return label;
}

void styleLabel(QLabel* label, const TextStyle& style, const QColor& color, int weight) {
  label->setTextFormat(Qt::PlainText);
  label->setFont(homeFont(style, weight));
  // Works on a copy of the label's own palette, so the other colour roles are kept.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  // The application's style sheet colours QLabel nowhere, so the palette holds.
  label->setAttribute(Qt::WA_TranslucentBackground);
}

QWidget* dialogScrollBody(QWidget* content, int contentWidth, QWidget* parent) {
  auto* scroll = new FullHeightScroll(contentWidth, parent);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width. As the horizontal bar is off, content with a larger
  // minimum width would be cut at the side.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes ownership of the content.
  scroll->setWidget(content);
  // setWidget turns the content's background on; the panel shows through.
  content->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

QHBoxLayout* dialogActions(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 8, 0, 0);
  row->setSpacing(8);
  // The stretch comes first and takes the spare width, so buttons added afterwards sit at the end
  // of the row.
  row->addStretch(1);
  column->addLayout(row);
  return row;
}

QPushButton* dialogButton(const QString& text, ButtonLook look, const ThemeData& theme, QWidget* parent,
                          const char* iconName) {
  auto* button = new QPushButton(text, parent);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(40);
  styleDialogButton(button, look, theme, iconName);
  return button;
}

void styleDialogButton(QPushButton* button, ButtonLook look, const ThemeData& theme, const char* iconName) {
  const ColorScheme s = resolvedScheme(theme);
  // The error looks share the variant of their plain counterpart; only their colours are
  // overridden below.
  const bool filled = look == ButtonLook::filled || look == ButtonLook::filledError;
  button->setProperty(kButtonVariantProperty, filled ? "filled" : "text");
  // The icon is drawn into a pixmap in a fixed colour and does not follow the style sheet. Its
  // colour is therefore chosen along with the text's, and a change of theme needs another call
  // with the same iconName.
  QColor iconColor = filled ? theme.filledButtonTheme.foregroundColor : theme.textButtonTheme.foregroundColor;
  if (look == ButtonLook::textError) {
    iconColor = s.error;
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(cssColor(s.error)));
  } else if (look == ButtonLook::filledError) {
    iconColor = s.onError;
    // A factor of 110 gives a colour 10 percent brighter, used for both hover and pressed.
    QColor hover = s.error.lighter(110);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }"
                                         "QPushButton:hover, QPushButton:pressed { background-color: %3; }")
                              .arg(cssColor(s.error), cssColor(s.onError), cssColor(hover)));
  }
  // Without a name the button keeps the icon it has. A theme that sets no valid foreground colour
  // falls back to the primary one.
  if (iconName) {
    setLabelledButtonIcon(button, QIcon(iconPixmap(NavIcon{iconName}, 18, iconColor.isValid() ? iconColor : s.primary, 2.0)),
                          18);
  }
}

}  // namespace tellwick::projects
