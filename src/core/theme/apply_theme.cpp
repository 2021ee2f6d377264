/*
 * Translates a ThemeData into a palette, a style sheet and a Fusion-based proxy style, and
 * installs them on the application. The sheet is gathered as text in one Rules object that the add
 * functions append to in turn; between rules of equal weight the later one wins, so the order of
 * calls is part of the result. Overlays meant for a known background are mostly flattened with
 * over() before they are written out. ThemeStyle paints its indicators and focus marks from the
 * roles toPalette fills, so a changed role also changes those marks.
 */
#include "core/theme/apply_theme.h"
#include "core/theme/color_style.h"

#include "core/theme/theme_data.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace tellwick {

namespace {

// Composites a translucent colour over an opaque one.
QColor over(const QColor& base, const QColor& layer) {
  // Each channel is a weighted mean. Black at alpha 0x61 (97/255, about 0.38) over white gives 1 *
  // 0.62 + 0 * 0.38 = 0.62, a mid grey. The alpha of base is ignored and the result is opaque, so
  // base should be opaque for the mix to match the screen.
  const double a = layer.alphaF();
  auto mix = [a](double b, double l) { return b * (1 - a) + l * a; };
  return QColor::fromRgbF(mix(base.redF(), layer.redF()), mix(base.greenF(), layer.greenF()),
                          mix(base.blueF(), layer.blueF()), 1.0);
}

// Style sheets take rgba() with an alpha of 0..255.
QString px(double value) { return QString::number(qMax(0.0, value), 'g', 6) + QStringLiteral("px"); }

// Gives the value of a border property without its name, so a side that is none still completes
// the declaration.
QString border(const BorderSide& side) {
  if (side.isNone()) return QStringLiteral("none");
  return px(side.width) + QStringLiteral(" solid ") + cssColor(side.color);
}

// Counts a none side as zero whatever its width field holds, so padding is not reduced for a
// border that is not drawn.
double widthOf(const BorderSide& side) { return side.isNone() ? 0 : side.width; }

// A family name as a quoted style-sheet string; quotes and escapes in a
// user-chosen font name must not end the string.
QString family(const QString& name) {
  // The characters are dropped, not escaped: a name such as A"B;C comes out as "ABC".
  QString clean = name;
  clean.remove(QLatin1Char('"')).remove(QLatin1Char('\\')).remove(QLatin1Char(';'));
  clean.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
  return QLatin1Char('"') + clean + QLatin1Char('"');
}

// Returns bare declarations, the last one ended by a semicolon, to be placed in the body of a
// rule. The colour of the style is not carried over; callers write it themselves.
QString font(const TextStyle& style) {
  return QStringLiteral("font-family: %1; font-size: %2; font-weight: %3;")
      .arg(family(style.fontFamily), px(style.fontSize))
      .arg(style.fontWeight);
}

// Style sheet text under construction. Rules are kept in the order they are added, and neither
// selector nor body is checked, so callers must pass complete declarations.
struct Rules {
  QString text;
  void add(const QString& selector, const QString& body) {
    text += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
  }
};

// Keeps a control's content still when its border thickens on focus.
QString padding(double vertical, double horizontal, double borderWidth) {
  // Border and padding together stay equal to the requested inset: 8 with a 1 px border gives 7px,
  // with a 2 px border 6px. px() stops at zero, so a border wider than the inset does move the
  // content.
  return QStringLiteral("padding: %1 %2;").arg(px(vertical - borderWidth), px(horizontal - borderWidth));
}

// Writes the resting rule of one kind of button and then its states. The state rules weigh the
// same, so where several apply the later one wins: a pressed button is also hovered, and shows the
// pressed fill because that rule follows.
void addButton(Rules& r, const QString& selector, const ThemeData& t, const ButtonTheme& b) {
  const ColorScheme& s = t.colorScheme;
  const double bw = widthOf(b.side);
  // At least 2 px, and never thinner than the resting border: a 1 px side becomes 2 on focus, a 3
  // px side stays 3 and changes only its colour.
  const BorderSide focus{s.primary, qMax(2.0, bw)};
  const int hoverAlpha = t.hoverColor.alpha();
  const int pressAlpha = t.highlightColor.alpha();
  const bool opaque = b.backgroundColor.alpha() == 255;
  // Only the alpha of the theme's hover and highlight colours is used; the tint itself is the
  // button's text colour. A state's background replaces the resting one instead of lying on top of
  // it, so on an opaque button the tint has to be mixed into the fill first. Otherwise the
  // translucent tint becomes the whole background.
  auto layered = [&](int alpha) {
    const QColor layer = withAlpha(b.foregroundColor, alpha);
    return opaque ? over(b.backgroundColor, layer) : layer;
  };

  r.add(selector, QStringLiteral("background-color: %1; color: %2; border: %3; border-radius: %4; %5 %6")
                      .arg(cssColor(b.backgroundColor), cssColor(b.foregroundColor), border(b.side), px(b.borderRadius),
                           padding(b.paddingVertical, b.paddingHorizontal, bw), font(t.textTheme.labelLarge)));
  // With an alpha of zero the resting fill is repeated, because on a button that is not opaque
  // layered(0) would swap its fill for full transparency.
  r.add(selector + QStringLiteral(":hover"),
        QStringLiteral("background-color: %1;").arg(cssColor(hoverAlpha ? layered(hoverAlpha) : b.backgroundColor)));
  r.add(selector + QStringLiteral(":pressed"),
        QStringLiteral("background-color: %1;").arg(cssColor(pressAlpha ? layered(pressAlpha) : b.backgroundColor)));
  // Border and padding have to change in the same rule, or the label would shift when the button
  // gains focus.
  r.add(selector + QStringLiteral(":focus"),
        QStringLiteral("border: %1; %2").arg(border(focus), padding(b.paddingVertical, b.paddingHorizontal,
                                                                     focus.width)));
  // Both are mixed over the page colour and come out opaque: the text is onSurface at 97/255,
  // about 38 %, the fill at 31/255, about 12 %. A button without an opaque fill stays transparent.
  // The border is not mentioned, so the resting one remains.
  const QColor disabledText = over(t.scaffoldBackgroundColor, withAlpha(s.onSurface, 0x61));
  const QColor disabledFill = opaque ? over(t.scaffoldBackgroundColor, withAlpha(s.onSurface, 0x1F))
                                     : QColor(Qt::transparent);
  r.add(selector + QStringLiteral(":disabled"),
        QStringLiteral("background-color: %1; color: %2;").arg(cssColor(disabledFill), cssColor(disabledText)));
}

void addInputs(Rules& r, const ThemeData& t) {
  const ColorScheme& s = t.colorScheme;
  const InputDecorationTheme& in = t.inputDecorationTheme;
  const QString fields = QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox");
  // A state belongs to a single selector, so it is appended to each name: ":focus" gives
  // "QLineEdit:focus, QTextEdit:focus, ...". Added once to the joined list it would reach only the
  // last name, and the others would take the focus border at rest.
  auto each = [&](const QString& state) {
    QStringList parts = fields.split(QStringLiteral(", "));
    for (QString& p : parts) p += state;
    return parts.join(QStringLiteral(", "));
  };
  const QColor fill = in.filled ? in.fillColor : QColor(Qt::transparent);
  constexpr double kInsetV = 8;
  constexpr double kInsetH = 12;
  r.add(fields, QStringLiteral("background-color: %1; color: %2; border: %3; border-radius: %4; %5 "
                               "selection-background-color: %6; selection-color: %7; %8")
                    .arg(cssColor(fill), cssColor(s.onSurface), border(in.enabledBorder), px(in.borderRadius),
                         padding(kInsetV, kInsetH, widthOf(in.enabledBorder)), cssColor(s.primary), cssColor(s.onPrimary),
                         font(t.textTheme.bodyLarge)));
  // Padding is written again with each border, since it is computed from that border's width.
  r.add(each(QStringLiteral(":focus")), QStringLiteral("border: %1; %2").arg(
                                            border(in.focusedBorder),
                                            padding(kInsetV, kInsetH, widthOf(in.focusedBorder))));
  // Mixing needs a visible base, so a fully transparent fill is replaced by the page colour that
  // shows through it.
  r.add(each(QStringLiteral(":disabled")),
        QStringLiteral("color: %1; border: %2; %3")
            .arg(cssColor(over(fill.alpha() ? fill : t.scaffoldBackgroundColor, withAlpha(s.onSurface, 0x61))),
                 border(in.disabledBorder), padding(kInsetV, kInsetH, widthOf(in.disabledBorder))));
}

void addMenus(Rules& r, const ThemeData& t) {
  const ColorScheme& s = t.colorScheme;
  const DividerTheme& d = t.dividerTheme;
  // E-ink panels show no faint overlay, so the selected entry is inverted.
  const bool eink = t.extension.isEink;
  // The two colours are chosen as a pair: the inverted background needs the inverted text, while
  // the 12 % tint leaves the text as it was.
  const QColor selectedBack = eink ? s.onSurface : over(s.surfaceContainer, withAlpha(s.onSurface, 0x1F));
  const QColor selectedText = eink ? s.surfaceContainer : s.onSurface;
  // The outline is never thinner than 1 px, while the separator keeps the divider's own thickness:
  // a divider of 0 gives a 1px outline and a 0px separator.
  r.add(QStringLiteral("QMenu"), QStringLiteral("background-color: %1; color: %2; border: %3 solid %4; "
                                                "border-radius: 4px; padding: 4px 0px; %5")
                                     .arg(cssColor(s.surfaceContainer), cssColor(s.onSurface), px(qMax(1.0, d.thickness)),
                                          cssColor(d.color), font(t.textTheme.bodyMedium)));
  r.add(QStringLiteral("QMenu::item"), QStringLiteral("background-color: transparent; padding: 8px 24px 8px 12px;"));
  r.add(QStringLiteral("QMenu::item:selected"),
        QStringLiteral("background-color: %1; color: %2;").arg(cssColor(selectedBack), cssColor(selectedText)));
  r.add(QStringLiteral("QMenu::item:disabled"),
        QStringLiteral("color: %1;").arg(cssColor(over(s.surfaceContainer, withAlpha(s.onSurface, 0x61)))));
  r.add(QStringLiteral("QMenu::separator"), QStringLiteral("height: %1; background-color: %2; margin: 4px 0px;")
                                                .arg(px(d.thickness), cssColor(d.color)));
}

void addScrollBars(Rules& r, const ThemeData& t) {
  const ColorScheme& s = t.colorScheme;
  const bool eink = t.extension.isEink;
  // Outside e-ink the handle keeps one colour and gains alpha under the pointer, from 97/255 to
  // 153/255. E-ink changes the colour itself, from the divider's to onSurface.
  const QColor handle = eink ? t.dividerTheme.color : withAlpha(s.onSurfaceVariant, 0x61);
  const QColor handleHover = eink ? s.onSurface : withAlpha(s.onSurfaceVariant, 0x99);
  r.add(QStringLiteral("QScrollBar:vertical"), QStringLiteral("background: transparent; width: 12px; margin: 0px;"));
  r.add(QStringLiteral("QScrollBar:horizontal"), QStringLiteral("background: transparent; height: 12px; margin: 0px;"));
  // A 12 px bar less a 2 px margin on both sides leaves a handle 8 px wide, which the 4 px radius
  // rounds off completely. The minimum length keeps it easy to grab when the content is very long.
  r.add(QStringLiteral("QScrollBar::handle:vertical"),
        QStringLiteral("background-color: %1; min-height: 32px; border-radius: 4px; margin: 2px;").arg(cssColor(handle)));
  r.add(QStringLiteral("QScrollBar::handle:horizontal"),
        QStringLiteral("background-color: %1; min-width: 32px; border-radius: 4px; margin: 2px;").arg(cssColor(handle)));
  r.add(QStringLiteral("QScrollBar::handle:hover"), QStringLiteral("background-color: %1;").arg(cssColor(handleHover)));
  // Line buttons without size leave the full length of the bar to the handle.
  r.add(QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line"),
        QStringLiteral("width: 0px; height: 0px; border: none; background: none;"));
  r.add(QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page"), QStringLiteral("background: none;"));
}

void addAppBar(Rules& r, const ThemeData& t) {
  const AppBarTheme& a = t.appBarTheme;
  const BorderSide checked{a.foregroundColor, qMax(1.0, t.dividerTheme.thickness)};
  r.add(QStringLiteral("QToolBar"), QStringLiteral("background-color: %1; color: %2; border: none; "
                                                   "spacing: 4px; padding: 4px 8px;")
                                        .arg(cssColor(a.backgroundColor), cssColor(a.foregroundColor)));
  r.add(QStringLiteral("QToolBar QToolButton"),
        QStringLiteral("background-color: transparent; color: %1; border: none; border-radius: 8px; padding: 8px;")
            .arg(cssColor(a.actionsIconColor)));
  // Buttons rest on a transparent background, so a hover alpha of zero needs no rule at all.
  if (t.hoverColor.alpha()) {
    r.add(QStringLiteral("QToolBar QToolButton:hover"),
          QStringLiteral("background-color: %1;").arg(cssColor(withAlpha(a.foregroundColor, t.hoverColor.alpha()))));
  }
  // E-ink marks the button with an outline instead of a tint. The padding gives up what the border
  // takes, so a 1 px border lowers it from 8px to 7px and the icon stays in place. Both variants
  // follow the hover rule and so win over it where they set the same property.
  if (t.extension.isEink) {
    r.add(QStringLiteral("QToolBar QToolButton:checked, QToolBar QToolButton:pressed"),
          QStringLiteral("border: %1; padding: %2;").arg(border(checked), px(8 - checked.width)));
  } else {
    r.add(QStringLiteral("QToolBar QToolButton:checked, QToolBar QToolButton:pressed"),
          QStringLiteral("background-color: %1;").arg(cssColor(withAlpha(a.foregroundColor, t.highlightColor.alpha()))));
  }
  r.add(QStringLiteral("QToolBar::separator"), QStringLiteral("background-color: %1; width: %2; margin: 8px 4px;")
                                                   .arg(cssColor(t.dividerTheme.color), px(t.dividerTheme.thickness)));
  // The object name limits the rule to the title, so other labels placed in a tool bar do not take
  // its font.
  r.add(QStringLiteral("QToolBar QLabel#") + QLatin1String(kAppBarTitleObjectName),
        QStringLiteral("color: %1; background: transparent; %2")
            .arg(cssColor(a.titleTextStyle.color), font(a.titleTextStyle)));
}

// Fusion, with check boxes and radio buttons drawn from the palette roles:
// Fusion outlines them with a darkened window colour, which vanishes on the
// black and near-black pages of the dark looks.
class ThemeStyle : public QProxyStyle {
 public:
  // QProxyStyle takes ownership of the Fusion instance.
  ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  // One size for both kinds keeps check boxes and radio buttons aligned in a list. The fixed
  // insets in drawPrimitive are proportioned to it, so change them together.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight: return 18;
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_FrameFocusRect) {
      // Only once the keyboard moved the focus, as Fusion does: a click leaves no ring.
      if (option->state & State_KeyboardFocusChange) drawFocusMark(option, painter, widget);
      // Returns with or without a ring, so the base style cannot add its own focus rectangle.
      return;
    }
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    const QPalette& pal = option->palette;
    const bool enabled = option->state & State_Enabled;
    // State_NoChange is the partly checked state of a tristate box. It counts as on here, which
    // gives it the filled box; the dash is chosen further down.
    const bool on = option->state & (State_On | State_NoChange);
    // The group is named outright instead of using the palette's current one, so indicators in an
    // inactive window look the same as in an active one.
    const QColor mark = pal.color(enabled ? QPalette::Active : QPalette::Disabled,
                                  on ? QPalette::Highlight : QPalette::Text);
    // An 18 px indicator leaves a box of 16. Outlines move in by another 1, because a 2 px pen
    // straddles its path and would otherwise reach outside the box.
    const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (element == PE_IndicatorRadioButton) {
      painter->setPen(QPen(mark, 2));
      painter->setBrush(Qt::NoBrush);
      painter->drawEllipse(box.adjusted(1, 1, -1, -1));
      if (on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        // In a box of 16 the dot is 16 - 9 = 7 px across, inside a ring whose inner edge is 12 px
        // across, so a clear gap remains.
        painter->drawEllipse(box.adjusted(4.5, 4.5, -4.5, -4.5));
      }
    } else if (!on) {
      painter->setPen(QPen(mark, 2));
      painter->setBrush(Qt::NoBrush);
      painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    } else {
      painter->setPen(Qt::NoPen);
      painter->setBrush(mark);
      // Without a pen nothing extends past the path, so the full box is used and matches the outer
      // size of the unchecked outline.
      painter->drawRoundedRect(box, 2, 2);
      painter->setPen(QPen(pal.color(QPalette::HighlightedText), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // The strokes are fractions of the box and scale with it. At 16 px the tick runs from about
      // (3.5, 8.3) through (6.7, 11.5) to (12.5, 4.8).
      const double w = box.width(), h = box.height();
      const QPointF o = box.topLeft();
      if (option->state & State_NoChange) {
        painter->drawLine(o + QPointF(w * 0.25, h * 0.5), o + QPointF(w * 0.75, h * 0.5));
      } else {
        QPainterPath tick;
        tick.moveTo(o + QPointF(w * 0.22, h * 0.52));
        tick.lineTo(o + QPointF(w * 0.42, h * 0.72));
        tick.lineTo(o + QPointF(w * 0.78, h * 0.30));
        // The brush still holds the mark colour, so the area drawPath fills under the tick blends
        // into the box and only the stroke shows.
        painter->drawPath(tick);
      }
    }
    painter->restore();
  }

  // Fusion marks a focused slider only by tinting its outline, which on the
  // sepia page is nearly the colour it had: the handle is filled with the mark
  // inside a ring, as a slider is too low for a ring outside its handle.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    // The base style paints first, so the mark lies on top of the finished handle.
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_Slider || !(option->state & State_HasFocus) || !(option->state & State_KeyboardFocusChange)) {
      return;
    }
    const QPalette& pal = option->palette;
    const QColor mark = clearestColor({pal.color(QPalette::Highlight), pal.color(QPalette::WindowText)},
                                      {pal.color(QPalette::Window)});
    // Asking for the sub-control rectangle keeps the mark on the handle at any slider value and
    // orientation.
    const QRectF handle = subControlRect(CC_Slider, option, SC_SliderHandle, widget);
    const QRectF inside = QRectF(option->rect).adjusted(1, 1, -1, -1);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(mark, 2));
    painter->setBrush(mark);
    // The intersection keeps the pen within the slider's own rectangle even where the handle
    // reaches its edge; a stroke beyond it could be cut off.
    painter->drawRoundedRect(handle.adjusted(1, 1, -1, -1).intersected(inside), 3, 3);
    painter->restore();
  }

 private:
  // The keyboard's mark: on a button a ring just inside its border in the
  // colour of its text (which its fill is made to carry), so a filled button
  // shows it as clearly as a flat one; elsewhere a ring in the clearer of the
  // accent and the text colour.
  static void drawFocusMark(const QStyleOption* option, QPainter* painter, const QWidget* widget) {
    const QPalette& pal = option->palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    // qobject_cast gives null for a null widget too, so painting without a widget takes the
    // general branch.
    if (qobject_cast<const QPushButton*>(widget)) {
      const QColor mark = clearestColor({pal.color(QPalette::ButtonText), pal.color(QPalette::WindowText)},
                                        {pal.color(QPalette::Button)});
      painter->setPen(QPen(mark, 2));
      // Measured from the widget's outer edge, not from option->rect. With an inset of 3 the 2 px
      // pen covers the band from 2 to 4 px, directly inside a 2 px focus border.
      painter->drawRoundedRect(QRectF(widget->rect()).adjusted(3, 3, -3, -3), 4, 4);
    } else {
      const QColor mark = clearestColor({pal.color(QPalette::Highlight), pal.color(QPalette::WindowText)},
                                        {pal.color(QPalette::Window)});
      painter->setPen(QPen(mark, 2));
      painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 3, 3);
    }
    painter->restore();
  }
};

}  // namespace

