#pragma once

// The compile studio's three editors on the Format step: the section rules
// per section type, the title page and the text replacements. Each is given
// its value and a change action, hands on a new value for every edit, and
// follows a new value it is given without reporting and without moving the
// caret of a field being typed in.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "features/export/domain/entities/compile_settings.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace tellwick {
class AutoScrollExpansionTile;
class DenseTextField;
class SyncedLineEdit;
}  // namespace tellwick

namespace tellwick::exporting {

using SectionRules = std::map<QString, SectionFormatRule>;

// "Chapter", "As-Is", "Copyright", "About the Author" …
QString sectionTypeCardLabel(binder::SectionType type);
// A number as the fields show it, with a decimal point and at least one
// decimal whatever the system's locale (12 shows as "12.0"); empty for none.
QString ruleNumberText(const std::optional<double>& value);

class SectionRuleCard;

class SectionRulesEditor : public QWidget {
  Q_OBJECT

 public:
  SectionRulesEditor(const SectionRules& rules, std::function<void(const SectionRules&)> onChanged,
                     QWidget* parent = nullptr);
  ~SectionRulesEditor() override;
  void setRules(const SectionRules& rules);

  QAbstractButton* header() const { return header_; }
  bool isExpanded() const { return expanded_; }
  QLabel* counter() const { return counter_; }
  SectionRuleCard* card(binder::SectionType type) const;

  SectionFormatRule ruleFor(binder::SectionType type) const;
  bool isCustomized(binder::SectionType type) const;

 private:
  void setExpanded(bool expanded);
  void updateRule(binder::SectionType type, const SectionFormatRule& rule);
  void resetRule(binder::SectionType type);
  void refresh();

  SectionRules rules_;
  std::function<void(const SectionRules&)> onChanged_;
  bool expanded_ = false;
  QAbstractButton* header_;
  QLabel* arrow_;
  QLabel* counter_;
  QLabel* hint_;
  QWidget* cards_;
  std::vector<SectionRuleCard*> cardList_;
  friend class SectionRuleCard;
};

// One section type's card: its summary and, opened, every control of its rule.
class SectionRuleCard : public QWidget {
  Q_OBJECT

 public:
  SectionRuleCard(binder::SectionType type, SectionRulesEditor* editor);
  ~SectionRuleCard() override;
  void show(const SectionFormatRule& rule, bool customized);

  AutoScrollExpansionTile* tile() const { return tile_; }
  QString summary() const;
  bool isTinted() const { return tinted_; }
  QAbstractButton* resetButton() const { return reset_; }
  // A control by the label it carries ("Title alignment", "Title prefix" …).
  QWidget* control(const QString& label) const;

 private:
  struct NumberField;
  void edit(const SectionFormatRule::Changes& changes);
  QWidget* addRow(QVBoxLayout* column, const QString& icon, QWidget* control, const QString& label);

  binder::SectionType type_;
  SectionRulesEditor* editor_;
  AutoScrollExpansionTile* tile_;
  bool tinted_ = false;
  std::optional<SectionFormatRule> shownRule_;
  bool shownCustomized_ = false;
  QAbstractButton* reset_ = nullptr;
  std::map<QString, QWidget*> controls_;
  std::vector<std::function<void(const SectionFormatRule&)>> showers_;
  std::vector<std::unique_ptr<SyncedLineEdit>> syncs_;
};

class TitlePageEditor : public QWidget {
  Q_OBJECT

 public:
  TitlePageEditor(const CompileSettings& settings, std::function<void(const CompileSettings&)> onChanged,
                  QWidget* parent = nullptr);
  void setSettings(const CompileSettings& settings);

  QLabel* formatLine() const { return formatLine_; }
  // The field's editor: a QLineEdit, or a QPlainTextEdit for the two long ones.
  QWidget* fieldEditor(TitlePageField field) const;
  QWidget* fieldBox(TitlePageField field) const;
  QString fieldText(TitlePageField field) const;

 private:
  WritingLayoutType layoutType() const;
  TitlePageData data() const;
  void onFieldChanged(TitlePageField field, const QString& text);
  void refresh();

  CompileSettings settings_;
  std::function<void(const CompileSettings&)> onChanged_;
  QLabel* formatLine_;
  std::vector<QWidget*> boxes_;
  std::vector<QWidget*> editors_;
};

class ReplacementRow : public QWidget {
  Q_OBJECT

 public:
  ReplacementRow(const UserReplacement& replacement, std::function<void(const UserReplacement&)> onChanged,
                 std::function<void()> onRemove, QWidget* parent = nullptr);
  ~ReplacementRow() override;
  void setReplacement(const UserReplacement& replacement);
  void setActions(std::function<void(const UserReplacement&)> onChanged, std::function<void()> onRemove);

  DenseTextField* findField() const { return find_; }
  DenseTextField* replaceField() const { return replace_; }
  QAbstractButton* regexToggle() const { return regex_; }
  QAbstractButton* removeButton() const { return remove_; }
  QLabel* patternError() const { return patternError_; }
  bool hasRegexError() const { return regexError_; }

 private:
  void validateRegex(const QString& pattern);
  void refresh();

  UserReplacement replacement_;
  std::function<void(const UserReplacement&)> onChanged_;
  std::function<void()> onRemove_;
  DenseTextField* find_;
  DenseTextField* replace_;
  QAbstractButton* regex_;
  QAbstractButton* remove_;
  QLabel* patternError_;
  bool regexError_ = false;
  std::unique_ptr<SyncedLineEdit> findSync_;
  std::unique_ptr<SyncedLineEdit> replaceSync_;
};

class TokenReplacementsEditor : public QWidget {
  Q_OBJECT

 public:
  TokenReplacementsEditor(const std::vector<UserReplacement>& replacements,
                          std::function<void(const std::vector<UserReplacement>&)> onChanged,
                          QWidget* parent = nullptr);
  void setReplacements(const std::vector<UserReplacement>& replacements);

  QAbstractButton* header() const { return header_; }
  QLabel* badge() const { return badge_; }
  QAbstractButton* addButton() const { return add_; }
  QAbstractButton* tokenChip(const QString& token) const;
  int rowCount() const { return static_cast<int>(rows_.size()); }
  ReplacementRow* row(int index) const { return rows_.at(index); }

 private:
  void setExpanded(bool expanded);
  void refresh();

  std::vector<UserReplacement> replacements_;
  std::function<void(const std::vector<UserReplacement>&)> onChanged_;
  bool expanded_ = false;
  QAbstractButton* header_;
  QLabel* arrow_;
  QLabel* badge_;
  QWidget* body_;
  QVBoxLayout* rowsColumn_;
  QAbstractButton* add_;
  std::vector<QAbstractButton*> chips_;
  std::vector<ReplacementRow*> rows_;
};

}  // namespace tellwick::exporting
