#pragma once

// The dialog in which a binder item's section type is chosen: the default,
// then the body, front-matter and back-matter types under their headers.
// The caller sends the change itself.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/documents/domain/section_type.h"

namespace tellwick {
class ModalLayer;
}

namespace tellwick::binder {

// The line shown under a type's label ("Standard manuscript chapter").
QString sectionTypeDescription(SectionType type);

// One clickable line: an optional radio mark, the label and, below it, the
// description when there is one.
class SectionTypeChoice : public QAbstractButton {
  Q_OBJECT

 public:
  SectionTypeChoice(const QString& label, const QString& description, bool selected, bool showsMark,
                    const ThemeData& theme, QWidget* parent = nullptr);
  QString label() const { return label_; }
  QString description() const { return description_; }
  bool isSelected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString label_;
  QString description_;
  bool selected_ = false;
  bool showsMark_ = true;
  bool hovered_ = false;
  ThemeData theme_;
};

// A group's title in small semi-bold letters ("BODY").
QWidget* sectionTypeGroupHeader(const QString& text, const ThemeData& theme, QWidget* parent);

struct SectionTypePick {
  bool selected = true;
  std::optional<SectionType> type;  // none: the default
};

class SectionTypePicker : public QWidget {
  Q_OBJECT

 public:
  SectionTypePicker(std::optional<SectionType> current, const ThemeData& theme, QWidget* parent = nullptr);
  // In the order shown, the default first.
  const std::vector<SectionTypeChoice*>& choices() const { return choices_; }

 signals:
  void picked(std::optional<tellwick::binder::SectionType> type);

 private:
  std::vector<SectionTypeChoice*> choices_;
};

// Answers once: the choice, or none when the dialog was dismissed.
QPointer<ModalLayer> showSectionTypePicker(QWidget* context, std::optional<SectionType> current,
                                           const ThemeData& theme,
                                           std::function<void(std::optional<SectionTypePick>)> answer);

}  // namespace tellwick::binder
