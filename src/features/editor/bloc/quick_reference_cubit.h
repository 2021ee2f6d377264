#pragma once

// Floating panels that show other documents of the project over the editor:
// where each sits, its size, its stacking order and whether it may be edited.
// Nothing is stored; a reopened screen starts without panels.

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/cubit.h"

namespace tellwick::editing {

struct QuickReferenceDescriptor {
  std::string id;  // the shown document's id, and the panel's
  QString title;
  std::string content;  // as stored when the panel opened; never refreshed
  QPointF position;
  QSizeF size;
  bool isEditable = false;
  int zOrder = 0;  // higher draws above lower

  QuickReferenceDescriptor copyWith(std::optional<bool> editable = std::nullopt,
                                    std::optional<QPointF> at = std::nullopt,
                                    std::optional<QSizeF> sized = std::nullopt,
                                    std::optional<int> order = std::nullopt) const;

  friend bool operator==(const QuickReferenceDescriptor&, const QuickReferenceDescriptor&) = default;
};

struct QuickReferenceState {
  std::vector<QuickReferenceDescriptor> panels;  // in opening order
  friend bool operator==(const QuickReferenceState&, const QuickReferenceState&) = default;
};

class QuickReferenceCubit : public Cubit<QuickReferenceState> {
 public:
  static constexpr double kFirstOffset = 100;
  static constexpr double kCascade = 30;
  static constexpr double kDefaultWidth = 400;
  static constexpr double kDefaultHeight = 300;

  QuickReferenceCubit() : Cubit(QuickReferenceState{}) {}

  // A document already open is left as it is.
  void openPanel(const std::string& content, const std::string& id, const QString& title);
  void bringToFront(const std::string& id);
  void toggleEditable(const std::string& id);
  void closePanel(const std::string& id);
  // Unchecked: no minimum size and no clamping to the overlay.
  void resizePanel(const std::string& id, QSizeF size);
  void movePanel(const std::string& id, QPointF position);

 private:
  template <class Change>
  void updatePanel(const std::string& id, Change change);

  int nextZOrder_ = 1;
};

}  // namespace tellwick::editing
