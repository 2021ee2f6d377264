/*
 * Builds the scratchpad's modal questions, pickers and reports on one shared frame.
 * ScratchpadDialog lays out a heading, a body that takes the spare height and a row of buttons;
 * each subclass fills the body in its constructor and then adds its buttons, whose answer becomes
 * accept() or reject(). The convert dialog differs: its options are the buttons, and the picked
 * target is stored before it accepts. The Automate dialogs show parsed blocks before creation and
 * the outcome of each afterwards. Nothing here creates items or edits text; that is up to the code
 * that reads the answer.
 */
#include "features/scratchpad/presentation/widgets/scratchpad_dialogs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/text_theme.h"
#include "core/widgets/form_controls.h"

namespace tellwick::scratchpad {

namespace {

// QColor gives alpha as 0 to 255, not CSS's 0 to 1, so opaque red becomes "rgba(255,0,0,255)".
QString rgba(const QColor& color) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QLabel* plainLabel(const QString& text, const TextStyle& style, QWidget* parent, bool bold = false,
                   const QColor& color = {}) {
  QLabel* label = styledLabel(text, style, parent, bold);
  // A label otherwise guesses whether its text is rich text, and titles and errors come from
  // outside: a block titled "<b>x</b>" has to show just that.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // The default QColor is invalid, which leaves the color that styledLabel chose.
  if (color.isValid()) label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(color)));
  return label;
}

// The label may come with another parent; adding it to the layout moves it into the row. The icon
// is aligned to the top so that it stays beside the first line when the label wraps.
QWidget* iconRow(const QString& icon, int size, const QColor& color, QLabel* label, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  QLabel* glyph = formIconLabel(icon, size, row);
  glyph->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(color)));
  layout->addWidget(glyph, 0, Qt::AlignTop);
  layout->addWidget(label, 1);
  return row;
}

// A list of at most 300 high.
QVBoxLayout* boundedList(QVBoxLayout* into, QWidget* parent) {
  // Returns the layout inside the scroll area, and callers add their rows to that. The area grows
  // with its rows up to the maximum height and scrolls beyond it, so a long list cannot push the
  // buttons off the dialog.
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setMaximumHeight(300);
  auto* inner = new QWidget(area);
  // The layout is put on the inner widget before setWidget, the order QScrollArea needs to show
  // and size its content.
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  area->setWidget(inner);
  into->addWidget(area);
  return column;
}

QFrame* thinDivider(const ThemeData& theme, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(rgba(theme.dividerTheme.color)));
  return line;
}

}  // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a target is added. The last return serves values outside the enumeration.
QString conversionTargetIcon(ConversionTarget target) {
  switch (target) {
    case ConversionTarget::note: return QStringLiteral("note");
    case ConversionTarget::scene: return QStringLiteral("movie");
    case ConversionTarget::beat: return QStringLiteral("flag");
    case ConversionTarget::character: return QStringLiteral("person");
    case ConversionTarget::location: return QStringLiteral("place");
  }
  return QStringLiteral("note");
}

// Adds a plain "s" for counts other than 1: "0 items", "1 item", "2 items". It suits only words
// with a regular plural.
QString countedItems(int count, const char* word) {
  return QString::number(count) + u' ' + QLatin1String(word) + (count == 1 ? QString() : QStringLiteral("s"));
}

ScratchpadDialog::ScratchpadDialog(const QString& title, const ThemeData& theme, QWidget* parent, int maxWidth)
    : QDialog(parent), theme_(theme) {
  setMinimumWidth(400);
  setMaximumWidth(maxWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 16);
  column->setSpacing(16);
  auto* heading = plainLabel(title, theme.textTheme.headlineSmall, this);
  // Subclasses that pass an empty title look the heading up by this name to set its text or hide
  // it, so a rename has to reach their findChild calls.
  heading->setObjectName(QStringLiteral("dialogTitle"));
  column->addWidget(heading);
  body_ = new QVBoxLayout;
  body_->setSpacing(12);
  column->addLayout(body_, 1);
  buttons_ = new QVBoxLayout;
  buttonRow_ = new QHBoxLayout;
  // The stretch comes first and takes the spare width, so buttons sit at the right in the order
  // they are added.
  buttonRow_->addStretch(1);
  buttons_->addLayout(buttonRow_);
  column->addLayout(buttons_);
}

