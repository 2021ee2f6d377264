/*
 * Keeps two sets of input rows in step with a field map that the editors read but do not write;
 * edits leave through the change function as whole values. refresh() reads the stored value and
 * returns early when nothing differs, otherwise rebuild() makes the widgets; row handlers alter
 * the data by index, call send() and redraw unless the edit was plain typing. The cost editor also
 * fills levels late: holdLevel() reserves the height of a level's rows, and rebuildLevel() makes
 * them once scrolling, showing, moving, resizing or a paint brings the level into view. Until the
 * first refresh() neither editor shows any rows.
 */
#include "features/ttrpg/presentation/widgets/forms/ability_cost_editors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QPointer>
#include <algorithm>
#include <limits>
#include <optional>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"
#include "platform/json/json_values.h"

namespace tellwick::ttrpg {
namespace {

// The drop-down value of the "Custom..." item. Named resources use their index in
// kAbilityResources as value, so this number has to lie outside that list's indices.
constexpr int kCustomResource = 4;

// Starting from an array makes an empty list come out as [] and not as null.
Json jsonList(const std::vector<Json>& list) {
  Json out = Json::array();
  for (const Json& e : list) out.push_back(e);
  return out;
}

void clearLayout(QLayout* layout) {
  // The widget whose signal asked for this may be among those removed.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Hiding and unparenting take effect now, deletion waits for the event loop. So the remove
      // button whose click is being handled stays alive until its handler ends, and findChildren()
      // on the box no longer meets the old row.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

TtrpgTextField* digitsField(const QString& label, int digits, const QString& shown, QWidget* parent) {
  TtrpgTextField::Options options;
  options.label = label;
  options.limit = digits;
  options.characters = TtrpgCharacters::digits;
  auto* field = new TtrpgTextField(options, parent);
  field->showStored(shown);
  field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  return field;
}

TtrpgTextField* freeField(const QString& label, const QString& shown, QWidget* parent) {
  TtrpgTextField::Options options;
  options.label = label;
  options.limit = std::numeric_limits<int>::max();
  auto* field = new TtrpgTextField(options, parent);
  field->showStored(shown);
  return field;
}

QToolButton* removeButton(const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setObjectName(QStringLiteral("removeRow"));
  button->setIcon(formIcon(QStringLiteral("close"), currentAppTheme().colorScheme.onSurfaceVariant, 18));
  button->setAutoRaise(true);
  return button;
}

QLabel* emptyLine(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, currentAppTheme().textTheme.bodySmall, parent, false, 0.7);
  label->setObjectName(QStringLiteral("emptyLine"));
  return label;
}

QWidget* headingWithAdd(const QString& title, const QString& add, QWidget* parent, std::function<void()> onAdd) {
  QWidget* heading = ttrpgSectionHeading(title, add, std::move(onAdd), parent);
  return heading;
}

}  // namespace

// ---- usage costs ----

AbilityUsageCostEditor::AbilityUsageCostEditor(const Json* fields, AbilityFieldChange change, QWidget* parent)
    : QWidget(parent), fields_(fields), change_(std::move(change)), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
  caption_ = ttrpgCaption(QStringLiteral("Usage Cost Options"), this);
  column_->addWidget(caption_);
}

// Puts together fresh rows for the given number of levels; stored must hold at least that many
// maps, since it is read by level index.
void AbilityUsageCostEditor::refresh(int levels) {
  const std::vector<Json> stored = abilityMapList(ttrpgStoredValue(fields_, QStringLiteral("usage_cost_options")), levels);
  // Compares with expected_, which send() sets to what it reports. A refresh caused by this
  // editor's own change ends here, so the field being typed in is not replaced.
  if (levels == levels_ && stored == expected_) return;
  std::vector<std::vector<AbilityCostRow>> rows(static_cast<std::size_t>(levels));
  for (int i = 0; i < levels; ++i) {
    rows[i] = abilityCostRows(stored[i]);
    if (i < static_cast<int>(rows_.size())) {
      // Rows without a resource name exist in rows_ alone and would be lost by reading the stored
      // maps. Going from 3 levels to 2 carries over those of levels 1 and 2; those of level 3 are
      // dropped.
      for (const AbilityCostRow& row : rows_[i]) {
        if (row.resource.isEmpty()) rows[i].push_back(row);
      }
    }
  }
  rows_ = std::move(rows);
  levels_ = levels;
  expected_ = stored;
  rebuild();
}

