#pragma once

// The parts every compendium entry form is built from, so no form carries
// its own copy of them. A form keeps no values: it reads the profile's field
// map on every refresh (with signals blocked, so a refresh reports nothing)
// and sends each change through `onFieldChanged`. Texts are stored as typed;
// limits hold typing only and never cut a longer stored value.

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "features/ttrpg/presentation/widgets/forms/compendium_form_table.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_typing.h"
#include "platform/json/json.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace tellwick {
class DropDownField;
class SwitchRow;
}  // namespace tellwick

namespace tellwick::ttrpg {

// Readers of stored values. An absent key reads as the empty text, a value of
// another type by its text form (5 is "5", a list "[a, b]").
const Json* ttrpgStoredValue(const Json* fields, const QString& key);
QString ttrpgStoredText(const Json* fields, const QString& key);
bool ttrpgStoredBool(const Json* fields, const QString& key, bool fallback);
// A list's members by their text forms; anything else gives no texts.
QStringList ttrpgStoredTexts(const Json* fields, const QString& key);
// A list's object members; anything else gives no rows.
std::vector<Json> ttrpgStoredRows(const Json* fields, const QString& key);

// The several-line field's own filter: keystrokes, pastes and input-method
// commits past the limit are refused or cut; a longer stored text stays.
class TtrpgPlainTextEdit : public QPlainTextEdit {
 public:
  TtrpgPlainTextEdit(int limit, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  int room() const;
  int limit_;
};

// A labelled one-line or several-line text field with a hint and a message
// line under it.
class TtrpgTextField : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    QString label;
    QString hint;
    int limit = kTtrpgLineLimit;
    bool multiline = false;
    int minLines = 2;
    int maxLines = 3;
    TtrpgCharacters characters = TtrpgCharacters::any;
    // Shown under the field once the writer has edited it and it is blank.
    QString requiredMessage;
    // The label as the field's own hint (and accessible name), with no line
    // above it: for rows repeated hundreds of times.
    bool labelInside = false;
  };
  TtrpgTextField(Options options, QWidget* parent = nullptr);
  // A one-line field's options.
  static Options line(const QString& label, const QString& hint = {}, int limit = kTtrpgLineLimit,
                      TtrpgCharacters characters = TtrpgCharacters::any, bool labelInside = false);

  QString text() const;
  // Silent; a field already showing the text keeps its caret.
  void showStored(const QString& text);
  // The text read in the C locale; none when it is no number.
  std::optional<qint64> integerValue() const;
  std::optional<double> decimalValue() const;
  QString errorText() const;
  // Shows the required message when the field is blank (as after an edit);
  // true when it was blank. A field with no rule is never blank.
  bool markIfBlank();
  void setLabel(const QString& label);
  QLineEdit* lineEdit() const { return line_; }
  QPlainTextEdit* textEdit() const { return plain_; }
  QWidget* editor() const;

 signals:
  void edited(const QString& text);

 private:
  void userEdited();
  Options options_;
  QLabel* label_ = nullptr;
  QLineEdit* line_ = nullptr;
  TtrpgTypingValidator* validator_ = nullptr;
  TtrpgPlainTextEdit* plain_ = nullptr;
  QLabel* error_ = nullptr;
};

// A choice list: a stored value outside its choices shows no choice and stays
// stored until the writer picks; once picked it cannot be cleared.
class TtrpgChoiceField : public QWidget {
  Q_OBJECT

 public:
  // Labels come from ttrpgDisplayLabel of each choice, or are the choices
  // themselves with `displayLabels` off.
  TtrpgChoiceField(const QString& label, const QStringList& choices, QWidget* parent = nullptr,
                   bool displayLabels = true);

  void showStored(const Json* value);  // silent
  QString currentChoice() const;       // empty when none
  DropDownField* dropDown() const { return field_; }

 signals:
  void picked(const QString& choice);

 private:
  DropDownField* field_;
};

// A heading whose contents fold away. Whether it starts open is asked when it
// is first shown, so it can depend on the values the form shows by then.
class TtrpgCollapsibleSection : public QWidget {
  Q_OBJECT

 public:
  TtrpgCollapsibleSection(const QString& title, std::function<bool()> openAtFirstShow, QWidget* parent = nullptr);

