#pragma once

// What every body of the style panel shares: it keeps no state of its own,
// shows the active theme of the cubit it was given and sends each change
// back as one updateTheme with one field replaced.

#include <QWidget>

#include "features/workspace/presentation/cubit/design_theme_cubit.h"
#include "platform/stream/stream.h"

namespace tellwick::workspace {

class ThemePanelBase : public QWidget {
 public:
  ThemePanelBase(DesignThemeCubit& cubit, QWidget* parent) : QWidget(parent), cubit_(cubit) {}

 protected:
  // Call at the end of the subclass's constructor.
  void follow() {
    showTheme(cubit_.state().activeTheme);
    subscription_ = cubit_.stream().listen([this](const DesignThemeState& state) {
      if (state.activeTheme == shown_) return;
      showTheme(state.activeTheme);
    });
  }
  // Sets every control silently from `theme`.
  virtual void apply(const DesignTheme& theme) = 0;
  void change(const DesignTheme::Changes& changes) {
    cubit_.updateTheme([changes](const DesignTheme& theme) { return theme.copyWith(changes); });
  }
  DesignThemeCubit& cubit() const { return cubit_; }

 private:
  void showTheme(const DesignTheme& theme) {
    shown_ = theme;
    apply(theme);
  }
  DesignThemeCubit& cubit_;
  DesignTheme shown_;
  Subscription subscription_;
};

}  // namespace tellwick::workspace
