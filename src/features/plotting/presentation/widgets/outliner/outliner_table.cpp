/*
 * Shows the outliner as two table views over one model: the title column stays put on the left
 * while the other columns scroll sideways, with the vertical scroll bars kept in step. Edits,
 * selector choices and header clicks do not change the table's data. They go out through
 * onRowUpdate and onSort, and the cells follow once the caller passes new rows or a new sort.
 * Widths differ: a drag is kept locally and applied at once, and onColumnResize hears of it at the
 * end. Section numbers mean the same column in both headers, since each view merely hides what the
 * other shows.
 */
#include "features/plotting/presentation/widgets/outliner/outliner_table.h"

#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/theme/text_theme.h"
#include "core/widgets/scroll_fade_overlay.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::plotting {

namespace {

constexpr int kCellPadding = 8;
constexpr int kSelectorGap = 6;
const QColor kGreen(0x4C, 0xAF, 0x50);

// Falls back to the plain surface colour when the theme sets no container colour. The progress
// bar's track uses this colour too.
QColor headerBackground(const ColorScheme& s) {
  return s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface;
}

QColor mutedColor(const ColorScheme& s) { return s.outline.isValid() ? s.outline : s.onBackground; }

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// Up to `maxLines` lines of `text` in `rect`, the last one cut with an ellipsis.
void drawLines(QPainter& p, const QRect& rect, const QString& text, const QFont& font, int maxLines) {
  // The painter's pen is used as it is, unlike in drawOneLine, so the caller has to set the text
  // colour first.
  const QFontMetrics metrics(font);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  // Start and length of each laid-out line within `text`. The layout is used just to find the
  // breaks; the drawing below works on the pieces of the string.
  std::vector<std::pair<int, int>> lines;
  layout.beginLayout();
  while (static_cast<int>(lines.size()) < maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(rect.width());
    lines.emplace_back(line.textStart(), line.textLength());
  }
  layout.endLayout();
  const int height = static_cast<int>(lines.size()) * metrics.lineSpacing();
  // Centres the block of lines in the rectangle: two lines of 16 in a height of 48 start 8 below
  // the top.
  int y = rect.top() + (rect.height() - height) / 2;
  p.setFont(font);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The last line takes all the remaining text (-1), not just its own piece. Otherwise it would
    // always fit the width, and no ellipsis would show that text was left out.
    QString part = text.mid(lines[i].first, i + 1 == lines.size() ? -1 : lines[i].second);
    part.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (i + 1 == lines.size()) part = metrics.elidedText(part.trimmed(), Qt::ElideRight, rect.width());
    p.drawText(QRect(rect.left(), y, rect.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, part);
    y += metrics.lineSpacing();
  }
}

void drawOneLine(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& color) {
  p.setFont(font);
  p.setPen(color);
  // The newlines go before the text is measured, so the cut is made for the string that is really
  // drawn. The replacement works on a copy, as replace() changes the string in place.
  const QString shown = QFontMetrics(font).elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                      Qt::ElideRight, rect.width());
  p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

// The selectors' marks: a dot for a status, a rounded swatch for a label.
void drawStatusDot(QPainter& p, const QPoint& centre, OutlinerStatus status) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(outlinerStatusColor(status)));
  p.drawEllipse(QRectF(centre.x() - 4, centre.y() - 4, 8, 8));
}

void drawLabelSwatch(QPainter& p, const QPoint& centre, OutlinerLabel label) {
  const QRectF swatch(centre.x() - 6, centre.y() - 6, 12, 12);
  // A label without a colour gets a grey outline in place of a filled swatch.
  if (const auto color = outlinerLabelColor(label)) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(*color));
    p.drawRoundedRect(swatch, 2, 2);
  } else {
    p.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 1));
    p.setBrush(Qt::NoBrush);
    // Moved in by half the pen's width, so that the one-pixel outline stays inside the same 12 by
    // 12 square that a filled swatch covers.
    p.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  }
}

// Lets the menu reuse the cells' marks: `draw` paints around the centre (8, 8) of a transparent 16
// by 16 pixmap. The 12-pixel swatch then spans 2 to 14, with a margin of 2 on each side.
QIcon markIcon(const std::function<void(QPainter&, const QPoint&)>& draw) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p, QPoint(8, 8));
  return QIcon(pixmap);
}

}  // namespace

// --- model ---

OutlinerTableModel::OutlinerTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void OutlinerTableModel::setColumns(std::vector<OutlinerColumn> columns) {
  // A reset makes the views drop their state, so an unchanged list is left alone.
  if (columns == columns_) return;
  beginResetModel();
  columns_ = std::move(columns);
  endResetModel();
}