QPalette toPalette(const ThemeData& theme) {
  const ColorScheme& s = theme.colorScheme;
  // Most translucent roles are mixed over the page. AlternateBase and PlaceholderText are mixed
  // over surface instead, because they are seen on Base.
  const QColor page = theme.scaffoldBackgroundColor;
  QPalette p;
  // Setting without a group fills active, inactive and disabled alike; the
  // disabled group is then overridden below.
  p.setColor(QPalette::Window, page);
  p.setColor(QPalette::WindowText, s.onSurface);
  p.setColor(QPalette::Base, s.surface);
  p.setColor(QPalette::AlternateBase, over(s.surface, withAlpha(s.onSurface, 0x0A)));
  p.setColor(QPalette::Text, s.onSurface);
  p.setColor(QPalette::Button, s.surfaceContainerLow);
  p.setColor(QPalette::ButtonText, s.onSurface);
  p.setColor(QPalette::BrightText, s.error);
  // ThemeStyle fills a checked box with Highlight and draws the tick in HighlightedText, so these
  // two must contrast with each other.
  p.setColor(QPalette::Highlight, s.primary);
  p.setColor(QPalette::HighlightedText, s.onPrimary);
  p.setColor(QPalette::ToolTipBase, s.inverseSurface);
  p.setColor(QPalette::ToolTipText, s.onInverseSurface);
  p.setColor(QPalette::PlaceholderText, over(s.surface, withAlpha(s.onSurfaceVariant, 0x99)));
  p.setColor(QPalette::Link, s.primary);
  p.setColor(QPalette::LinkVisited, s.primary);
  // Frames, bevels and lines the style draws.
  p.setColor(QPalette::Light, over(page, withAlpha(s.surface, 0x80)));
  p.setColor(QPalette::Midlight, theme.dividerTheme.color.alpha() == 255 ? theme.dividerTheme.color
                                                                        : over(page, theme.dividerTheme.color));
  p.setColor(QPalette::Mid, over(page, withAlpha(s.outline, 0x80)));
  p.setColor(QPalette::Dark, s.outline);
  p.setColor(QPalette::Shadow, s.shadow);

  const QColor disabledText = over(page, withAlpha(s.onSurface, 0x61));
  // HighlightedText is included because the disabled Highlight below is only a faint tint of the
  // page, on which a colour meant for primary could vanish.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                   QPalette::HighlightedText, QPalette::PlaceholderText}) {
    p.setColor(QPalette::Disabled, role, disabledText);
  }
  p.setColor(QPalette::Disabled, QPalette::Highlight, over(page, withAlpha(s.onSurface, 0x1F)));
  p.setColor(QPalette::Disabled, QPalette::Button, over(page, withAlpha(s.onSurface, 0x1F)));
  return p;
}