void AbilityUsageCostEditor::rebuild() {
  // Held in an optional so that it can end before fillLevelsInView() below, which does nothing
  // while the editor is not visible.
  std::optional<TtrpgHiddenWhileAdding> hidden;
  hidden.emplace(this, levels_ > 1);
  for (QWidget* block : blocks_) {
    block->hide();
    block->setParent(nullptr);
    block->deleteLater();
  }
  // Emptied together: a queued call that still asks for an old box then finds no match in
  // rowBoxes_.
  blocks_.clear();
  rowBoxes_.clear();
  made_.assign(static_cast<std::size_t>(levels_), false);
  caption_->setVisible(levels_ > 1);
  for (int i = 0; i < levels_; ++i) {
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("costLevel%1").arg(i + 1));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(6);
    const QString title =
        levels_ == 1 ? QStringLiteral("Usage Cost Options") : QStringLiteral("Level %1 Costs").arg(i + 1);
    column->addWidget(headingWithAdd(title, QStringLiteral("Add Cost"), block, [this, i] {
      rows_[i].push_back(AbilityCostRow{});
      // Sent before the redraw, and the refresh() it may cause returns early, so blocks_ and
      // rowBoxes_ still match i in the next line. The new row has no name and waits in rows_ until
      // it gets one.
      send(i);
      rebuildLevel(i);
    }));
    auto* rows = new QWidget(block);
    rows->setObjectName(QStringLiteral("costRows"));
    new QVBoxLayout(rows);
    rows->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(rows);
    column_->addWidget(block);
    blocks_.push_back(block);
    rowBoxes_.push_back(rows);
    // The first level is made at once: its rows give the boxes held their height.
    if (i == 0 || rows_[i].empty()) rebuildLevel(i);
    else holdLevel(i);
  }
  hidden.reset();
  fillLevelsInView();
}

int AbilityUsageCostEditor::madeLevels() const {
  return static_cast<int>(std::count(made_.begin(), made_.end(), true));
}

void AbilityUsageCostEditor::holdLevel(int level) {
  QWidget* box = rowBoxes_[level];
  box->installEventFilter(this);
  if (rowHeight_ == 0) return;
  const int rows = static_cast<int>(rows_[level].size());
  // Three rows of 56 with a spacing of 6 reserve 3 * 56 + 2 * 6 = 180 pixels, so the blocks below
  // hardly move when the rows arrive. Expects at least one row: none would give a negative height
  // with any spacing, and rebuild() makes empty levels at once.
  box->setFixedHeight(rows * rowHeight_ + (rows - 1) * std::max(0, box->layout()->spacing()));
}

void AbilityUsageCostEditor::takeRowHeight(int height) {
  if (height <= 0 || height == rowHeight_) return;
  rowHeight_ = height;
  // While rebuilding, only the levels made so far have boxes.
  for (int i = 0; i < static_cast<int>(rowBoxes_.size()); ++i) {
    if (!made_[i]) holdLevel(i);
  }
}

void AbilityUsageCostEditor::fillLevelsInView() {
  if (blocks_.empty() || !isVisible() || rect().isEmpty()) return;
  // Reaches beyond the visible part, so levels are made shortly before they scroll in. With a
  // margin of 200, a view from 500 to 900 takes in 300 to 1100.
  const QRect area = ttrpgAreaInView(this).adjusted(0, -kTtrpgFillMargin, 0, kTtrpgFillMargin);
  if (area.isEmpty()) return;
  for (int i = 0; i < static_cast<int>(blocks_.size()); ++i) {
    // A block the layout has not placed yet stands at its default place: the
    // layout's pass resizes this editor, which asks again.
    if (made_[i] || !blocks_[i]->testAttribute(Qt::WA_Resized)) continue;
    if (blocks_[i]->geometry().intersects(area)) rebuildLevel(i);
  }
}

void AbilityUsageCostEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!watchingScroll_) {
    // Polished now: a made row's height may differ from the first measure.
    for (int i = 0; i < static_cast<int>(made_.size()); ++i) {
      QWidget* row = made_[i] ? rowBoxes_[i]->findChild<QWidget*>(QStringLiteral("costRow")) : nullptr;
      if (row) {
        takeRowHeight(row->sizeHint().height());
        break;
      }
    }
    // The result decides whether the next show tries again: once true, neither the measuring nor
    // this call is repeated.
    watchingScroll_ = ttrpgOnEnclosingScroll(this, [this] { fillLevelsInView(); });
  }
  fillLevelsInView();
}

void AbilityUsageCostEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fillLevelsInView();
}

// Something above may shrink or grow and carry held levels into view without any scrolling.
void AbilityUsageCostEditor::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  fillLevelsInView();
}

bool AbilityUsageCostEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    // Shown while held (a scroll this editor did not see): made after this paint.
    const auto found = std::find(rowBoxes_.begin(), rowBoxes_.end(), watched);
    if (found != rowBoxes_.end()) {
      QPointer<QWidget> box = *found;
      // Queued, because making rows changes children and layout, which must not happen while the
      // box is being painted. By the time it runs, rebuild() may have replaced the box or the
      // level may be made, hence the QPointer, the second lookup and the check of made_.
      QMetaObject::invokeMethod(this, [this, box] {
        const auto at = std::find(rowBoxes_.begin(), rowBoxes_.end(), box.data());
        if (box && at != rowBoxes_.end() && !made_[at - rowBoxes_.begin()]) rebuildLevel(static_cast<int>(at - rowBoxes_.begin()));
      }, Qt::QueuedConnection);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AbilityUsageCostEditor::rebuildLevel(int level) {
  QWidget* rowsBox = rowBoxes_[level];
  if (!made_[level]) {
    // Set before takeRowHeight() at the end, which would otherwise hold this box again.
    made_[level] = true;
    rowsBox->removeEventFilter(this);
    // setFixedHeight() in holdLevel() set both limits, so both are lifted for the box to follow
    // its rows.
    rowsBox->setMinimumHeight(0);
    rowsBox->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  clearLayout(rowsBox->layout());
  const std::vector<AbilityCostRow>& rows = rows_[level];
  if (rows.empty()) rowsBox->layout()->addWidget(emptyLine(QStringLiteral("No costs defined."), rowsBox));
  std::vector<DropDownField::Item> items;
  for (const QString& name : kAbilityResources) items.push_back({name, static_cast<int>(items.size())});
  items.push_back({QStringLiteral("Custom..."), kCustomResource});
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const AbilityCostRow& row = rows[r];
    auto* line = new QWidget(rowsBox);
    line->setObjectName(QStringLiteral("costRow"));
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    auto* resource = new DropDownField(QStringLiteral("Resource"), {}, items, line);
    resource->setObjectName(QStringLiteral("resource"));
    ttrpgKeepWheelForPage(resource->comboBox());
    // A name not in kAbilityResources counts as custom even without the flag, so a stored value
    // stays visible and editable. A new row has neither name nor flag and leaves the drop-down
    // unset.
    const bool custom = row.custom || (!row.resource.isEmpty() && !kAbilityResources.contains(row.resource));
    if (custom) resource->setCurrentValue(kCustomResource);
    else if (!row.resource.isEmpty()) resource->setCurrentValue(static_cast<int>(kAbilityResources.indexOf(row.resource)));
    connect(resource, &DropDownField::chosen, this, [this, level, r](const QVariant& value) {
      AbilityCostRow& edited = rows_[level][r];
      const int index = value.toInt();
      edited.custom = index == kCustomResource;
      // Choosing "Custom..." clears the name, so the row drops out of the stored map until one is
      // typed. The redraw below adds or removes the Name field.
      edited.resource = edited.custom ? QString() : kAbilityResources.at(index);
      send(level);
      rebuildLevel(level);
    });
    h->addWidget(resource, 3);
    if (custom) {
      TtrpgTextField* name = freeField(QStringLiteral("Name"), row.resource, line);
      name->setObjectName(QStringLiteral("name"));
      connect(name, &TtrpgTextField::edited, this, [this, level, r](const QString& text) {
        // No redraw on typing: it would replace this very field and lose the focus.
        rows_[level][r].resource = text;
        send(level);
      });
      h->addWidget(name, 3);
    }
    TtrpgTextField* amount = digitsField(QStringLiteral("Amount"), 6, row.amount == 0 ? QString() : QString::number(row.amount), line);
    amount->setObjectName(QStringLiteral("amount"));
    connect(amount, &TtrpgTextField::edited, this, [this, level, r](const QString& text) {
      rows_[level][r].amount = abilityTypedInt(text);
      send(level);
    });
    h->addWidget(amount, 2);
    QToolButton* remove = removeButton(QStringLiteral("Remove cost"), line);
    connect(remove, &QToolButton::clicked, this, [this, level, r] {
      // r is still right here because adding and removing redraw the level with new handlers:
      // after row 1 of rows 0 to 2 goes, the former row 2 is row 1.
      rows_[level].erase(rows_[level].begin() + r);
      send(level);
      rebuildLevel(level);
    });
    h->addWidget(remove, 0, Qt::AlignBottom);
    rowsBox->layout()->addWidget(line);
  }
  // Rows made after the others follow their level's "Add Cost" in the tab order.
  QWidget* previous = blocks_[level]->findChild<QPushButton*>();
  // Chains "Add Cost", then each row's inputs as they were created. Widgets without Tab focus are
  // passed over, so previous stays a valid link for setTabOrder().
  for (QWidget* w : rowsBox->findChildren<QWidget*>()) {
    if (!previous || !(w->focusPolicy() & Qt::TabFocus)) continue;
    QWidget::setTabOrder(previous, w);
    previous = w;
  }
  if (rowHeight_ == 0 && !rows.empty()) {
    if (auto* line = rowsBox->findChild<QWidget*>(QStringLiteral("costRow"))) takeRowHeight(line->sizeHint().height());
  }
}

void AbilityUsageCostEditor::send(int level) {
  // Starts from the stored maps, so the other levels go out as they are stored and one entry is
  // replaced.
  std::vector<Json> list = abilityMapList(ttrpgStoredValue(fields_, QStringLiteral("usage_cost_options")), levels_);
  list[level] = abilityCostMap(rows_[level]);
  // Must precede change_, which may lead back into refresh().
  expected_ = list;
  change_(QStringLiteral("usage_cost_options"), jsonList(list));
}

// ---- requirements ----

AbilityRequirementEditor::AbilityRequirementEditor(const Json* fields, AbilityFieldChange change, QWidget* parent)
    : QWidget(parent), fields_(fields), change_(std::move(change)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(headingWithAdd(QStringLiteral("Skill Requirements"), QStringLiteral("Add Skill"), this, [this] {
    std::vector<Json> skills = skills_;
    skills.push_back(Json{{"field", ""}, {"score", 0}});
    send(std::move(skills), prerequisites_, true);
  }));
  skillRows_ = new QWidget(this);
  new QVBoxLayout(skillRows_);
  skillRows_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(skillRows_);
  column->addWidget(headingWithAdd(QStringLiteral("Prerequisite Abilities"), QStringLiteral("Add Prerequisite"), this,
                                   [this] {
                                     std::vector<Json> prerequisites = prerequisites_;
                                     prerequisites.push_back(Json{{"ability_name", ""}, {"level", 1}});
                                     send(skills_, std::move(prerequisites), true);
                                   }));
  prerequisiteRows_ = new QWidget(this);
  new QVBoxLayout(prerequisiteRows_);
  prerequisiteRows_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(prerequisiteRows_);
}

void AbilityRequirementEditor::refresh() {
  const Json* stored = ttrpgStoredValue(fields_, QStringLiteral("requirement_options"));
  std::vector<Json> skills = abilityRequirementList(stored, "skill_requirements");
  std::vector<Json> prerequisites = abilityRequirementList(stored, "prerequisite_abilities");
  // drawn_ lets the first call through even when both lists are empty; otherwise the lines for
  // empty lists would not appear.
  if (drawn_ && skills == skills_ && prerequisites == prerequisites_) return;
  skills_ = std::move(skills);
  prerequisites_ = std::move(prerequisites);
  rebuild();
}

// Both lists travel together because they share one stored value. They are taken by value since
// callers pass skills_ or prerequisites_ itself for the unchanged one. redraw is true when a row
// is added, removed or given another skill, and false for typing, which would lose its field.
void AbilityRequirementEditor::send(std::vector<Json> skills, std::vector<Json> prerequisites, bool redraw) {
  // What is shown is what is sent, so the redraw that follows finds nothing new.
  skills_ = std::move(skills);
  prerequisites_ = std::move(prerequisites);
  if (redraw) rebuild();
  change_(QStringLiteral("requirement_options"), abilityRequirementValue(skills_, prerequisites_));
}

void AbilityRequirementEditor::rebuild() {
  drawn_ = true;
  clearLayout(skillRows_->layout());
  clearLayout(prerequisiteRows_->layout());
  if (skills_.empty()) skillRows_->layout()->addWidget(emptyLine(QStringLiteral("No skill requirements."), skillRows_));
  std::vector<DropDownField::Item> skills;
  for (const QString& skill : kTtrpgSkills) skills.push_back({skill, skill});
  for (int i = 0; i < static_cast<int>(skills_.size()); ++i) {
    auto* line = new QWidget(skillRows_);
    line->setObjectName(QStringLiteral("skillRow"));
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    auto* skill = new DropDownField(QStringLiteral("Skill"), {}, skills, line);
    skill->setObjectName(QStringLiteral("skill"));
    ttrpgKeepWheelForPage(skill->comboBox());
    skill->setCurrentValue(QString::fromStdString(skills_[i].value("field", std::string())));
    connect(skill, &DropDownField::chosen, this, [this, i](const QVariant& value) {
      std::vector<Json> next = skills_;
      next[i]["field"] = value.toString().toStdString();
      send(std::move(next), prerequisites_, true);
    });
    h->addWidget(skill, 3);
    // Checked first, because reading a missing key through operator[] would add it as null and
    // make skills_ differ from the stored list.
    const Json* score = skills_[i].contains("score") ? &skills_[i]["score"] : nullptr;
    TtrpgTextField* min = digitsField(QStringLiteral("Min Value"), 6, abilityNumberText(score), line);
    min->setObjectName(QStringLiteral("score"));
    connect(min, &TtrpgTextField::edited, this, [this, i](const QString& text) {
      // Reads skills_ at the time of the edit, so changes made in other fields since the drawing
      // are kept.
      std::vector<Json> next = skills_;
      next[i]["score"] = abilityTypedInt(text);
      send(std::move(next), prerequisites_, false);
    });
    h->addWidget(min, 2);
    QToolButton* remove = removeButton(QStringLiteral("Remove skill requirement"), line);
    connect(remove, &QToolButton::clicked, this, [this, i] {
      std::vector<Json> next = skills_;
      next.erase(next.begin() + i);
      send(std::move(next), prerequisites_, true);
    });
    h->addWidget(remove, 0, Qt::AlignBottom);
    skillRows_->layout()->addWidget(line);
  }
  if (prerequisites_.empty()) {
    prerequisiteRows_->layout()->addWidget(emptyLine(QStringLiteral("No prerequisite abilities."), prerequisiteRows_));
  }
  for (int i = 0; i < static_cast<int>(prerequisites_.size()); ++i) {
    auto* line = new QWidget(prerequisiteRows_);
    line->setObjectName(QStringLiteral("prerequisiteRow"));
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    const Json& shown = prerequisites_[i];
    const Json* storedName = shown.contains("ability_name") ? &shown["ability_name"] : nullptr;
    TtrpgTextField* name = freeField(QStringLiteral("Ability Name"), jsonTextForm(storedName), line);
    name->setObjectName(QStringLiteral("abilityName"));
    connect(name, &TtrpgTextField::edited, this, [this, i](const QString& text) {
      std::vector<Json> next = prerequisites_;
      next[i]["ability_name"] = text.toStdString();
      send(skills_, std::move(next), false);
    });
    h->addWidget(name, 3);
    const Json* level = shown.contains("level") ? &shown["level"] : nullptr;
    TtrpgTextField* min = digitsField(QStringLiteral("Min Level"), 2, abilityNumberText(level), line);
    min->setObjectName(QStringLiteral("level"));
    connect(min, &TtrpgTextField::edited, this, [this, i](const QString& text) {
      std::vector<Json> next = prerequisites_;
      // An emptied field means level 1, the same value a new row starts with, and no redraw is
      // asked for, so it stays empty on screen.
      next[i]["level"] = text.isEmpty() ? 1 : abilityTypedInt(text);
      send(skills_, std::move(next), false);
    });
    h->addWidget(min, 2);
    QToolButton* remove = removeButton(QStringLiteral("Remove prerequisite"), line);
    connect(remove, &QToolButton::clicked, this, [this, i] {
      std::vector<Json> next = prerequisites_;
      next.erase(next.begin() + i);
      send(skills_, std::move(next), true);
    });
    h->addWidget(remove, 0, Qt::AlignBottom);
    prerequisiteRows_->layout()->addWidget(line);
  }
}

}  // namespace tellwick::ttrpg