void OutlinerTableModel::setRows(std::vector<OutlinerRowData> rows) {
  if (rows.size() == rows_.size()) {
    // Same count: the views keep their scroll positions and open editors.
    rows_ = std::move(rows);
    // The rows are not compared, so the whole table is reported as changed. With no rows or no
    // columns there is no valid corner index to report. Equal counts do not mean equal rows: after
    // this call a row number may stand for another id, which is why edits and selectors go by id.
    if (!rows_.empty() && !columns_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    return;
  }
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// Gives -1 for a column that is not shown. cellRect tests for it, and applyColumns relies on it
// matching no section.
int OutlinerTableModel::sectionOf(OutlinerColumn column) const {
  const auto it = std::find(columns_.begin(), columns_.end(), column);
  return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin());
}

int OutlinerTableModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows; columnCount follows the same
  // rule.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int OutlinerTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant OutlinerTableModel::data(const QModelIndex& index, int role) const {
  // One text serves display, editing and accessibility. Empty texts are returned empty, although
  // the delegate paints "-" for them, so an editor opened on an empty synopsis starts blank and
  // not with a dash.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::AccessibleTextRole)) return {};
  const OutlinerRowData& row = rowAt(index.row());
  switch (columnAt(index.column())) {
    case OutlinerColumn::title: return qtext(row.title);
    case OutlinerColumn::type: return qtext(row.typeLabel);
    case OutlinerColumn::synopsis: return qtext(row.synopsis);
    case OutlinerColumn::status: return QString::fromLatin1(outlinerStatusName(row.status));
    case OutlinerColumn::label: return QString::fromLatin1(outlinerLabelName(row.label));
    case OutlinerColumn::tags: return QStringLiteral("-");
    case OutlinerColumn::wordCount: return QString::number(row.wordCount);
    case OutlinerColumn::targetWordCount:
      // A target below 1 counts as no target and reads "-", the same test that the delegate makes.
      return row.targetWordCount && *row.targetWordCount >= 1 ? QString::number(*row.targetWordCount)
                                                              : QStringLiteral("-");
    case OutlinerColumn::progress: {
      const auto progress = row.progress();
      // Rounded to a whole percent: 0.456 reads "46%". The delegate rounds in the same way, so the
      // accessible text matches the painted one.
      return progress ? QString::number(std::lround(*progress * 100)) + QLatin1Char('%') : QStringLiteral("-");
    }
    case OutlinerColumn::sectionType: return qtext(row.sectionType);
    case OutlinerColumn::includeInCompile:
      return row.includeInCompile ? QStringLiteral("Included") : QStringLiteral("Not included");
    case OutlinerColumn::pov: return qtext(row.pov);
    case OutlinerColumn::createdDate: return qtext(outlinerDateText(row.createdAt));
    case OutlinerColumn::modifiedDate: return qtext(outlinerDateText(row.updatedAt));
  }
  return {};
}

QVariant OutlinerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
    return QString::fromLatin1(outlinerColumnLabel(columnAt(section)));
  }
  return {};
}

bool OutlinerTableModel::isEditable(OutlinerColumn column) {
  return column == OutlinerColumn::title || column == OutlinerColumn::synopsis || column == OutlinerColumn::pov;
}

Qt::ItemFlags OutlinerTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (isEditable(columnAt(index.column()))) flags |= Qt::ItemIsEditable;
  return flags;
}

bool OutlinerTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  // Passes the edit on as a request. Returning true would tell the view that the stored value had
  // changed.
  submitEdit(rowAt(index.row()).id, columnAt(index.column()), value.toString());
  return false;  // the row changes when the caller passes new rows
}

// Finds the row by id among the current rows, since its position may have changed since the edit
// began. An edit of a row that is gone, or of a column without an editor, is dropped without a
// signal. Otherwise rowEdited carries a copy of the row with the one field replaced, and rows_
// stays as it was.
void OutlinerTableModel::submitEdit(const std::string& rowId, OutlinerColumn column, const QString& value) {
  const auto row = std::find_if(rows_.begin(), rows_.end(), [&rowId](const OutlinerRowData& r) { return r.id == rowId; });
  if (row == rows_.end()) return;
  const std::string text = value.toStdString();
  OutlinerRowData::Changes changes;
  switch (column) {
    case OutlinerColumn::title: changes.title = text; break;
    case OutlinerColumn::synopsis: changes.synopsis = text; break;
    case OutlinerColumn::pov: changes.pov = text; break;
    default: return;
  }
  emit rowEdited(row->copyWith(changes));
}

// --- header ---