// `answer` picks accept() or reject(), while `filled` only affects the look. Without an object
// name the visible text serves as one, so rewording such a button also changes the name it is
// found by.
QPushButton* ScratchpadDialog::addButton(const QString& text, bool answer, bool filled, const QString& objectName) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(objectName.isEmpty() ? text : objectName);
  // Push buttons in a QDialog are auto-default unless told otherwise, and the dialog would then
  // pick one as its default for Enter.
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  // The style keeps a transparent 2px border when unfocused, so focus changes only the border's
  // color and the button does not shift.
  const QColor fg = filled ? theme_.colorScheme.onPrimary : theme_.colorScheme.primary;
  const QColor bg = filled ? theme_.colorScheme.primary : QColor(Qt::transparent);
  // A ring shows which button the keys are on.
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 2px solid transparent; "
                                       "border-radius: 20px; padding: 8px 14px; font-weight: 600; } "
                                       "QPushButton:focus { border-color: %3; }")
                            .arg(rgba(fg), rgba(bg), rgba(theme_.colorScheme.resolved().onSurface)));
  buttonRow_->addWidget(button);
  connect(button, &QPushButton::clicked, this, [this, answer] { answer ? accept() : reject(); });
  return button;
}

ScratchpadQuestionDialog::ScratchpadQuestionDialog(const QString& title, const QString& text, const QString& noText,
                                                   const QString& yesText, const ThemeData& theme, QWidget* parent)
    : ScratchpadDialog(title, theme, parent) {
  auto* message = plainLabel(text, theme.textTheme.bodyMedium, this);
  message->setObjectName(QStringLiteral("dialogMessage"));
  body()->addWidget(message);
  // The keyboard starts on the declining button, so a stray key press does not confirm.
  addButton(noText, false, false)->setFocus();
  addButton(yesText, true, true);
}

// Shows one option per target in the order given, with no separate cancel button. Escape or
// closing the window rejects the dialog and leaves chosen_ as it was.
ScratchpadConvertDialog::ScratchpadConvertDialog(const std::vector<ConversionTarget>& targets, const ThemeData& theme,
                                                 QWidget* parent)
    : ScratchpadDialog(QStringLiteral("Convert to..."), theme, parent) {
  for (ConversionTarget target : targets) {
    auto* option = new QPushButton(this);
    option->setObjectName(QStringLiteral("convert_") + conversionTargetName(target));
    // Its words are its labels': a reader hears the option by them.
    option->setAccessibleName(conversionTargetLabel(target));
    option->setCursor(Qt::PointingHandCursor);
    option->setFlat(true);
    option->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 8px; } "
                                         "QPushButton:hover { background: %1; }")
                              .arg(rgba(theme.hoverColor)));
    // The row is laid out inside the button, which has no text of its own. QPushButton takes its
    // size hint from its own text and icon and not from a layout, hence the explicit minimum
    // height below.
    auto* row = new QHBoxLayout(option);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    QLabel* glyph = formIconLabel(conversionTargetIcon(target), 22, option);
    glyph->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(theme.colorScheme.primary)));
    row->addWidget(glyph);
    row->addWidget(plainLabel(conversionTargetLabel(target), theme.textTheme.bodyLarge, option));
    row->addWidget(plainLabel(u'(' + conversionTargetDestination(target) + u')', theme.textTheme.bodySmall, option,
                              false, theme.colorScheme.onSurfaceVariant));
    row->addStretch(1);
    option->setMinimumHeight(44);
    body()->addWidget(option);
    connect(option, &QPushButton::clicked, this, [this, target] {
      // Set before accept(), which signals the result at once, so whoever reacts to it already
      // finds the target.
      chosen_ = target;
      accept();
    });
  }
}

// Lists the blocks as they were parsed, before anything is created. Row names carry the block's
// index, so "automate_preview_0" is the first block even when titles repeat.
AutomatePreviewDialog::AutomatePreviewDialog(const std::vector<ParsedBlock>& blocks, const ThemeData& theme,
                                             QWidget* parent)
    : ScratchpadDialog(QStringLiteral("Automate: Preview"), theme, parent) {
  const int count = int(blocks.size());
  body()->addWidget(plainLabel(countedItems(count, "item") + QStringLiteral(" detected. Review and confirm:"),
                               theme.textTheme.bodyMedium, this));
  QVBoxLayout* list = boundedList(body(), this);
  for (int i = 0; i < count; ++i) {
    const ParsedBlock& block = blocks[std::size_t(i)];
    if (i > 0) list->addWidget(thinDivider(theme, this));
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("automate_preview_%1").arg(i));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 6, 4, 6);
    QLabel* glyph = formIconLabel(conversionTargetIcon(block.target), 20, row);
    layout->addWidget(glyph);
    auto* texts = new QVBoxLayout;
    auto* title = plainLabel(block.title, theme.textTheme.bodyMedium, row);
    // Titles stay on one line here, unlike the wrapped detail below them, which keeps the rows
    // short.
    title->setWordWrap(false);
    texts->addWidget(title);
    QString detail = conversionTargetLabel(block.target);
    if (!block.fields.empty()) detail += QStringLiteral(" · ") + countedItems(int(block.fields.size()), "field");
    // Lines are newlines plus one, which would report one line for an empty body, hence the check.
    // A character with two fields and the body "a\nb" reads "Character · 2 fields · 2 lines".
    if (!block.body.isEmpty()) detail += QStringLiteral(" · ") + countedItems(int(block.body.count(u'\n') + 1), "line");
    texts->addWidget(plainLabel(detail, theme.textTheme.bodySmall, row, false, theme.colorScheme.onSurfaceVariant));
    layout->addLayout(texts, 1);
    list->addWidget(row);
  }
  // Takes up the spare height so that a few rows stay at the top and do not spread out.
  list->addStretch(1);
  addButton(QStringLiteral("Cancel"), false, false);
  QPushButton* confirm = addButton(QStringLiteral("Create ") + countedItems(count, "item"), true, true,
                                   QStringLiteral("automate_confirm_button"));
  // The keys start on the highlighted button, so Enter creates what the list shows.
  confirm->setProperty("initialFocus", true);
}

