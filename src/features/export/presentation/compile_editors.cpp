/*
 * Form editors for three parts of the compile settings: format rules per section type, the title
 * page and text replacements. Each keeps a copy of its value, and an edit sends a changed copy to
 * the onChanged callback; the new value comes back in through setRules, setSettings or
 * setReplacements, which refresh the widgets. Since that can happen on each keystroke, the refresh
 * paths take care not to disturb text being typed or to report their own writes as edits. A rule
 * card holds no rule to edit from: it reads from and writes through its SectionRulesEditor.
 */
#include "features/export/presentation/compile_editors.h"

#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/auto_scroll_expansion_tile.h"
#include "core/widgets/button_icon.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/synced_line_edit.h"
#include "features/export/domain/entities/section_rule_summary.h"
#include "features/export/presentation/format_option_panels.h"
#include "platform/text/ecma_pattern.h"

namespace tellwick::exporting {

using binder::SectionType;

namespace {

// Sets the order of the cards and also ties them to their types: cardList_[i] is the card for
// entry i. A type missing from this list gets no card, and card() returns null for it.
constexpr SectionType kEditorSectionTypes[] = {
    SectionType::chapter,       SectionType::scene,      SectionType::beat,      SectionType::part,
    SectionType::prologue,      SectionType::epilogue,   SectionType::interlude, SectionType::asIs,
    SectionType::halfTitle,     SectionType::titlePage,  SectionType::copyrightPage, SectionType::dedication,
    SectionType::epigraph,      SectionType::foreword,   SectionType::appendix,  SectionType::acknowledgments,
    SectionType::aboutAuthor,   SectionType::alsoBy,     SectionType::glossary,  SectionType::colophon};

// The key under which a type's rule is stored in SectionRules. Lookup, update and reset must all
// use this same name.
QString editorTypeName(SectionType type) { return QString::fromStdString(binder::sectionTypeName(type)); }

// A header row pressed anywhere: the arrow, the bold title and what follows.
class EditorHeader : public QAbstractButton {
 public:
  explicit EditorHeader(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  // The layout's contents decide the size; 200 by 40 is used only while no layout is set.
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(200, 40); }

 protected:
  // QAbstractButton leaves painting to its subclasses. The child labels draw themselves, so all
  // that remains is a faint wash to show keyboard focus.
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter painter(this);
    QColor focus = currentAppTheme().colorScheme.onSurface;
    focus.setAlphaF(0.1);
    painter.fillRect(rect(), focus);
  }
};

// Hands the arrow back through the reference so that the caller can flip it later, and returns the
// row so that a counter or badge can be added behind the title.
QHBoxLayout* editorHeaderRow(EditorHeader* header, QLabel*& arrow, const QString& title) {
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 8, 0, 8);
  row->setSpacing(8);
  arrow = formIconLabel("expand_more", 24, header);
  row->addWidget(arrow);
  QLabel* label = styledLabel(title, currentAppTheme().textTheme.titleMedium, header, true);
  // Lets a press on the title fall through to the header; otherwise the label would be the widget
  // under the mouse.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(label);
  // The button itself has no text, so a screen reader would have nothing to read without this.
  header->setAccessibleName(title);
  return row;
}

QLabel* editorMuted(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, currentAppTheme().textTheme.bodySmall, parent, false, 0.6);
  label->setWordWrap(true);
  return label;
}

