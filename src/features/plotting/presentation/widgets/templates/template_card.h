#pragma once

// A story structure's card: its name (with a "Current" badge when it is the
// project's), its description in two lines at most, and two small chips
// with the number of beats and the category. The whole card is one button.

#include <QAbstractButton>

#include "core/theme/theme_data.h"

namespace tellwick::plotting {

struct StoryTemplate;

class TemplateCard : public QAbstractButton {
  Q_OBJECT

 public:
  TemplateCard(const StoryTemplate& storyTemplate, bool isCurrent, const ThemeData& theme, QWidget* parent = nullptr);

  const StoryTemplate& storyTemplate() const { return *template_; }
  bool isCurrent() const { return current_; }
  // The 2-wide frame in the primary colour of the wide layout's selection.
  void setFramed(bool framed);
  bool isFramed() const { return framed_; }
  // "<n> beats" and the category, as the chips show them.
  QStringList chipTexts() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const StoryTemplate* template_;
  bool current_;
  ThemeData theme_;
  bool framed_ = false;
};

}  // namespace tellwick::plotting
