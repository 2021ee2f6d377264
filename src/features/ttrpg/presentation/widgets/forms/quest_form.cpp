/*
 * Builds the quest editor and keeps working copies of the parts that are lists or maps. The
 * constructor loads those copies first and then adds the inputs from top to bottom. An edit
 * updates its working copy and passes the whole list or map to change(), never a single element.
 * Affiliation changes take one step more: they live in changes_, are folded into rewards_ by
 * storeChanges(), and leave the form with the rest of the rewards through emitRewards().
 */
#include "features/ttrpg/presentation/widgets/forms/quest_form.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ttrpg/domain/encounter_quest_values.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_dynamic_list_builder.h"
#include "platform/json/json_values.h"

namespace tellwick::ttrpg {
namespace {

// Starts from an explicit array, so no rows give an empty list and not null, which is what a
// default Json would be.
Json questList(const std::vector<Json>& rows) {
  Json list = Json::array();
  for (const Json& row : rows) list.push_back(row);
  return list;
}

Json questTextList(const QStringList& texts) {
  Json list = Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list;
}

// The absent text stands in only when the map is no object or lacks the key. A member that is
// present, even as null, goes through jsonTextForm.
QString questMemberText(const Json& map, const char* key, const QString& absent = {}) {
  if (!map.is_object()) return absent;
  const auto found = map.find(key);
  return found == map.end() ? absent : jsonTextForm(*found);
}

}  // namespace

QuestForm::QuestForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  // The working copies must be loaded before any input is built, because the task list,
  // buildRewards() and the chip fields read them. changes_ is derived from rewards_, so rewards_
  // comes first.
  tasks_ = questTasks(fields());
  rewards_ = questRewards(fields());
  changes_ = questAffiliationChanges(rewards_);
  tagList_ = ttrpgCommaList(stored(QStringLiteral("tags")));
  connectsTo_ = ttrpgCommaList(stored(QStringLiteral("connects_to")));

  addField(QStringLiteral("description"), {.label = QStringLiteral("Description"),
                                           .hint = QStringLiteral("What is this quest about?"),
                                           .limit = kTtrpgTextLimit,
                                           .multiline = true,
                                           .requiredMessage = QStringLiteral("Required")});
  addChoiceField(QStringLiteral("quest_type"), QStringLiteral("Quest Type"),
                 {QStringLiteral("main"), QStringLiteral("side"), QStringLiteral("faction"), QStringLiteral("personal")});
  column()->addWidget(ttrpgCaption(QStringLiteral("How this quest relates to the main story"), this));
  addEntityPicker(QStringLiteral("source_npc"), QStringLiteral("Quest Giver"), {QStringLiteral("npc")},
                  QStringLiteral("Name of the NPC who gives this quest"));
  addEntityPicker(QStringLiteral("source_location"), QStringLiteral("Starting Location"), {QStringLiteral("location")},
                  QStringLiteral("Where the quest begins"));

  column()->addWidget(ttrpgHeading(QStringLiteral("Tasks"), this));
  TtrpgDynamicListBuilder::Options list;
  list.addLabel = QStringLiteral("Add Task");
  list.showNumbers = true;
  list.createItem = questNewTask;
  list.itemBuilder = [](const Json& task, int, TtrpgDynamicListBuilder::RowChanged onRowChanged, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // Both inputs of a row write into this one shared copy. With a copy for each, editing the
    // completion criteria would send back the description as it was when the row was built.
    auto shared = std::make_shared<Json>(task);
    // This helper captures by reference and is used only while the row is being built. The edit
    // handler inside it outlives that call, so it holds its own copies of shared, onRowChanged and
    // key; key may stay a bare pointer because the callers pass string literals.
    const auto field = [&](const char* key, const QString& label, int stretch) {
      auto* edit = new TtrpgTextField(TtrpgTextField::line(label, {}, 500), row);
      edit->setObjectName(QStringLiteral("task.") + QLatin1String(key));
      edit->showStored(questMemberText(task, key));
      line->addWidget(edit, stretch);
      QObject::connect(edit, &TtrpgTextField::edited, row, [shared, onRowChanged, key](const QString& text) {
        (*shared)[key] = text.toStdString();
        onRowChanged(*shared);
      });
    };
    field("description", QStringLiteral("Description *"), 3);
    field("completion_criteria", QStringLiteral("Completion Criteria"), 2);
    return row;
  };
  // taskList_ is assigned only after this handler is written, which works because the handler
  // reads the member when it is called. It keeps the new tasks, stores them, and then hands the
  // list back to the builder so that both hold the same rows.
  list.onChanged = [this](const std::vector<Json>& tasks) {
    tasks_ = tasks;
    change(QStringLiteral("tasks"), questList(tasks_));
    taskList_->setItems(tasks_);
  };
  taskList_ = new TtrpgDynamicListBuilder(tasks_, std::move(list), this);
  taskList_->setObjectName(QStringLiteral("tasks"));
  column()->addWidget(taskList_);