// Tells three cases apart. Blank text gives no value with ok true, meaning "unset"; " 12 " gives
// 12 with ok true; "12,5" or "abc" gives no value with ok false. Callers must check ok, because an
// empty result alone doesn't show whether the field was cleared or mistyped.
std::optional<double> ruleParseNumber(const QString& text, bool& ok) {
  ok = true;
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const double value = trimmed.toDouble(&ok);  // C locale: always a decimal point
  return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

// Two types get a shorter label on their card; the others use the general one.
QString sectionTypeCardLabel(SectionType type) {
  switch (type) {
    case SectionType::asIs: return "As-Is";
    case SectionType::copyrightPage: return "Copyright";
    default: return QString::fromStdString(binder::sectionTypeLabel(type));
  }
}

// No value gives an empty text, 12 gives "12.0" and 12.5 stays "12.5". Fifteen significant digits
// keep binary rounding noise out, so 0.1 reads as "0.1".
QString ruleNumberText(const std::optional<double>& value) {
  if (!value) return {};
  QString text = QString::number(*value, 'g', 15);
  // A text in exponent form, such as "1e+20", is left alone, since adding ".0" would make it
  // unreadable as a number.
  if (!text.contains('.') && !text.contains('e')) text += ".0";
  return text;
}

// ---- SectionRulesEditor ----

SectionRulesEditor::SectionRulesEditor(const SectionRules& rules, std::function<void(const SectionRules&)> onChanged,
                                       QWidget* parent)
    : QWidget(parent), rules_(rules), onChanged_(std::move(onChanged)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* header = new EditorHeader(this);
  QHBoxLayout* row = editorHeaderRow(header, arrow_, "Section Format Rules");
  row->addStretch(1);
  counter_ = styledLabel({}, currentAppTheme().textTheme.labelMedium, header);
  QPalette pal = counter_->palette();
  pal.setColor(QPalette::WindowText, currentAppTheme().colorScheme.primary);
  counter_->setPalette(pal);
  row->addWidget(counter_);
  header_ = header;
  column->addWidget(header);
  hint_ = editorMuted("Configure page breaks, titles, body, and separators per section type", this);
  column->addWidget(hint_);
  cards_ = new QWidget(this);
  auto* cards = new QVBoxLayout(cards_);
  cards->setContentsMargins(0, 0, 0, 0);
  cards->setSpacing(6);
  for (SectionType type : kEditorSectionTypes) {
    // The card's constructor already asks this editor for its rule, so rules_ has to be set first,
    // which the initializer list does. Adding the card to the layout then moves it under cards_.
    auto* card = new SectionRuleCard(type, this);
    cards->addWidget(card);
    cardList_.push_back(card);
  }
  column->addWidget(cards_);
  connect(header_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
  // Needs the arrow, the hint and the card container, so it can't run before they are made.
  setExpanded(false);
  refresh();
}

SectionRulesEditor::~SectionRulesEditor() = default;

void SectionRulesEditor::setRules(const SectionRules& rules) {
  rules_ = rules;
  refresh();
}

void SectionRulesEditor::setExpanded(bool expanded) {
  expanded_ = expanded;
  arrow_->setText(expanded ? "expand_less" : "expand_more");
  hint_->setVisible(!expanded);
  cards_->setVisible(expanded);
}

// Searches by position in kEditorSectionTypes, the order in which the cards were created.
SectionRuleCard* SectionRulesEditor::card(SectionType type) const {
  for (int i = 0; i < static_cast<int>(cardList_.size()); ++i) {
    if (kEditorSectionTypes[i] == type) return cardList_[i];
  }
  return nullptr;
}

// The rule in force for a type: the stored one, or the built-in default when nothing is stored.
// The default is computed on request and not written into the map.
SectionFormatRule SectionRulesEditor::ruleFor(SectionType type) const {
  const auto it = rules_.find(editorTypeName(type));
  return it != rules_.end() ? it->second : defaultSectionRule(type);
}

// Goes by the presence of a stored rule and not by its content, so a rule edited back to the
// default values still counts as customized until it is reset.
bool SectionRulesEditor::isCustomized(SectionType type) const { return rules_.contains(editorTypeName(type)); }

// Leaves rules_ as it is and only offers a changed copy; the cards follow when the owner calls
// setRules. onChanged_ is called without a check, so it must hold a function.
void SectionRulesEditor::updateRule(SectionType type, const SectionFormatRule& rule) {
  SectionRules copy = rules_;
  copy[editorTypeName(type)] = rule;
  onChanged_(copy);
}

void SectionRulesEditor::resetRule(SectionType type) {
  SectionRules copy = rules_;
  // Removing the entry brings the default back through ruleFor. For a type without an entry this
  // does nothing, and the callback still runs.
  copy.erase(editorTypeName(type));
  onChanged_(copy);
}

void SectionRulesEditor::refresh() {
  counter_->setText(rules_.empty() ? QString() : QString("%1 customized").arg(rules_.size()));
  counter_->setVisible(!rules_.empty());
  for (int i = 0; i < static_cast<int>(cardList_.size()); ++i) {
    // Each card is refreshed, not only the one that changed; the card itself skips the costly part
    // when its rule is the same as before.
    cardList_[i]->show(ruleFor(kEditorSectionTypes[i]), isCustomized(kEditorSectionTypes[i]));
  }
}

// ---- SectionRuleCard ----

SectionRuleCard::SectionRuleCard(SectionType type, SectionRulesEditor* editor)
    : QWidget(editor), type_(type), editor_(editor) {
  const ThemeData theme = currentAppTheme();
  // Made without a parent because the expansion tile that receives it is created last, at the end
  // of this constructor.
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 0, 16, 12);
  column->setSpacing(8);
  const QString name = editorTypeName(type);
  auto heading = [&](const QString& text) {
    QLabel* label = styledLabel(text, theme.textTheme.labelMedium, body, true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, theme.colorScheme.primary);
    label->setPalette(pal);
    column->addWidget(label);
  };
  // This helper and the three after it share a pattern: make the control, send its change through
  // edit(), and store in showers_ a function that writes a rule's value back into the control. The
  // getters and setters are captured by value because those functions outlive the constructor. A
  // new field therefore needs just one call with a getter and a setter.
  auto toggle = [&](const QString& label, const QString& icon, std::function<bool(const SectionFormatRule&)> get,
                    std::function<SectionFormatRule::Changes(bool)> set) {
    auto* row = new SwitchRow(label, {}, icon, false, body);
    connect(row, &SwitchRow::toggled, this, [this, set](bool v) { edit(set(v)); });
    showers_.push_back([row, get](const SectionFormatRule& r) { row->setChecked(get(r)); });
    controls_[label] = row;
    column->addWidget(row);
  };
  auto choice = [&](const QString& label, const QString& icon, std::vector<DropDownField::Item> items,
                    std::function<QVariant(const SectionFormatRule&)> get,
                    std::function<SectionFormatRule::Changes(const QVariant&)> set) {
    auto* field = new DropDownField(label, {}, items, body);
    connect(field, &DropDownField::chosen, this, [this, set](const QVariant& v) { edit(set(v)); });
    showers_.push_back([field, get](const SectionFormatRule& r) { field->setCurrentValue(get(r)); });
    addRow(column, icon, field, label);
  };
  auto number = [&](const QString& label, const QString& icon, std::function<std::optional<double>(const SectionFormatRule&)> get,
                    std::function<SectionFormatRule::Changes(std::optional<double>)> set) {
    auto* field = new DenseTextField(label, {}, {}, body);
    QLineEdit* edit = field->lineEdit();
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for typing but not for setText, so the refresh function below can write to
    // the field without causing another edit.
    connect(edit, &QLineEdit::textEdited, this, [this, set](const QString& text) {
      bool ok = false;
      const std::optional<double> value = ruleParseNumber(text, ok);
      // Text that isn't a number is not stored, so the rule keeps its last valid value meanwhile.
      // The explicit this-> is needed because the local variable edit hides the method.
      if (ok) this->edit(set(value));
    });
    // The text stays while it already means the stored number ("12" for 12.0).
    showers_.push_back([edit, get](const SectionFormatRule& r) {
      bool ok = false;
      const std::optional<double> shown = ruleParseNumber(edit->text(), ok);
      const std::optional<double> stored = get(r);
      // Compares numbers and not texts. Typing "12" stores 12.0, the two are equal and the text
      // stays "12"; if the rule changes to 14 from elsewhere, the field becomes "14.0". An emptied
      // field equals an unset number in the same way and stays empty.
      if (!ok || shown != stored) {
        if (!ok && edit->hasFocus()) return;  // letters being typed: leave them
        edit->setText(ruleNumberText(stored));
      }
    });
    addRow(column, icon, field, label);
  };
  auto text = [&](const QString& label, const QString& icon, const QString& hint, const QString& key,
                  std::function<QString(const SectionFormatRule&)> get,
                  std::function<SectionFormatRule::Changes(const QString&)> set) {
    auto* field = new DenseTextField(label, {}, hint, body);
    field->lineEdit()->setObjectName(key);
    auto sync = std::make_unique<SyncedLineEdit>(field->lineEdit(), get(editor_->ruleFor(type_)));
    // The raw pointer goes into the refresh function while syncs_ keeps the object, so it stays
    // valid for as long as the card does.
    SyncedLineEdit* raw = sync.get();
    syncs_.push_back(std::move(sync));
    connect(field->lineEdit(), &QLineEdit::textEdited, this, [this, set](const QString& t) { edit(set(t)); });
    showers_.push_back([raw, get](const SectionFormatRule& r) { raw->update(get(r)); });
    addRow(column, icon, field, label);
  };

  heading("Page Break");
  toggle("Page break before", "insert_page_break", [](auto& r) { return r.pageBreakBefore; },
         [](bool v) { return SectionFormatRule::Changes{.pageBreakBefore = v}; });
  heading("Title");
  toggle("Include title", "title", [](auto& r) { return r.includeTitle; },
         [](bool v) { return SectionFormatRule::Changes{.includeTitle = v}; });
  std::vector<DropDownField::Item> schemes;
  for (NumberingScheme s : {NumberingScheme::none, NumberingScheme::numeric, NumberingScheme::roman,
                            NumberingScheme::spelledOut}) {
    // The drop-down carries the scheme as an int, which the setter casts back to the enum.
    schemes.push_back({numberingSchemeLabel(s), static_cast<int>(s)});
  }
  choice("Numbering", "format_list_numbered", schemes,
         [](auto& r) { return QVariant(static_cast<int>(r.numberingScheme)); },
         [](const QVariant& v) {
           return SectionFormatRule::Changes{.numberingScheme = static_cast<NumberingScheme>(v.toInt())};
         });
  std::vector<DropDownField::Item> cases;
  for (TitleCase c : {TitleCase::none, TitleCase::uppercase, TitleCase::titleCase, TitleCase::smallCaps}) {
    cases.push_back({titleCaseLabel(c), static_cast<int>(c)});
  }
  choice("Title case", "text_fields", cases,
         [](auto& r) { return QVariant(static_cast<int>(r.titleCase.value_or(TitleCase::none))); },
         [](const QVariant& v) {
           // "None" in the list and an unset case are the same thing: the getter reads unset as
           // none, and the setter stores none as unset. The explicit FieldChange around nullopt
           // makes this a change that clears the field.
           const auto c = static_cast<TitleCase>(v.toInt());
           return SectionFormatRule::Changes{.titleCase = c == TitleCase::none ? FieldChange<TitleCase>(std::nullopt)
                                                                               : FieldChange<TitleCase>(c)};
         });
  // Choosing the value that none stands for stores none.
  auto noneFor = [](const QString& implied) {
    // With "left" as the implied value, choosing "left" clears the field and choosing "center"
    // stores "center". The getters use the same implied value as their fallback; if the two
    // differed, the list would show one thing and store another.
    return [implied](const QVariant& v) {
      const QString s = v.toString();
      return s == implied ? FieldChange<QString>(std::nullopt) : FieldChange<QString>(s);
    };
  };
  // Shared by the title and body alignments, as both read "left" when unset.
  const auto alignNone = noneFor("left");
  const auto weightNone = noneFor("bold");
  choice("Title alignment", "format_align_left", {{"Left", "left"}, {"Center", "center"}, {"Right", "right"}},
         [](auto& r) { return QVariant(r.titleAlignment.value_or("left")); },
         [alignNone](const QVariant& v) { return SectionFormatRule::Changes{.titleAlignment = alignNone(v)}; });
  choice("Title weight", "format_bold", {{"Bold", "bold"}, {"Normal", "normal"}},
         [](auto& r) { return QVariant(r.titleFontWeight.value_or("bold")); },
         [weightNone](const QVariant& v) { return SectionFormatRule::Changes{.titleFontWeight = weightNone(v)}; });
  // An emptied field reaches the setter as no value, so clearing the text clears the size.
  number("Title font size (pt)", "format_size", [](auto& r) { return r.titleFontSize; },
         [](std::optional<double> v) { return SectionFormatRule::Changes{.titleFontSize = v}; });
  auto optionalText = [](const QString& t) {
    // An emptied text becomes unset. Other text is kept exactly as typed, spaces included, so that
    // a prefix such as "Chapter " keeps its gap before the number.
    return t.isEmpty() ? FieldChange<QString>(std::nullopt) : FieldChange<QString>(t);
  };
  text("Title prefix", "first_page", "e.g. \"Chapter \"", "titlePrefix_" + name,
       [](auto& r) { return r.titlePrefix.value_or(QString()); },
       [optionalText](const QString& t) { return SectionFormatRule::Changes{.titlePrefix = optionalText(t)}; });
  text("Title suffix", "last_page", "e.g. \":\"", "titleSuffix_" + name,
       [](auto& r) { return r.titleSuffix.value_or(QString()); },
       [optionalText](const QString& t) { return SectionFormatRule::Changes{.titleSuffix = optionalText(t)}; });
  number("Space after title (pt)", "vertical_align_bottom", [](auto& r) { return r.titleSpaceAfter; },
         [](std::optional<double> v) { return SectionFormatRule::Changes{.titleSpaceAfter = v}; });
  heading("Body");
  number("Body font size (pt)", "format_size", [](auto& r) { return r.bodyFontSize; },
         [](std::optional<double> v) { return SectionFormatRule::Changes{.bodyFontSize = v}; });
  number("Body line height", "format_line_spacing", [](auto& r) { return r.bodyLineHeight; },
         [](std::optional<double> v) { return SectionFormatRule::Changes{.bodyLineHeight = v}; });
  choice("Body alignment", "format_align_justify",
         {{"Left", "left"}, {"Center", "center"}, {"Right", "right"}, {"Justify", "justify"}},
         [](auto& r) { return QVariant(r.bodyAlignment.value_or("left")); },
         [alignNone](const QVariant& v) { return SectionFormatRule::Changes{.bodyAlignment = alignNone(v)}; });
  number("First line indent (pt)", "format_indent_increase", [](auto& r) { return r.bodyFirstLineIndent; },
         [](std::optional<double> v) { return SectionFormatRule::Changes{.bodyFirstLineIndent = v}; });
  toggle("No indent on first paragraph", "format_indent_decrease",
         [](auto& r) { return r.bodyFirstParaNoIndent.value_or(false); },
         [](bool v) {
           // Off is stored as unset and not as false, matching the getter, which reads unset as
           // false.
           return SectionFormatRule::Changes{.bodyFirstParaNoIndent =
                                                 v ? FieldChange<bool>(true) : FieldChange<bool>(std::nullopt)};
         });
  heading("Separator");
  text("Separator text", "horizontal_rule", "e.g. * * *", "separator_" + name,
       [](auto& r) { return r.separatorText; },
       [](const QString& t) { return SectionFormatRule::Changes{.separatorText = t}; });
  number("Space before separator (pt)", "vertical_align_top", [](auto& r) { return r.separatorSpaceBefore; },
         [](std::optional<double> v) { return SectionFormatRule::Changes{.separatorSpaceBefore = v}; });
  number("Space after separator (pt)", "vertical_align_bottom", [](auto& r) { return r.separatorSpaceAfter; },
         [](std::optional<double> v) { return SectionFormatRule::Changes{.separatorSpaceAfter = v}; });
  auto* resetRow = new QHBoxLayout;
  resetRow->addStretch(1);
  auto* reset = new QPushButton("Reset to default", body);
  reset->setFlat(true);
  setLabelledButtonIcon(reset, formIcon("restore", theme.colorScheme.primary, 18), 18);
  resetRow->addWidget(reset);
  reset_ = reset;
  column->addLayout(resetRow);
  // Erases the stored rule instead of writing default values, which is what makes the card count
  // as not customized again.
  connect(reset, &QPushButton::clicked, this, [this] { editor_->resetRule(type_); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The subtitle given here is only the starting text; show() finds the label by name and replaces
  // it when the rule changes.
  tile_ = new AutoScrollExpansionTile(sectionTypeCardLabel(type), body, {.subtitle = buildRuleSummary(editor_->ruleFor(type_)), .leadingIcon = "bookmark"}, this);
  outer->addWidget(tile_);
}

// Defined in this file because syncs_ destroys SyncedLineEdit objects, and that needs their full
// type.
SectionRuleCard::~SectionRuleCard() = default;

QWidget* SectionRuleCard::addRow(QVBoxLayout* column, const QString& icon, QWidget* control, const QString& label) {
  // The row takes over the control's current parent, so this must be read before the control is
  // moved into the row below.
  auto* row = new QWidget(control->parentWidget());
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  layout->addWidget(formIconLabel(icon, 20, row, true));
  control->setParent(row);
  layout->addWidget(control, 1);
  column->addWidget(row);
  // The label is also the lookup key for control(), so each label must be unique within a card; a
  // repeated one would replace the earlier entry.
  controls_[label] = control;
  return row;
}

QWidget* SectionRuleCard::control(const QString& label) const {
  const auto it = controls_.find(label);
  return it == controls_.end() ? nullptr : it->second;
}

void SectionRuleCard::edit(const SectionFormatRule::Changes& changes) {
  // Starts from the rule in force, not from what the card last showed. The first edit of a type
  // without a stored rule copies the default, changes one field and stores the whole result, so
  // from then on the card is customized.
  editor_->updateRule(type_, editor_->ruleFor(type_).copyWith(changes));
}

QString SectionRuleCard::summary() const {
  return buildRuleSummary(editor_->ruleFor(type_));
}

void SectionRuleCard::show(const SectionFormatRule& rule, bool customized) {
  // The fields run even when the rule is unchanged, because a field can be out of step with it:
  // letters left in a number field while it had focus are replaced by the stored number on a later
  // call.
  for (const auto& shower : showers_) shower(rule);
  // The fields above follow every call; the look only changes with the rule.
  if (shownRule_ && *shownRule_ == rule && shownCustomized_ == customized) return;
  shownRule_ = rule;
  shownCustomized_ = customized;
  const ColorScheme colors = currentAppTheme().colorScheme;
  reset_->setVisible(customized);
  tinted_ = customized;
  // The tile's header carries the subtitle; rebuild its look in place.
  auto* header = tile_->header();
  if (auto* subtitle = header->findChild<QLabel*>("subtitle")) subtitle->setText(buildRuleSummary(rule));
  QPalette pal = palette();
  // Falls back to the primary colour when the theme gives no container colour.
  QColor tint = colors.primaryContainer.isValid() ? colors.primaryContainer : colors.primary;
  tint.setAlphaF(0.3);
  // A plain child widget doesn't paint its palette's window colour by itself, so the tint would
  // stay invisible without this.
  setAutoFillBackground(customized);
  pal.setColor(QPalette::Window, customized ? tint : QColor(Qt::transparent));
  setPalette(pal);
  // The widget owns its effect, and setting null deletes it. The check on graphicsEffect() avoids
  // building a new shadow at each edit of a card that already has one.
  if (customized && !graphicsEffect()) {
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    QColor shade = colors.shadow;
    shade.setAlphaF(0.25);
    shadow->setColor(shade);
    setGraphicsEffect(shadow);
  } else if (!customized && graphicsEffect()) {
    setGraphicsEffect(nullptr);
  }
  // The title, subtitle and icon are found by object name inside the tile's header. If a name
  // isn't found, that part of the look is skipped.
  if (auto* title = header->findChild<QLabel*>("title")) {
    QFont font = title->font();
    font.setBold(customized);
    title->setFont(font);
  }
  if (auto* icon = header->findChild<QWidget*>("leadingIcon")) {
    QPalette iconPal = icon->palette();
    QColor ink = customized ? colors.primary : colors.onSurface;
    if (!customized) ink.setAlphaF(0.5);
    iconPal.setColor(QPalette::WindowText, ink);
    icon->setPalette(iconPal);
  }
  header->setAccessibleDescription(buildRuleSummary(rule));
}

// ---- TitlePageEditor ----

namespace {

struct TitleFieldSpec {
  TitlePageField field;
  const char* label;
  const char* hint;
  const char* icon;
  bool multiLine;
};

// Order matters here: the widgets are stored in table order and looked up by the field's numeric
// value, so row n must describe the field whose enum value is n. A row out of place would connect
// a caller to the wrong text box.
constexpr TitleFieldSpec kTitleFieldSpecs[] = {
    {TitlePageField::title, "Title", "The title of your work", "title", false},
    {TitlePageField::creditLine, "Credit Line", "e.g., Written by, Screenplay by", "text_fields", false},
    {TitlePageField::authors, "Author(s)", "e.g., Jane Doe & John Smith", "person", false},
    {TitlePageField::sourceMaterial, "Source Material", "e.g., Based on the novel by...", "source", false},
    {TitlePageField::draftDate, "Draft Date", "e.g., February 2026", "calendar_today", false},
    {TitlePageField::contactInfo, "Contact Info", "Name, address, phone, email", "contact_page", true},
    {TitlePageField::copyrightNotice, "Copyright Notice", "e.g., Copyright 2026 Jane Doe", "copyright", false},
    {TitlePageField::agentInfo, "Agent Info", "Agent name, agency, contact", "business", true},
    {TitlePageField::wgaRegistration, "WGA Registration", "e.g., WGA Reg. #123456", "verified", false},
};

QString titleLayoutName(WritingLayoutType type) {
  switch (type) {
    case WritingLayoutType::prose: return "Prose";
    case WritingLayoutType::screenplay: return "Screenplay";
    case WritingLayoutType::stagePlay: return "Stage Play";
  }
  // Used for a value outside the enumerators above.
  return "Prose";
}

}  // namespace

TitlePageEditor::TitlePageEditor(const CompileSettings& settings,
                                 std::function<void(const CompileSettings&)> onChanged, QWidget* parent)
    : QWidget(parent), settings_(settings), onChanged_(std::move(onChanged)) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(panelHeading("Title Page", this));
  formatLine_ = editorMuted({}, this);
  column->addWidget(formatLine_);
  auto* card = new SelectableCard(this);
  // The card serves only as a frame here, so the pointer and the focus that would suggest a
  // clickable card are turned off.
  card->setCursor(Qt::ArrowCursor);
  card->setFocusPolicy(Qt::NoFocus);
  auto* fields = new QVBoxLayout;
  fields->setSpacing(12);
  card->rowLayout()->addLayout(fields, 1);
  const TitlePageData start = data();
  for (const TitleFieldSpec& spec : kTitleFieldSpecs) {
    const TitlePageField field = spec.field;
    const QString value = start.field(field).value_or(QString());
    // The fields that may run over several lines get a text area with its own label row; the rest
    // use a one-line field. Both kinds end up in boxes_ and editors_, one entry per table row, so
    // the positions stay aligned.
    if (spec.multiLine) {
      auto* box = new QWidget(card);
      auto* boxColumn = new QVBoxLayout(box);
      boxColumn->setContentsMargins(0, 0, 0, 0);
      boxColumn->setSpacing(2);
      auto* labelRow = new QHBoxLayout;
      labelRow->addWidget(formIconLabel(spec.icon, 20, box, true));
      labelRow->addWidget(styledLabel(spec.label, theme.textTheme.labelMedium, box, false, 0.8), 1);
      boxColumn->addLayout(labelRow);
      auto* edit = new QPlainTextEdit(box);
      edit->setPlaceholderText(spec.hint);
      edit->setAccessibleName(spec.label);
      // Tab moves on to the next field as it does in the one-line fields, instead of inserting a
      // tab character.
      edit->setTabChangesFocus(true);
      const int line = QFontMetrics(edit->font()).lineSpacing();
      // Between two and three lines of text plus 16 pixels: with a line spacing of 17 the box is
      // at least 50 and at most 67 high.
      edit->setMinimumHeight(line * 2 + 16);
      edit->setMaximumHeight(line * 3 + 16);
      // Set before the signal is connected. QPlainTextEdit reports programmatic changes as well,
      // so the other order would send an edit while the form is still being built.
      edit->setPlainText(value);
      boxColumn->addWidget(edit);
      connect(edit, &QPlainTextEdit::textChanged, this,
              [this, edit, field] { onFieldChanged(field, edit->toPlainText()); });
      boxes_.push_back(box);
      editors_.push_back(edit);
      fields->addWidget(box);
    } else {
      auto* box = new DenseTextField(spec.label, spec.icon, spec.hint, card);
      box->lineEdit()->setText(value);
      connect(box->lineEdit(), &QLineEdit::textEdited, this,
              [this, field](const QString& text) { onFieldChanged(field, text); });
      boxes_.push_back(box);
      editors_.push_back(box->lineEdit());
      fields->addWidget(box);
    }
  }
  column->addWidget(card);
  // Enter in a one-line field moves on to the next field.
  for (int i = 0; i < static_cast<int>(editors_.size()); ++i) {
    // Text areas fail this cast and are skipped, so Enter still starts a new line in them.
    if (auto* line = qobject_cast<QLineEdit*>(editors_[i])) {
      connect(line, &QLineEdit::returnPressed, this, [line] { line->nextInFocusChain()->setFocus(); });
    }
  }
  refresh();
}

WritingLayoutType TitlePageEditor::layoutType() const { return settings_.resolvedPreset().type; }

// Settings without title page data read as an empty set of fields, so the first edit creates the
// data.
TitlePageData TitlePageEditor::data() const { return settings_.titlePageData.value_or(TitlePageData{}); }

// Changes one field in a copy of the data and passes on complete settings. An emptied field is
// stored as an empty text and not as unset; the editors show both the same way.
void TitlePageEditor::onFieldChanged(TitlePageField field, const QString& text) {
  TitlePageData next = data();
  next.field(field) = text;
  onChanged_(settings_.copyWith({.titlePageData = next}));
}

QWidget* TitlePageEditor::fieldEditor(TitlePageField field) const { return editors_[static_cast<int>(field)]; }

QWidget* TitlePageEditor::fieldBox(TitlePageField field) const { return boxes_[static_cast<int>(field)]; }

QString TitlePageEditor::fieldText(TitlePageField field) const {
  QWidget* editor = fieldEditor(field);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->text();
  // The editors are either QLineEdit or QPlainTextEdit, so whatever fails the first cast is the
  // second. A third kind of widget would need its own branch here and in setSettings.
  return static_cast<QPlainTextEdit*>(editor)->toPlainText();
}

void TitlePageEditor::setSettings(const CompileSettings& settings) {
  settings_ = settings;
  const TitlePageData current = data();
  for (const TitleFieldSpec& spec : kTitleFieldSpecs) {
    const QString value = current.field(spec.field).value_or(QString());
    // After a keystroke the settings come back with the text that is already in the field. Writing
    // it again would move the cursor to the end, so equal texts are left alone.
    if (fieldText(spec.field) == value) continue;
    QWidget* editor = fieldEditor(spec.field);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(value);  // setText fires no textEdited
    } else {
      auto* plain = static_cast<QPlainTextEdit*>(editor);
      // Unlike setText above, setPlainText does emit textChanged, which would send the text
      // straight back as a new edit.
      const QSignalBlocker blocker(plain);
      plain->setPlainText(value);
    }
  }
  refresh();
}

void TitlePageEditor::refresh() {
  const WritingLayoutType type = layoutType();
  formatLine_->setText("Fields for " + titleLayoutName(type) + " format");
  const std::vector<TitlePageField> shown = TitlePageData::fieldsForLayoutType(type);
  for (const TitleFieldSpec& spec : kTitleFieldSpecs) {
    // Fields that the layout doesn't use are hidden but keep their text, and setSettings goes on
    // updating them, so they are current when the layout changes back.
    fieldBox(spec.field)->setVisible(std::find(shown.begin(), shown.end(), spec.field) != shown.end());
  }
}

// ---- ReplacementRow ----

ReplacementRow::ReplacementRow(const UserReplacement& replacement,
                               std::function<void(const UserReplacement&)> onChanged, std::function<void()> onRemove,
                               QWidget* parent)
    : QWidget(parent), replacement_(replacement), onChanged_(std::move(onChanged)), onRemove_(std::move(onRemove)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(2);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  row->setAlignment(Qt::AlignTop);
  find_ = new DenseTextField("Find", "search", {}, this);
  replace_ = new DenseTextField("Replace", "find_replace", {}, this);
  row->addWidget(find_, 1, Qt::AlignTop);
  QLabel* arrow = formIconLabel("arrow_forward", 16, this);
  row->addWidget(arrow, 0, Qt::AlignVCenter);
  row->addWidget(replace_, 1, Qt::AlignTop);
  auto* regex = new IconButton("code", "Use regex", this);
  regex_ = regex;
  auto* remove = new IconButton("close", "Remove replacement", this);
  remove_ = remove;
  row->addWidget(regex, 0, Qt::AlignTop);
  row->addWidget(remove, 0, Qt::AlignTop);
  column->addLayout(row);
  patternError_ = styledLabel("Invalid regex pattern", currentAppTheme().textTheme.bodySmall, this);
  QPalette pal = patternError_->palette();
  pal.setColor(QPalette::WindowText, currentAppTheme().colorScheme.error);
  patternError_->setPalette(pal);
  column->addWidget(patternError_);

  findSync_ = std::make_unique<SyncedLineEdit>(find_->lineEdit(), replacement.find);
  replaceSync_ = std::make_unique<SyncedLineEdit>(replace_->lineEdit(), replacement.replace);
  connect(find_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    // Both texts are taken from the fields, so the report carries what is on screen for the pair;
    // only the regex flag comes from the stored replacement.
    onChanged_({text, replace_->lineEdit()->text(), replacement_.isRegex});
    validateRegex(text);
  });
  connect(replace_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    onChanged_({find_->lineEdit()->text(), text, replacement_.isRegex});
  });
  connect(regex, &QAbstractButton::clicked, this, [this] {
    const QString find = find_->lineEdit()->text();
    const QString replace = replace_->lineEdit()->text();
    if (replacement_.isRegex) {
      // An error can only belong to a pattern, so it is cleared as plain text takes over.
      regexError_ = false;
      replacement_.isRegex = false;
      onChanged_({find, replace, false});
    } else {
      // The flag is set before the callback and before validateRegex, which reads it to decide
      // whether the text is a pattern at all.
      replacement_.isRegex = true;
      onChanged_({find, replace, true});
      // Checks the text already in the field, so a search text that isn't a valid pattern is
      // marked as soon as regex is turned on, without waiting for a keystroke.
      validateRegex(find);
    }
    // validateRegex refreshes too, but the branch that turns regex off doesn't call it.
    refresh();
  });
  connect(remove, &QAbstractButton::clicked, this, [this] { onRemove_(); });
  refresh();
}

