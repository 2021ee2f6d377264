/*
 * Builds the project search panel out of widgets: query field, option chips, replace row, title
 * hits, a stack of status views and the scrolling result list. User input leaves the panel as
 * events added to the shared bloc, and the answer comes back through its stream into render, which
 * picks the one view that fits the state. The query, options and replacement live in the panel's
 * own widgets and flags until an event carries them off, so updateReplaceAll keeps comparing them
 * with the state that was last searched. Result rows are made in batches by the list as it
 * scrolls, and replacing goes through a confirmation dialog before any event is sent.
 */
#include "features/find_replace/presentation/project_search_panel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/text_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/find_replace/bloc/project_search_bloc.h"
#include "core/widgets/dialog_parts.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::find_replace {

// Named, not anonymous: the results list, declared in the header, holds these.
namespace search_panel_parts {

// All three carry alpha 0x40, 64 of 255 or about a quarter, so whatever lies behind the text still
// shows through the highlight.
const QColor kMatchHighlight = QColor::fromRgba(0x40FFEB3B);
const QColor kReplacementHighlight = QColor::fromRgba(0x4081C784);
const QColor kDeleteHighlight = QColor::fromRgba(0x40EF5350);
// Documents that may still be waiting before the index line is worth showing; with this many or
// fewer left, showIndexProgress hides it.
constexpr int kIndexLineThreshold = 20;
// Rows made at a time; more are made as the list scrolls near its end.
constexpr int kRowsPerBatch = 150;

// Scales the alpha the colour already has instead of setting one, so a translucent ink stays in
// proportion: alpha 1.0 becomes 0.7, alpha 0.5 becomes 0.35.
QColor searchDimmed(const QColor& color) {
  QColor c = color;
  c.setAlphaF(c.alphaF() * 0.7F);
  return c;
}

// Puts quotes around the text so that leading or trailing spaces can be seen. Quotes inside the
// text are left as they are, so the result is for display only.
QString quotedText(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// A stretch of a highlighted line.
struct TextRun {
  // Runs carry no offsets of their own: a run's place follows from the lengths of the runs before
  // it, so their order is the order of the text.
  QString text;
  bool bold = false;
  QColor background;  // invalid: none
  bool dimmed = false;
};

// Runs of plain text with their own weight and highlight, wrapped to the
// width and cut with an ellipsis after `maxLines` (0: no limit). Nothing in
// the text is read as markup.
class HighlightedText final : public QLabel {
 public:
  // The joined runs become the label's text, and formats() later counts offsets into that same
  // text. Calling setText from outside would therefore shift every highlight, because runs_ would
  // no longer add up to what is shown.
  HighlightedText(std::vector<TextRun> runs, const QFont& font, const QColor& ink, int maxLines, QWidget* parent)
      : QLabel(parent), runs_(std::move(runs)), ink_(ink), maxLines_(maxLines) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    QString joined;
    for (const TextRun& r : runs_) joined += r.text;
    setText(joined);
    // What is highlighted, and how, for assistive checks and tests.
    QStringList highlights;
    // One entry per highlighted run in the form text|#AARRGGBB, for example cat|#40ffeb3b for a
    // match. Runs without a background are left out.
    for (const TextRun& r : runs_) {
      if (r.background.isValid()) highlights << r.text + QLatin1Char('|') + r.background.name(QColor::HexArgb);
    }
    setProperty("highlights", highlights);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The two-argument setSizePolicy above replaces the whole policy, so the height-for-width flag
    // has to be set on a copy afterwards and written back.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  // Measures with the same routine that paints, so the height a layout reserves and the lines
  // drawn at that width cannot drift apart.
  int heightForWidth(int width) const override { return layoutLines(width, nullptr); }
  QSize sizeHint() const override {
    // Asks for the text on one line plus 8 pixels of slack, but never more than 560. A text 900
    // pixels long hints 560 and the height its wrapped lines need there.
    const int width = std::min(560, QFontMetrics(font()).horizontalAdvance(text()) + 8);
    return {width, heightForWidth(width)};
  }
  QSize minimumSizeHint() const override { return {40, QFontMetrics(font()).height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    layoutLines(width(), &painter);
  }

 private:
  // Turns the runs into ranges laid end to end: runs of 3, 5 and 2 characters give the ranges 0+3,
  // 3+5 and 8+2. Offsets are UTF-16 units, as QTextLayout expects them.
  QList<QTextLayout::FormatRange> formats() const {
    QList<QTextLayout::FormatRange> out;
    int at = 0;
    for (const TextRun& r : runs_) {
      QTextLayout::FormatRange range;
      range.start = at;
      range.length = static_cast<int>(r.text.size());
      range.format.setForeground(r.dimmed ? searchDimmed(ink_) : ink_);
      if (r.bold) range.format.setFontWeight(QFont::Bold);
      if (r.background.isValid()) range.format.setBackground(r.background);
      out << range;
      at += range.length;
    }
    return out;
  }

  // Lays the text out at `width`; draws it when given a painter. Returns the height.
  int layoutLines(int width, QPainter* painter) const {
    QString shown = text();
    // QTextLayout breaks lines at U+2028, not at a newline. The swap is one character for one, so
    // the offsets from formats() still fit the shown text.
    shown.replace(QLatin1Char('\n'), QChar(0x2028));
    QTextLayout layout(shown, font());
    layout.setFormats(formats());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font());
    // Measured up front because room for the ellipsis must be kept before it is known whether the
    // text will be cut.
    const qreal ellipsis = metrics.horizontalAdvance(QChar(0x2026));
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    bool cut = false;
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      const bool last = maxLines_ > 0 && lines + 1 == maxLines_;
      // Only the last allowed line is narrowed. With a width of 300, an ellipsis of 9 and two
      // lines allowed, the first wraps at 300 and the second at 291. The lower bound of 1 covers
      // widths smaller than the ellipsis.
      line.setLineWidth(std::max<qreal>(1, last ? width - ellipsis : width));
      line.setPosition(QPointF(0, y));
      y += line.height();
      ++lines;
      if (last) {
        // Text left over after the last allowed line means something was cut. A text that ends
        // exactly on that line gets no ellipsis, though the line was narrowed all the same.
        cut = line.textStart() + line.textLength() < shown.size();
        break;
      }
    }
    layout.endLayout();
    if (painter) {
      layout.draw(painter, QPointF(0, 0));
      // The ellipsis is painted separately and is no part of the layout's text. It starts where
      // the line's visible text ends and sits on the same baseline, in the plain ink whatever the
      // last run looked like.
      if (cut && layout.lineCount() > 0) {
        const QTextLine line = layout.lineAt(layout.lineCount() - 1);
        painter->setPen(ink_);
        painter->setFont(font());
        painter->drawText(QPointF(line.naturalTextWidth(), line.y() + line.ascent()), QString(QChar(0x2026)));
      }
    }
    // Rounded up so that a fractional line height does not clip the bottom pixel row, and never
    // less than one line of the font.
    return static_cast<int>(std::ceil(std::max(y, metrics.height())));
  }

  std::vector<TextRun> runs_;
  QColor ink_;
  int maxLines_;
};

// Starts from the system's fixed-width font, so the family follows the platform and only the size
// is chosen here.
QFont searchMonospace(int pointSize) {
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(pointSize);
  return mono;
}

// Forces plain text after styling. Labels here show document titles, queries and error messages,
// and with QLabel's automatic detection a title such as <b>One</b> would be rendered as markup
// instead of being shown as typed.
void setLabelStyle(QLabel* label, const TextStyle& style, const QColor& color, int weight = 0) {
  projects::styleLabel(label, style, color, weight);
  label->setTextFormat(Qt::PlainText);
}

// The shared shell of both confirmation dialogs. It paints its own panel over a translucent
// window, and callers add their content to column(), below the title the constructor has already
// put there.
class StandaloneDialog : public QDialog {
 public:
  StandaloneDialog(const QString& title, const ThemeData& theme) : theme_(theme) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(title);
    column_ = projects::dialogColumn(this);
    column_->addWidget(projects::dialogTitle(title, theme, this));
  }
  QVBoxLayout* column() const { return column_; }

