/*
 * Shows a list of documents as one scrolling page of labels, with a bar above it that names the
 * scope, the current position and the totals. The constructor sets up two stacked pages, an empty
 * message and the reading page, and buildColumn picks between them. After that, setInputs decides
 * how much to redo: the bar alone, the texts in the existing sections, or the whole column. The
 * section list must match the document list index by index, because refilling, the current index
 * and the heading clicks all rely on it. Scrolling feeds updateCurrentIndex, which refreshes the
 * bar when another section becomes current.
 */
#include "features/editor/presentation/panels/read_through_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::editor {

namespace {

constexpr int kReadSidePadding = 48;
constexpr int kReadVerticalPadding = 24;
constexpr int kReadSeparatorSpace = 16;

QColor readFaded(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

// The icon's name is set as the label's text and drawn in the icon font, so a name that font does
// not know would not show as an icon.
QLabel* readIcon(const QString& name, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(fonts::iconFont(false, size));
  label->setText(name);
  label->setAccessibleName(QString());
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// Plain text format is forced because titles and scope labels come from the user's data; with
// QLabel's automatic detection, a title holding tags could be rendered as markup.
QLabel* readText(const QString& text, const QColor& color, QWidget* parent, bool bold = false, int pixelSize = 13) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// Adding the labels to the layout moves them under the badge, so callers may create them with
// another parent.
QWidget* readBadge(QWidget* parent, const QColor& background, QLabel* text, QLabel* icon = nullptr) {
  auto* badge = new QFrame(parent);
  badge->setObjectName(QStringLiteral("readThroughBadge"));
  // The rule names the object because QLabel is itself a QFrame: a bare declaration would also
  // give the labels inside the background and the rounded corners. HexArgb keeps the colour's
  // alpha, which the plain name would drop.
  badge->setStyleSheet(
      QStringLiteral("#readThroughBadge { background: %1; border-radius: 8px; }").arg(background.name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(badge);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(4);
  if (icon) row->addWidget(icon);
  row->addWidget(text);
  return badge;
}

// Compares just the fields a section displays, plus the id its heading opens. Order counts, and
// lists of different lengths compare unequal because both end iterators are given.
bool sameReadingList(const std::vector<binder::DocumentEntity>& a, const std::vector<binder::DocumentEntity>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.id == y.id && x.title == y.title && x.content == y.content && x.wordCount == y.wordCount &&
           x.documentType == y.documentType;
  });
}

}  // namespace

ReadThroughView::ReadThroughView(const ThemeData& theme, ReadThroughInputs inputs, QWidget* parent)
    : QWidget(parent), theme_(theme), inputs_(std::move(inputs)) {
  setObjectName(QStringLiteral("readThroughView"));
  setAccessibleName(QStringLiteral("Read-through"));
  // The stacked layout shows one page at a time, so the empty message and the reading page never
  // share the view.
  modes_ = new QStackedLayout(this);
  modes_->setContentsMargins(0, 0, 0, 0);

  const ColorScheme& s = theme_.colorScheme;
  empty_ = new QWidget(this);
  empty_->setObjectName(QStringLiteral("readThroughEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setAlignment(Qt::AlignCenter);
  emptyColumn->setSpacing(8);
  emptyColumn->addWidget(readIcon(QStringLiteral("folder_open"), 64, readFaded(s.onSurface, 0.3), empty_), 0,
                         Qt::AlignHCenter);
  emptyColumn->addWidget(readText(QStringLiteral("No documents in this folder"), s.onSurface, empty_, false, 16), 0,
                         Qt::AlignHCenter);
  emptyColumn->addWidget(
      readText(QStringLiteral("Add documents to see them here"), readFaded(s.onSurface, 0.6), empty_), 0,
      Qt::AlignHCenter);
  modes_->addWidget(empty_);

  reading_ = new QWidget(this);
  auto* readingColumn = new QVBoxLayout(reading_);
  readingColumn->setContentsMargins(0, 0, 0, 0);
  readingColumn->setSpacing(0);
  // The bar has to exist before it can go into the column. It is created with the view as its
  // parent, and the layout then moves it under the reading page.
  buildStatusBar();
  readingColumn->addWidget(statusBar_);
  scroll_ = new QScrollArea(reading_);
  scroll_->setObjectName(QStringLiteral("readThroughScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Connected before the first column is built, so updateCurrentIndex can run while sections are
  // still missing or not yet shown, and it has to cope with both.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateCurrentIndex(); });
  readingColumn->addWidget(scroll_, 1);
  modes_->addWidget(reading_);
  // Comes last because it uses both pages, the stacked layout and the scroll area.
  buildColumn();
}

// Chooses the cheapest update that still shows the new inputs. With three documents shown, three
// with one edited title refill the sections in place, while four rebuild the column from the top.
// A new font size alone also refills, since the size is applied section by section.
void ReadThroughView::setInputs(ReadThroughInputs inputs) {
  // The comparisons must be made before the move below, which overwrites the old inputs they are
  // made against.
  const bool sameList = sameReadingList(inputs.documents, inputs_.documents);
  const bool sameLength = inputs.documents.size() == inputs_.documents.size();
  const bool sameSize = inputs.fontSize == inputs_.fontSize;
  inputs_ = std::move(inputs);
  if (sameList && sameSize) {
    buildStatusBar();
  } else if (sameLength && !inputs_.documents.empty()) {
    // The same sections take the new texts: the place and the index stay.
    ++columnBuilds_;
    for (std::size_t i = 0; i < inputs_.documents.size(); ++i) fillSection(int(i), inputs_.documents[i]);
    buildStatusBar();
  } else {
    // Reset before building, because buildColumn refreshes the bar first and would otherwise show
    // the old position against the new count.
    currentIndex_ = 0;
    buildColumn();
  }
}

QString ReadThroughView::displayText(const binder::DocumentEntity& document) {
  // The content itself decides the format, not the document type. Anything that is not document
  // JSON is taken as UTF-8 and shown unchanged.
  if (DocumentSerializer::isJsonFormat(document.content)) return DocumentSerializer::extractPlainText(document.content);
  return QString::fromStdString(document.content);
}

QString ReadThroughView::typeIcon(binder::DocumentType type) {
  using T = binder::DocumentType;
  switch (type) {
    case T::chapter: return QStringLiteral("article");
    case T::scene: return QStringLiteral("movie");
    case T::beat: return QStringLiteral("flag");
    case T::note: return QStringLiteral("note");
    case T::character: return QStringLiteral("person");
    case T::location: return QStringLiteral("place");
    case T::folder: return QStringLiteral("folder");
    case T::research: return QStringLiteral("science");
    case T::organization: return QStringLiteral("account_balance");
  }
  // Reached by a value that none of the cases names, so the heading still gets an icon.
  return QStringLiteral("article");
}

void ReadThroughView::buildStatusBar() {
  const ColorScheme& s = theme_.colorScheme;
  // The widgets are made on the first call; later calls skip this block and only renew the texts.
  // Colours are therefore fixed at that first call.
  if (!statusBar_) {
    statusBar_ = new QFrame(this);
    statusBar_->setObjectName(QStringLiteral("readThroughStatusBar"));
    statusBar_->setFixedHeight(kStatusBarHeight);
    // An invalid QColor would be written to the style sheet as black, so a theme that leaves this
    // colour unset falls back to the surface colour.
    const QColor bar = s.surfaceContainerHighest.isValid() ? s.surfaceContainerHighest : s.surface;
    const QColor divider = theme_.dividerTheme.color.isValid() ? theme_.dividerTheme.color : s.outlineVariant;
    statusBar_->setStyleSheet(QStringLiteral("#readThroughStatusBar { background: %1; border-bottom: 1px solid %2; }")
                                  .arg(bar.name(QColor::HexArgb), divider.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(statusBar_);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(readIcon(QStringLiteral("auto_stories"), 18, s.primary, statusBar_));
    row->addWidget(readText(QStringLiteral("Read-through"), s.primary, statusBar_, true));
    scope_ = readText(QString(), readFaded(s.onSurface, 0.7), statusBar_);
    scope_->setMinimumWidth(0);
    // With the Ignored policy the label's text length has no say in the layout: a long scope name
    // is cut to the space left over instead of pushing the badges and totals out of the bar.
    scope_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label's width changes with the window and with its neighbours' texts, so its own resize
    // events are watched to shorten the name again.
    scope_->installEventFilter(this);
    row->addWidget(scope_, 1);
    position_ = readText(QString(), s.onPrimaryContainer, statusBar_, true, 12);
    positionBadge_ = readBadge(statusBar_, s.primaryContainer, position_);
    row->addWidget(positionBadge_, 0, Qt::AlignVCenter);
    auto* readOnly = readText(QStringLiteral("Read-only"), s.onSecondaryContainer, statusBar_, false, 12);
    row->addWidget(readBadge(statusBar_, s.secondaryContainer, readOnly,
                             readIcon(QStringLiteral("visibility"), 14, s.onSecondaryContainer, statusBar_)),
                   0, Qt::AlignVCenter);
    docs_ = readText(QString(), readFaded(s.onSurface, 0.7), statusBar_, false, 12);
    row->addWidget(docs_);
    words_ = readText(QString(), readFaded(s.onSurface, 0.7), statusBar_, false, 12);
    row->addWidget(words_);
  }
  ++statusBuilds_;
  const int n = int(inputs_.documents.size());
  // The complete label is kept as a property because the visible text may be cut; elideScope and
  // statusTexts both read it from here.
  scope_->setProperty("fullText", inputs_.scopeLabel.value_or(QString()));
  elideScope();
  // The index is 0 even for an empty list, so the range check is what hides the badge then and
  // keeps "1 of 0" from showing.
  positionBadge_->setVisible(currentIndex_ >= 0 && currentIndex_ < n);
  position_->setText(QStringLiteral("%1 of %2").arg(currentIndex_ + 1).arg(n));
  docs_->setText(QStringLiteral("%1 docs").arg(n));
  // Summed in 64 bits so that a long list of large counts does not overflow an int.
  std::int64_t total = 0;
  for (const auto& d : inputs_.documents) total += d.wordCount;
  words_->setText(QStringLiteral("%1 words").arg(total));
}

// Always starts from the stored full label, never from the text on show, so widening the bar
// brings back what was cut. The tooltip and the accessible name carry the full label too. Without
// a label the dash is left out as well.
void ReadThroughView::elideScope() {
  const QString label = scope_->property("fullText").toString();
  const QString shown = label.isEmpty() ? QString() : QStringLiteral("—  ") + label;
  scope_->setText(scope_->fontMetrics().elidedText(shown, Qt::ElideRight, std::max(0, scope_->width())));
  scope_->setToolTip(label);
  scope_->setAccessibleName(label);
}

QStringList ReadThroughView::statusTexts() const {
  QStringList texts{QStringLiteral("Read-through")};
  const QString label = scope_->property("fullText").toString();
  if (!label.isEmpty()) texts << label;
  // Asks whether the badge was hidden explicitly. isVisible would also be false while the view
  // itself is not on screen, and the position would go missing from the result.
  if (!positionBadge_->isHidden()) texts << position_->text();
  texts << QStringLiteral("Read-only") << docs_->text() << words_->text();
  return texts;
}

void ReadThroughView::buildColumn() {
  ++columnBuilds_;
  buildStatusBar();
  // These are raw pointers into the page that is deleted further down. They must be dropped first,
  // as removing the page can move the scroll bar and so call updateCurrentIndex.
  sections_.clear();
  separators_ = 0;
  if (inputs_.documents.empty()) {
    // takeWidget hands ownership to the caller, hence the delete. When there is no page it returns
    // null, which delete accepts.
    delete scroll_->takeWidget();
    modes_->setCurrentWidget(empty_);
    return;
  }
  modes_->setCurrentWidget(reading_);
  // Has no parent yet; the scroll area takes ownership in setWidget below.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("readThroughPage"));
  auto* centre = new QHBoxLayout(page);
  centre->setContentsMargins(kReadSidePadding, kReadVerticalPadding, kReadSidePadding, kReadVerticalPadding);
  auto* column = new QWidget(page);
  column->setMaximumWidth(kMaxColumnWidth);
  auto* columnLayout = new QVBoxLayout(column);
  columnLayout->setContentsMargins(0, 0, 0, 0);
  columnLayout->setSpacing(0);
  for (std::size_t i = 0; i < inputs_.documents.size(); ++i) {
    // A separator goes before each section but the first, so three documents get two.
    if (i > 0) columnLayout->addWidget(buildSeparator(column));
    columnLayout->addWidget(buildSection(inputs_.documents[i], column));
  }
  // Takes up the spare height when the texts are shorter than the view, which keeps the sections
  // at the top instead of spread out.
  columnLayout->addStretch(1);
  // The column takes the width up to its maximum; the rest goes evenly to both sides.
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // In a page 1000 pixels wide the side padding leaves 904. The column stops at 800, so about 52
  // more pixels fall on either side.
  centre->addStretch(1);
  centre->addWidget(column, 1000);
  centre->addStretch(1);
  delete scroll_->takeWidget();
  scroll_->setWidget(page);
  scroll_->verticalScrollBar()->setValue(0);
}

// Creates the widgets empty and leaves the content to fillSection, so a new section and a refilled
// one get their texts by the same path.
QWidget* ReadThroughView::buildSection(const binder::DocumentEntity& document, QWidget* parent) {
  const ColorScheme& s = theme_.colorScheme;
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("readThroughSection"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* heading = new QWidget(section);
  heading->setObjectName(QStringLiteral("readThroughHeading"));
  heading->setCursor(Qt::PointingHandCursor);
  heading->installEventFilter(this);
  auto* row = new QHBoxLayout(heading);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(8);
  QLabel* icon = readIcon(QString(), 20, s.primary, heading);
  row->addWidget(icon);
  auto* title = readText(QString(), s.primary, heading, true, 18);
  // Lets a click on the title land on the heading, which is the widget eventFilter looks for; the
  // word count does the same.
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(title, 1);
  auto* count = readText(QString(), readFaded(s.onSurface, 0.6), heading, false, 12);
  count->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(count);
  column->addWidget(heading);

  auto* body = new QLabel(section);
  body->setObjectName(QStringLiteral("readThroughText"));
  body->setWordWrap(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  body->setTextFormat(Qt::RichText);
  column->addWidget(body);
  // Must come before fillSection, which finds the widgets by index. The new entry's index equals
  // the document's because buildColumn clears the list and adds sections in document order.
  sections_.push_back({section, heading, icon, title, count, body});
  fillSection(int(sections_.size()) - 1, document);
  return section;
}

// Needs an index with an existing section and does not check it. It sets each value that depends
// on the document, including the italics, so nothing from the previous document stays behind on a
// refill.
void ReadThroughView::fillSection(int i, const binder::DocumentEntity& document) {
  const ColorScheme& s = theme_.colorScheme;
  const Section& section = sections_[i];
  section.heading->setAccessibleName(QString::fromStdString(document.title));
  section.heading->setProperty("documentId", QString::fromStdString(document.id));
  section.icon->setText(typeIcon(document.documentType));
  section.title->setText(QString::fromStdString(document.title));
  section.count->setText(QStringLiteral("%1 words").arg(document.wordCount));
  // Extracted here, once per document of a list.
  const QString text = displayText(document);
  QFont font = section.text->font();
  // Qt rejects pixel sizes of zero or less, hence the lower bound of 1. A size of 15.6 is rounded
  // to 16.
  font.setPixelSize(std::max(1, int(std::lround(inputs_.fontSize))));
  font.setItalic(text.isEmpty());
  section.text->setFont(font);
  if (text.isEmpty()) {
    section.text->setText(QStringLiteral("<div style=\"color:%1\">(No content)</div>")
                              .arg(readFaded(s.onSurface, 0.4).name(QColor::HexArgb)));
    section.text->setProperty("plainText", QStringLiteral("(No content)"));
  } else {
    // The label renders rich text, so the document is escaped to show its angle brackets and
    // ampersands literally, and pre-wrap keeps its line breaks and runs of spaces. Both values go
    // into one arg call: in chained calls, a "%1" typed in the document could be taken for a
    // placeholder.
    section.text->setText(QStringLiteral("<div style=\"line-height:160%; white-space:pre-wrap; color:%1\">%2</div>")
                              .arg(s.onSurface.name(QColor::HexArgb), text.toHtmlEscaped()));
    section.text->setProperty("plainText", text);
  }
}

QWidget* ReadThroughView::buildSeparator(QWidget* parent) {
  ++separators_;
  const ColorScheme& s = theme_.colorScheme;
  const QColor divider = theme_.dividerTheme.color.isValid() ? theme_.dividerTheme.color : s.outlineVariant;
  auto* separator = new QWidget(parent);
  separator->setObjectName(QStringLiteral("readThroughSeparator"));
  auto* row = new QHBoxLayout(separator);
  row->setContentsMargins(0, kReadSeparatorSpace, 0, kReadSeparatorSpace);
  row->setSpacing(12);
  const auto rule = [&] {
    auto* line = new QFrame(separator);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(divider.name(QColor::HexArgb)));
    return line;
  };
  row->addWidget(rule(), 1, Qt::AlignVCenter);
  row->addWidget(readIcon(QStringLiteral("more_horiz"), 16, readFaded(s.onSurface, 0.3), separator));
  row->addWidget(rule(), 1, Qt::AlignVCenter);
  return separator;
}

bool ReadThroughView::showsEmptyMessage() const { return modes_->currentWidget() == empty_; }
// An index outside the list gives null, here and in the two getters below. The widgets survive a
// refill in place but are deleted when the column is rebuilt, so callers should not hold on to
// them across setInputs.
QWidget* ReadThroughView::section(int i) const {
  return i >= 0 && i < int(sections_.size()) ? sections_[i].section : nullptr;
}
QWidget* ReadThroughView::heading(int i) const {
  return i >= 0 && i < int(sections_.size()) ? sections_[i].heading : nullptr;
}
QLabel* ReadThroughView::sectionText(int i) const {
  return i >= 0 && i < int(sections_.size()) ? sections_[i].text : nullptr;
}
int ReadThroughView::separatorCount() const { return separators_; }

// Picks the last section whose top is at or above the line. With tops at -500, 150 and 900 and the
// line at 200, the second section is current. If none qualifies, the first one is.
void ReadThroughView::updateCurrentIndex() {
  int current = 0;
  QWidget* window = this->window();
  for (int i = 0; i < int(sections_.size()); ++i) {
    // During a rebuild the new sections exist before their page is inside the window, and mapTo
    // needs the window to be an ancestor. Such sections are not visible yet, so this check skips
    // them.
    if (!sections_[i].section->isVisible()) continue;
    const int top = sections_[i].section->mapTo(window, QPoint(0, 0)).y();
    if (top <= kCurrentLine) current = i;
  }
  // Scrolling within one section ends here, without touching the bar.
  if (current == currentIndex_) return;
  currentIndex_ = current;
  buildStatusBar();
}

bool ReadThroughView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scope_ && event->type() == QEvent::Resize) elideScope();
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Qt sends the release to the widget that was pressed, even when the pointer has left it.
    // Testing the position lets the user cancel a click by dragging off the heading.
    if (widget && mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()) &&
        std::any_of(sections_.begin(), sections_.end(), [widget](const Section& s) { return s.heading == widget; })) {
      // The callback may take this view down: copy what it needs first.
      const std::string id = widget->property("documentId").toString().toStdString();
      // The callback may destroy the view or replace its inputs, and with them the function being
      // run. The local copy outlives that, and nothing after the call touches a member.
      auto open = inputs_.onOpenDocument;
      if (open) open(id);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tellwick::editor
