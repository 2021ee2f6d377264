/*
 * Builds the shared pieces of the series screens as free functions that keep no state between
 * calls: each reads its colours from the theme it is given and returns widgets parented to the
 * caller's widget. The list dialog is the one interactive piece: showSeriesListDialog() builds a
 * dialog with one button per row, and a click closes the dialog before the row's key goes to the
 * caller. The row and avatar classes paint their own backgrounds and leave the rest to child
 * widgets.
 */
#include "features/projects/presentation/series/series_widgets.h"
#include "core/widgets/button_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/utils/responsive.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"

namespace tellwick::series {

using projects::homeFont;
using projects::IconView;

QPushButton* seriesTonalButton(const QString& text, const QString& iconName, const ThemeData& theme,
                               QWidget* parent) {
  const ColorScheme scheme = projects::resolvedScheme(theme);
  auto* button = new QPushButton(text, parent);
  setLabelledButtonIcon(button, projects::homeIcon(iconName, scheme.onSecondaryContainer, 18), 18);
  button->setFont(homeFont(theme.textTheme.labelLarge, 500));
  button->setMinimumHeight(40);
  button->setCursor(Qt::PointingHandCursor);
  // The radius of 20 is half the minimum height of 40, which gives fully round ends; change the
  // two together.
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px;"
                                       " padding: 0 16px; }"
                                       "QPushButton:hover { background: %3; }"
                                       "QPushButton:disabled { background: %4; color: %5; }")
                            .arg(cssColor(scheme.secondaryContainer), cssColor(scheme.onSecondaryContainer),
                                 cssColor(scheme.secondaryContainer.darker(106)),
                                 cssColor(withOpacity(scheme.onSurface, 0.12)),
                                 cssColor(withOpacity(scheme.onSurface, 0.38))));
  return button;
}

// The caller adds its widgets to `column`, not to `scroll`, and places `scroll` in its own layout.
SeriesScrollColumn seriesScrollColumn(QWidget* parent, QMargins margins, int spacing) {
  SeriesScrollColumn out;
  out.scroll = new QScrollArea(parent);
  out.scroll->setFrameShape(QFrame::NoFrame);
  // Makes the list follow the viewport's width, so rows stretch with the window; only height
  // beyond the viewport scrolls as long as the rows can shrink to fit.
  out.scroll->setWidgetResizable(true);
  // The child selectors reach the list, two levels down past the viewport, and stop there, so
  // widgets put in the column keep their own backgrounds.
  out.scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  // Made without a parent, since setWidget() below passes it to the scroll area, which then owns
  // it. The layout has to be in place before that call, or the contents may not show.
  out.list = new QWidget;
  out.column = new QVBoxLayout(out.list);
  out.column->setContentsMargins(margins);
  out.column->setSpacing(spacing);
  out.scroll->setWidget(out.list);
  return out;
}

QWidget* seriesDivider(const ThemeData& theme, QWidget* parent) {
  auto* divider = new QWidget(parent);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(projects::ruleColor(theme))));
  return divider;
}

// Meant for layouts that hold their widgets directly. A nested layout is deleted as an item, but
// widgets inside it are neither hidden nor deleted here.
void clearSeriesLayout(QLayout* layout) {
  // Each takeAt(0) moves the next item to the front and the call returns null once the layout is
  // empty, so no index has to be kept.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Hidden at once: the deletion waits for the event loop.
      widget->hide();
      widget->deleteLater();
    }
    // takeAt() gives the item to the caller. Deleting it does not delete the widget it wrapped,
    // which is why that is dealt with separately above.
    delete item;
  }
}

// Equal stretches above and below centre the child vertically, and the alignment keeps it at its
// preferred width instead of filling the host. The host becomes the child's parent and owner.
QWidget* seriesCentred(QWidget* child, QWidget* parent) {
  auto* host = new QWidget(parent);
  auto* layout = new QVBoxLayout(host);
  layout->addStretch();
  layout->addWidget(child, 0, Qt::AlignHCenter);
  layout->addStretch();
  return host;
}

QWidget* seriesEmptyState(const SeriesEmptyState& state, const ThemeData& theme, QWidget* parent) {
  const ColorScheme scheme = projects::resolvedScheme(theme);
  // The texts take the column's whole width (no alignment in the layout), so
  // their wrapped height is what the layout gives them: an aligned label got
  // its unwrapped width's height and was cut, and ran over its neighbours.
  auto* column = new QWidget;
  column->setMaximumWidth(520);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (!state.icon.isEmpty()) {
    // An unset QColor is invalid, which is how a caller asks for the theme's outline colour.
    auto* icon = new IconView(state.icon, state.iconSize, state.iconColor.isValid() ? state.iconColor : scheme.outline,
                              column);
    projects::markDecorative(icon);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
  }
  const auto text = [&](const QString& value, const TextStyle& style, const QColor& color) {
    auto* label = new QLabel(value, column);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(homeFont(style));
    // A vertical policy of Minimum makes the size hint the least height, so a low window does not
    // squeeze the text.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    projects::setForeground(label, color);
    layout->addWidget(label);
    return label;
  };
  text(state.title, theme.textTheme.titleMedium, scheme.onSurface);
  if (!state.text.isEmpty()) {
    layout->addSpacing(8);
    text(state.text, theme.textTheme.bodySmall, withOpacity(scheme.onSurface, 153 / 255.0));
  }
  column->setAccessibleName(state.title);

  auto* host = new QWidget(parent);
  auto* rows = new QVBoxLayout(host);
  rows->setContentsMargins(32, 32, 32, 32);
  rows->addStretch();
  // The column has the only stretch, so it takes the whole width up to its maximum of 520, and the
  // empty sides share what is left. A host 800 wide has 736 inside its margins: 520 for the column
  // and 108 on each side. At 400 the column gets all 336.
  auto* across = new QHBoxLayout;
  across->addStretch(0);
  across->addWidget(column, 1);
  across->addStretch(0);
  rows->addLayout(across);
  rows->addStretch();
  return host;
}