 protected:
  // With the translucent background attribute Qt fills nothing behind the widget, so the panel
  // drawn here is the dialog's only background.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintInWindowPanel(painter, rect(), theme_);
  }

 private:
  ThemeData theme_;
  QVBoxLayout* column_ = nullptr;
};

}  // namespace search_panel_parts

using namespace search_panel_parts;

// A chip that shows its state: selected (filled) or not (outlined).
class SearchOptionChip final : public QAbstractButton {
 public:
  // Chips start checkable. The replace chip has that switched off by the panel, so isChecked stays
  // false for it and its state shows only in the icon.
  SearchOptionChip(const QString& label, const QString& icon, const QString& tooltip, const ThemeData& theme,
                   QWidget* parent)
      : QAbstractButton(parent), icon_(icon), theme_(theme) {
    setText(label);
    setToolTip(tooltip);
    setAccessibleName(label);
    setAccessibleDescription(tooltip);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  // Takes an icon font name rather than a QIcon, and hides QAbstractButton::setIcon for calls made
  // through this type. The replace chip uses it to switch between an outlined and a filled icon.
  void setIcon(const QString& icon, bool outlined) {
    icon_ = icon;
    outlined_ = outlined;
    update();
  }
  // Must agree with paintEvent: 12 of padding, an 18 pixel icon and a gap of 6 put the label at x
  // = 36, and another 12 close the right side. A label 40 pixels wide gives 88.
  QSize sizeHint() const override { return {24 + 18 + 6 + QFontMetrics(font()).horizontalAdvance(text()), 32}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& colors = theme_.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the 1 pixel outline on whole pixels; without it, antialiasing
    // would smear the line over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = isChecked();
    painter.setPen(on ? Qt::NoPen : QPen(colors.outline, 1));
    QColor fill = on ? colors.secondaryContainer : QColor(Qt::transparent);
    // A selected chip darkens its own fill a little, while an unselected one, having no fill, gets
    // a faint wash of the text colour. Holding the chip down looks the same as hovering over it.
    if (underMouse() || isDown()) {
      QColor hover = colors.onSurface;
      hover.setAlphaF(0.08F);
      fill = on ? fill.darker(105) : hover;
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 8, 8);
    const QColor ink = on ? colors.onSecondaryContainer : colors.onSurfaceVariant;
    painter.setPen(ink);
    fonts::paintIcon(painter, QRectF(12, (height() - 18) / 2.0, 18, 18), icon_, outlined_);
    painter.setPen(on ? colors.onSecondaryContainer : colors.onSurface);
    painter.setFont(font());
    painter.drawText(QRectF(36, 0, width() - 36 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus() && showsFocusRing(this)) {
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(colors.primary, 2));
      painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
    }
  }

 private:
  QString icon_;
  bool outlined_ = true;
  ThemeData theme_;
};

namespace search_panel_parts {

// One match: the context in monospace, the match highlighted, and while
// replace controls show a "Replace this match" button at its end.
class SearchResultRow final : public QAbstractButton {
 public:
  // The whole row is one button that jumps to the match, with the optional replace button as a
  // child. Whether that child exists is settled here for good, which is why the list rebuilds its
  // rows when the replace controls are toggled.
  SearchResultRow(const SearchResult& result, bool replaceShown, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), theme_(theme) {
    setObjectName(QStringLiteral("searchResultRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const QString before = result.contextBefore();
    const QString after = result.contextAfter();
    QString spoken = before + result.matchedText() + after;
    // Only the spoken name is flattened to one line; the visible text keeps its line breaks.
    spoken.replace(QLatin1Char('\n'), QLatin1Char(' '));
    setAccessibleName(QStringLiteral("Search match: ") + spoken.trimmed());
    setAccessibleDescription(replaceShown ? QStringLiteral("Press Enter to jump to this match. Replace button available.")
                                          : QStringLiteral("Press Enter to jump to this match."));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(44, 4, 8, 4);
    row->setSpacing(4);
    const QColor ink = theme.colorScheme.onSurface;
    // The surroundings are dimmed and only the match is bold and highlighted. Two lines are
    // allowed, and longer context ends in an ellipsis.
    text_ = new HighlightedText({{before, false, {}, true},
                                 {result.matchedText(), true, kMatchHighlight, false},
                                 {after, false, {}, true}},
                                searchMonospace(12), ink, 2, this);
    // Without this the label would be the widget under the pointer, and the cursor and presses
    // would depend on what it does with them. Now they go straight to the row.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text_, 1);
    if (replaceShown) {
      replace_ = new IconButton(QStringLiteral("find_replace"), false, QStringLiteral("Replace this match"), theme, this);
      replace_->setFixedSize(32, 32);
      replace_->setIconSize(18);
      row->addWidget(replace_, 0, Qt::AlignVCenter);
    }
  }
  // Null when the row was made without replace controls, so callers have to test it.
  QAbstractButton* replaceButton() const { return replace_; }
  // The width hint is fixed so that a long context does not ask for a wide row. The height comes
  // from the layout, which knows the text and the replace button.
  QSize sizeHint() const override { return {320, layout()->sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    // An idle row paints nothing of its own. The fill appears for hover, press or focus, and is
    // twice as strong with focus so that keyboard users can find the current row.
    if (!underMouse() && !isDown() && !hasFocus()) return;
    QPainter painter(this);
    QColor hover = theme_.colorScheme.onSurface;
    hover.setAlphaF(hasFocus() ? 0.12F : 0.06F);
    painter.fillRect(rect(), hover);
  }

 private:
  ThemeData theme_;
  HighlightedText* text_ = nullptr;
  IconButton* replace_ = nullptr;
};

// A document's header: expansion, document icon, title and match badge.
class DocumentGroupHeader final : public QAbstractButton {
 public:
  // The count is fixed when the header is made and stands for all matches of the document,
  // including those whose rows have not been made yet.
  DocumentGroupHeader(const QString& title, int count, const ThemeData& theme, QWidget* parent)
      : QAbstractButton(parent), title_(title), count_(count), theme_(theme) {
    setObjectName(QStringLiteral("documentResultGroupHeader"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(40);
    setAccessibleName(title + QStringLiteral(", ") + QString::number(count) + QStringLiteral(" matches"));
    setExpanded(true);
  }
  // Changes only the header's own look and its spoken hint. Hiding the rows is up to the click
  // handler in addGroup, which calls this first and then reads isExpanded.
  void setExpanded(bool expanded) {
    expanded_ = expanded;
    setAccessibleDescription(expanded ? QStringLiteral("Press to collapse results for this document")
                                      : QStringLiteral("Press to expand results for this document"));
    update();
  }
  bool isExpanded() const { return expanded_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ColorScheme& colors = theme_.colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
      QColor hover = colors.onSurface;
      hover.setAlphaF(0.06F);
      painter.fillRect(rect(), hover);
    }
    painter.setPen(colors.onSurfaceVariant);
    fonts::paintIcon(painter, QRectF(8, 10, 20, 20), expanded_ ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"),
                     false);
    fonts::paintIcon(painter, QRectF(32, 10, 20, 20), QStringLiteral("description"), true);
    QFont badgeFont = font();
    badgeFont.setPixelSize(11);
    badgeFont.setWeight(QFont::DemiBold);
    const QString badge = QString::number(count_);
    // At least 24 wide, so that a single digit still gives a proper pill: digits of 7 pixels need
    // 21 and get 24, digits of 20 pixels get 34.
    const int badgeWidth = std::max(24, QFontMetrics(badgeFont).horizontalAdvance(badge) + 14);
    const QRectF badgeBox(width() - 8 - badgeWidth, 10, badgeWidth, 20);
    QFont titleFont = toFont(theme_.textTheme.titleSmall);
    painter.setFont(titleFont);
    painter.setPen(colors.onSurface);
    // The title gets what lies between the icons and the badge, less a gap of 8. In a header 400
    // wide with a badge of 24, the badge starts at 368 and the title has 368 - 8 - 60 = 300 pixels
    // before it is elided.
    const QRectF titleBox(60, 0, badgeBox.left() - 8 - 60, height());
    painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(titleFont).elidedText(title_, Qt::ElideRight, static_cast<int>(titleBox.width())));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.secondaryContainer);
    painter.drawRoundedRect(badgeBox, 10, 10);
    painter.setPen(colors.onSecondaryContainer);
    painter.setFont(badgeFont);
    painter.drawText(badgeBox, Qt::AlignCenter, badge);
  }

 private:
  QString title_;
  int count_;
  bool expanded_ = true;
  ThemeData theme_;
};

}  // namespace search_panel_parts

// The header line and one group per document, rows made in batches as the
// list scrolls, so a query of tens of thousands of matches shows at once.
class SearchResultsList final : public QScrollArea {
 public:
  // Both callbacks are looked up when a row is clicked, not when it is made, so they can be set
  // after the list is built. An empty one makes the click do nothing.
  std::function<void(const SearchResult&)> onTap;
  std::function<void(const SearchResult&)> onReplace;

