#pragma once

// The small views the onboarding steps are built from: icons drawn from the
// icon fonts, the step indicator, the page view that slides between steps,
// a switch, and the tappable template cell.

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QVariantAnimation;

namespace tellwick::onboarding {

// An icon-font name, "_outlined" at the end for the outlined set, drawn at
// `size` in `color`.
QIcon onboardingIcon(const QString& name, int size, const QColor& color);
// The font and glyph text of that name, for a label that shows the icon.
QFont onboardingIconFont(const QString& name, int size);
QString onboardingIconText(const QString& name);

// Four equal segments: a bar 4 high over each step's label. Colour changes
// between steps blend over 250 ms.
class OnboardingStepIndicator : public QWidget {
  Q_OBJECT

 public:
  struct Colors {
    QColor primary;
    QColor later;  // bars of the steps still ahead
    QColor onSurface;
  };

  OnboardingStepIndicator(QStringList labels, QWidget* parent = nullptr);

  void setColors(const Colors& colors);
  void setLabelFont(const QFont& font);
  void setCurrentStep(int step);
  int currentStep() const { return current_; }
  // The colours as painted once any blend has ended.
  QColor barColor(int step) const;
  QColor labelColor(int step) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList labels_;
  Colors colors_;
  QFont labelFont_;
  int current_ = 0;
  int previous_ = 0;
  double blend_ = 1.0;  // 0: the previous step's colours, 1: the current's
  QVariantAnimation* animation_ = nullptr;
};

// Pages side by side, one showing at a time; only animateToPage moves them
// (no swiping). The move eases in and out over 350 ms.
class OnboardingPageView : public QWidget {
  Q_OBJECT

 public:
  explicit OnboardingPageView(QWidget* parent = nullptr);

  void addPage(QWidget* page);
  int count() const { return static_cast<int>(pages_.size()); }
  QWidget* page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  // The page being shown or moved to.
  int currentPage() const { return target_; }
  // True once no move is under way.
  bool isSettled() const;
  void animateToPage(int index);

 signals:
  void pageChanged(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placePages();

  std::vector<QWidget*> pages_;
  int target_ = 0;
  double offset_ = 0;  // in page widths
  QVariantAnimation* animation_ = nullptr;
};

// An on/off switch in the look of the theme's switches.
class OnboardingSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  struct Colors {
    QColor primary;
    QColor onPrimary;
    QColor track;  // off
    QColor outline;
  };

  explicit OnboardingSwitch(QWidget* parent = nullptr);
  void setColors(const Colors& colors);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Colors colors_;
};

// One format template of the grid: icon, name and description, with the
// selected look (check mark, bold name, container colour, 2-wide border).
class OnboardingTemplateCell : public QAbstractButton {
  Q_OBJECT

 public:
  struct Colors {
    QColor surface;
    QColor selectedSurface;
    QColor border;
    QColor selectedBorder;
    QColor icon;
    QColor text;
    QColor secondaryText;
    QColor selectedText;
  };

  OnboardingTemplateCell(QString templateId, QString icon, QString name, QString description,
                         QWidget* parent = nullptr);

  const QString& templateId() const { return templateId_; }
  QString name() const { return name_; }
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  void setColors(const Colors& colors);
  void setFonts(const QFont& name, const QFont& description);

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString templateId_;
  QString icon_;
  QString name_;
  QString description_;
  bool selected_ = false;
  Colors colors_;
  QFont nameFont_;
  QFont descriptionFont_;
};

}  // namespace tellwick::onboarding