// The base gets an empty title because the heading depends on the counts, which are worked out in
// the body. With three results of which one failed, the heading is "Automate results" and the
// summary "2 created, 1 failed".
AutomateResultsDialog::AutomateResultsDialog(const std::vector<AutomateItemResult>& results, const ThemeData& theme,
                                             QWidget* parent)
    : ScratchpadDialog(QString(), theme, parent) {
  int created = 0;
  for (const auto& result : results) created += result.success ? 1 : 0;
  const int failed = int(results.size()) - created;
  // The base constructor has already run, so the heading exists and is a child that findChild can
  // reach.
  if (auto* heading = findChild<QLabel*>(QStringLiteral("dialogTitle"))) {
    heading->setText(failed == 0 ? QStringLiteral("All items created") : QStringLiteral("Automate results"));
  }
  QString summary = QString::number(created) + QStringLiteral(" created");
  if (failed > 0) summary += QStringLiteral(", ") + QString::number(failed) + QStringLiteral(" failed");
  auto* line = plainLabel(summary, theme.textTheme.bodyMedium, this);
  line->setObjectName(QStringLiteral("automate_summary"));
  body()->addWidget(line);
  QVBoxLayout* list = boundedList(body(), this);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const AutomateItemResult& result = results[i];
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("automate_result_%1").arg(i));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 6, 4, 6);
    QLabel* glyph = formIconLabel(result.success ? QStringLiteral("check_circle") : QStringLiteral("error"), 20, row);
    glyph->setStyleSheet(QStringLiteral("color: %1;")
                             .arg(rgba(result.success ? theme.colorScheme.primary : theme.colorScheme.error)));
    layout->addWidget(glyph, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = plainLabel(conversionTargetLabel(result.block.target) + QStringLiteral(": ") + result.block.title,
                             theme.textTheme.bodyMedium, row);
    title->setWordWrap(false);
    texts->addWidget(title);
    if (!result.success) {
      // The error is optional, so a failure that carries no text still gets a line under its
      // title.
      texts->addWidget(plainLabel(result.error.value_or(QStringLiteral("Unknown error")), theme.textTheme.bodySmall,
                                  row, false, theme.colorScheme.error));
    }
    layout->addLayout(texts, 1);
    list->addWidget(row);
  }
  list->addStretch(1);
  // The keys start on the choice that changes nothing.
  addButton(QStringLiteral("Keep text"), false, false)->setProperty("initialFocus", true);
  // Offered only when something was created; after a complete failure no block has become an item,
  // and keeping the text is the one choice left.
  if (created > 0) addButton(QStringLiteral("Remove created"), true, true, QStringLiteral("automate_remove_text_button"));
}