  column()->addWidget(ttrpgHeading(QStringLiteral("Rewards"), this));
  buildRewards();

  addMultilineField(QStringLiteral("failure_conditions"), QStringLiteral("Failure Conditions"),
                    QStringLiteral("e.g., The ritual completes before the party arrives"));
  // The picker is given the address of connectsTo_, not a copy, so the handler has to update that
  // very member as well as store the list.
  addMultiEntityPicker(QStringLiteral("connects_to"), QStringLiteral("Connected Quests"),
                       {QStringLiteral("quest"), QStringLiteral("encounter")},
                       QStringLiteral("Related quests or encounters"), &connectsTo_, [this](const QStringList& entries) {
                         connectsTo_ = entries;
                         change(QStringLiteral("connects_to"), questTextList(connectsTo_));
                       });
  addMultilineField(QStringLiteral("prerequisites"), QStringLiteral("Prerequisites"),
                    QStringLiteral("e.g., Must have completed 'Find the Missing Farmers'"));
  tags_ = new TtrpgChipInputField(
      QStringLiteral("Tags"), tagList_,
      [this](const QStringList& tags) {
        tagList_ = tags;
        change(QStringLiteral("tags"), questTextList(tagList_));
        // The chip field is given the accepted list back, so its chips and tagList_ agree after
        // each edit.
        tags_->setValues(tagList_);
      },
      {}, 50, this);
  tags_->setObjectName(QStringLiteral("tags"));
  column()->addWidget(tags_);
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"));
}

// Adds the points and currency inputs, then the affiliation changes with their add button. It
// reads rewards_ and changes_, so the constructor must have loaded both.
void QuestForm::buildRewards() {
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  column()->addLayout(line);
  // Both take the migrated value once; an edit writes the whole rewards map.
  auto* points = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Upgrade Points"), QStringLiteral("e.g., 25"), 10), this);
  points->setObjectName(QStringLiteral("rewards.upgrade_points"));
  points->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  points->showStored(questMemberText(rewards_, "upgrade_points", QStringLiteral("0")));
  line->addWidget(points, 1);
  auto* currency = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Currency (gold)"), {}, 10), this);
  currency->setObjectName(QStringLiteral("rewards.currency"));
  currency->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  currency->showStored(questMemberText(rewards_, "currency", QStringLiteral("0")));
  line->addWidget(currency, 1);
  // Only this member of rewards_ is replaced; currency and the affiliation changes stay in the map
  // and are sent along with it.
  connect(points, &TtrpgTextField::edited, this, [this](const QString& text) {
    rewards_["upgrade_points"] = questTypedInteger(text);
    emitRewards();
  });
  connect(currency, &TtrpgTextField::edited, this, [this](const QString& text) {
    rewards_["currency"] = questTypedCurrency(text);
    emitRewards();
  });

  QLabel* caption = styledLabel(QStringLiteral("Affiliation Changes"), currentAppTheme().textTheme.bodyMedium, this);
  column()->addWidget(caption);
  // makeChangeRow() adds each row to this layout, so it has to exist before the first
  // drawChanges().
  changesLayout_ = new QVBoxLayout;
  changesLayout_->setSpacing(8);
  column()->addLayout(changesLayout_);
  drawChanges();
  auto* add = new QPushButton(formIcon(QStringLiteral("add"), currentAppTheme().colorScheme.primary, 18),
                              QStringLiteral("Add Affiliation Change"), this);
  add->setFlat(true);
  addChange_ = add;
  connect(add, &QPushButton::clicked, this, [this] {
    // The list is read again from rewards_ before it grows. Earlier edits are not lost by this,
    // since setChange() and the remove button both store their result there.
    changes_ = questAffiliationChanges(rewards_);
    changes_.push_back(questNewChange());
    // The order matters: storeChanges() puts the longer list into rewards_, drawChanges() adds the
    // row for it, and emitRewards() sends the map. Sending before storing would leave the new
    // change out.
    storeChanges();
    drawChanges();
    emitRewards();
  });
  column()->addWidget(add, 0, Qt::AlignLeft);
}

