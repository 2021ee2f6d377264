/*
 * Shows the timeline's filter form and keeps it in step with criteria that its owner decides. An
 * edit makes a changed copy of criteria_ and passes it to report(), which calls the owner without
 * storing it; controls and header follow once the owner answers with setCriteria(). setOptions()
 * brings the lists behind the chips and the plotline box, and each chip matches the option at the
 * same index. A click or key on the header, caught in eventFilter(), opens and closes the body
 * with a fade.
 */
#include "features/timeline/presentation/widgets/timeline_filter_panel.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVariantAnimation>

#include <algorithm>
#include <charconv>

#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/dialog_parts.h"

namespace tellwick::timeline {

namespace {

constexpr int kFilterFadeMs = 200;

QString filterBoundText(const std::optional<std::int64_t>& bound) {
  return bound ? QString::number(*bound) : QString();
}

void setFilterLabelColor(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

// The segment of a required flag: All, Required, Optional.
int filterSegmentOf(const std::optional<bool>& required) { return !required ? 0 : (*required ? 1 : 2); }

}  // namespace

// Reads a whole number with an optional sign, ignoring spaces around it. " -44 " gives -44 and
// "+1204" gives 1204, while "12a", an empty text or a number beyond 64 bits gives no bound.
std::optional<std::int64_t> parseYearBound(const QString& text) {
  const std::string t = text.trimmed().toStdString();
  std::size_t start = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  // Catches empty text and a lone sign, and so guards the read of t[0] further down.
  if (start >= t.size()) return std::nullopt;
  // Also rejects a second sign: in "+-5" the plus is skipped below, and from_chars would then
  // accept "-5".
  if (!std::all_of(t.begin() + static_cast<std::ptrdiff_t>(start), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  // from_chars takes a minus sign but no plus sign.
  const char* first = t.data() + (t[0] == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(first, t.data() + t.size(), value);
  if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// Makes all the controls first and fills them at the end, because the build and render calls there
// reach through the member pointers.
TimelineFilterPanel::TimelineFilterPanel(ThemeData theme, std::function<void(const TimelineFilterCriteria&)> onChanged,
                                         std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), theme_(std::move(theme)), onChanged_(std::move(onChanged)), onClear_(std::move(onClear)) {
  setObjectName(QStringLiteral("timelineFilterPanel"));
  setAccessibleName(QStringLiteral("Timeline filters"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("timelineFilterHeader"));
  header_->setCursor(Qt::PointingHandCursor);
  // Lets the header take focus by Tab as well as by click, which the keys handled in eventFilter()
  // depend on.
  header_->setFocusPolicy(Qt::StrongFocus);
  header_->installEventFilter(this);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(16, 8, 16, 8);
  headerRow->setSpacing(0);
  icon_ = formIconLabel(QStringLiteral("filter_list"), 20, header_);
  headerRow->addWidget(icon_);
  headerRow->addSpacing(8);
  title_ = styledLabel(QStringLiteral("Filters"), theme_.textTheme.titleSmall, header_);
  // Passes the mouse through, so a click on the title counts as one on the header.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerRow->addWidget(title_);
  headerRow->addStretch(1);
  clear_ = projects::dialogButton(QStringLiteral("Clear all"), projects::ButtonLook::text, theme_, header_);
  // Inside a dialog an auto-default button could be pressed by Enter typed in another field.
  clear_->setAutoDefault(false);
  // Only tells the owner; fields and chips empty when new criteria come back through
  // setCriteria().
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    if (onClear_) onClear_();
  });
  headerRow->addWidget(clear_);
  arrow_ = formIconLabel(QStringLiteral("expand_more"), 20, header_);
  headerRow->addWidget(arrow_);
  column->addWidget(header_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("timelineFilterBody"));
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(16, 0, 16, 12);
  bodyColumn->setSpacing(0);
  auto* divider = new QFrame(body_);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background:%1;").arg(theme_.colorScheme.outlineVariant.name()));
  bodyColumn->addWidget(divider);
  bodyColumn->addSpacing(12);

  // Makes a caption with an empty chip area, hands the area's layout out through `flow` and
  // returns the whole section, so that hiding the section takes the caption with it.
  const auto chipSection = [&](const QString& caption, FlowLayout** flow) {
    auto* section = new QWidget(body_);
    auto* sectionColumn = new QVBoxLayout(section);
    sectionColumn->setContentsMargins(0, 0, 0, 12);
    sectionColumn->setSpacing(6);
    sectionColumn->addWidget(styledLabel(caption, theme_.textTheme.labelMedium, section));
    auto* chips = new QWidget(section);
    *flow = new FlowLayout(chips, 6, 4);
    sectionColumn->addWidget(chips);
    bodyColumn->addWidget(section);
    return section;
  };
  characterSection_ = chipSection(QStringLiteral("Characters"), &characterFlow_);
  locationSection_ = chipSection(QStringLiteral("Locations"), &locationFlow_);

  auto* controls = new QWidget(body_);
  controls_ = new QBoxLayout(QBoxLayout::TopToBottom, controls);
  controls_->setContentsMargins(0, 0, 0, 0);

  plotlineSection_ = new QWidget(controls);
  auto* plotlineColumn = new QVBoxLayout(plotlineSection_);
  plotlineColumn->setContentsMargins(0, 0, 0, 0);
  plotlineColumn->setSpacing(6);
  plotline_ = new DropDownField(QStringLiteral("Plotline"), QString(), {}, plotlineSection_);
  plotline_->comboBox()->setPlaceholderText(QStringLiteral("All plotlines"));
  // The criteria hold a list of plotlines but the box picks one, so a choice replaces the whole
  // list with one id, or with none for the entry that has no id.
  connect(plotline_, &DropDownField::chosen, this, [this](const QVariant& value) {
    const QString id = value.toString();
    report(criteria_.copyWith(std::nullopt, std::nullopt,
                              id.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{id.toStdString()}));
  });
  plotlineColumn->addWidget(plotline_);
  plotlineColumn->addStretch(1);

  auto* years = new QWidget(controls);
  auto* yearColumn = new QVBoxLayout(years);
  yearColumn->setContentsMargins(0, 0, 0, 0);
  yearColumn->setSpacing(6);
  yearColumn->addWidget(styledLabel(QStringLiteral("Date range (year)"), theme_.textTheme.labelMedium, years));
  auto* yearRow = new QHBoxLayout;
  yearRow->setSpacing(0);
  const auto yearField = [&](const QString& label, bool from) {
    auto* field = new QLineEdit(years);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhPreferNumbers);
    field->setTextMargins(12, 8, 12, 8);
    field->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid %1;border-radius:4px;}")
                             .arg(theme_.colorScheme.outline.name()));
    // Only the writer's typing reports; the screen's new criteria rewrite silently.
    connect(field, &QLineEdit::textEdited, this, [this, from](const QString& text) {
      // Text that is no number reports no bound. On the way to "-44" the lone "-" lifts this side
      // of the range until a digit follows.
      const std::optional<std::int64_t> bound = parseYearBound(text);
      // The bound travels inside a function, so that copyWith can tell a bound set to nothing from
      // an argument left out, such as the {} passed for the other year.
      const auto value = [bound] { return bound; };
      report(from ? criteria_.copyWith(std::nullopt, std::nullopt, std::nullopt, value)
                  : criteria_.copyWith(std::nullopt, std::nullopt, std::nullopt, {}, value));
    });
    return field;
  };
  yearFrom_ = yearField(QStringLiteral("From"), true);
  yearTo_ = yearField(QStringLiteral("To"), false);
  yearRow->addWidget(yearFrom_, 1);
  yearRow->addSpacing(8);
  yearRow->addWidget(styledLabel(QStringLiteral("--"), theme_.textTheme.bodyMedium, years));
  yearRow->addSpacing(8);
  yearRow->addWidget(yearTo_, 1);
  yearColumn->addLayout(yearRow);
  yearColumn->addStretch(1);

  auto* required = new QWidget(controls);
  auto* requiredColumn = new QVBoxLayout(required);
  requiredColumn->setContentsMargins(0, 0, 0, 0);
  requiredColumn->setSpacing(6);
  requiredColumn->addWidget(styledLabel(QStringLiteral("Required / Optional"), theme_.textTheme.labelMedium, required));
  // The order of the segments is a contract: filterSegmentOf() maps to these positions, and the
  // handler below reads index 1 as required and 2 as optional.
  required_ = new SegmentedButton({{QStringLiteral("All"), QString()},
                                   {QStringLiteral("Required"), QStringLiteral("star")},
                                   {QStringLiteral("Optional"), QStringLiteral("star_border")}},
                                  0, required);
  connect(required_, &SegmentedButton::selectionChanged, this, [this](int index) {
    const std::optional<bool> value = index == 0 ? std::nullopt : std::optional<bool>(index == 1);
    report(criteria_.copyWith(std::nullopt, std::nullopt, std::nullopt, {}, {}, [value] { return value; }));
  });
  requiredColumn->addWidget(required_);
  requiredColumn->addStretch(1);

  controls_->addWidget(plotlineSection_, 1);
  controls_->addWidget(years, 1);
  controls_->addWidget(required, 1);
  bodyColumn->addWidget(controls);
  column->addWidget(body_);

  fade_ = new QGraphicsOpacityEffect(body_);
  fade_->setOpacity(0);
  body_->setGraphicsEffect(fade_);
  fadeAnimation_ = new QVariantAnimation(this);
  fadeAnimation_->setDuration(kFilterFadeMs);
  connect(fadeAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { fade_->setOpacity(v.toDouble()); });
  // The signal comes after fading in as well, so expanded_ decides. Hiding waits for the end of
  // the fade, since an earlier hide would cut it off.
  connect(fadeAnimation_, &QVariantAnimation::finished, this, [this] {
    if (!expanded_) body_->hide();
  });
  body_->hide();

  // Building from empty lists hides both chip sections until setOptions() brings entries.
  buildChips(characterSection_, characterFlow_, {}, characterChips_, true);
  buildChips(locationSection_, locationFlow_, {}, locationChips_, false);
  // Adds the "All plotlines" entry before renderControls() selects a value in the box.
  rebuildPlotlines();
  renderHeader();
  renderControls();
  placeControls();
}

TimelineFilterPanel::~TimelineFilterPanel() = default;

// Does nothing when the state stays the same, so a repeated call does not restart the fade.
void TimelineFilterPanel::setExpanded(bool expanded) {
  if (expanded_ == expanded) return;
  expanded_ = expanded;
  fadeAnimation_->stop();
  // Starts from the opacity now shown, so a change of mind half way does not jump: closing at 0.4
  // runs from 0.4 to 0, again over the full duration.
  fadeAnimation_->setStartValue(fade_->opacity());
  fadeAnimation_->setEndValue(expanded ? 1.0 : 0.0);
  // Shown before the fade starts, as a hidden body would stay unseen whatever its opacity.
  if (expanded) body_->show();
  fadeAnimation_->start();
  renderHeader();
}

bool TimelineFilterPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_) {
    // The header holds the mouse from press to release, so a release can arrive from outside it;
    // the test of the position lets the user drag off to cancel.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        header_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
      setExpanded(!expanded_);
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        setExpanded(!expanded_);
        // Returning true ends the key's handling here, so it does not travel on to a parent.
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TimelineFilterPanel::setCriteria(const TimelineFilterCriteria& criteria) {
  // Kept because criteria_ is replaced before the bounds are compared, and the render calls below
  // read the new value.
  const TimelineFilterCriteria previous = criteria_;
  criteria_ = criteria;
  // A field whose bound stayed keeps what was typed (a lone "-" among them).
  const auto rewrite = [](QLineEdit* field, const std::optional<std::int64_t>& bound) {
    const QString text = filterBoundText(bound);
    // If the owner sends each edit back, typing "00" leaves the field alone, as the bound is still
    // 0, while "007" changes it to 7 and the field then reads "7".
    if (field->text() != text) field->setText(text);
  };
  if (criteria.yearFrom != previous.yearFrom) rewrite(yearFrom_, criteria.yearFrom);
  if (criteria.yearTo != previous.yearTo) rewrite(yearTo_, criteria.yearTo);
  renderHeader();
  renderControls();
}

// Rebuilds only the lists that differ, so a call with equal options keeps the existing chips.
void TimelineFilterPanel::setOptions(Options options) {
  // Compared while options_ still holds the old lists, which is why buildChips() gets the new list
  // as an argument.
  if (options.characters != options_.characters) {
    buildChips(characterSection_, characterFlow_, options.characters, characterChips_, true);
  }
  if (options.locations != options_.locations) {
    buildChips(locationSection_, locationFlow_, options.locations, locationChips_, false);
  }
  const bool plotlinesChanged = options.plotlines != options_.plotlines;
  options_ = std::move(options);
  // Runs after the move because rebuildPlotlines() reads its entries from options_.
  if (plotlinesChanged) rebuildPlotlines();
  // New chips know nothing of the criteria, so the selection has to be applied again.
  renderControls();
  placeControls();
}

// Replaces the chips of one section; `characters` settles which of the two id lists their clicks
// change.
void TimelineFilterPanel::buildChips(QWidget* section, FlowLayout* flow, const std::vector<FilterOption>& options,
                                     std::vector<ChoiceChip*>& chips, bool characters) {
  for (ChoiceChip* chip : chips) delete chip;
  chips.clear();
  QWidget* holder = flow->parentWidget();
  for (const FilterOption& option : options) {
    auto* chip = new ChoiceChip(QString::fromStdString(option.label), QString(), holder);
    // A click must not switch the chip by itself; its look changes when renderControls() reads the
    // new criteria.
    chip->setCheckable(false);
    flow->addWidget(chip);
    // The id is copied into the handler, since `option` refers to the caller's list, which may be
    // gone by the time of a click.
    connect(chip, &QAbstractButton::clicked, this, [this, chip, id = option.id, characters] {
      const bool selected = !chip->isSelected();
      // Works on a copy of the current ids: a chip not selected adds its id at the end, a selected
      // one removes the first match, and an id no longer there removes nothing.
      std::vector<std::string> ids = characters ? criteria_.characterIds : criteria_.locationIds;
      if (selected) {
        ids.push_back(id);
      } else if (const auto at = std::find(ids.begin(), ids.end(), id); at != ids.end()) {
        ids.erase(at);
      }
      report(characters ? criteria_.copyWith(std::move(ids)) : criteria_.copyWith(std::nullopt, std::move(ids)));
    });
    chips.push_back(chip);
  }
  section->setVisible(!options.empty());
}

void TimelineFilterPanel::rebuildPlotlines() {
  QComboBox* combo = plotline_->comboBox();
  // Clearing and filling the box moves its current index; with its signals blocked this does not
  // pass for a choice by the user.
  const QSignalBlocker blocker(combo);
  combo->clear();
  combo->addItem(QStringLiteral("All plotlines"), QString());
  for (const FilterOption& option : options_.plotlines) {
    combo->addItem(QString::fromStdString(option.label), QString::fromStdString(option.id));
  }
  combo->setMaximumWidth(QWIDGETSIZE_MAX);
  // Sizes the box for eight characters and not for its longest label, so a long plotline name does
  // not widen the panel.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(8);
  plotlineSection_->setVisible(!options_.plotlines.empty());
}

// Depends on both criteria_ and expanded_, so whatever changes either must call it. The icons are
// text in labels, which is why setText() swaps them.
void TimelineFilterPanel::renderHeader() {
  const bool active = criteria_.isNotEmpty();
  const QColor color = active ? theme_.colorScheme.primary : theme_.colorScheme.onSurfaceVariant;
  title_->setText(active ? QStringLiteral("Filters (active)") : QStringLiteral("Filters"));
  setFilterLabelColor(title_, color);
  icon_->setText(expanded_ ? QStringLiteral("filter_list_off") : QStringLiteral("filter_list"));
  setFilterLabelColor(icon_, color);
  arrow_->setText(expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
  clear_->setVisible(active);
  header_->setAccessibleName(title_->text());
}

void TimelineFilterPanel::renderControls() {
  // Testing both sizes keeps the index valid in either list, should chips and options differ in
  // length.
  for (std::size_t i = 0; i < characterChips_.size() && i < options_.characters.size(); ++i) {
    const auto& ids = criteria_.characterIds;
    characterChips_[i]->setSelected(std::find(ids.begin(), ids.end(), options_.characters[i].id) != ids.end());
  }
  for (std::size_t i = 0; i < locationChips_.size() && i < options_.locations.size(); ++i) {
    const auto& ids = criteria_.locationIds;
    locationChips_[i]->setSelected(std::find(ids.begin(), ids.end(), options_.locations[i].id) != ids.end());
  }
  // The box can show one plotline, so of several in the criteria only the first appears.
  const QString plotline = criteria_.plotlineIds.empty() ? QString() : QString::fromStdString(criteria_.plotlineIds.front());
  plotline_->setCurrentValue(plotline);
  required_->setSelectedIndex(filterSegmentOf(criteria_.isRequired));
}

bool TimelineFilterPanel::controlsInOneRow() const { return controls_->direction() == QBoxLayout::LeftToRight; }

void TimelineFilterPanel::placeControls() {
  // From the desktop breakpoint up the three groups stand side by side, below it one under
  // another.
  const bool row = compareBreakpoints(breakpointOf(this), Breakpoint::desktop) >= 0;
  controls_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  controls_->setSpacing(row ? 16 : 12);
  controls_->setAlignment(row ? Qt::AlignTop : Qt::Alignment());
}

void TimelineFilterPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A new size can cross the breakpoint, so the direction is settled again on each resize.
  placeControls();
}

void TimelineFilterPanel::report(TimelineFilterCriteria next) {
  // Without a callback the edit goes nowhere, and criteria_ stays as it was.
  if (onChanged_) onChanged_(next);
}

}  // namespace tellwick::timeline