  SearchResultsList(const ThemeData& theme, QWidget* parent) : QScrollArea(parent), theme_(theme) {
    setObjectName(QStringLiteral("projectSearchResults"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(8, 8, 8, 8);
    column_->setSpacing(0);
    header_ = new QLabel(content);
    header_->setObjectName(QStringLiteral("projectSearchResultsHeader"));
    setLabelStyle(header_, theme.textTheme.titleSmall, theme.colorScheme.onSurfaceVariant, 600);
    header_->setContentsMargins(8, 4, 8, 8);
    column_->addWidget(header_);
    // The stretch stays the last item and takes the free space below a short list. addGroup relies
    // on it being there when it inserts at count() - 1.
    column_->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    // Scrolling is not the only reason to add rows. The range also changes when the viewport is
    // resized or a group is collapsed, and either can leave less than a screen of rows below.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fill(); });
  }

  QLabel* header() const { return header_; }

  // Starts the list over: old groups go, the cursor returns to the first match and the view to the
  // top. Groups the user had collapsed come back expanded.
  void showResults(const ProjectSearchState& state, bool replaceShown) {
    const QString text = searchResultsHeader(state.totalMatchCount, state.documentCount());
    // Setting an unchanged header again is avoided, so a rebuild with the same counts, such as
    // toggling the replace controls, does not change the accessible name.
    if (header_->text() != text) {
      header_->setText(text);
      // A name change is what screen readers announce (Qt 6.4 has no announcement event).
      header_->setAccessibleName(text);
    }
    clearGroups();
    // The list keeps its own result set because later batches read from it long after this call,
    // when the state passed in may be gone.
    results_ = state.resultsByDocument;
    replaceShown_ = replaceShown;
    nextDocument_ = 0;
    nextResult_ = 0;
    // Moving the bar emits valueChanged, which runs fill at once. The results and both cursors
    // must therefore already be the new ones by this point.
    verticalScrollBar()->setValue(0);
    addBatch();
    fill();
  }

  // A row gets its replace button only on construction, so a change rebuilds the list from the
  // state, and an unchanged flag returns early to keep the scroll position.
  void setReplaceShown(bool shown, const ProjectSearchState& state) {
    if (shown == replaceShown_) return;
    showResults(state, shown);
  }

 private:
  // Plain pointers to widgets that belong to the scroll content. The struct owns nothing, and
  // clearGroups is what deletes them.
  struct Group {
    DocumentGroupHeader* header = nullptr;
    QWidget* rows = nullptr;
    QVBoxLayout* rowColumn = nullptr;
  };

  void clearGroups() {
    // Deleted at once rather than later, so the column holds no leftovers when the next groups are
    // inserted. Deleting the rows widget takes its result rows and its layout with it.
    for (Group& g : groups_) {
      delete g.header;
      delete g.rows;
    }
    groups_.clear();
  }

  // Rows until the viewport is filled, or until the list nears its end as it scrolls.
  void fill() {
    QScrollBar* bar = verticalScrollBar();
    int guard = 0;
    // Adds rows while less than one viewport height is left below the visible part. With a
    // viewport of 600, a maximum of 5000 and a value of 4500, 500 is left and a batch is added.
    // The guard limits one call to 20 batches, or 3000 rows, in case the range does not grow.
    while (hasMore() && bar->maximum() - bar->value() < viewport()->height() && guard++ < 20) {
      addBatch();
      // New rows do not reach the scroll bar's maximum until the content is resized. Without this
      // step the loop would keep comparing with the old range and add batches nobody needs yet.
      widget()->adjustSize();
      if (widget()->layout()) widget()->layout()->activate();
    }
  }

  // The document cursor moves on only after a document's last row is made, so a half shown
  // document still counts as more.
  bool hasMore() const { return nextDocument_ < results_.size(); }

  // Resumes at the cursor formed by nextDocument_ and nextResult_, and a group may span batches.
  // With documents of 200 and 30 matches, the first batch makes 150 rows of the first document;
  // the second makes its other 50 and the 30 of the next, then stops at 80.
  void addBatch() {
    int made = 0;
    while (hasMore() && made < kRowsPerBatch) {
      const DocumentSearchResults& d = results_[nextDocument_];
      // A result cursor of 0 means the document has not been started, so its group is made now. In
      // a resumed document the group already exists and is the last one, which is why
      // groups_.back() is right in both cases.
      if (nextResult_ == 0) addGroup(d);
      Group& g = groups_.back();
      while (nextResult_ < d.results.size() && made < kRowsPerBatch) {
        // Its context is made now that it is shown.
        const SearchResult r = d.results[nextResult_++];
        auto* row = new SearchResultRow(r, replaceShown_, theme_, g.rows);
        g.rowColumn->addWidget(row);
        // The result is captured by value: the row can then answer a click without looking into
        // results_, which showResults replaces.
        connect(row, &QAbstractButton::clicked, this, [this, r] {
          if (onTap) onTap(r);
        });
        if (QAbstractButton* replace = row->replaceButton()) {
          connect(replace, &QAbstractButton::clicked, this, [this, r] {
            if (onReplace) onReplace(r);
          });
        }
        ++made;
      }
      // Also reached by a document without results, which gets a header and no rows. Without this
      // step such a document would keep the outer loop from ever ending, as made would not grow.
      if (nextResult_ >= d.results.size()) {
        ++nextDocument_;
        nextResult_ = 0;
      }
    }
  }

  void addGroup(const DocumentSearchResults& d) {
    QWidget* content = widget();
    // The title is read from the first result; a document without results falls back to its id.
    const QString title =
        d.results.empty() ? QString::fromStdString(d.documentId) : d.results.front().documentTitle();
    Group g;
    g.header = new DocumentGroupHeader(title, static_cast<int>(d.results.size()), theme_, content);
    g.rows = new QWidget(content);
    g.rows->setObjectName(QStringLiteral("documentResultGroupRows"));
    g.rowColumn = new QVBoxLayout(g.rows);
    g.rowColumn->setContentsMargins(0, 0, 0, 4);
    g.rowColumn->setSpacing(0);
    // Before the stretch at the end.
    column_->insertWidget(column_->count() - 1, g.header);
    // The header has just raised the count by one, so the same expression now puts the rows
    // between the header and the stretch.
    column_->insertWidget(column_->count() - 1, g.rows);
    // The handler captures these two pointers and not the Group, whose address changes when
    // groups_ grows. The connection ends with the header, and clearGroups deletes both widgets
    // together.
    DocumentGroupHeader* header = g.header;
    QWidget* rows = g.rows;
    connect(header, &QAbstractButton::clicked, this, [header, rows] {
      header->setExpanded(!header->isExpanded());
      rows->setVisible(header->isExpanded());
    });
    groups_.push_back(g);
  }

  ThemeData theme_;
  QVBoxLayout* column_ = nullptr;
  QLabel* header_ = nullptr;
  SearchResultSet results_;
  std::vector<Group> groups_;
  std::size_t nextDocument_ = 0;
  std::size_t nextResult_ = 0;
  bool replaceShown_ = false;
};

// Builds the whole widget tree first, then connects it, and only then looks at the bloc. The bloc
// may be null: the panel then stays on its idle view and searching or replacing does nothing.
ProjectSearchPanel::ProjectSearchPanel(std::string projectId, std::shared_ptr<ProjectSearchBloc> bloc,
                                       const ThemeData& theme, ResultTap onResultTap, QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      bloc_(std::move(bloc)),
      theme_(theme),
      onResultTap_(std::move(onResultTap)) {
  setObjectName(QStringLiteral("projectSearchPanel"));
  // Refers to the panel's own copy of the theme, not to the constructor argument.
  const ColorScheme& s = theme_.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* controls = new QWidget(this);
  controls->setObjectName(QStringLiteral("projectSearchControls"));
  controls->setAccessibleName(QStringLiteral("Project search controls"));
  controls->setAccessibleDescription(
      QStringLiteral("Enter search terms and options. Press Enter to run search and Escape to clear."));
  auto* controlColumn = new QVBoxLayout(controls);
  controlColumn->setContentsMargins(16, 12, 16, 8);
  controlColumn->setSpacing(8);

  auto* queryRow = new QHBoxLayout();
  queryRow->setSpacing(8);
  queryField_ = new QLineEdit(controls);
  queryField_->setObjectName(QStringLiteral("projectSearchQuery"));
  queryField_->setAccessibleName(QStringLiteral("Search query"));
  queryField_->setPlaceholderText(QStringLiteral("Search in project..."));
  queryField_->setMinimumHeight(40);
  queryField_->addAction(formIcon(QStringLiteral("search"), s.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
  clearAction_ = queryField_->addAction(formIcon(QStringLiteral("close"), s.onSurfaceVariant, 20), QLineEdit::TrailingPosition);
  clearAction_->setToolTip(QStringLiteral("Clear query"));
  clearAction_->setText(QStringLiteral("Clear query"));
  // Shown only while there is text to clear; the textChanged handler below switches it.
  clearAction_->setVisible(false);
  searchButton_ = projects::dialogButton(QStringLiteral("Search"), projects::ButtonLook::filled, theme_, controls);
  searchButton_->setObjectName(QStringLiteral("projectSearchButton"));
  // Inside a QDialog an auto-default button would also react to Enter. The field's returnPressed
  // should be the only thing that starts a search from the keyboard.
  searchButton_->setAutoDefault(false);
  queryRow->addWidget(queryField_, 1);
  queryRow->addWidget(searchButton_);
  controlColumn->addLayout(queryRow);

  auto* chips = new QHBoxLayout();
  chips->setSpacing(8);
  caseChip_ = new SearchOptionChip(QStringLiteral("Case"), QStringLiteral("text_fields"),
                                   QStringLiteral("Match uppercase and lowercase exactly"), theme_, controls);
  wholeWordChip_ = new SearchOptionChip(QStringLiteral("Whole word"), QStringLiteral("space_bar"),
                                        QStringLiteral("Match only complete words"), theme_, controls);
  regexChip_ = new SearchOptionChip(QStringLiteral("Regex"), QStringLiteral("code"),
                                    QStringLiteral("Use regular expression pattern matching"), theme_, controls);
  replaceChip_ = new SearchOptionChip(QStringLiteral("Replace"), QStringLiteral("find_replace"),
                                      QStringLiteral("Show replace controls"), theme_, controls);
  // Clicking it does not check it. toggleReplace keeps the state in replaceShown_ and shows it
  // through the icon and tooltip.
  replaceChip_->setCheckable(false);
  for (QAbstractButton* chip : {static_cast<QAbstractButton*>(caseChip_), static_cast<QAbstractButton*>(wholeWordChip_),
                                static_cast<QAbstractButton*>(regexChip_), static_cast<QAbstractButton*>(replaceChip_)}) {
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  controlColumn->addLayout(chips);

  auto* tip = new QLabel(QStringLiteral("Tip: Enter runs search. Escape clears search."), controls);
  setLabelStyle(tip, theme_.textTheme.bodySmall, s.onSurfaceVariant);
  controlColumn->addWidget(tip);

  replaceRow_ = new QWidget(controls);
  auto* replaceColumn = new QVBoxLayout(replaceRow_);
  replaceColumn->setContentsMargins(0, 0, 0, 0);
  replaceColumn->setSpacing(8);
  replaceField_ = new QLineEdit(replaceRow_);
  replaceField_->setObjectName(QStringLiteral("projectSearchReplace"));
  replaceField_->setAccessibleName(QStringLiteral("Replace text"));
  replaceField_->setPlaceholderText(QStringLiteral("Replace with..."));
  replaceField_->setMinimumHeight(40);
  replaceField_->addAction(formIcon(QStringLiteral("find_replace"), s.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
  replaceColumn->addWidget(replaceField_);
  replaceAll_ = projects::dialogButton(QStringLiteral("Replace All in Project"), projects::ButtonLook::filled, theme_,
                                       replaceRow_);
  replaceAll_->setObjectName(QStringLiteral("projectReplaceAllButton"));
  replaceAll_->setAutoDefault(false);
  // Tonal: the secondary container's colours.
  replaceAll_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px;"
                                            " padding: 0 24px; min-height: 40px; }"
                                            " QPushButton:disabled { background: %3; color: %4; }")
                                 .arg(s.secondaryContainer.name(QColor::HexArgb), s.onSecondaryContainer.name(QColor::HexArgb),
                                      QColor(s.onSurface.red(), s.onSurface.green(), s.onSurface.blue(), 31).name(QColor::HexArgb),
                                      QColor(s.onSurface.red(), s.onSurface.green(), s.onSurface.blue(), 97).name(QColor::HexArgb)));
  replaceColumn->addWidget(replaceAll_, 0, Qt::AlignRight);
  replaceRow_->setVisible(false);
  controlColumn->addWidget(replaceRow_);
  column->addWidget(controls);

  indexLine_ = new QWidget(this);
  indexLine_->setObjectName(QStringLiteral("projectSearchIndexLine"));
  auto* indexRow = new QHBoxLayout(indexLine_);
  indexRow->setContentsMargins(16, 0, 8, 0);
  indexText_ = new QLabel(indexLine_);
  setLabelStyle(indexText_, theme_.textTheme.bodySmall, s.onSurfaceVariant);
  indexStop_ = projects::dialogButton(QStringLiteral("Stop"), projects::ButtonLook::text, theme_, indexLine_);
  indexStop_->setAutoDefault(false);
  indexRow->addWidget(indexText_, 1);
  indexRow->addWidget(indexStop_);
  // Hidden until showIndexProgress reports enough waiting documents.
  indexLine_->setVisible(false);
  column->addWidget(indexLine_);
  // The line disappears at once, before anyone reacts. The panel does not stop the indexing itself
  // but only passes the request on through the signal.
  connect(indexStop_, &QAbstractButton::clicked, this, [this] {
    hideIndexProgress();
    emit indexStopRequested();
  });

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(s.outlineVariant.name()));
  column->addWidget(divider);

  // Titles first, in their own group: a search for a character's name finds his document and the records.
  titles_ = new QWidget(this);
  titles_->setObjectName(QStringLiteral("searchTitlesGroup"));
  auto* titlesColumn = new QVBoxLayout(titles_);
  titlesColumn->setContentsMargins(16, 8, 16, 4);
  titlesColumn->setSpacing(2);
  titlesHeader_ = new QLabel(titles_);
  titlesHeader_->setTextFormat(Qt::PlainText);
  setLabelStyle(titlesHeader_, theme_.textTheme.titleSmall, s.onSurfaceVariant, 600);
  titlesColumn->addWidget(titlesHeader_);
  titleRows_ = new QWidget(titles_);
  auto* rows = new QVBoxLayout(titleRows_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  titlesColumn->addWidget(titleRows_);
  // showTitles makes the group visible once a finished search has title matches.
  titles_->hide();
  column->addWidget(titles_);

  views_ = new QStackedWidget(this);
  idleView_ = messageView(QStringLiteral("search"), QStringLiteral("Search across all documents"),
                          QStringLiteral("Enter a search term and press Search or Enter"), nullptr, nullptr);
  searchingView_ = new QWidget(views_);
  {
    auto* c = new QVBoxLayout(searchingView_);
    c->addStretch(1);
    c->addWidget(new LoadingSpinner(s.primary, searchingView_), 0, Qt::AlignHCenter);
    auto* label = new QLabel(QStringLiteral("Searching..."), searchingView_);
    setLabelStyle(label, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
    c->addWidget(label, 0, Qt::AlignHCenter);
    c->addStretch(1);
  }
  replacingView_ = new QWidget(views_);
  {
    auto* c = new QVBoxLayout(replacingView_);
    c->setSpacing(12);
    c->addStretch(1);
    c->addWidget(new LoadingSpinner(s.primary, replacingView_), 0, Qt::AlignHCenter);
    auto* label = new QLabel(QStringLiteral("Replacing across documents..."), replacingView_);
    setLabelStyle(label, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
    c->addWidget(label, 0, Qt::AlignHCenter);
    replacingProgress_ = new QLabel(replacingView_);
    setLabelStyle(replacingProgress_, theme_.textTheme.bodySmall, s.onSurfaceVariant);
    c->addWidget(replacingProgress_, 0, Qt::AlignHCenter);
    stopReplace_ = projects::dialogButton(QStringLiteral("Stop"), projects::ButtonLook::text, theme_, replacingView_);
    stopReplace_->setAutoDefault(false);
    c->addWidget(stopReplace_, 0, Qt::AlignHCenter);
    c->addStretch(1);
  }
  resultsView_ = new SearchResultsList(theme_, views_);
  // No title is given here; the label is kept so that render can put the searched query into it.
  noResultsView_ = messageView(QStringLiteral("search_off"), QString(), QString(), &noResultsText_, nullptr);
  // The detail is empty too, but asking for its label makes messageView create one, which render
  // later fills with the summary.
  completeView_ = messageView(QStringLiteral("check_circle"), QStringLiteral("Replace complete"), QString(), nullptr,
                              &completeCounts_);
  {
    // The cast rests on messageView always giving its view a QVBoxLayout. That layout ends in a
    // stretch, so inserting at count() - 1 places both labels below the counts and keeps the block
    // centred.
    auto* c = static_cast<QVBoxLayout*>(completeView_->layout());
    auto* snapshots = new QLabel(QStringLiteral("Snapshots were created for each affected document"), completeView_);
    setLabelStyle(snapshots, theme_.textTheme.bodySmall, s.onSurfaceVariant);
    snapshots->setAlignment(Qt::AlignHCenter);
    snapshots->setWordWrap(true);
    c->insertWidget(c->count() - 1, snapshots);
    completeSkipped_ = new QLabel(completeView_);
    completeSkipped_->setObjectName(QStringLiteral("replaceCompleteSkipped"));
    setLabelStyle(completeSkipped_, theme_.textTheme.bodySmall, s.error);
    completeSkipped_->setAlignment(Qt::AlignHCenter);
    completeSkipped_->setWordWrap(true);
    c->insertWidget(c->count() - 1, completeSkipped_);
  }
  errorView_ = messageView(QStringLiteral("error_outline"), QStringLiteral("Search failed"), QString(), nullptr,
                           &errorDetail_);
  // The first widget added to a QStackedWidget becomes the current one, so the panel opens on the
  // idle view even before the first render.
  for (QWidget* view : {idleView_, searchingView_, replacingView_, static_cast<QWidget*>(resultsView_), noResultsView_,
                        completeView_, errorView_}) {
    views_->addWidget(view);
  }
  column->addWidget(views_, 1);

  resultsView_->onTap = [this](const SearchResult& r) {
    if (onResultTap_) onResultTap_(r.documentId(), r.matchStart());
  };
  resultsView_->onReplace = [this](const SearchResult& r) { confirmReplace(r); };

  // Typing never starts a search; it only updates the clear action and whether Replace All still
  // fits the results shown.
  connect(queryField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clearAction_->setVisible(!text.isEmpty());
    updateReplaceAll();
  });
  connect(queryField_, &QLineEdit::returnPressed, this, &ProjectSearchPanel::runSearch);
  connect(searchButton_, &QAbstractButton::clicked, this, &ProjectSearchPanel::runSearch);
  connect(clearAction_, &QAction::triggered, this, &ProjectSearchPanel::clearSearch);
  // The chips only record the choice for the next search. Results already on screen stay, but
  // Replace All is disabled until the options match them again or a new search has run.
  connect(caseChip_, &QAbstractButton::toggled, this, [this](bool on) {
    caseSensitive_ = on;
    updateReplaceAll();
  });
  connect(wholeWordChip_, &QAbstractButton::toggled, this, [this](bool on) {
    wholeWord_ = on;
    updateReplaceAll();
  });
  connect(regexChip_, &QAbstractButton::toggled, this, [this](bool on) {
    useRegex_ = on;
    updateReplaceAll();
  });
  connect(replaceChip_, &QAbstractButton::clicked, this, &ProjectSearchPanel::toggleReplace);
  connect(replaceField_, &QLineEdit::textChanged, this, [this] { updateReplaceAll(); });
  connect(replaceAll_, &QAbstractButton::clicked, this, &ProjectSearchPanel::confirmReplaceAll);
  // Disabled after the first press so that the stop is asked for once. The view stays until the
  // bloc sends its next state, and render enables the button for the next run.
  connect(stopReplace_, &QAbstractButton::clicked, this, [this] {
    stopReplace_->setEnabled(false);
    if (bloc_) bloc_->stopReplaceAll();
  });

  // Escape is the panel's while the focus is anywhere in it: no shortcut takes it first.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  // The current state is rendered straight after subscribing, so a panel opened on a bloc that
  // already holds results shows them without waiting for a change.
  if (bloc_) {
    bloc_->setReplaceAllProgressListener([this](int done, int total) {
      replacingProgress_->setText(QString::number(done) + QStringLiteral(" of ") + QString::number(total) +
                                  QStringLiteral(" documents"));
    });
    subscription_ = bloc_->stream().listen([this](const ProjectSearchState& state) { render(state); });
    render(bloc_->state());
  }
}

ProjectSearchPanel::~ProjectSearchPanel() {
  // The listener captured this panel, and the bloc is shared and may outlive it. Without the
  // reset, a later progress report would call into a destroyed panel.
  if (bloc_) bloc_->setReplaceAllProgressListener(nullptr);
}

QAbstractButton* ProjectSearchPanel::caseChip() const { return caseChip_; }
QAbstractButton* ProjectSearchPanel::wholeWordChip() const { return wholeWordChip_; }
QAbstractButton* ProjectSearchPanel::regexChip() const { return regexChip_; }
QAbstractButton* ProjectSearchPanel::replaceChip() const { return replaceChip_; }
QWidget* ProjectSearchPanel::currentView() const { return views_->currentWidget(); }
QLabel* ProjectSearchPanel::resultsHeader() const { return resultsView_->header(); }

// Builds a centred icon, title and detail between two stretches, parented to views_, which must
// therefore exist already. The out pointers are optional and hand back labels whose text changes
// later.
QWidget* ProjectSearchPanel::messageView(const QString& icon, const QString& title, const QString& detail,
                                         QLabel** titleOut, QLabel** detailOut) {
  const ColorScheme& s = theme_.colorScheme;
  auto* view = new QWidget(views_);
  auto* c = new QVBoxLayout(view);
  c->setContentsMargins(32, 32, 32, 32);
  c->setSpacing(8);
  c->addStretch(1);
  c->addWidget(formIconLabel(icon, 48, view), 0, Qt::AlignHCenter);
  auto* titleLabel = new QLabel(title, view);
  setLabelStyle(titleLabel, theme_.textTheme.titleMedium, s.onSurface);
  titleLabel->setAlignment(Qt::AlignHCenter);
  titleLabel->setWordWrap(true);
  // Full width, centred text: a wrapped line gets the height it needs.
  c->addWidget(titleLabel);
  if (titleOut) *titleOut = titleLabel;
  // The detail label is also made for an empty text when the caller wants a pointer to it;
  // otherwise an empty detail takes no space.
  if (!detail.isEmpty() || detailOut) {
    auto* detailLabel = new QLabel(detail, view);
    setLabelStyle(detailLabel, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
    detailLabel->setAlignment(Qt::AlignHCenter);
    detailLabel->setWordWrap(true);
    c->addWidget(detailLabel);
    if (detailOut) *detailOut = detailLabel;
  }
  c->addStretch(1);
  return view;
}

void ProjectSearchPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first showing moves the focus into the query field. When the panel is hidden and
  // shown again, the focus is left alone.
  if (focusedOnce_) return;
  focusedOnce_ = true;
  queryField_->setFocus(Qt::OtherFocusReason);
}

// Sends the query with the options as they stand now. Nothing is returned: searching, results and
// errors all arrive later through render.
void ProjectSearchPanel::runSearch() {
  const QString query = queryField_->text();
  if (query.isEmpty() || !bloc_) return;  // spaces are searched as typed
  bloc_->add(ProjectSearchStarted(projectId_, query, caseSensitive_, wholeWord_, useRegex_));
}

// Clearing the field emits textChanged, which hides the clear action and disables Replace All
// before the event goes out. The chips and the replacement text are kept.
void ProjectSearchPanel::clearSearch() {
  queryField_->clear();
  if (bloc_) bloc_->add(ProjectSearchCleared());
}

// Flips the flag first, since the row, the icon, the tooltip and the list all follow from it. The
// replacement text survives hiding, so showing the controls again brings it back.
void ProjectSearchPanel::toggleReplace() {
  replaceShown_ = !replaceShown_;
  replaceRow_->setVisible(replaceShown_);
  replaceChip_->setIcon(QStringLiteral("find_replace"), !replaceShown_);
  replaceChip_->setToolTip(replaceShown_ ? QStringLiteral("Hide replace controls") : QStringLiteral("Show replace controls"));
  replaceChip_->setAccessibleDescription(replaceChip_->toolTip());
  // Rebuilds the rows with or without their replace buttons from the bloc's state, which also
  // returns the list to its top.
  if (bloc_) resultsView_->setReplaceShown(replaceShown_, bloc_->state());
  updateReplaceAll();
}

// Takes one step back per press and returns false when none is left. With a replacement and a
// query typed, the first press clears the replacement, the second clears the query and its
// results, the third hides the replace controls, and the fourth is left to others.
bool ProjectSearchPanel::escape() {
  // Text in a hidden replace field is passed over, as clearing it would look as if the key did
  // nothing.
  if (replaceShown_ && !replaceField_->text().isEmpty()) {
    replaceField_->clear();
    replaceField_->setFocus(Qt::OtherFocusReason);
    return true;
  }
  if (!queryField_->text().isEmpty()) {
    clearSearch();
    queryField_->setFocus(Qt::OtherFocusReason);
    return true;
  }
  if (!replaceShown_) return false;
  toggleReplace();
  queryField_->setFocus(Qt::OtherFocusReason);
  return true;
}

// Qt offers a key as ShortcutOverride before it triggers shortcuts. Accepting it makes Qt deliver
// an ordinary key press instead, which reaches keyPressEvent when the focused child does not use
// it. The condition has to match the cases in which escape() returns true, or Escape would be
// claimed and then have nothing to do.
bool ProjectSearchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Claimed only when the panel has a step to take; else it goes on.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
        (!queryField_->text().isEmpty() || replaceShown_)) {
      event->accept();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Escape with a modifier is not treated as a step back and goes to the base class like any other
// key.
void ProjectSearchPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (escape()) {
      event->accept();
    } else {
      event->ignore();  // to the views around
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

QList<QPushButton*> ProjectSearchPanel::titleButtons() const {
  // Found by object name, so the name given in showTitles has to stay the same as this one.
  return titleRows_->findChildren<QPushButton*>(QStringLiteral("searchTitleRow"));
}

void ProjectSearchPanel::showTitles(const ProjectSearchState& state) {
  // Removal waits for the event loop, because a new state may arrive while the click handler of
  // one of these rows is still running. Hiding them first takes them out of the layout at once.
  for (QWidget* old : titleRows_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    old->hide();
    old->deleteLater();
  }
  // Title hits belong to a finished search. While a search or replacement runs, or after an error,
  // the group is hidden even if the state still lists some.
  const bool shown = state.status == ProjectSearchStatus::done && !state.titleMatches.empty();
  titles_->setVisible(shown);
  if (!shown) return;
  const int count = static_cast<int>(state.titleMatches.size());
  titlesHeader_->setText(QStringLiteral("Titles (%1)").arg(count));
  const ColorScheme& s = theme_.colorScheme;
  // A long list stays a few rows: the text's results are below.
  constexpr int kMaxRows = 8;
  for (int i = 0; i < std::min(count, kMaxRows); ++i) {
    const TitleMatch& match = state.titleMatches[static_cast<std::size_t>(i)];
    auto* row = new QPushButton(titleRows_);
    row->setObjectName(QStringLiteral("searchTitleRow"));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    const QString text = match.title + QStringLiteral("  \u00B7  ") + titleMatchKindLabel(match.kind);
    // QPushButton reads a single ampersand as a mnemonic marker, so it is doubled: Salt & Pepper
    // would otherwise lose its sign. The accessible name takes the title as it is.
    row->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    row->setAccessibleName(match.title + QStringLiteral(", ") + titleMatchKindLabel(match.kind));
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 8px; border: none; color: %1;"
                                      " background: transparent; border-radius: 6px; }"
                                      " QPushButton:hover, QPushButton:focus { background: %2; }")
                           .arg(s.onSurface.name(), s.surfaceContainerHigh.name()));
    // A row with no handler for its kind is shown but disabled. This is settled when the row is
    // made, while the click handler tests the callback again.
    const bool opens = match.kind == TitleMatch::Kind::document ? bool(onResultTap_) : bool(openRecord_);
    row->setEnabled(opens);
    // The match is captured by value, since the state it came from is replaced by the next search.
    connect(row, &QPushButton::clicked, this, [this, match] {
      if (match.kind == TitleMatch::Kind::document) {
        // A title match has no place in the text, so the document opens at its start.
        if (onResultTap_) onResultTap_(match.id, 0);
      } else if (openRecord_) {
        openRecord_(match);
      }
    });
    titleRows_->layout()->addWidget(row);
  }
  // With 11 title matches, 8 rows are made and the line reads "and 3 more".
  if (count > kMaxRows) {
    auto* more = new QLabel(QStringLiteral("and %1 more").arg(count - kMaxRows), titleRows_);
    setLabelStyle(more, theme_.textTheme.bodySmall, s.onSurfaceVariant);
    titleRows_->layout()->addWidget(more);
  }
}

// Runs for the initial state and again for each one the stream delivers, so it must give the right
// view whatever was shown before. Titles are refreshed first, independently of the view chosen
// below.
void ProjectSearchPanel::render(const ProjectSearchState& state) {
  showTitles(state);
  switch (state.status) {
    case ProjectSearchStatus::idle:
      views_->setCurrentWidget(idleView_);
      break;
    case ProjectSearchStatus::searching:
      views_->setCurrentWidget(searchingView_);
      break;
    case ProjectSearchStatus::replacing:
      // Clears the count left by an earlier run and makes Stop usable again. Progress then arrives
      // through the separate listener and not through states.
      replacingProgress_->clear();
      stopReplace_->setEnabled(true);
      views_->setCurrentWidget(replacingView_);
      break;
    case ProjectSearchStatus::done:
      // A finished state has three faces. Matches win, even when a replace result is present;
      // without matches, a missing replace result means an empty search, and an existing one means
      // the replacement is complete.
      if (state.totalMatchCount > 0) {
        resultsView_->showResults(state, replaceShown_);
        views_->setCurrentWidget(resultsView_);
      } else if (!state.replaceAllResult) {
        noResultsText_->setText((state.titleMatches.empty() ? QStringLiteral("No results for ")
                                                            : QStringLiteral("No matches in the text for ")) +
                                quotedText(state.query));
        views_->setCurrentWidget(noResultsView_);
      } else {
        completeCounts_->setText(replaceAllSummary(*state.replaceAllResult));
        const int skipped = static_cast<int>(state.replaceAllResult->skippedDocumentIds.size());
        completeSkipped_->setText(QString::number(skipped) + (skipped == 1 ? QStringLiteral(" document") : QStringLiteral(" documents")) +
                                  QStringLiteral(" not changed: the backup snapshot could not be stored."));
        // The label is filled either way but shown only when at least one document was skipped.
        completeSkipped_->setVisible(skipped > 0);
        views_->setCurrentWidget(completeView_);
      }
      break;
    case ProjectSearchStatus::error:
      errorDetail_->setText(state.errorMessage.value_or(QStringLiteral("Unknown error")));
      views_->setCurrentWidget(errorView_);
      break;
  }
  // The same result can come along in several states, so it is announced only when it differs from
  // the last one seen.
  if (state.replaceAllResult && state.replaceAllResult != announced_) {
    showAppSnackBar(this, replaceAllSummary(*state.replaceAllResult), SnackBarLevel::success);
  }
  // Remembered even when empty: after a state without a result, an equal result from a later run
  // counts as new and is announced again.
  announced_ = state.replaceAllResult;
  updateReplaceAll();
}

// Runs on each edit of the fields or options and after each render. After searching for cat,
// typing cats disables the button, and going back to cat enables it again without a new search,
// since the results on screen fit once more.
void ProjectSearchPanel::updateReplaceAll() {
  if (!bloc_) return;
  const ProjectSearchState& state = bloc_->state();
  // Only for the results shown: the query and options must be the ones searched.
  const bool current = queryField_->text() == state.query && caseSensitive_ == state.caseSensitive &&
                       wholeWord_ == state.wholeWord && useRegex_ == state.useRegex;
  const bool enabled = state.status == ProjectSearchStatus::done && state.totalMatchCount > 0 &&
                       !queryField_->text().isEmpty() && current;
  replaceAll_->setEnabled(enabled);
  replaceAll_->setToolTip(enabled ? QStringLiteral("Replace all occurrences across the entire project")
                                  : QStringLiteral("Run a search first to enable replace all"));
}

// The replacement is read once, here. The dialog shows that text and the event carries the same
// one, even if the field changes before the answer.
void ProjectSearchPanel::confirmReplace(const SearchResult& result) {
  const QString replacement = replaceField_->text();
  auto* dialog = new StandaloneDialog(QStringLiteral("Confirm Replace"), theme_);
  dialog->setObjectName(QStringLiteral("confirmReplaceDialog"));
  const ColorScheme& s = theme_.colorScheme;
  auto* document = new QLabel(QStringLiteral("Document: ") + result.documentTitle(), dialog);
  setLabelStyle(document, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
  document->setWordWrap(true);
  dialog->column()->addWidget(document);
  const QFont body = toFont(theme_.textTheme.bodyLarge);
  // A line limit of 0 shows the match and its replacement in full, so the user confirms exactly
  // what will happen.
  dialog->column()->addWidget(new HighlightedText({{QStringLiteral("Replace "), false, {}, false},
                                                   {quotedText(result.matchedText()), true, kMatchHighlight, false},
                                                   {QStringLiteral(" with "), false, {}, false},
                                                   {quotedText(replacement), true, kReplacementHighlight, false},
                                                   {QStringLiteral("?"), false, {}, false}},
                                                  body, s.onSurface, 0, dialog));
  auto* actions = projects::dialogActions(dialog->column());
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, dialog);
  auto* replace = projects::dialogButton(QStringLiteral("Replace"), projects::ButtonLook::filled, theme_, dialog);
  // With neither button auto-default, Enter pressed elsewhere in the dialog does not trigger one
  // of them by accident.
  cancel->setAutoDefault(false);
  replace->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(replace);
  connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
  // The dialog is answered later, from the event loop, when the panel or the bloc may be gone. The
  // guarded pointer turns null with the panel, and the weak one does not keep the bloc alive just
  // for an open question.
  const QPointer<ProjectSearchPanel> panel(this);
  const std::weak_ptr<ProjectSearchBloc> bloc = bloc_;
  connect(replace, &QAbstractButton::clicked, dialog, [dialog, panel, bloc, result, replacement] {
    // Answered after the panel went: nothing is sent.
    if (panel) {
      if (auto b = bloc.lock()) {
        b->add(ProjectReplaceRequested(result.documentId(), result.matchStart(), result.matchLength(), replacement));
      }
    }
    // The dialog closes whether or not anything could be sent.
    dialog->accept();
  });
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, theme_);
}

// The counts come from the bloc's state and the query from the field. They describe the same
// search because updateReplaceAll enables the button only while both agree.
void ProjectSearchPanel::confirmReplaceAll() {
  if (!bloc_) return;
  const QString query = queryField_->text();
  const QString replacement = replaceField_->text();
  const ProjectSearchState& state = bloc_->state();
  auto* dialog = new StandaloneDialog(QStringLiteral("Replace All in Project"), theme_);
  dialog->setObjectName(QStringLiteral("replaceAllDialog"));
  const ColorScheme& s = theme_.colorScheme;
  const QFont body = toFont(theme_.textTheme.bodyLarge);
  // Read while the dialog is being built. The handler below captures neither the counts nor the
  // state reference, which could be out of date by then.
  const int n = state.totalMatchCount;
  const int m = state.documentCount();
  dialog->column()->addWidget(new HighlightedText(
      {{QStringLiteral("Replace "), false, {}, false},
       {QString::number(n), true, {}, false},
       {n == 1 ? QStringLiteral(" occurrence in ") : QStringLiteral(" occurrences in "), false, {}, false},
       {QString::number(m), true, {}, false},
       {m == 1 ? QStringLiteral(" document?") : QStringLiteral(" documents?"), false, {}, false}},
      body, s.onSurface, 0, dialog));
  std::vector<TextRun> change{{quotedText(query), true, kMatchHighlight, false},
                              {QStringLiteral("  ") + QChar(0x2192) + QStringLiteral("  "), false, {}, false}};
  // An empty replacement removes the matches. Saying so in words and in its own colour is clearer
  // than an empty pair of quotes.
  if (replacement.isEmpty()) {
    change.push_back({QStringLiteral("(delete)"), true, kDeleteHighlight, false});
  } else {
    change.push_back({quotedText(replacement), true, kReplacementHighlight, false});
  }
  dialog->column()->addWidget(new HighlightedText(std::move(change), body, s.onSurface, 0, dialog));
  auto* promise = new QLabel(QStringLiteral("A snapshot will be created for each affected document so you can undo this change."),
                             dialog);
  setLabelStyle(promise, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
  promise->setWordWrap(true);
  dialog->column()->addWidget(promise);
  auto* actions = projects::dialogActions(dialog->column());
  auto* cancel = projects::dialogButton(QStringLiteral("Cancel"), projects::ButtonLook::text, theme_, dialog);
  auto* replaceAll = projects::dialogButton(QStringLiteral("Replace All"), projects::ButtonLook::filled, theme_, dialog);
  cancel->setAutoDefault(false);
  replaceAll->setAutoDefault(false);
  actions->addWidget(cancel);
  actions->addWidget(replaceAll);
  connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
  const QPointer<ProjectSearchPanel> panel(this);
  // Query and replacement are the captured ones that the dialog showed, while the project and
  // options are read from the panel when the user answers. If the panel has gone, nothing is sent.
  connect(replaceAll, &QAbstractButton::clicked, dialog, [dialog, panel, query, replacement] {
    if (panel && panel->bloc_) {
      panel->bloc_->add(ProjectReplaceAllRequested(panel->projectId_, query, replacement, panel->caseSensitive_,
                                                   panel->wholeWord_, panel->useRegex_));
    }
    dialog->accept();
  });
  applyResponsiveDialogConstraints(dialog, this);
  showInWindowDialog(this, dialog, theme_);
}

// Shows the line only while more than 20 documents are waiting: of 100, it reads "79 of 100" with
// 21 left and disappears at 80. The test also hides it when done reaches or passes total, so the
// last report needs no separate call.
void ProjectSearchPanel::showIndexProgress(int done, int total) {
  if (total - done <= kIndexLineThreshold) {
    hideIndexProgress();
    return;
  }
  indexText_->setText(QStringLiteral("Indexing documents") + QChar(0x2026) + QLatin1Char(' ') + QString::number(done) +
                      QStringLiteral(" of ") + QString::number(total));
  indexLine_->setVisible(true);
}

void ProjectSearchPanel::hideIndexProgress() { indexLine_->setVisible(false); }

}  // namespace tellwick::find_replace