// Only builds the text; nothing changes on screen until applyTheme sets it.
QString toStyleSheet(const ThemeData& theme) {
  const ColorScheme& s = theme.colorScheme;
  Rules r;

  r.add(QStringLiteral("QToolTip"), QStringLiteral("background-color: %1; color: %2; border: %3; "
                                                   "border-radius: 4px; padding: 4px 8px; %4")
                                        .arg(cssColor(s.inverseSurface), cssColor(s.onInverseSurface),
                                             theme.extension.isEink ? border(theme.snackBarTheme.side)
                                                                    : QStringLiteral("none"),
                                             font(theme.textTheme.bodySmall)));

  addButton(r, QStringLiteral("QPushButton"), theme, theme.elevatedButtonTheme);
  // The first arg fills in the property name and leaves %2 open, so each use completes it:
  // "filled" gives QPushButton[variant="filled"]. The attribute makes these rules outweigh the
  // plain QPushButton ones in the same state.
  const QString variant = QStringLiteral("QPushButton[%1=\"%2\"]").arg(QLatin1String(kButtonVariantProperty));
  addButton(r, variant.arg(QStringLiteral("filled")), theme, theme.filledButtonTheme);
  addButton(r, variant.arg(QStringLiteral("outlined")), theme, theme.outlinedButtonTheme);
  addButton(r, variant.arg(QStringLiteral("text")), theme, theme.textButtonTheme);
  // Weighs the same as the variant rules, so a button that is both flat and "filled" gets the text
  // look, which comes later.
  addButton(r, QStringLiteral("QPushButton[flat=\"true\"]"), theme, theme.textButtonTheme);

  addInputs(r, theme);

  r.add(QStringLiteral("QCheckBox, QRadioButton"),
        QStringLiteral("color: %1; spacing: 8px; %2").arg(cssColor(s.onSurface), font(theme.textTheme.bodyMedium)));
  r.add(QStringLiteral("QCheckBox:disabled, QRadioButton:disabled"),
        QStringLiteral("color: %1;").arg(cssColor(over(theme.scaffoldBackgroundColor, withAlpha(s.onSurface, 0x61)))));

  addMenus(r, theme);
  addScrollBars(r, theme);
  addAppBar(r, theme);

  const CardTheme& c = theme.cardTheme;
  // A type selector also matches subclasses, so a QLabel with the property set is drawn as a card
  // too.
  r.add(QStringLiteral("QFrame[%1=\"true\"]").arg(QLatin1String(kCardProperty)),
        QStringLiteral("background-color: %1; border: %2; border-radius: %3;")
            .arg(cssColor(c.color), border(c.side), px(c.borderRadius)));
  return r.text;
}

// The first call installs ThemeStyle, which the application then owns; later calls find it in
// place and replace only palette, font and sheet.
void applyTheme(QApplication& app, const ThemeData& theme) {
  // While a style sheet is set, widgets keep the palette they were polished
  // with, and style() answers the sheet's wrapper: clear it first.
  app.setStyleSheet(QString());
  // Fusion paints every control from the palette; platform styles partly
  // ignore it. Changing the style resets the palette, so it comes before it.
  if (dynamic_cast<ThemeStyle*>(QApplication::style()) == nullptr) QApplication::setStyle(new ThemeStyle);
  QApplication::setPalette(toPalette(theme));
  QApplication::setFont(toFont(theme.textTheme.bodyMedium));
  // Comes last, so that widgets are polished with the new palette and font already in place.
  app.setStyleSheet(toStyleSheet(theme));
}

}  // namespace tellwick