OutlinerHeaderView::OutlinerHeaderView(const ThemeData& theme, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), theme_(theme) {
  // Needed for sectionClicked, which the table turns into a sort.
  setSectionsClickable(true);
  setSectionResizeMode(QHeaderView::Fixed);  // the handles resize, not Qt's edge
  setHighlightSections(false);
  setStretchLastSection(false);
  setFixedHeight(kOutlinerHeaderHeight);
  // Delivers mouse moves with no button pressed, which the hover mark on the resize handles
  // depends on.
  setMouseTracking(true);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void OutlinerHeaderView::setSort(std::optional<OutlinerColumn> column, bool ascending) {
  sortColumn_ = column;
  sortAscending_ = ascending;
  viewport()->update();
}

// The strip along the inner right edge of a section, in viewport coordinates, so it moves with
// sideways scrolling. For a section that starts at 100 and is 200 wide, the strip ends at pixel
// 299.
QRect OutlinerHeaderView::handleRect(int logicalIndex) const {
  const int right = sectionViewportPosition(logicalIndex) + sectionSize(logicalIndex);
  return QRect(right - kOutlinerResizeHandleWidth, 0, kOutlinerResizeHandleWidth, height());
}

int OutlinerHeaderView::handleAt(const QPoint& pos) const {
  const int section = logicalIndexAt(pos);
  // Negative when the point lies past the last section.
  if (section < 0) return -1;
  return handleRect(section).contains(pos) ? section : -1;
}

void OutlinerHeaderView::setHoveredHandle(int section) {
  // Mouse moves arrive in quick succession; the header is repainted just when the pointer enters
  // or leaves a handle.
  if (section == hoveredHandle_) return;
  hoveredHandle_ = section;
  if (section >= 0) viewport()->setCursor(Qt::SizeHorCursor);
  else viewport()->unsetCursor();
  viewport()->update();
}

void OutlinerHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  const auto* outliner = qobject_cast<const OutlinerTableModel*>(model());
  if (!outliner || logicalIndex >= outliner->columnCount()) return;
  const ColorScheme& s = theme_.colorScheme;
  const OutlinerColumn column = outliner->columnAt(logicalIndex);
  painter->save();
  painter->fillRect(rect, headerBackground(s));
  painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), s.outlineVariant);

  TextStyle labelStyle = theme_.textTheme.labelLarge;
  labelStyle.fontWeight = 600;
  const QFont font = toFont(labelStyle);
  const QFontMetrics metrics(font);
  // With no sort set, the empty optional equals no column, so no arrow is drawn.
  const bool sorted = sortColumn_ == column;
  const int arrowSize = 14;
  // Keeps room for the arrow before the label is shortened, so the two cannot overlap. In a
  // section 100 wide the label gets 88 pixels, or 72 when sorted, with 16 set aside for the arrow
  // and its gap.
  QRect textRect = rect.adjusted(kCellPadding, 0, -4 - (sorted ? arrowSize + 2 : 0), 0);
  const QString label = metrics.elidedText(QString::fromLatin1(outlinerColumnLabel(column)), Qt::ElideRight,
                                           std::max(0, textRect.width()));
  painter->setFont(font);
  painter->setPen(s.onSurface);
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, label);
  if (sorted) {
    // The arrow follows the end of the label as drawn, after any shortening, and is not pinned to
    // the section's right edge.
    const int x = textRect.left() + metrics.horizontalAdvance(label) + 2;
    painter->setPen(s.onSurface);
    fonts::paintIcon(*painter, QRectF(x, rect.center().y() - arrowSize / 2.0 + 1, arrowSize, arrowSize),
                     sortAscending_ ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), false);
  }
  if (hoveredHandle_ == logicalIndex || dragSection_ == logicalIndex) {
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. The strip painted here
    // has to match handleRect, which decides where a press starts a drag.
    const QRect handle(rect.right() + 1 - kOutlinerResizeHandleWidth, rect.top(), kOutlinerResizeHandleWidth,
                       rect.height());
    QColor tint = s.primary;
    tint.setAlpha(50);
    painter->fillRect(handle, tint);
    painter->fillRect(QRect(handle.center().x(), handle.center().y() - 10, 2, 20), s.primary);
  }
  painter->restore();
}

void OutlinerHeaderView::mousePressEvent(QMouseEvent* event) {
  // A left press on a handle starts a resize and is kept from QHeaderView, which would otherwise
  // take it as the start of a click and sort by the column. Presses elsewhere go on to the base
  // class.
  const int section = event->button() == Qt::LeftButton ? handleAt(event->position().toPoint()) : -1;
  if (section < 0) return QHeaderView::mousePressEvent(event);
  dragSection_ = section;
  dragStartX_ = event->position().toPoint().x();
  dragStartWidth_ = sectionSize(section);
  dragWidth_ = dragStartWidth_;
  event->accept();
}

void OutlinerHeaderView::mouseMoveEvent(QMouseEvent* event) {
  if (dragSection_ >= 0) {
    // Measured from where the drag began, not from the last move, so nothing is lost while the
    // width is held at a limit. A drag that starts at x 300 on a width of 120 asks for 170 at x
    // 350, and for 120 again back at 300. Moves that leave the clamped width unchanged send no
    // signal.
    const double width = std::clamp(dragStartWidth_ + (event->position().toPoint().x() - dragStartX_),
                                    kOutlinerMinColumnWidth, kOutlinerMaxColumnWidth);
    if (width != dragWidth_) {
      dragWidth_ = width;
      emit resizeDragged(dragSection_, width);
    }
    event->accept();
    return;
  }
  setHoveredHandle(handleAt(event->position().toPoint()));
  QHeaderView::mouseMoveEvent(event);
}