// Defined in this file, where SyncedLineEdit is complete, because the row destroys its two sync
// objects.
ReplacementRow::~ReplacementRow() = default;

void ReplacementRow::setActions(std::function<void(const UserReplacement&)> onChanged, std::function<void()> onRemove) {
  onChanged_ = std::move(onChanged);
  onRemove_ = std::move(onRemove);
}

void ReplacementRow::setReplacement(const UserReplacement& replacement) {
  findSync_->update(replacement.find);
  replaceSync_->update(replacement.replace);
  replacement_ = replacement;
  refresh();
}

void ReplacementRow::validateRegex(const QString& pattern) {
  // The compile's own translation and engine: a pattern passed here is one it runs.
  regexError_ = replacement_.isRegex && !pattern.isEmpty() && !compileUserPattern(pattern);
  refresh();
}

// Derives the labels, icons, colours and error marks from the regex flag and regexError_ alone, so
// it can be called after any change to either. The error shows twice: on the field and in the line
// under the row.
void ReplacementRow::refresh() {
  const bool regex = replacement_.isRegex;
  find_->setLabel(regex ? "Pattern (regex)" : "Find");
  find_->setIconName(regex ? "code" : "search");
  find_->setErrorText(regex && regexError_ ? "Invalid regex" : QString());
  replace_->setLabel(regex ? "Replace ($1, $2...)" : "Replace");
  // The cast holds because the constructor stores an IconButton in this more general pointer.
  auto* toggle = static_cast<IconButton*>(regex_);
  toggle->setTooltipText(regex ? "Regex enabled" : "Use regex");
  toggle->setIconColor(regex ? currentAppTheme().colorScheme.primary
                             : currentAppTheme().colorScheme.onSurfaceVariant);
  patternError_->setVisible(regex && regexError_);
}

