#pragma once

// "Advanced": the element's place and size in inches and its rotation in
// degrees. Places may be negative; a width or height under 18 pt (a quarter
// inch) is ignored; a rotation is held to 0 through 360.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/page_layout/domain/entities/layout_element.h"
#include "features/page_layout/presentation/widgets/property_editors/property_field.h"

namespace tellwick::page_layout {

inline constexpr double kMinimumElementSidePt = 18;

// A length shown in inches with two decimals and reported in points; raw, the
// number itself (degrees). Takes digits, "." and "-".
class InchField final : public PropertyField {
  Q_OBJECT

 public:
  InchField(const QString& label, double value, std::function<void(double)> onChanged,
            std::shared_ptr<TimerSource> timers = {}, QWidget* parent = nullptr, bool raw = false,
            const QString& suffix = {});

  void setValue(double value);
  static QString displayFor(double value, bool raw);

 private:
  void report(const QString& text) override;

  bool raw_;
  std::function<void(double)> onChanged_;
};

class PositionSizeEditor final : public QWidget {
  Q_OBJECT

 public:
  PositionSizeEditor(const LayoutElement& element, std::function<void(const LayoutElement&)> onElementChanged,
                     std::shared_ptr<TimerSource> timers = {}, QWidget* parent = nullptr);

  void setElement(const LayoutElement& element);
  InchField* field(const QString& label) const;

 private:
  LayoutElement element_;
  std::function<void(const LayoutElement&)> onElementChanged_;
  InchField* x_ = nullptr;
  InchField* y_ = nullptr;
  InchField* width_ = nullptr;
  InchField* height_ = nullptr;
  InchField* rotation_ = nullptr;
};

}  // namespace tellwick::page_layout