void OutlinerHeaderView::mouseReleaseEvent(QMouseEvent* event) {
  if (dragSection_ < 0) return QHeaderView::mouseReleaseEvent(event);
  // The drag state is cleared before the signal goes out, so whatever the receiver does sees a
  // header that is no longer dragging. The width sent is the last clamped one; after a press
  // without movement it is the starting width.
  const int section = dragSection_;
  dragSection_ = -1;
  setHoveredHandle(handleAt(event->position().toPoint()));
  viewport()->update();
  emit resizeFinished(section, dragWidth_);
  event->accept();
}

void OutlinerHeaderView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click on a handle is two presses of a drag, never a sort.
  if (handleAt(event->position().toPoint()) >= 0) return event->accept();
  QHeaderView::mouseDoubleClickEvent(event);
}

void OutlinerHeaderView::leaveEvent(QEvent* event) {
  // During a drag the pointer may leave the header, and the handle keeps its mark and cursor until
  // the button is released.
  if (dragSection_ < 0) setHoveredHandle(-1);
  QHeaderView::leaveEvent(event);
}

// --- cells ---

OutlinerCellDelegate::OutlinerCellDelegate(const ThemeData& theme, QObject* parent)
    : QStyledItemDelegate(parent), theme_(theme) {}

// Paints straight from the row data and not through data(), because marks, bars, icons and muted
// dashes need more than a text. Any other model paints nothing. The hover tint and the bottom line
// go first, then the column's content, then the focus frame on top.
void OutlinerCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const OutlinerTableModel*>(index.model());
  if (!model) return;
  const ColorScheme& s = theme_.colorScheme;
  const TextTheme& t = theme_.textTheme;
  const OutlinerRowData& row = model->rowAt(index.row());
  const OutlinerColumn column = model->columnAt(index.column());
  QPainter& p = *painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRect cell = option.rect;
  if (option.state & QStyle::State_MouseOver) {
    QColor hover = s.onSurface;
    hover.setAlpha(10);
    p.fillRect(cell, hover);
  }
  p.fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), s.outlineVariant);
  // Leaves out the bottom pixel, which belongs to the separating line.
  const QRect content = cell.adjusted(kCellPadding, 0, -kCellPadding, -1);
  const QFont body = toFont(t.bodyMedium);
  const QFont small = toFont(t.bodySmall);
  const auto muted = [&](const QFont& font) { drawOneLine(p, content, QStringLiteral("-"), font, mutedColor(s)); };
  switch (column) {
    case OutlinerColumn::title: {
      TextStyle style = t.bodyMedium;
      style.fontWeight = 500;
      drawOneLine(p, content, qtext(row.title), toFont(style), s.onSurface);
      break;
    }
    case OutlinerColumn::type: drawOneLine(p, content, qtext(row.typeLabel), small, s.onSurfaceVariant); break;
    case OutlinerColumn::synopsis:
      if (row.synopsis.empty()) {
        muted(small);
      } else {
        p.setPen(s.onSurface);
        drawLines(p, content, qtext(row.synopsis), small, 2);
      }
      break;
    case OutlinerColumn::status:
    case OutlinerColumn::label: {
      const bool status = column == OutlinerColumn::status;
      // Has to equal the sizes used in drawStatusDot and drawLabelSwatch. Half of it is added to
      // the left edge to get the centre, so both marks begin exactly at the padding.
      const int mark = status ? 8 : 12;
      const QRect box = cell.adjusted(kCellPadding, 0, -2, -1);
      if (status) drawStatusDot(p, QPoint(box.left() + mark / 2, box.center().y()), row.status);
      else drawLabelSwatch(p, QPoint(box.left() + mark / 2, box.center().y()), row.label);
      const int arrow = 16;
      // The name gets what the mark, the gap and the arrow leave over. In a cell 120 wide the box
      // is 110, which leaves 80 for a status name and 76 for a label name; a very narrow cell
      // gives 0 and not a negative width.
      const QRect name(box.left() + mark + kSelectorGap, box.top(),
                       std::max(0, box.width() - mark - kSelectorGap - arrow), box.height());
      drawOneLine(p, name,
                  QString::fromLatin1(status ? outlinerStatusName(row.status) : outlinerLabelName(row.label)), body,
                  s.onSurface);
      p.setPen(s.onSurfaceVariant);
      fonts::paintIcon(p, QRectF(box.right() - arrow + 1, box.center().y() - arrow / 2.0, arrow, arrow),
                       QStringLiteral("arrow_drop_down"), false);
      break;
    }
    case OutlinerColumn::tags: muted(small); break;
    case OutlinerColumn::wordCount: drawOneLine(p, content, QString::number(row.wordCount), body, s.onSurface); break;
    case OutlinerColumn::targetWordCount:
      if (row.targetWordCount && *row.targetWordCount >= 1) {
        drawOneLine(p, content, QString::number(*row.targetWordCount), body, s.onSurface);
      } else {
        // Both cases show a dash, but one for a target that is set and below 1 has the normal text
        // colour, while one for a missing target is muted.
        drawOneLine(p, content, QStringLiteral("-"), body, row.targetWordCount ? s.onSurface : mutedColor(s));
      }
      break;
    case OutlinerColumn::progress: {
      const auto progress = row.progress();
      if (!progress) {
        muted(small);
        break;
      }
      const QFont label = toFont(t.labelSmall);
      const QString percent = QString::number(std::lround(*progress * 100)) + QLatin1Char('%');
      // Reserves the width of "100%" whatever the row's own figure, so the bars of all rows in the
      // column have the same length.
      const int textWidth = QFontMetrics(label).horizontalAdvance(QStringLiteral("100%"));
      const int barWidth = std::max(0, content.width() - kSelectorGap - textWidth);
      const QRectF track(content.left(), content.center().y() - 2, barWidth, 4);
      p.setPen(Qt::NoPen);
      p.setBrush(headerBackground(s));
      p.drawRoundedRect(track, 2, 2);
      p.setBrush(*progress >= 1.0 ? kGreen : s.primary);
      // The filled part is the track's width times the progress: 0.25 of an 80-pixel track fills
      // 20 pixels. From 1.0 on it is drawn in green.
      p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * *progress, track.height()), 2, 2);
      drawOneLine(p, QRect(content.left() + barWidth + kSelectorGap, content.top(), textWidth + 2, content.height()),
                  percent, label, s.onSurface);
      break;
    }
    case OutlinerColumn::sectionType:
      if (row.sectionType.empty()) muted(small);
      else drawOneLine(p, content, qtext(row.sectionType), small, s.onSurface);
      break;
    case OutlinerColumn::includeInCompile:
      p.setPen(row.includeInCompile ? kGreen : mutedColor(s));
      fonts::paintIcon(p, QRectF(content.left(), content.center().y() - 9, 18, 18),
                       row.includeInCompile ? QStringLiteral("check_circle") : QStringLiteral("remove_circle_outline"),
                       false);
      break;
    case OutlinerColumn::pov:
      if (row.pov.empty()) muted(body);
      else drawOneLine(p, content, qtext(row.pov), body, s.onSurface);
      break;
    case OutlinerColumn::createdDate:
      drawOneLine(p, content, qtext(outlinerDateText(row.createdAt)), small, s.onSurface);
      break;
    case OutlinerColumn::modifiedDate:
      drawOneLine(p, content, qtext(outlinerDateText(row.updatedAt)), small, s.onSurface);
      break;
  }
  if (option.state & QStyle::State_HasFocus) {
    // The cell the keys act on.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(s.primary, 2));
    p.setBrush(Qt::NoBrush);
    // A two-pixel pen straddles its path, so the frame is moved inwards to stay within the cell
    // and above the bottom line.
    p.drawRect(cell.adjusted(1, 1, -1, -2));
  }
  p.restore();
}