// ---- TokenReplacementsEditor ----

TokenReplacementsEditor::TokenReplacementsEditor(const std::vector<UserReplacement>& replacements,
                                                 std::function<void(const std::vector<UserReplacement>&)> onChanged,
                                                 QWidget* parent)
    : QWidget(parent), replacements_(replacements), onChanged_(std::move(onChanged)) {
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* header = new EditorHeader(this);
  QHBoxLayout* row = editorHeaderRow(header, arrow_, "Text Replacements");
  badge_ = styledLabel({}, theme.textTheme.labelSmall, header);
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setStyleSheet(QString("background:%1;color:%2;border-radius:9px;padding:1px 8px;")
                            .arg(theme.colorScheme.primaryContainer.name(), theme.colorScheme.onPrimaryContainer.name()));
  row->addWidget(badge_);
  row->addStretch(1);
  header_ = header;
  column->addWidget(header);

  body_ = new QWidget(this);
  auto* body = new QVBoxLayout(body_);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(6);
  body->addWidget(editorMuted(
      "Replace text at compile time. Built-in tokens resolve first, then user replacements in order.", body_));
  body->addWidget(styledLabel("Built-in Tokens", theme.textTheme.titleSmall, body_, true));
  body->addWidget(editorMuted("Click a token to copy it to the clipboard.", body_));
  auto* chips = new QWidget(body_);
  auto* flow = new FlowLayout(chips, 6, 6);
  QFont mono = toFont(theme.textTheme.labelSmall);
  mono.setFamily("monospace");
  // The hint lets Qt choose another fixed-width font where no family of that name exists.
  mono.setStyleHint(QFont::Monospace);
  for (const char* token : {"<$title>", "<$author>", "<$date>", "<$time>", "<$projectTitle>", "<$documentTitle>",
                            "<$wordcount>", "<$pagecount>", "<$draftDate>"}) {
    // The chip's text is the token itself, which is what tokenChip compares and what goes to the
    // clipboard.
    auto* chip = new ChoiceChip(token, {}, chips);
    chip->setLabelFont(mono);
    const QString text = token;
    connect(chip, &QAbstractButton::clicked, this, [this, text] {
      QGuiApplication::clipboard()->setText(text);
      showAppSnackBar(this, "Copied " + text, SnackBarLevel::info);
    });
    flow->addWidget(chip);
    chips_.push_back(chip);
  }
  body->addWidget(chips);
  body->addWidget(styledLabel("Custom Replacements", theme.textTheme.titleSmall, body_, true));
  auto* rows = new QWidget(body_);
  rowsColumn_ = new QVBoxLayout(rows);
  rowsColumn_->setContentsMargins(0, 0, 0, 0);
  rowsColumn_->setSpacing(0);
  body->addWidget(rows);
  auto* add = new QPushButton("Add replacement", body_);
  add->setFlat(true);
  setLabelledButtonIcon(add, formIcon("add", theme.colorScheme.primary, 18), 18);
  add_ = add;
  auto* addRow = new QHBoxLayout;
  addRow->addWidget(add);
  addRow->addStretch(1);
  body->addLayout(addRow);
  column->addWidget(body_);

  connect(header_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
  connect(add, &QPushButton::clicked, this, [this] {
    std::vector<UserReplacement> copy = replacements_;
    // Adds an empty, default-made replacement at the end. Its row appears once the owner passes
    // the longer list to setReplacements.
    copy.push_back({});
    onChanged_(copy);
  });
  setExpanded(false);
  refresh();
}

void TokenReplacementsEditor::setExpanded(bool expanded) {
  expanded_ = expanded;
  arrow_->setText(expanded ? "expand_less" : "expand_more");
  body_->setVisible(expanded);
}

void TokenReplacementsEditor::setReplacements(const std::vector<UserReplacement>& replacements) {
  replacements_ = replacements;
  refresh();
}

// Needs the exact text including the brackets, such as "<$title>"; anything else gives null.
QAbstractButton* TokenReplacementsEditor::tokenChip(const QString& token) const {
  for (QAbstractButton* chip : chips_) {
    if (chip->text() == token) return chip;
  }
  return nullptr;
}

// Matches the number of rows to the list by adding or dropping at the end and reuses the rest in
// place, so a field being typed in isn't rebuilt. Removing the second of three replacements drops
// the third row and lets the second row show what was third.
void TokenReplacementsEditor::refresh() {
  const int count = static_cast<int>(replacements_.size());
  badge_->setText(QString::number(count));
  badge_->setVisible(count > 0);
  while (static_cast<int>(rows_.size()) > count) {
    delete rows_.back();
    rows_.pop_back();
  }
  for (int i = 0; i < count; ++i) {
    // The index is captured by value and stays right for the life of the row, as rows are added
    // and dropped only at the end. The list is read when the edit happens and not when the row is
    // made, so changes made through other rows are kept.
    auto onChanged = [this, i](const UserReplacement& r) {
      std::vector<UserReplacement> copy = replacements_;
      if (i < static_cast<int>(copy.size())) copy[i] = r;
      onChanged_(copy);
    };
    auto onRemove = [this, i] {
      std::vector<UserReplacement> copy = replacements_;
      // The bound covers a list that has become shorter than this row's index; the callback then
      // gets the list unchanged.
      if (i < static_cast<int>(copy.size())) copy.erase(copy.begin() + i);
      onChanged_(copy);
    };
    if (i < static_cast<int>(rows_.size())) {
      rows_[i]->setReplacement(replacements_[i]);
    } else {
      auto* row = new ReplacementRow(replacements_[i], onChanged, onRemove, this);
      // Names rows by position from 0, so the first is "replacement_0".
      row->setObjectName(QString("replacement_%1").arg(i));
      rowsColumn_->addWidget(row);
      rows_.push_back(row);
    }
  }
}

}  // namespace tellwick::exporting