  QVBoxLayout* contentLayout() const { return contentLayout_; }
  bool isOpen() const;
  void setOpen(bool open);
  QToolButton* header() const { return header_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::function<bool()> openAtFirstShow_;
  bool decided_ = false;
  QToolButton* header_;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
};

// A drop-down of a scrolling form takes the wheel only while it has the
// focus; otherwise the page scrolls and no stored choice changes.
void ttrpgKeepWheelForPage(QComboBox* combo);

// The part of `widget` that its ancestors leave in view, in its coordinates
// (whether or not it is shown yet).
QRect ttrpgAreaInView(const QWidget* widget);
// Parts this far beyond the seen area are made too, so a short scroll shows
// no empty frame.
inline constexpr int kTtrpgFillMargin = 400;
// Calls `scrolled` (in `widget`'s context) whenever the nearest enclosing
// scroll area scrolls, which moves an ancestor, not `widget`. False when
// there is none.
bool ttrpgOnEnclosingScroll(QWidget* widget, std::function<void()> scrolled);

// Widgets added to a shown box are each shown on their own later, and each
// show lays the whole form out again: hundreds of inputs added at once are
// added while their box is hidden (unless it holds the focus) and shown with
// it at once when this goes.
class TtrpgHiddenWhileAdding {
 public:
  explicit TtrpgHiddenWhileAdding(QWidget* box, bool adding = true);
  ~TtrpgHiddenWhileAdding();
  TtrpgHiddenWhileAdding(const TtrpgHiddenWhileAdding&) = delete;
  TtrpgHiddenWhileAdding& operator=(const TtrpgHiddenWhileAdding&) = delete;

 private:
  QWidget* box_ = nullptr;
};

// A form's bold section title.
QLabel* ttrpgHeading(const QString& text, QWidget* parent = nullptr);
// A section heading with an add button at its end.
QWidget* ttrpgSectionHeading(const QString& title, const QString& addLabel, std::function<void()> onAdd,
                             QWidget* parent = nullptr);

// The base of the entry forms: fields made through it are keyed, redrawn
// from the map by refresh() and report their changes by key.
class TtrpgChipInputField;
class EntityPickerField;
class MultiEntityPickerField;

class TtrpgEntryForm : public QWidget {
  Q_OBJECT

 public:
  TtrpgEntryForm(const CompendiumFormInputs& inputs, QWidget* parent);

  // Reads the map again into every field; reports nothing.
  void refresh();
  // Before a save: false when the form holds something it cannot be saved
  // with, which it then marks (and puts the focus on).
  virtual bool readyToSave() { return true; }
  TtrpgTextField* textField(const QString& key) const;
  TtrpgChoiceField* choiceField(const QString& key) const;
  TtrpgChipInputField* chipField(const QString& key) const;
  EntityPickerField* entityPicker(const QString& key) const;
  MultiEntityPickerField* multiEntityPicker(const QString& key) const;

 protected:
  const Json* stored(const QString& key) const;
  const Json* fields() const { return inputs_.customFields; }
  void change(const QString& key, const Json& value);
  QVBoxLayout* column() const { return column_; }

  TtrpgTextField* addTextField(const QString& key, const QString& label, const QString& hint,
                               QBoxLayout* into = nullptr);
  TtrpgTextField* addMultilineField(const QString& key, const QString& label, const QString& hint, int minLines = 2,
                                    int maxLines = 3, QBoxLayout* into = nullptr);
  // A field of any options; `toValue` turns the typed text into the stored
  // value (the text itself when none is given).
  TtrpgTextField* addField(const QString& key, TtrpgTextField::Options options, QBoxLayout* into = nullptr,
                           std::function<Json(const QString&)> toValue = {});
  TtrpgChoiceField* addChoiceField(const QString& key, const QString& label, const QStringList& choices,
                                   QBoxLayout* into = nullptr, bool displayLabels = true);
  // Chips of the stored list's text forms; anything but a list shows none
  // and stays stored until the chips change.
  TtrpgChipInputField* addChipField(const QString& key, const QString& label, const QString& caption = {},
                                    QBoxLayout* into = nullptr);
  // On for the boolean true, off for false or any other value; `fallback`
  // only while the key is absent.
  SwitchRow* addSwitchRow(const QString& key, const QString& title, const QString& subtitle, bool fallback,
                          QBoxLayout* into = nullptr);
  // A link to one character, location or entry (or free text), stored as a
  // text; the empty text when cleared. A stored value of another kind shows
  // by its text form and stays until the picker changes.
  EntityPickerField* addEntityPicker(const QString& key, const QString& label, const QStringList& kinds,
                                     const QString& caption, QBoxLayout* into = nullptr);
  // A list of links over the form's working copy `values`, which `onChanged`
  // replaces and stores; every refresh hands the field the copy again.
  MultiEntityPickerField* addMultiEntityPicker(const QString& key, const QString& label, const QStringList& kinds,
                                               const QString& caption, const QStringList* values,
                                               std::function<void(const QStringList&)> onChanged);
  // Redraws a form's own contents (chips, rows, sections) on every refresh.
  void onRefresh(std::function<void()> redraw);

 private:
  CompendiumFormInputs inputs_;
  QVBoxLayout* column_;
  std::vector<std::function<void()>> redraws_;
};

}  // namespace tellwick::ttrpg