QWidget* OutlinerCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  const auto* model = qobject_cast<const OutlinerTableModel*>(index.model());
  // Without an editor the view does not start editing, which keeps the other columns read-only
  // even if an edit is asked for.
  if (!model || !OutlinerTableModel::isEditable(model->columnAt(index.column()))) return nullptr;
  auto* field = new QLineEdit(parent);
  field->setObjectName(QStringLiteral("outlinerCellEditor"));
  // The edited row by id: new rows may move it while the field is open.
  field->setProperty("outlinerRowId", QString::fromStdString(model->rowAt(index.row()).id));
  // Stored beside the row id for setModelData, so the edit still reaches the column it was opened
  // on if the index has come to mean another one.
  field->setProperty("outlinerColumn", static_cast<int>(model->columnAt(index.column())));
  field->setFont(toFont(theme_.textTheme.bodyMedium));
  const ColorScheme& s = theme_.colorScheme;
  field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 2px 6px;"
                                      " background: %2; color: %3; }"
                                      "QLineEdit:focus { border-color: %4; }")
                           .arg(s.outline.name(), s.surface.name(), s.onSurface.name(), s.primary.name()));
  return field;
}

void OutlinerCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* field = qobject_cast<QLineEdit*>(editor)) {
    // Only on opening: a redraw while editing keeps what was typed.
    if (field->property("outlinerFilled").toBool()) return;
    // The mark lives on the field itself, so a newly created field starts unmarked and gets filled
    // once.
    field->setProperty("outlinerFilled", true);
    field->setText(index.data(Qt::EditRole).toString());
  }
}

void OutlinerCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex&) const {
  auto* field = qobject_cast<QLineEdit*>(editor);
  auto* outliner = qobject_cast<OutlinerTableModel*>(model);
  if (!field || !outliner) return;
  // Goes by the id and column stored on the field and ignores the index the view passes, which may
  // point at another row by now.
  outliner->submitEdit(field->property("outlinerRowId").toString().toStdString(),
                       static_cast<OutlinerColumn>(field->property("outlinerColumn").toInt()), field->text());
}

void OutlinerCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex&) const {
  // At most 32 tall, and at least 8 less than the row: a row of 48 gives 32, a row of 30 gives 22.
  // The field is then centred in the cell.
  const int height = std::min(option.rect.height() - 8, 32);
  editor->setGeometry(option.rect.left() + 4, option.rect.center().y() - height / 2, option.rect.width() - 8, height);
}

bool OutlinerCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) {
  const auto* outliner = qobject_cast<const OutlinerTableModel*>(model);
  if (outliner && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const OutlinerColumn column = outliner->columnAt(index.column());
    // The selector opens on release and just when the pointer is still inside the cell, so a press
    // can be called off by moving away. Returning true marks the event as handled.
    if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint()) &&
        (column == OutlinerColumn::status || column == OutlinerColumn::label)) {
      emit selectorClicked(index, option.rect);
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// --- table ---

OutlinerTable::OutlinerTable(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  setObjectName(QStringLiteral("outlinerTable"));
  // Shared by both views, so a row or section number is valid in either of them.
  model_ = new OutlinerTableModel(this);
  frozenHeader_ = new OutlinerHeaderView(theme_);
  scrollingHeader_ = new OutlinerHeaderView(theme_);

  frozen_ = makeView(frozenHeader_);
  frozen_->setObjectName(QStringLiteral("outlinerFrozenView"));
  frozen_->setParent(this);
  frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  scrolling_ = makeView(scrollingHeader_);
  scrolling_->setObjectName(QStringLiteral("outlinerScrollingView"));
  scrolling_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The overlay is given the scrolling view, and layoutParts places the overlay; this class sets
  // no geometry on scrolling_ directly.
  fades_ = new ScrollFadeOverlay(scrolling_->horizontalScrollBar(), scrolling_, 24, this);

  divider_ = new QWidget(this);
  divider_->setAutoFillBackground(true);
  QPalette line = divider_->palette();
  line.setColor(QPalette::Window, theme_.colorScheme.outlineVariant);
  divider_->setPalette(line);

  // The two vertical positions follow each other, without animation.
  QScrollBar* left = frozen_->verticalScrollBar();
  QScrollBar* right = scrolling_->verticalScrollBar();
  // The comparison stops the two bars from answering each other without end: once the right bar
  // has followed, its own signal finds the left one already at that value.
  connect(left, &QScrollBar::valueChanged, right, [right](int value) {
    if (right->value() != value) right->setValue(value);
  });
  connect(right, &QScrollBar::valueChanged, left, [left](int value) {
    if (left->value() != value) left->setValue(value);
  });
  // A range change can make the sideways bar appear or vanish, and the frozen half's height
  // depends on that bar.
  connect(right, &QScrollBar::rangeChanged, this, [this] { layoutParts(); });
  connect(scrolling_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { layoutParts(); });

  connect(model_, &OutlinerTableModel::rowEdited, this, [this](const OutlinerRowData& row) {
    if (onRowUpdate) onRowUpdate(row);
  });
  for (QTableView* view : {frozen_, scrolling_}) {
    // The cast relies on makeView having given each view an OutlinerCellDelegate.
    connect(static_cast<OutlinerCellDelegate*>(view->itemDelegate()), &OutlinerCellDelegate::selectorClicked, view,
            [this, view](const QModelIndex& index, const QRect& rect) { openSelectorFor(index, view, rect); });
  }
  for (OutlinerHeaderView* header : {frozenHeader_, scrollingHeader_}) {
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { onHeaderClicked(section); });
    // While a drag lasts, the width is kept and applied here without telling the caller, who gets
    // one call when the drag ends.
    connect(header, &OutlinerHeaderView::resizeDragged, this, [this](int section, double width) {
      localWidths_[model_->columnAt(section)] = width;
      applyWidths();
    });
    connect(header, &OutlinerHeaderView::resizeFinished, this, [this](int section, double width) {
      const OutlinerColumn column = model_->columnAt(section);
      localWidths_[column] = width;
      applyWidths();
      if (onColumnResize) onColumnResize(column, width);
    });
  }
  // Installed on the application because a press that ends an edit may land on a widget outside
  // this table. eventFilter therefore sees the events of the whole program and must let the ones
  // it does not use pass.
  qApp->installEventFilter(this);
}

// Removed before the members and child views are destroyed, so no event reaches the filter halfway
// through.
OutlinerTable::~OutlinerTable() { qApp->removeEventFilter(this); }

