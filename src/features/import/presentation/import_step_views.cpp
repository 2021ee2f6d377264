/*
 * Draws the pages of the import wizard from the values handed to them and reports clicks back
 * through callbacks or a signal. The text functions turn formats, counts and durations into
 * wording, and the small helpers at the top give labels, icons and cards one look. The done, error
 * and preview views are built once in their constructors, so new data needs a new view, while the
 * step indicator, format cards and progress view are updated in place. Child widgets belong to
 * their Qt parents. The format cards have no layout of their own and are positioned by hand on
 * each resize.
 */
#include "features/import/presentation/import_step_views.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/theme/color_style.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/dialog_parts.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::importing {

namespace {

// Works on a copy of the widget's palette, so the other colour roles stay as they were. WindowText
// is the role a QLabel draws its text in.
void importTint(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

// QLabel's default format guesses at rich text, so a title such as "<b>One</b>" would lose its
// tags and turn bold; plain text shows it as written. Wrapping makes the height depend on the
// width, so a label that must stay on one line has to switch it off again.
QLabel* importText(const QString& text, const TextStyle& style, QWidget* parent, bool bold = false) {
  QLabel* label = styledLabel(text, style, parent, bold);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QLabel* importIcon(const QString& name, int size, const QColor& color, QWidget* parent) {
  QLabel* icon = formIconLabel(name, size, parent);
  importTint(icon, color);
  return icon;
}

// A rounded card in `fill`, holding a column.
class ImportCard : public QWidget {
 public:
  ImportCard(const QColor& fill, const QColor& border, QWidget* parent) : QWidget(parent), fill_(fill), border_(border) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
  }
  // The cast holds because the constructor installs a QVBoxLayout; replacing the card's layout
  // with another kind would break it.
  QVBoxLayout* body() const { return static_cast<QVBoxLayout*>(layout()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid colour, as QColor() gives, means no outline; the tinted cards of the preview use
    // this.
    painter.setPen(border_.isValid() ? QPen(border_, 1) : Qt::NoPen);
    painter.setBrush(fill_);
    // The half-pixel inset keeps the 1 px outline, which is centred on its path, inside the widget
    // instead of being cut off at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }

 private:
  QColor fill_;
  QColor border_;
};

ImportCard* plainCard(const ThemeData& theme, QWidget* parent) {
  return new ImportCard(theme.colorScheme.surfaceContainerLow, theme.colorScheme.outlineVariant, parent);
}

// The switch has no default, so a compiler that checks enum switches can point out a type added
// later. A value outside the enum gives an empty string; typeIcon follows the same pattern.
QString typeName(DetectedChapterType type) {
  switch (type) {
    case DetectedChapterType::chapter:
      return QStringLiteral("chapter");
    case DetectedChapterType::scene:
      return QStringLiteral("scene");
    case DetectedChapterType::research:
      return QStringLiteral("research");
    case DetectedChapterType::folder:
      return QStringLiteral("folder");
  }
  return {};
}

QString typeIcon(DetectedChapterType type) {
  switch (type) {
    case DetectedChapterType::chapter:
      return QStringLiteral("article");
    case DetectedChapterType::scene:
      return QStringLiteral("short_text");
    case DetectedChapterType::research:
      return QStringLiteral("science");
    case DetectedChapterType::folder:
      return QStringLiteral("folder");
  }
  return {};
}

// Adds just the upper stretch. The caller must add a matching one after its content, also before
// an early return, or the content sinks to the bottom instead of standing in the middle.
QVBoxLayout* centredColumn(QWidget* widget) {
  auto* outer = new QVBoxLayout(widget);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->setSpacing(16);
  outer->addStretch(1);
  return outer;
}

}  // namespace

// A plain lookup whose name field does double duty: ImportFormatCards also builds each card's
// object name from it, so rewording a name changes "formatCard-Markdown" and its like too. A value
// outside the enum gives empty labels.
ImportFormatLabels importFormatLabels(ImportFormat format) {
  switch (format) {
    case ImportFormat::docx:
      return {QStringLiteral("Microsoft Word"), QStringLiteral(".docx files"),
              QStringLiteral("Import from Word with automatic chapter detection."), QStringLiteral("Pick .docx File"),
              QStringLiteral("description")};
    case ImportFormat::scrivener:
      return {QStringLiteral("Scrivener"), QStringLiteral(".scrivx / .zip"),
              QStringLiteral("Import Scrivener 3 projects with full binder structure."),
              QStringLiteral("Pick .scrivx or .zip File"), QStringLiteral("folder_zip")};
    case ImportFormat::markdown:
      return {QStringLiteral("Markdown"), QStringLiteral(".md / .qmd / .txt / .markdown"),
              QStringLiteral("Import Markdown or Quarto files with front matter support."),
              QStringLiteral("Pick .md / .qmd File"), QStringLiteral("code")};
    case ImportFormat::fountain:
      return {QStringLiteral("Fountain"), QStringLiteral(".fountain"),
              QStringLiteral("Import screenplays from Fountain plain-text format with scene structure."),
              QStringLiteral("Pick .fountain File"), QStringLiteral("movie")};
    case ImportFormat::fdx:
      return {QStringLiteral("Final Draft"), QStringLiteral(".fdx"),
              QStringLiteral("Import screenplays from Final Draft XML format with full formatting."),
              QStringLiteral("Pick .fdx File"), QStringLiteral("theaters")};
  }
  return {};
}

// KB is the largest unit, so 1536 bytes give "1.5 KB" and 5 MiB gives "5120.0 KB". QString::number
// ignores the locale, so the decimal sign is a point everywhere.
QString importFileSizeText(qint64 byteCount) {
  return QString::number(static_cast<double>(byteCount) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString chapterTileLine(const DetectedChapter& item, ImportFormat format) {
  // The Markdown reader gives a chapter its own words only, so totals count each
  // word once; its tile stands for the chapter with its scenes.
  int words = item.wordCount;
  // A chapter with 100 words of its own and scenes of 80 and 120 shows "300 words". The sum goes
  // one level deep; children of a scene are not added. For the other formats the item's own count
  // stands as it is.
  if (format == ImportFormat::markdown) {
    for (const DetectedChapter& scene : item.children) words += scene.wordCount;
  }
  QString line = QStringLiteral("%1 words").arg(words);
  if (item.type != DetectedChapterType::chapter) line += QStringLiteral(" (%1)").arg(typeName(item.type));
  return line;
}

// The cast cuts towards zero, so 1999 microseconds show as "1ms" and anything under a millisecond
// as "0ms".
QString importDurationText(std::chrono::microseconds duration) {
  return QStringLiteral("%1ms").arg(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// Expects a fraction from 0 to 1. Cutting instead of rounding means 0.999 still shows "99%", so
// "100%" does not appear before the work is reported complete.
QString importPercentText(double progress) {
  return QStringLiteral("%1%").arg(static_cast<int>(progress * 100));
}

// --- step indicator ---

ImportStepIndicator::ImportStepIndicator(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  setObjectName(QStringLiteral("importStepIndicator"));
  setMinimumHeight(64);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ImportStepIndicator::setStep(ImportStep step) {
  // Every step other than choosing a format and the preview maps to the third dot, so moving
  // between those later steps leaves the position alone and causes no repaint.
  const int position = step == ImportStep::selectFormat ? 0 : step == ImportStep::preview ? 1 : 2;
  if (position == position_) return;
  position_ = position;
  update();
}

void ImportStepIndicator::paintEvent(QPaintEvent*) {
  static const QString labels[3] = {QStringLiteral("Select File"), QStringLiteral("Preview"), QStringLiteral("Import")};
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ColorScheme& s = theme_.colorScheme;
  const double radius = 12;
  // The row is at most 480 px wide and centred, with 48 px kept free on each side when space is
  // short. A width of 800 puts the dots at x = 160, 400 and 640; a width of 400 puts them at 48,
  // 200 and 352.
  const double span = std::min(480.0, width() - 96.0);
  const double left = (width() - span) / 2;
  const double y = 22;
  for (int i = 1; i < 3; ++i) {
    // Line i joins dot i - 1 to dot i and stops 4 px short of both circles. With the dots at 160
    // and 400 it runs from 176 to 384. It takes the primary colour once dot i has been reached.
    const double x0 = left + span * (i - 1) / 2 + radius + 4;
    const double x1 = left + span * i / 2 - radius - 4;
    painter.setPen(QPen(i <= position_ ? s.primary : s.outline, 2));
    painter.drawLine(QPointF(x0, y), QPointF(x1, y));
  }
  for (int i = 0; i < 3; ++i) {
    const QPointF centre(left + span * i / 2, y);
    const QRectF dot(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Dots already passed are filled and ticked; the current and later ones are rings. As
    // position_ ends at 2, the third dot stays a ring even when the import is over.
    if (i < position_) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(s.primary);
      painter.drawEllipse(dot);
      painter.setPen(s.onPrimary);
      fonts::paintIcon(painter, dot.adjusted(4, 4, -4, -4), QStringLiteral("check"), false);
    } else {
      painter.setPen(QPen(i == position_ ? s.primary : s.outline, 2));
      painter.setBrush(Qt::NoBrush);
      // The 2 px pen reaches 1 px outside its path, so the inset gives a ring the same outer size
      // as a filled dot.
      painter.drawEllipse(dot.adjusted(1, 1, -1, -1));
    }
    QFont font = toFont(theme_.textTheme.labelMedium);
    font.setBold(i == position_);
    painter.setFont(font);
    painter.setPen(i <= position_ ? s.onSurface : s.outline);
    painter.drawText(QRectF(centre.x() - 60, y + radius + 4, 120, 20), Qt::AlignHCenter | Qt::AlignTop, labels[i]);
  }
}

// --- format cards ---

ImportFormatCards::ImportFormatCards(const std::vector<ImportFormat>& formats, const ThemeData& theme, QWidget* parent)
    : QWidget(parent) {
  // Cards are stored in the order of `formats`, which is also the order place() lays them out in.
  // A click just emits chosen(); marking the card is left to setChosen(), so the owner decides
  // which format counts as picked.
  setObjectName(QStringLiteral("importFormatCards"));
  for (ImportFormat format : formats) {
    const ImportFormatLabels labels = importFormatLabels(format);
    auto* card = new SelectableCard(this);
    card->setObjectName(QStringLiteral("formatCard-") + labels.name);
    card->setAccessibleName(labels.name);
    card->setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    // In the card's own text colour, which its selected look changes.
    column->addWidget(formIconLabel(labels.iconName, 32, card));
    column->addWidget(importText(labels.name, theme.textTheme.titleMedium, card, true));
    QLabel* extensions = importText(labels.extensions, theme.textTheme.labelSmall, card);
    importTint(extensions, theme.colorScheme.onSurfaceVariant);
    column->addWidget(extensions);
    column->addWidget(importText(labels.description, theme.textTheme.bodySmall, card));
    // Cards in a row are all stretched to the tallest one, and this takes up the spare height
    // below the text so that the contents stay at the top.
    column->addStretch(1);
    card->rowLayout()->addLayout(column);
    connect(card, &SelectableCard::clicked, this, [this, format] { emit chosen(format); });
    cards_.emplace_back(format, card);
  }
}

void ImportFormatCards::setChosen(std::optional<ImportFormat> format) {
  // An empty optional equals no format, so passing nullopt deselects every card.
  for (auto& [f, card] : cards_) card->setSelected(format == f);
}

SelectableCard* ImportFormatCards::card(ImportFormat format) const {
  for (const auto& [f, card] : cards_) {
    if (f == format) return card;
  }
  return nullptr;
}

// Measuring and positioning share this one calculation, so the height promised by heightForWidth()
// is the height resizeEvent() later fills. With `apply` false nothing moves. A width of exactly
// 600 is still stacked.
int ImportFormatCards::place(int width, bool apply) const {
  constexpr int kGap = 16;
  if (width > 600) {
    // The 64 px are the four gaps of 16 between five cards: a width of 864 gives cards of 160
    // starting at 0, 176, 352, 528 and 704. The divisor is fixed, so a shorter list leaves room on
    // the right instead of widening its cards.
    const int cardWidth = (width - 64) / 5;
    int height = 0;
    // A widget whose height does not depend on its width answers -1 here, and then its size hint
    // is used. The tallest card sets the height of the whole row.
    for (const auto& [f, card] : cards_) height = std::max(height, card->heightForWidth(cardWidth) > 0
                                                                       ? card->heightForWidth(cardWidth)
                                                                       : card->sizeHint().height());
    int x = 0;
    for (const auto& [f, card] : cards_) {
      if (apply) card->setGeometry(x, 0, cardWidth, height);
      x += cardWidth + kGap;
    }
    return height;
  }
  int y = 0;
  for (const auto& [f, card] : cards_) {
    const int height = card->heightForWidth(width) > 0 ? card->heightForWidth(width) : card->sizeHint().height();
    if (apply) card->setGeometry(0, y, width, height);
    y += height + kGap;
  }
  // Each card adds a gap after itself, so the last one is taken off: three cards of 100 px bring y
  // to 348 and give 332. Without cards y - kGap is negative, and the maximum turns that into 0.
  return std::max(0, y - kGap);
}

int ImportFormatCards::heightForWidth(int width) const { return place(width, false); }

// Measured in the one-row arrangement, where a width of 800 gives cards of 147 px.
QSize ImportFormatCards::sizeHint() const { return {800, place(800, false)}; }

void ImportFormatCards::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place(event->size().width(), true);
}

// --- progress ---

ImportProgressView::ImportProgressView(const ThemeData& theme, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("importProgressView"));
  QVBoxLayout* column = centredColumn(this);
  auto* spinner = new LoadingSpinner(theme.colorScheme.primary, this);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  caption_ = importText(QStringLiteral("Importing..."), theme.textTheme.titleMedium, this);
  caption_->setObjectName(QStringLiteral("importProgressCaption"));
  caption_->setAlignment(Qt::AlignHCenter);
  column->addWidget(caption_);
  bar_ = new QProgressBar(this);
  // A thousand steps let the bar move by tenths of a percent, finer than the whole numbers of the
  // label below, which replaces the bar's own text.
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setMaximumWidth(420);
  column->addWidget(bar_, 0, Qt::AlignHCenter);
  percent_ = importText(importPercentText(0), theme.textTheme.bodyMedium, this);
  percent_->setObjectName(QStringLiteral("importProgressPercent"));
  percent_->setAlignment(Qt::AlignHCenter);
  column->addWidget(percent_);
  column->addStretch(1);
}

// Changes the existing widgets rather than rebuilding them, so the spinner is left undisturbed
// between updates. While no item is named the caption returns to its starting text.
void ImportProgressView::showState(const ImportState& state) {
  caption_->setText(state.currentItemName.value_or(QStringLiteral("Importing...")));
  // A progress of 0.3335 sets the bar to 333 and the label to "33%". QProgressBar ignores values
  // outside its range, so the bar would then stay where it was.
  bar_->setValue(static_cast<int>(state.progress * 1000));
  percent_->setText(importPercentText(state.progress));
}

QString ImportProgressView::caption() const { return caption_->text(); }
QString ImportProgressView::percent() const { return percent_->text(); }

// --- done ---

ImportDoneView::ImportDoneView(const std::optional<ImportResult>& result, const ThemeData& theme,
                               std::function<void()> backToEditor, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("importDoneView"));
  QVBoxLayout* column = centredColumn(this);
  // The empty case closes the centred column itself and returns before anything below reads
  // `result`.
  if (!result) {
    column->addWidget(importText(QStringLiteral("No result."), theme.textTheme.bodyLarge, this), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return;
  }
  column->addWidget(importIcon(QStringLiteral("check_circle"), 72, QColor(0x2e, 0x7d, 0x32), this), 0, Qt::AlignHCenter);
  QLabel* heading = importText(QStringLiteral("Import Complete!"), theme.textTheme.headlineSmall, this, true);
  heading->setAlignment(Qt::AlignHCenter);
  column->addWidget(heading);
  ImportCard* card = plainCard(theme, this);
  card->setMaximumWidth(420);
  // A widget added with an alignment is not stretched to the column's width; the minimum keeps the
  // card from shrinking to its short texts.
  card->setMinimumWidth(320);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(24);
  // The captions also end up in the object names of the value labels, as in "result-Total words",
  // so changing the wording changes those names.
  const std::pair<QString, QString> rows[] = {
      {QStringLiteral("Documents imported"), QString::number(result->documentsImported)},
      {QStringLiteral("Folders created"), QString::number(result->foldersCreated)},
      {QStringLiteral("Total words"), QString::number(result->totalWords)},
      {QStringLiteral("Time taken"), importDurationText(result->duration)}};
  int r = 0;
  for (const auto& [caption, value] : rows) {
    grid->addWidget(importText(caption, theme.textTheme.bodyMedium, card), r, 0);
    QLabel* shown = importText(value, theme.textTheme.bodyMedium, card, true);
    shown->setObjectName(QStringLiteral("result-") + caption);
    shown->setAlignment(Qt::AlignRight);
    // The row number advances only after both cells are placed, which keeps a caption and its
    // value on one line.
    grid->addWidget(shown, r++, 1);
  }
  card->body()->addLayout(grid);
  column->addWidget(card, 0, Qt::AlignHCenter);
  QPushButton* back = projects::dialogButton(QStringLiteral("Back to Editor"), projects::ButtonLook::filled, theme, this);
  // The callback is copied into the lambda because the constructor's parameter is gone by the time
  // of the click. Calling an empty std::function throws, hence the check.
  QObject::connect(back, &QPushButton::clicked, this, [backToEditor] {
    if (backToEditor) backToEditor();
  });
  column->addWidget(back, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

// --- error ---

ImportErrorView::ImportErrorView(const std::optional<QString>& message, const ThemeData& theme,
                                 std::function<void()> tryAgain, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("importErrorView"));
  QVBoxLayout* column = centredColumn(this);
  column->addWidget(importIcon(QStringLiteral("error_outline"), 72, theme.colorScheme.error, this), 0, Qt::AlignHCenter);
  QLabel* heading = importText(QStringLiteral("Import Failed"), theme.textTheme.headlineSmall, this, true);
  heading->setAlignment(Qt::AlignHCenter);
  column->addWidget(heading);
  // The stock sentence stands in for a missing message only; a message that is present but empty
  // is shown as an empty line.
  QLabel* text = importText(message.value_or(QStringLiteral("An unknown error occurred.")), theme.textTheme.bodyMedium, this);
  text->setObjectName(QStringLiteral("importErrorMessage"));
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  QPushButton* again = projects::dialogButton(QStringLiteral("Try Again"), projects::ButtonLook::filled, theme, this);
  QObject::connect(again, &QPushButton::clicked, this, [tryAgain] {
    if (tryAgain) tryAgain();
  });
  column->addWidget(again, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

// --- preview ---

ImportPreviewView::ImportPreviewView(const std::optional<ImportPreview>& preview, const ThemeData& theme,
                                     std::function<void(const QString&)> toggle, QWidget* parent)
    : QWidget(parent) {
  // The view does not follow its own checkboxes: the counts and the struck-out titles are those of
  // the preview it was built from. A toggle shows there once the owner builds a new view from the
  // changed preview.
  setObjectName(QStringLiteral("importPreviewView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(12);
  const ColorScheme& s = theme.colorScheme;
  if (!preview) {
    column->addWidget(importText(QStringLiteral("No preview available."), theme.textTheme.bodyLarge, this));
    column->addStretch(1);
    return;
  }
  column->addWidget(importText(QStringLiteral("Import Preview"), theme.textTheme.headlineSmall, this, true));
  column->addWidget(importText(QStringLiteral("Review the detected chapters. Toggle inclusion and edit titles as needed."),
                               theme.textTheme.bodyMedium, this));
  if (preview->flavorLabel) {
    auto* row = new QHBoxLayout;
    row->addWidget(importText(preview->fileName, theme.textTheme.bodyMedium, this));
    // The match is exact and case-sensitive. Quarto gets a fixed purple in every theme, any other
    // flavour the primary colour; the same tint then colours the text and, thinned out, the
    // background.
    const bool quarto = *preview->flavorLabel == u"Quarto";
    QLabel* chip = importText(*preview->flavorLabel, theme.textTheme.labelSmall, this, true);
    chip->setObjectName(QStringLiteral("flavorChip"));
    // Undoes the wrapping set by importText, so that the rounded chip keeps to one line beside the
    // file name.
    chip->setWordWrap(false);
    const QColor tint = quarto ? QColor(0x67, 0x3a, 0xb7) : s.primary;
    chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 8px; padding: 2px 8px; }")
                            .arg(cssColor(withAlpha(tint, 40)), cssColor(tint)));
    row->addWidget(chip);
    row->addStretch(1);
    column->addLayout(row);
  }
  // One of the two is enough for the card to appear, and each line is checked again inside. With
  // neither, no empty card is left behind.
  if (preview->metadata.title || preview->metadata.author) {
    auto* card = new ImportCard(withAlpha(s.primary, 24), QColor(), this);
    if (preview->metadata.title) {
      card->body()->addWidget(importText(QStringLiteral("Title: ") + *preview->metadata.title, theme.textTheme.bodyMedium, card));
    }
    if (preview->metadata.author) {
      card->body()->addWidget(
          importText(QStringLiteral("Author: ") + *preview->metadata.author, theme.textTheme.bodyMedium, card));
    }
    column->addWidget(card);
  }
  if (preview->frontMatter && !preview->frontMatter->empty()) {
    ImportCard* card = plainCard(theme, this);
    card->body()->addWidget(importText(QStringLiteral("YAML Front Matter"), theme.textTheme.titleSmall, card, true));
    for (const auto& [key, value] : *preview->frontMatter) {
      auto* row = new QHBoxLayout;
      QLabel* keyLabel = importText(key, theme.textTheme.bodySmall, card, true);
      // Each entry has a row layout of its own, so only a shared fixed width makes the values
      // start at the same x.
      keyLabel->setFixedWidth(120);
      row->addWidget(keyLabel, 0, Qt::AlignTop);
      row->addWidget(importText(value, theme.textTheme.bodySmall, card), 1);
      card->body()->addLayout(row);
    }
    column->addWidget(card);
  }
  int selected = 0;
  // Counts top-level items, the same ones as the Chapters figure: five items with two switched off
  // show 5 and 3. Children that are switched off do not lower it.
  for (const DetectedChapter& item : preview->chapters) selected += item.includeInImport ? 1 : 0;
  ImportCard* stats = plainCard(theme, this);
  auto* statsRow = new QHBoxLayout;
  const std::pair<QString, int> figures[] = {{QStringLiteral("Chapters"), static_cast<int>(preview->chapters.size())},
                                             {QStringLiteral("Selected"), selected},
                                             {QStringLiteral("Words"), preview->totalWordCount()}};
  for (const auto& [caption, value] : figures) {
    auto* chip = new QVBoxLayout;
    QLabel* number = importText(QString::number(value), theme.textTheme.titleLarge, stats, true);
    number->setObjectName(QStringLiteral("stat-") + caption);
    number->setAlignment(Qt::AlignHCenter);
    importTint(number, s.primary);
    QLabel* label = importText(caption, theme.textTheme.labelMedium, stats);
    label->setAlignment(Qt::AlignHCenter);
    chip->addWidget(number);
    chip->addWidget(label);
    statsRow->addLayout(chip, 1);
  }
  stats->body()->addLayout(statsRow);
  column->addWidget(stats);
  for (const ImportWarning& warning : preview->warnings) {
    // The information look is the starting point, so a level that is neither error nor warning
    // keeps it. Just the error look takes its colours from the theme.
    QColor fill = QColor(0xe3, 0xf2, 0xfd);
    QColor ink = QColor(0x19, 0x76, 0xd2);
    QString icon = QStringLiteral("info_outline");
    if (warning.level == ImportWarningLevel::error) {
      fill = s.errorContainer;
      ink = s.onErrorContainer;
      icon = QStringLiteral("error_outline");
    } else if (warning.level == ImportWarningLevel::warning) {
      fill = QColor(0xff, 0xf3, 0xe0);
      ink = QColor(0xef, 0x6c, 0x00);
      icon = QStringLiteral("warning_amber");
    }
    auto* card = new ImportCard(fill, QColor(), this);
    card->setObjectName(QStringLiteral("importWarning"));
    auto* row = new QHBoxLayout;
    row->addWidget(importIcon(icon, 20, ink, card), 0, Qt::AlignTop);
    QLabel* text = importText(warning.message, theme.textTheme.bodySmall, card);
    // The light cards keep dark text in every look.
    importTint(text, warning.level == ImportWarningLevel::error ? s.onErrorContainer : QColor(0x21, 0x21, 0x21));
    row->addWidget(text, 1);
    card->body()->addLayout(row);
    column->addWidget(card);
  }
  for (const DetectedChapter& item : preview->chapters) {
    ImportCard* tile = plainCard(theme, this);
    tile->setObjectName(QStringLiteral("chapterTile"));
    auto* row = new QHBoxLayout;
    auto* box = new QCheckBox(tile);
    box->setObjectName(QStringLiteral("chapterCheck-") + item.id);
    box->setAccessibleName(item.title);
    // Must come before the connection below: toggled() also fires for changes made in code, so an
    // included item would otherwise call `toggle` while it is being drawn and have its choice
    // flipped.
    box->setChecked(item.includeInImport);
    // The id is copied, since `item` refers into a preview that may be gone when the box is
    // clicked. The new checked state is not passed on, so the receiver has to flip the stored one.
    QObject::connect(box, &QCheckBox::toggled, this, [toggle, id = item.id] {
      if (toggle) toggle(id);
    });
    row->addWidget(box);
    row->addWidget(importIcon(typeIcon(item.type), 20, s.onSurfaceVariant, tile));
    auto* texts = new QVBoxLayout;
    QLabel* title = importText(item.title, theme.textTheme.bodyLarge, tile);
    QFont font = title->font();
    // Starts from the label's own font, so the title keeps its text style and just gains or loses
    // the line through it.
    font.setStrikeOut(!item.includeInImport);
    title->setFont(font);
    texts->addWidget(title);
    QLabel* line = importText(chapterTileLine(item, preview->format), theme.textTheme.bodySmall, tile);
    importTint(line, s.onSurfaceVariant);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    tile->body()->addLayout(row);
    column->addWidget(tile);
  }
  // Takes up the height left over, so a short list stays at the top instead of spreading out.
  column->addStretch(1);
}

}  // namespace tellwick::importing