// Creates an empty row for one position; drawChanges() fills it in. The index is fixed for the
// row's whole life, which holds because rows are added and dropped only at the end of changeRows_.
QuestForm::ChangeRow QuestForm::makeChangeRow(int index) {
  ChangeRow row;
  row.row = new QWidget(this);
  auto* line = new QHBoxLayout(row.row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  row.name = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Name *")), row.row);
  line->addWidget(row.name, 2, Qt::AlignTop);
  row.type = new TtrpgChoiceField(QStringLiteral("Type"),
                                  {QStringLiteral("Renown"), QStringLiteral("Reputation"), QStringLiteral("Standing")},
                                  row.row);
  line->addWidget(row.type, 1, Qt::AlignTop);
  row.change = new TtrpgTextField(
      TtrpgTextField::line(QStringLiteral("+/-"), QStringLiteral("e.g., +5"), 6, TtrpgCharacters::signedInteger), row.row);
  row.change->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  row.change->setFixedWidth(90);
  line->addWidget(row.change, 0, Qt::AlignTop);
  row.reason = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Reason")), row.row);
  line->addWidget(row.reason, 2, Qt::AlignTop);
  row.remove = new QToolButton(row.row);
  // The icon is made for the first row and reused by later ones.
  if (removeIcon_.isNull()) {
    removeIcon_ = formIcon(QStringLiteral("close"), currentAppTheme().colorScheme.onSurfaceVariant, 20);
  }
  row.remove->setIcon(removeIcon_);
  row.remove->setToolTip(QStringLiteral("Remove affiliation change"));
  row.remove->setAccessibleName(QStringLiteral("Remove affiliation change"));
  row.remove->setAutoRaise(true);
  line->addWidget(row.remove, 0, Qt::AlignBottom);
  // The inputs stay at their position and edit whichever change is there.
  connect(row.name, &TtrpgTextField::edited, this,
          [this, index](const QString& text) { setChange(index, "affiliation_name", text.toStdString()); });
  connect(row.type, &TtrpgChoiceField::picked, this,
          [this, index](const QString& type) { setChange(index, "affiliation_type", type.toStdString()); });
  connect(row.change, &TtrpgTextField::edited, this,
          [this, index](const QString& text) { setChange(index, "change", questTypedInteger(text)); });
  connect(row.reason, &TtrpgTextField::edited, this,
          [this, index](const QString& text) { setChange(index, "reason", text.toStdString()); });
  connect(row.remove, &QToolButton::clicked, this, [this, index] {
    // Ignores a click for a position that no longer has a change behind it.
    if (index >= static_cast<int>(changes_.size())) return;
    // Erasing moves later changes up while the rows stay put. Removing position 0 of three leaves
    // two changes: drawChanges() drops the third row and refills rows 0 and 1 with what used to be
    // in 1 and 2.
    changes_.erase(changes_.begin() + index);
    storeChanges();
    drawChanges();
    emitRewards();
  });
  changesLayout_->addWidget(row.row);
  // A row added by the button joins a form that is already on screen, and a new child widget
  // starts out not shown there.
  row.row->show();
  return row;
}

// Makes the number of rows match changes_ by adding or dropping at the end, then refills every
// row. Nothing is stored here, so the constructor can call it without creating an edit.
void QuestForm::drawChanges() {
  while (changeRows_.size() > changes_.size()) {
    // The row's own remove button may be what asked for this redraw.
    changeRows_.back().row->hide();
    // Deletion waits for the event loop, so a button that is still delivering its click outlives
    // the handler. Hiding the row first takes it off the form in the meantime.
    changeRows_.back().row->deleteLater();
    changeRows_.pop_back();
  }
  while (changeRows_.size() < changes_.size()) changeRows_.push_back(makeChangeRow(static_cast<int>(changeRows_.size())));
  // Rows that were kept are refilled too, because after a removal they may stand for a different
  // change.
  for (std::size_t i = 0; i < changes_.size(); ++i) {
    const Json& change = changes_[i];
    changeRows_[i].name->showStored(questMemberText(change, "affiliation_name"));
    const auto type = change.find("affiliation_type");
    // The choice field takes a pointer to the stored value; a change without a type gives null.
    changeRows_[i].type->showStored(type == change.end() ? nullptr : &*type);
    changeRows_[i].change->showStored(questMemberText(change, "change", QStringLiteral("0")));
    changeRows_[i].reason->showStored(questMemberText(change, "reason"));
  }
}

// Finds a text input by the key it edits; a key other than the first two gives the reason input.
// The type is a choice field and is reached through changeType(). A row out of range throws from
// at().
TtrpgTextField* QuestForm::changeField(int row, const char* key) const {
  const ChangeRow& r = changeRows_.at(row);
  const QLatin1String name(key);
  if (name == QLatin1String("affiliation_name")) return r.name;
  if (name == QLatin1String("change")) return r.change;
  return r.reason;
}

// Replaces one member of one change and sends the whole rewards map. It does not redraw, so the
// input being typed in is not refilled under the cursor.
void QuestForm::setChange(int index, const char* key, Json value) {
  if (index >= static_cast<int>(changes_.size())) return;
  changes_[index][key] = std::move(value);
  storeChanges();
  emitRewards();
}

// Copies changes_ into rewards_ without sending anything; callers follow it with emitRewards().
void QuestForm::storeChanges() { rewards_["affiliation_changes"] = questList(changes_); }

// Points, currency and affiliation changes share the one stored field "rewards", so any edit among
// them sends the full map. The edit must already be in rewards_ when this is called.
void QuestForm::emitRewards() {
  if (!rewards_.is_object()) rewards_ = Json::object();
  change(QStringLiteral("rewards"), rewards_);
}

}  // namespace tellwick::ttrpg