QTableView* OutlinerTable::makeView(OutlinerHeaderView* header) {
  auto* view = new QTableView(this);
  view->setModel(model_);
  view->setHorizontalHeader(header);
  view->setItemDelegate(new OutlinerCellDelegate(theme_, view));
  view->setFrameShape(QFrame::NoFrame);
  view->setShowGrid(false);
  view->setWordWrap(false);
  view->setMouseTracking(true);
  view->setSelectionMode(QAbstractItemView::NoSelection);
  // A double click or the platform's edit key opens an editor. Enter and Space are added in
  // eventFilter.
  view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  // Tab leaves the table (the arrows move between cells), so it never holds the focus.
  view->setTabKeyNavigation(false);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view->verticalHeader()->hide();
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(kOutlinerRowHeight);
  view->verticalHeader()->setMinimumSectionSize(kOutlinerRowHeight);
  // Style sheets, not palettes: the application's sheet polishes palettes again.
  view->setStyleSheet(QStringLiteral("QTableView { background-color: %1; border: none; }"
                                     "QHeaderView { background-color: %2; border: none; }")
                          .arg(theme_.colorScheme.surface.name(), headerBackground(theme_.colorScheme).name()));
  return view;
}

void OutlinerTable::setRows(std::vector<OutlinerRowData> rows) { model_->setRows(std::move(rows)); }

void OutlinerTable::setColumns(std::vector<OutlinerColumn> columns) {
  if (columns == model_->columns()) return;
  model_->setColumns(std::move(columns));
  // Which sections are hidden depends on their positions, so this has to be worked out again after
  // the model has its new order.
  applyColumns();
}

void OutlinerTable::setColumnWidths(std::map<OutlinerColumn, double> widths) {
  // Compared with the widths last given, not with those in use. If the title was given 300 and
  // dragged to 340, passing 300 again keeps 340. A map that differs replaces all local widths,
  // dragged ones included.
  if (widths == givenWidths_) return;
  givenWidths_ = widths;
  localWidths_ = std::move(widths);
  applyWidths();
}

void OutlinerTable::setSort(std::optional<OutlinerColumn> column, bool ascending) {
  sortColumn_ = column;
  sortAscending_ = ascending;
  frozenHeader_->setSort(column, ascending);
  scrollingHeader_->setSort(column, ascending);
}

double OutlinerTable::columnWidth(OutlinerColumn column) const {
  const auto it = localWidths_.find(column);
  // Columns without a stored width use their default, so the map may be partial or empty.
  return it != localWidths_.end() ? it->second : outlinerColumnDefaultWidth(column);
}

bool OutlinerTable::hasFrozenColumn() const {
  const auto& columns = model_->columns();
  return std::find(columns.begin(), columns.end(), OutlinerColumn::title) != columns.end();
}

QTableView* OutlinerTable::viewFor(OutlinerColumn column) const {
  return column == OutlinerColumn::title && hasFrozenColumn() ? frozen_ : scrolling_;
}

// The rectangle is in the viewport coordinates of the view that shows the column. It is empty for
// a column that is not shown.
QRect OutlinerTable::cellRect(int row, OutlinerColumn column) const {
  const int section = model_->sectionOf(column);
  if (section < 0) return {};
  return viewFor(column)->visualRect(model_->index(row, section));
}

void OutlinerTable::applyColumns() {
  const bool frozen = hasFrozenColumn();
  const int titleSection = model_->sectionOf(OutlinerColumn::title);
  for (int section = 0; section < model_->columnCount(); ++section) {
    const bool isTitle = section == titleSection;
    // Each section ends up visible in exactly one view. Without a title column titleSection is -1,
    // so the frozen view hides everything and is itself hidden below, and the scrolling view shows
    // all columns.
    frozen_->setColumnHidden(section, !isTitle);
    scrolling_->setColumnHidden(section, frozen && isTitle);
  }
  frozen_->setVisible(frozen);
  divider_->setVisible(frozen);
  applyWidths();
}

void OutlinerTable::applyWidths() {
  for (int section = 0; section < model_->columnCount(); ++section) {
    // Both headers get every width, including those of columns they hide, so a section has the
    // same size wherever it is shown.
    const int width = static_cast<int>(std::lround(columnWidth(model_->columnAt(section))));
    frozenHeader_->resizeSection(section, width);
    scrollingHeader_->resizeSection(section, width);
  }
  layoutParts();
}

void OutlinerTable::layoutParts() {
  const bool frozen = hasFrozenColumn();
  const int titleWidth = frozen ? static_cast<int>(std::lround(columnWidth(OutlinerColumn::title))) : 0;
  // Leaves one pixel for the divider however narrow the table is. With a title of 300 in a table
  // 200 wide, the frozen half gets 199, the divider sits at 199 and the scrolling half is left
  // with no width.
  const int left = frozen ? std::min(titleWidth, std::max(0, width() - 1)) : 0;
  if (frozen) {
    // As tall as the other half's rows, so a sideways scroll bar below them
    // never shifts the rows against each other.
    QScrollBar* sideways = scrolling_->horizontalScrollBar();
    // isVisibleTo asks whether the bar would show along with its view, so the answer also holds
    // before the table is on screen. In a table 500 tall, a sideways bar of 12 leaves the frozen
    // view 488 in all, header included.
    const int rowsHeight = std::max(0, height() - kOutlinerHeaderHeight - (sideways->isVisibleTo(scrolling_) ? sideways->height() : 0));
    frozen_->setGeometry(0, 0, left, kOutlinerHeaderHeight + rowsHeight);
    divider_->setGeometry(left, 0, 1, height());
  }
  const int start = frozen ? left + 1 : 0;
  fades_->setGeometry(start, 0, std::max(0, width() - start), height());
}

void OutlinerTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
  // Again once the scrolling half has decided on its sideways scroll bar.
  QTimer::singleShot(0, this, [this] { layoutParts(); });
}

bool OutlinerTable::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == frozen_ || watched == scrolling_)) {
    // Enter or Space on the current cell does what a click or a double click does;
    // keys an open field passes up are the field's.
    auto* view = static_cast<QTableView*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex index = view->currentIndex();
    const bool press = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
    // The keypad flag is masked out so that Enter on the number pad counts, while Shift, Ctrl and
    // the like rule the shortcut out. The focus test tells a key meant for the view from one that
    // an open field has passed up.
    if (press && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && index.isValid() &&
        view == QApplication::focusWidget()) {
      const OutlinerColumn column = model_->columnAt(index.column());
      if (column == OutlinerColumn::status || column == OutlinerColumn::label) {
        openSelectorFor(index, view, view->visualRect(index));
        return true;
      }
      if (OutlinerTableModel::isEditable(column)) {
        view->edit(index);
        return true;
      }
    }
  }
  if (event->type() == QEvent::MouseButtonPress) {
    // A press anywhere outside the open field finishes the edit.
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // Accepts just an editor inside this table, as another table's editor has the same object
    // name.
    if (field && field->objectName() == QLatin1String("outlinerCellEditor") && isAncestorOf(field)) {
      auto* widget = qobject_cast<QWidget*>(watched);
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // The filter also sees the press on objects that are not widgets, such as the window, and
      // those are skipped. The position test covers a press that is reported for another widget
      // but lies over the field.
      if (widget && widget != field && !field->isAncestorOf(widget) &&
          !field->rect().contains(field->mapFromGlobal(mouse->globalPosition().toPoint()))) {
        for (QTableView* view : {frozen_, scrolling_}) {
          if (!view->isAncestorOf(field)) continue;
          // The text is committed first, while the field still exists, and the field is closed
          // after that. The press itself is not swallowed, so it still reaches the widget it was
          // aimed at.
          emit view->itemDelegate()->commitData(field);
          emit view->itemDelegate()->closeEditor(field, QAbstractItemDelegate::NoHint);
        }
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void OutlinerTable::onHeaderClicked(int section) {
  if (section < 0 || section >= model_->columnCount() || !onSort) return;
  const OutlinerColumn column = model_->columnAt(section);
  // A click on the sorted column flips its direction, and any other column starts ascending. The
  // stored sort is not touched here: the arrows change when the caller answers with setSort.
  onSort(column, sortColumn_ == column ? !sortAscending_ : true);
}

void OutlinerTable::openSelectorFor(const QModelIndex& index, QTableView* view, const QRect& cellRect) {
  if (selector_) selector_->close();
  const OutlinerColumn column = model_->columnAt(index.column());
  // The id is copied because rows may be replaced while the menu is open, after which the index
  // could mean another row.
  const std::string id = model_->rowAt(index.row()).id;
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("outlinerSelector"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setFont(toFont(theme_.textTheme.bodyMedium));
  // Looks the row up again when an entry is chosen, so the copy sent out carries the row's current
  // values and changes just the one field. If the row has gone in the meantime, the choice has no
  // effect.
  const auto rowNow = [this, id]() -> std::optional<OutlinerRowData> {
    for (const auto& row : model_->rows()) {
      if (row.id == id) return row;
    }
    return std::nullopt;
  };
  if (column == OutlinerColumn::status) {
    for (const OutlinerStatus status : kOutlinerStatuses) {
      QAction* action = menu->addAction(markIcon([status](QPainter& p, const QPoint& c) { drawStatusDot(p, c, status); }),
                                        QString::fromLatin1(outlinerStatusName(status)));
      connect(action, &QAction::triggered, this, [this, rowNow, status] {
        if (auto row = rowNow(); row && onRowUpdate) onRowUpdate(row->copyWith({.status = status}));
      });
    }
  } else {
    for (const OutlinerLabel label : kOutlinerLabels) {
      QAction* action = menu->addAction(markIcon([label](QPainter& p, const QPoint& c) { drawLabelSwatch(p, c, label); }),
                                        QString::fromLatin1(outlinerLabelName(label)));
      connect(action, &QAction::triggered, this, [this, rowNow, label] {
        if (auto row = rowNow(); row && onRowUpdate) onRowUpdate(row->copyWith({.label = label}));
      });
    }
  }
  selector_ = menu;
  menu->setMinimumWidth(cellRect.width());
  // The cell's rectangle is in viewport coordinates and a popup wants screen ones. The menu opens
  // at the cell's lower left corner and is at least as wide as the cell.
  menu->popup(view->viewport()->mapToGlobal(cellRect.bottomLeft()));
}

}  // namespace tellwick::plotting