QString seriesAvatarLetter(const QString& name) { return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(); }

namespace {

// A round letter in the primary-container colour.
class SeriesAvatar : public QWidget {
 public:
  SeriesAvatar(QString letter, const ThemeData& theme, QWidget* parent)
      : QWidget(parent), letter_(std::move(letter)), scheme_(projects::resolvedScheme(theme)) {
    setFixedSize(40, 40);
    // A painter opened on a widget starts with that widget's font, so this sets the look of the
    // letter in paintEvent().
    setFont(homeFont(theme.textTheme.titleMedium, 600));
    projects::markDecorative(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(scheme_.primaryContainer);
    p.drawEllipse(rect());
    p.setPen(scheme_.onPrimaryContainer);
    p.drawText(rect(), Qt::AlignCenter, letter_);
  }

 private:
  QString letter_;
  ColorScheme scheme_;
};

// One choosable row of a list dialog.
class SeriesListRowButton : public QAbstractButton {
 public:
  // The row has no button text of its own, as its words are in child labels; the accessible name
  // has to be set by hand for that reason.
  SeriesListRowButton(const SeriesListRow& row, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), scheme_(projects::resolvedScheme(theme)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(row.title);
    // 56 is the avatar's 40 plus the margins of 8 above and below, so rows with the smaller icon
    // of 24 are at least as tall as rows with an avatar.
    setMinimumHeight(56);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(16);
    if (row.icon.isEmpty()) {
      layout->addWidget(new SeriesAvatar(row.avatarLetter, theme, this));
    } else {
      auto* icon = new IconView(row.icon, 24, scheme_.onSurfaceVariant, this);
      projects::markDecorative(icon);
      layout->addWidget(icon);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new projects::ElidedLabel(row.title, 1, this);
    title->setFont(homeFont(theme.textTheme.bodyLarge));
    title->setTextColor(scheme_.onSurface);
    texts->addWidget(title);
    if (!row.subtitle.isEmpty()) {
      auto* subtitle = new projects::ElidedLabel(row.subtitle, 1, this);
      subtitle->setFont(homeFont(theme.textTheme.bodyMedium));
      subtitle->setTextColor(scheme_.onSurfaceVariant);
      texts->addWidget(subtitle);
    }
    layout->addLayout(texts, 1);
    // Lets clicks on the labels and the icon fall through to the button. It must come after the
    // children are made, since it reaches only those that exist now.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  // Paints just the highlight, and nothing while the row is neither hovered nor focused; the child
  // widgets draw over it.
  void paintEvent(QPaintEvent*) override {
    if (!underMouse() && !hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(scheme_.onSurface, isDown() ? 0.12 : 0.08));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  void enterEvent(QEnterEvent* e) override {
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }

 private:
  ColorScheme scheme_;
};

class SeriesListDialog : public projects::HomeDialog {
 public:
  // `context` serves only to work out the width here; it is not made the dialog's parent.
  SeriesListDialog(const ThemeData& theme, const QString& title, const std::vector<SeriesListRow>& rows,
                   std::function<void(const QString&)> onChosen, QWidget* context)
      : HomeDialog(theme) {
    setTitle(title);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const SeriesListRow& row : rows) {
      auto* button = new SeriesListRowButton(row, theme, list);
      column->addWidget(button);
      // The key and the callback are captured by value, because `rows` belongs to the caller and
      // may be gone by the time a row is clicked.
      connect(button, &QAbstractButton::clicked, this, [this, key = row.key, onChosen] {
        // Closing comes first, so the callback runs with this dialog out of the way and can open
        // another.
        accept();
        if (onChosen) onChosen(key);
      });
    }
    column->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A fixed height keeps the dialog the same size for short and long lists. At the least row
    // height of 56, five rows take 280 and fit, while a sixth makes 336 and the list scrolls.
    scroll->setFixedHeight(300);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    const DialogWidthConstraints widths = responsiveDialogConstraints(context);
    scroll->setMinimumWidth(static_cast<int>(widths.minWidth));
    bodyLayout()->addWidget(scroll);
    // Cancelling only rejects the dialog, so `onChosen` is not called.
    connect(addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, this, &QDialog::reject);
  }
};

}  // namespace

// The callback may be empty, in which case choosing a row just closes the dialog.
QDialog* showSeriesListDialog(QWidget* context, const ThemeData& theme, const QString& title,
                              const std::vector<SeriesListRow>& rows, std::function<void(const QString& key)> onChosen) {
  auto* dialog = new SeriesListDialog(theme, title, rows, std::move(onChosen), context);
  projects::showHomeDialog(context, dialog, theme);
  return dialog;
}

}  // namespace tellwick::series
