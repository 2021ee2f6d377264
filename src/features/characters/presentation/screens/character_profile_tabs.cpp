/*
 * Builds the pages of the Overview, Personality and Arc tabs from the character as it stands at
 * the call. A control gets its starting value once; on a change it takes the copy of that moment,
 * applies its own change with copyWith and hands the result to the update callback, so the pages
 * keep no character themselves. Lists are edited as comma-separated text, through joined() and
 * back through splitCommaList(). On the Overview page the callback is wrapped so that the module
 * card is redrawn after the update.
 */
#include "features/characters/presentation/screens/character_profile_tabs.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QScrollArea>

#include <charconv>

#include "core/widgets/image_file_dialog.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/profile_frame.h"
#include "features/characters/presentation/widgets/character_form.h"
#include "features/characters/presentation/widgets/qob_character_section.h"
#include "platform/log/debug_log.h"
#include "platform/paths/app_paths.h"

namespace tellwick::characters {

namespace {

// The order is the order of the dropdown, and a chosen index is looked up here again. Labels and
// roles stay in step because both come from this one array.
constexpr CharacterRole kProfileRoles[] = {CharacterRole::protagonist, CharacterRole::antagonist,
                                           CharacterRole::supporting, CharacterRole::minor, CharacterRole::mentioned};

// An absent value and a stored empty text look the same in a field.
QString qs(const std::optional<std::string>& value) { return QString::fromStdString(value.value_or(std::string())); }

// The way back from splitCommaList: "brave" and "sly" become "brave, sly", and an empty list
// becomes an empty field.
QString joined(const std::vector<std::string>& items) {
  QStringList parts;
  for (const std::string& item : items) parts << QString::fromStdString(item);
  return parts.join(QStringLiteral(", "));
}

// A scrolling page in the column the sibling profiles share.
QVBoxLayout* scrollingPage(QWidget*& page, QWidget* parent) {
  // Made without a parent and handed to the scrolling column. The caller gets two things, the page
  // to put in the tab and the layout to fill; it finds the content widget again with
  // column->parentWidget(), as parent for its controls.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  page = ProfileFrame::scrollingColumn(content, parent);
  return column;
}

using TextSetter = std::function<CharacterChanges(const QString&)>;

// Joins one text field to one change of the character. The changes function turns the typed text
// into a set of changes, and the rest of the character comes from the current copy.
CharacterTextField* profileField(const QString& label, const QString& text, int lines, const CharacterGetter& current,
                                 const CharacterUpdate& onUpdate, TextSetter changes, QWidget* parent) {
  auto* field = new CharacterTextField(
      label, text, lines,
      [current, onUpdate, changes = std::move(changes)](const QString& typed) {
        // current() is asked at each edit, not when the page is built. If Name was changed to
        // "Ann" and Gender is typed next, the copy sent on still has "Ann"; a character captured
        // at build time would bring the old name back.
        onUpdate(current().copyWith(changes(typed)));
      },
      parent);
  field->setObjectName(label);
  return field;
}

// Sets an optional text field to the typed text (an emptied field stores "").
template <auto Member>
TextSetter setText() {
  // Member is a template argument, so each use names its field at compile time and the returned
  // function has nothing to capture.
  return [](const QString& typed) {
    CharacterChanges c;
    c.*Member = std::optional<std::string>(typed.toStdString());
    return c;
  };
}

// Stacks the pair when narrow and sets it side by side otherwise. Callers add their fields through
// the common base class and need not know which they got; the cast gives both branches of the
// conditional one type.
QBoxLayout* pairRow(bool narrow) {
  auto* row = narrow ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
  row->setSpacing(16);
  return row;
}

// Failures leave the record as it was and say so in the writer's words.
void storePickedAvatar(AvatarTile* tile, const std::optional<QString>& source, const CharacterGetter& current,
                       const CharacterUpdate& onUpdate, const AvatarPicking& picking) {
  // No source means the writer cancelled the choice, which is not an error and gets no message.
  if (!source) return;
  const QString folder =
      picking.avatarsFolder.isEmpty() ? QDir(documentsDir()).filePath(QStringLiteral("avatars")) : picking.avatarsFolder;
  // The file is stored before the record is touched, so a failure leaves the old avatar in place.
  // The file is written at once, whereas its path in the record waits for Save like any other
  // edit.
  auto stored = storeAvatarImage(*source, folder, QString::fromStdString(current().id));
  if (!stored) {
    logDebug(QStringLiteral("Avatar pick failed: ") + stored.error());
    showAppErrorSnackBar(tile, QStringLiteral("Failed to pick image"));
    return;
  }
  CharacterChanges changes;
  // The path of the stored file, not of the one picked, so the record does not depend on where the
  // picked file lies.
  changes.avatarPath = std::optional<std::string>(stored.value().toStdString());
  onUpdate(current().copyWith(changes));
  tile->setPath(stored.value());
  showAppSnackBar(tile, QStringLiteral("Photo updated"), SnackBarLevel::success);
}

// Shows the choices and returns; the work is done later in the handler. The handler copies the
// getter, the callbacks and the theme, because the references passed in may be gone by then. The
// tile is held by a guarded pointer, since a page rebuild can delete it while the sheet is open.
void pickAvatar(QPointer<AvatarTile> tile, const CharacterGetter& current, const CharacterUpdate& onUpdate,
                const AvatarPicking& picking, const ThemeData& theme) {
  if (!tile) return;
  showAvatarSheet(tile, current().avatarPath.has_value(), theme, [=](AvatarChoice choice) {
    if (!tile) return;
    switch (choice) {
      case AvatarChoice::remove: {
        CharacterChanges changes;
        // Removal stores an empty text, as emptied text fields do. This branch changes just the
        // record and the tile; it deletes no image file.
        changes.avatarPath = std::optional<std::string>(std::string());
        onUpdate(current().copyWith(changes));
        tile->setPath(QString());
        return;
      }
      case AvatarChoice::gallery: {
        std::optional<QString> file;
        // A supplied chooser replaces the file dialog. The tile is checked again afterwards,
        // because the page can be rebuilt while the writer is choosing.
        if (picking.chooseFromGallery) {
          file = picking.chooseFromGallery(tile);
        } else {
          file = pickImageFile(tile, QStringLiteral("Choose from Gallery"),
                               QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"));
        }
        if (tile) storePickedAvatar(tile, file, current, onUpdate, picking);
        return;
      }
      case AvatarChoice::camera: {
        // Three outcomes: an error is logged and shown, an empty frame is a cancelled capture that
        // storePickedAvatar ignores, and a path is stored like a picked file.
        auto frame = picking.takePhoto ? picking.takePhoto(tile) : captureCameraFrame(tile);
        if (!tile) return;
        if (!frame) {
          logDebug(QStringLiteral("Avatar capture failed: ") + frame.error());
          showAppErrorSnackBar(tile, QStringLiteral("Failed to pick image"));
          return;
        }
        storePickedAvatar(tile, frame.value(), current, onUpdate, picking);
        // The camera's own temporary frame goes once it is stored (or refused).
        if (!picking.takePhoto && frame.value()) QFile::remove(*frame.value());
        return;
      }
    }
  });
}

// Holds the module card and draws it again from the current copy, so its
// preview follows the name and the creature switch.
class ModuleCardHolder : public QWidget {
 public:
  ModuleCardHolder(CharacterGetter current, CharacterUpdate onUpdate, const ThemeData& theme, QWidget* parent)
      : QWidget(parent), current_(std::move(current)), onUpdate_(std::move(onUpdate)), theme_(theme) {
    setObjectName(QStringLiteral("moduleCardHolder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    // Draws the first card. refresh() adds it to the layout, so the layout must be set before this
    // call.
    refresh();
  }

  // Replaces the whole card instead of updating it. On the first call there is no old card to take
  // away.
  void refresh() {
    if (section_) {
      // The switch that asked for this may still be on the stack.
      section_->hide();
      section_->setParent(nullptr);
      section_->deleteLater();
    }
    const QPointer<ModuleCardHolder> self(this);
    section_ = new QobCharacterSection(
        current_(), true,
        [self](const CharacterEntity& changed) {
          // The callback belongs to the card but works on the holder, which may be deleted before
          // it is called.
          if (!self) return;
          // Only the flag: the rest of the copy may have moved on since the card was drawn.
          CharacterEntity now = self->current_();
          // Custom fields that are not an object start again as an empty one. Otherwise the other
          // keys are kept, and just isCreature is set, with false when the changed copy lacks it.
          Json fields = now.customFields.is_object() ? now.customFields : Json::object();
          fields["isCreature"] = changed.customFields.value("isCreature", false);
          self->onUpdate_(now.copyWith({.customFields = std::move(fields)}));
          // Follows the update because the new card is drawn from current_(), which must already
          // have the new flag. It also replaces the card whose callback is running.
          self->refresh();
        },
        theme_, this);
    layout()->addWidget(section_);
  }

 private:
  CharacterGetter current_;
  CharacterUpdate onUpdate_;
  ThemeData theme_;
  QobCharacterSection* section_ = nullptr;
};

}  // namespace

// Trims each part and drops the empty ones, so " brave, , sly " gives "brave" and "sly", and an
// empty field gives an empty list. Order and duplicates are kept. A comma is always a separator,
// so no item can contain one.
std::vector<std::string> splitCommaList(const QString& text) {
  std::vector<std::string> out;
  for (const QString& part : text.split(QLatin1Char(','))) {
    const QString trimmed = part.trimmed();
    if (!trimmed.isEmpty()) out.push_back(trimmed.toStdString());
  }
  return out;
}

// Accepts a whole number and nothing around it. "42" gives 42 and "-5" gives -5, while "42 years",
// " 42" and "+42" give none. So does a number too large for 64 bits.
std::optional<std::int64_t> parseAge(const QString& text) {
  const std::string digits = text.toStdString();
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character that does not fit and still reports success. For "42
  // years" it stops after the 2, and just the comparison with the end of the text rejects it.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// One list for the dropdown and for the stored texts. It lives as long as the program, so
// returning a reference is fine. The first entry is what buildArcTab shows when no arc is stored.
const std::vector<QString>& arcTypes() {
  static const std::vector<QString> kArcs{QStringLiteral("Positive"), QStringLiteral("Negative"),
                                          QStringLiteral("Flat"), QStringLiteral("Corruption"),
                                          QStringLiteral("Disillusionment")};
  return kArcs;
}

QWidget* buildOverviewTab(const CharacterGetter& current, const CharacterUpdate& profileUpdate, bool narrow,
                          bool isTtrpg, const AvatarPicking& picking, const ThemeData& theme, QWidget* parent) {
  // A reference to the live copy, read for starting values while the page is built. The handlers
  // capture the getter instead.
  const CharacterEntity& c = current();
  QWidget* page = nullptr;
  QVBoxLayout* column = scrollingPage(page, parent);
  QWidget* body = column->parentWidget();
  QPointer<ModuleCardHolder> moduleCard;
  // Made before the fields because their callback captures it, though it is placed at the bottom
  // of the page. It gets the unwrapped profileUpdate, since it already redraws itself after its
  // own change; with the wrapped one it would be drawn twice.
  if (isTtrpg) moduleCard = new ModuleCardHolder(current, profileUpdate, theme, body);
  // Each change of the tab also draws the module card again.
  const CharacterUpdate onUpdate = [profileUpdate, moduleCard](const CharacterEntity& changed) {
    // The profile is updated first, because the card reads its data back through the getter.
    // Outside tabletop projects moduleCard is null and this is all that happens.
    profileUpdate(changed);
    if (moduleCard) moduleCard->refresh();
  };

  auto* top = new QHBoxLayout;
  top->setSpacing(16);
  auto* tile = new AvatarTile(picking.images, body);
  tile->setPath(qs(c.avatarPath));
  top->addWidget(tile, 0, Qt::AlignTop);
  // The page's body is the context, so the connection ends with the page. Everything the handler
  // uses is copied, as the parameters are references.
  QObject::connect(tile, &QAbstractButton::clicked, body, [=, tile = QPointer<AvatarTile>(tile)] {
    pickAvatar(tile, current, onUpdate, picking, theme);
  });
  auto* names = new QVBoxLayout;
  names->setSpacing(16);
  names->addWidget(profileField(QStringLiteral("Name"), QString::fromStdString(c.name), 1, current, onUpdate,
                                [](const QString& typed) { return CharacterChanges{.name = typed.toStdString()}; },
                                body));
  names->addWidget(profileField(QStringLiteral("Full Name"), qs(c.fullName), 1, current, onUpdate,
                                setText<&CharacterChanges::fullName>(), body));
  top->addLayout(names, 1);
  column->addLayout(top);

  std::vector<QString> roleLabels;
  // Finds where the stored role stands in the list: supporting, the role of a blank character,
  // gives 2.
  int roleIndex = 0;
  for (std::size_t i = 0; i < std::size(kProfileRoles); ++i) {
    roleLabels.push_back(QString::fromStdString(characterRoleLabel(kProfileRoles[i])));
    if (kProfileRoles[i] == c.role) roleIndex = static_cast<int>(i);
  }
  auto* role = new CharacterDropdownField(
      QStringLiteral("Role"), roleLabels, roleIndex,
      [current, onUpdate](int index) { onUpdate(current().copyWith({.role = kProfileRoles[index]})); }, body);
  role->setObjectName(QStringLiteral("Role"));
  column->addWidget(role);

  column->addWidget(profileField(QStringLiteral("Aliases (comma-separated)"), joined(c.aliases), 1, current, onUpdate,
                                 [](const QString& typed) { return CharacterChanges{.aliases = splitCommaList(typed)}; },
                                 body));
  // Age and Gender stand side by side at any width, unlike the pairs made with pairRow.
  QBoxLayout* ageRow = new QHBoxLayout;
  ageRow->setSpacing(16);
  ageRow->addWidget(profileField(
                        QStringLiteral("Age"), c.age ? QString::number(*c.age) : QString(), 1, current, onUpdate,
                        [](const QString& typed) {
                          CharacterChanges changes;
                          changes.age = parseAge(typed);
                          return changes;
                        },
                        body),
                    1);
  ageRow->addWidget(profileField(QStringLiteral("Gender"), qs(c.gender), 1, current, onUpdate,
                                 setText<&CharacterChanges::gender>(), body),
                    1);
  column->addLayout(ageRow);
  column->addWidget(profileField(QStringLiteral("Occupation"), qs(c.occupation), 1, current, onUpdate,
                                 setText<&CharacterChanges::occupation>(), body));
  column->addWidget(profileField(QStringLiteral("Physical Description"), qs(c.physicalDescription), 4, current,
                                 onUpdate, setText<&CharacterChanges::physicalDescription>(), body));
  (void)narrow;
  if (moduleCard) column->addWidget(moduleCard);
  column->addStretch(1);
  return page;
}

// Works like the Overview page but uses the callback as it is, since there is no module card to
// redraw here.
QWidget* buildPersonalityTab(const CharacterGetter& current, const CharacterUpdate& onUpdate, bool narrow,
                             QWidget* parent) {
  const CharacterEntity& c = current();
  QWidget* page = nullptr;
  QVBoxLayout* column = scrollingPage(page, parent);
  QWidget* body = column->parentWidget();
  column->addWidget(profileField(
      QStringLiteral("Personality Traits (comma-separated)"), joined(c.personalityTraits), 1, current, onUpdate,
      [](const QString& typed) { return CharacterChanges{.personalityTraits = splitCommaList(typed)}; }, body));
  column->addWidget(profileField(QStringLiteral("Backstory"), qs(c.backstory), 6, current, onUpdate,
                                 setText<&CharacterChanges::backstory>(), body));
  column->addWidget(profileField(QStringLiteral("Motivation (What they want)"), qs(c.motivation), 3, current,
                                 onUpdate, setText<&CharacterChanges::motivation>(), body));
  column->addWidget(profileField(QStringLiteral("Internal Need (What they actually need)"), qs(c.internalNeed), 3,
                                 current, onUpdate, setText<&CharacterChanges::internalNeed>(), body));
  // Stacked when narrow. The direction is fixed when the page is built, so a change of width shows
  // after the tabs are rebuilt.
  QBoxLayout* flawFear = pairRow(narrow);
  flawFear->addWidget(profileField(QStringLiteral("Flaw"), qs(c.flaw), 2, current, onUpdate,
                                   setText<&CharacterChanges::flaw>(), body),
                      1);
  flawFear->addWidget(profileField(QStringLiteral("Fear"), qs(c.fear), 2, current, onUpdate,
                                   setText<&CharacterChanges::fear>(), body),
                      1);
  column->addLayout(flawFear);
  auto* voice = new QLabel(QStringLiteral("Voice"), body);
  QFont heading = voice->font();
  heading.setBold(true);
  // A font is sized in pixels or in points, and pixelSize() is -1 when points are used, so the one
  // in use is enlarged by a fifth: 15 pixels become 18, 10 points become 12. The pixel sum
  // multiplies first because 6 / 5 alone would be 1 in whole numbers, and it rounds down, so 14
  // gives 16.
  if (heading.pixelSize() > 0) {
    heading.setPixelSize(heading.pixelSize() * 6 / 5);
  } else {
    heading.setPointSizeF(heading.pointSizeF() * 1.2);
  }
  voice->setFont(heading);
  column->addWidget(voice);
  column->addWidget(profileField(QStringLiteral("Speech Pattern"), qs(c.speechPattern), 2, current, onUpdate,
                                 setText<&CharacterChanges::speechPattern>(), body));
  column->addWidget(profileField(
      QStringLiteral("Catchphrases (comma-separated)"), joined(c.catchphrases), 1, current, onUpdate,
      [](const QString& typed) { return CharacterChanges{.catchphrases = splitCommaList(typed)}; }, body));
  column->addStretch(1);
  return page;
}

// Two kinds of stored value meet here: the arc type, which has to match one of the names in
// arcTypes(), and free texts, which are stored as typed.
QWidget* buildArcTab(const CharacterGetter& current, const CharacterUpdate& onUpdate, bool narrow, QWidget* parent) {
  const CharacterEntity& c = current();
  QWidget* page = nullptr;
  QVBoxLayout* column = scrollingPage(page, parent);
  QWidget* body = column->parentWidget();
  // No stored arc shows "Positive" and stores nothing until a choice; an
  // unknown stored arc shows no selection.
  int arcIndex = 0;
  if (c.arc) {
    const auto& arcs = arcTypes();
    const auto found = std::find(arcs.begin(), arcs.end(), QString::fromStdString(*c.arc));
    // The distance from the start is the dropdown index, so a stored "Flat" gives 2. The match is
    // exact, and "flat" counts as unknown.
    arcIndex = found == arcs.end() ? -1 : static_cast<int>(found - arcs.begin());
  }
  auto* arc = new CharacterDropdownField(
      QStringLiteral("Arc Type"), arcTypes(), arcIndex,
      [current, onUpdate](int index) {
        CharacterChanges changes;
        // The name is stored, not its index, so reordering arcTypes() would not change the meaning
        // of saved characters. Renaming an entry would leave the old name unmatched.
        changes.arc = std::optional<std::string>(arcTypes()[static_cast<std::size_t>(index)].toStdString());
        onUpdate(current().copyWith(changes));
      },
      body);
  arc->setObjectName(QStringLiteral("Arc Type"));
  column->addWidget(arc);

  auto* card = new QFrame(body);
  card->setObjectName(QStringLiteral("arcJourneyCard"));
  card->setFrameShape(QFrame::StyledPanel);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(16, 16, 16, 16);
  auto* cardTitle = new QLabel(QStringLiteral("Character Arc Journey"), card);
  QFont bold = cardTitle->font();
  bold.setBold(true);
  cardTitle->setFont(bold);
  cardColumn->addWidget(cardTitle);
  QBoxLayout* journey = pairRow(narrow);
  journey->setObjectName(QStringLiteral("arcJourney"));
  // Builds one half of the journey: icon, heading, field. It captures by reference and is called
  // just while this function runs. Both halves get stretch 1 and so share the room equally, while
  // the arrow between them keeps its own size.
  auto side = [&](const QString& heading, const QString& icon, const QColor& color, QWidget* field) {
    auto* box = new QVBoxLayout;
    auto* glyph = formIconLabel(icon, 24, card);
    // Puts the coloured icon in place of the one the label was made with.
    glyph->setPixmap(formIcon(icon, color, 24).pixmap(24, 24));
    box->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* title = new QLabel(heading, card);
    title->setFont(bold);
    box->addWidget(title, 0, Qt::AlignHCenter);
    box->addWidget(field);
    journey->addLayout(box, 1);
  };
  side(QStringLiteral("THE LIE"), QStringLiteral("cancel"), QColor(0xd3, 0x2f, 0x2f),
       profileField(QStringLiteral("What they believe"), qs(c.lie), 3, current, onUpdate,
                    setText<&CharacterChanges::lie>(), card));
  // Points along the direction pairRow chose, down for stacked halves and right for halves side by
  // side. Halves and arrow appear in the order they are added, so this has to stay between the two
  // side() calls.
  auto* arrow = formIconLabel(narrow ? QStringLiteral("arrow_downward") : QStringLiteral("arrow_forward"), 24, card);
  journey->addWidget(arrow, 0, Qt::AlignCenter);
  side(QStringLiteral("THE TRUTH"), QStringLiteral("check_circle"), QColor(0x38, 0x8e, 0x3c),
       profileField(QStringLiteral("What they learn"), qs(c.truth), 3, current, onUpdate,
                    setText<&CharacterChanges::truth>(), card));
  cardColumn->addLayout(journey);
  column->addWidget(card);
  column->addWidget(profileField(QStringLiteral("Ghost/Wound (Past trauma driving behavior)"), qs(c.ghostWound), 4,
                                 current, onUpdate, setText<&CharacterChanges::ghostWound>(), body));
  // Takes up the height left over, so the fields stay together at the top of a tall page.
  column->addStretch(1);
  return page;
}

}  // namespace tellwick::characters