// The help text is written out by hand and describes rules kept elsewhere: the block rules in
// ScratchpadImportParser::parse and the words in ScratchpadStructuredSyntax. A change there has to
// be repeated here.
ScratchpadHelpDialog::ScratchpadHelpDialog(const ThemeData& theme, QWidget* parent)
    : ScratchpadDialog(QString(), theme, parent) {
  // The heading would be an empty label taking up space, so it is hidden and a title row with an
  // icon stands in for it.
  if (auto* heading = findChild<QLabel*>(QStringLiteral("dialogTitle"))) heading->hide();
  const QColor primary = theme.colorScheme.primary;
  body()->addWidget(iconRow(QStringLiteral("sticky_note_2"), 22, primary,
                            plainLabel(QStringLiteral("Scratchpad Help"), theme.textTheme.headlineSmall, this), this));
  auto* area = new QScrollArea(this);
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  // A scroll area does not ask for the full height of its content, so the minimum keeps a readable
  // part of the help in view.
  area->setMinimumHeight(360);
  auto* inner = new QWidget(area);
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(8);
  area->setWidget(inner);
  body()->addWidget(area, 1);

  // These helpers append to the column in call order, so the order of the calls below is the order
  // on the page. They capture locals by reference and are used only within this constructor.
  const auto text = [&](const QString& line) { column->addWidget(plainLabel(line, theme.textTheme.bodyMedium, inner)); };
  const auto small = [&](const QString& line) { column->addWidget(plainLabel(line, theme.textTheme.bodySmall, inner)); };
  const auto section = [&](const QString& icon, const QString& title) {
    column->addSpacing(8);
    column->addWidget(iconRow(icon, 18, primary, plainLabel(title, theme.textTheme.titleSmall, inner, true), inner));
  };
  const auto example = [&](const QString& lines) {
    auto* box = plainLabel(lines, theme.textTheme.bodySmall, inner);
    QFont mono = box->font();
    // The style hint lets Qt fall back to another fixed-width font where no family of this name is
    // installed.
    mono.setFamilies({QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    box->setFont(mono);
    box->setStyleSheet(QStringLiteral("background: %1; padding: 8px; border-radius: 8px;")
                           .arg(rgba(theme.colorScheme.surfaceContainerHighest)));
    column->addWidget(box);
  };

  text(QStringLiteral("The Scratchpad is a quick-notes area for jotting down ideas, character details, and scene "
                      "outlines without leaving the editor. Content auto-saves and is stored per project."));
  section(QStringLiteral("transform"), QStringLiteral("Convert"));
  text(QStringLiteral("Select text in the scratchpad, then click the Convert button to turn it into a Character, "
                      "Location, or Note in your project binder."));
  text(QStringLiteral("Example:"));
  example(QStringLiteral("Elena Vasquez\nA retired detective who moved to a\nsmall coastal town to escape the city."));
  small(QStringLiteral("Select the text above → click Convert → choose Character.\nThe first line becomes the title; "
                       "the rest becomes the description."));
  section(QStringLiteral("auto_fix_high"), QStringLiteral("Automate"));
  text(QStringLiteral("Write multiple items in a structured format, then click Automate to create them all at once. "
                      "Use this pattern:"));
  small(QStringLiteral("Type \"/\" at the start of a line to open structured command autocomplete, then filter with "
                       "letters (for example \"/c\") and accept to insert a header like \"Character: \". You can "
                       "also autocomplete tag values after \"Tags:\"."));
  // Real input for the parser: it yields three blocks and no remaining text. The character gets a
  // one-line body and Tags, the location a one-line body and Region, and the scene a two-line body
  // without fields. The blank lines between them trim away to nothing.
  example(QStringLiteral("Character: Elena Vasquez\nRetired detective, mid-50s\nTags: protagonist, detective\n\n"
                         "Location: Harborview Cottage\nA weathered cottage on the cliffs\nRegion: Cliffside "
                         "District\n\nScene: The Discovery\nElena finds a locked box washed\nashore during a "
                         "morning walk."));
  // The types match the header words and the fields match canonicalFieldKeys(); a word missing
  // there would be taken as ordinary body text.
  small(QStringLiteral("Supported types: Character, Location, Scene, Beat, Note.\nOptional fields: Tags, Role, Type, "
                       "Region, Status."));
  section(QStringLiteral("view_agenda"), QStringLiteral("Blocks"));
  text(QStringLiteral("Blocks start with a header (e.g., \"Character: Name\"). Everything below is part of that "
                      "block until a blank line or a new header."));
  small(QStringLiteral("Type /end inside a block to insert a blank line and exit the block. Or just press Enter "
                       "twice."));
  small(QStringLiteral("Each block type has its own color tint so you can tell them apart at a glance."));
  section(QStringLiteral("lightbulb"), QStringLiteral("Tips"));
  for (const char* tip : {"Resize the panel by dragging its left edge.",
                          "A blank line (Enter twice) ends the current block.",
                          "If nothing is selected, Convert uses the entire scratchpad text.",
                          "After converting or automating, you can choose to keep or remove the processed text."}) {
    // The tips are plain char literals, so they are decoded as UTF-8 explicitly and may hold
    // characters beyond ASCII.
    text(QStringLiteral("  •  ") + QString::fromUtf8(tip));
  }
  column->addStretch(1);
  addButton(QStringLiteral("Got it"), true, true);
}

}  // namespace tellwick::scratchpad
