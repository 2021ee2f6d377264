/*
 * Builds sample events and shows a TimelineTracksCanvas as a top-level window that reports into
 * its host. A test hands the canvas its input, sends mouse or key events, then reads back what the
 * callbacks and the menu runner wrote into the host's public fields. Both write through a pointer
 * to the host, so the host must stay at one address while the canvas is in use.
 */
#pragma once

// Events and a canvas in a window of its own, for the tracks view's tests.

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "core/theme/app_theme.h"
#include "features/timeline/presentation/screens/timeline_screen_widgets.h"
#include "platform/fonts/font_registry.h"
#include "support/test_support.h"

namespace tellwick::timeline::testing {

inline TimelineEventEntity timelineEvent(const std::string& id, const std::string& plotline, bool required = true) {
  TimelineEventEntity e;
  e.id = id;
  e.projectId = "p1";
  e.title = "Event " + id;
  e.plotlineId = plotline;
  e.isRequired = required;
  return e;
}

// Tracks of 2, 5 and 1 events on the plotlines "a", "b" and "c".
inline TimelineCanvasInput threeTracks() {
  TimelineCanvasInput input;
  for (int i = 0; i < 2; ++i) input.events.push_back(timelineEvent("a" + std::to_string(i), "a"));
  for (int i = 0; i < 5; ++i) input.events.push_back(timelineEvent("b" + std::to_string(i), "b"));
  input.events.push_back(timelineEvent("c0", "c"));
  input.plotlines = {{"a", "Main", "#3F51B5"}, {"b", "Romance", "#E91E63"}, {"c", "Mystery", "#009688"}};
  return input;
}

// Construct it in place: a move would compile, but the canvas's callbacks would still point at the
// old object.
class CanvasHost {
 public:
  explicit CanvasHost(int width = 1000, int height = 700, ThemeData theme = AppTheme::lightTheme()) {
    // One registry serves the whole process; the first host builds it, before its canvas exists.
    static fonts::FontRegistry registry(fonts::defaultFontsDir());
    canvas = std::make_unique<TimelineTracksCanvas>(std::move(theme), callbacks());
    canvas->resize(width, height);
    canvas->show();
    QApplication::setActiveWindow(canvas.get());
    // Stands in for a blocking menu: it notes position and labels, a separator as an empty string,
    // and answers with menuChoice, which a test sets before opening the menu.
    canvas->setMenuRunner([this](QMenu& menu, const QPoint& at) {
      menuAt = at;
      menuLabels.clear();
      for (QAction* action : menu.actions()) menuLabels.push_back(action->isSeparator() ? QString() : action->text());
      return menuChoice;
    });
  }

  TimelineCanvasCallbacks callbacks() {
    TimelineCanvasCallbacks c;
    // The lambda keeps the bare pointer, so names must be string literals. A tap on event a0 adds
    // "tap:a0".
    const auto record = [this](const char* name) {
      return [this, name](const TimelineEventEntity& e) { calls.push_back(std::string(name) + ":" + e.id); };
    };
    c.onEventTap = record("tap");
    c.onEventDelete = record("delete");
    c.onEventEdit = record("edit");
    c.onLinkDocument = record("link");
    c.onChangeColor = record("color");
    c.onOpenLinkedDocument = record("open");
    c.onConnect = record("connect");
    // The scope is kept apart from the call text, and a later reorder overwrites it.
    c.onReorder = [this](const TimelineEventEntity& e, int index, const std::vector<std::string>& scope) {
      calls.push_back("reorder:" + e.id + ":" + std::to_string(index));
      reorderScope = scope;
    };
    // No plotline and an empty one both record "add:".
    c.onAddEvent = [this](const std::optional<std::string>& plotline, const std::vector<std::string>&) {
      calls.push_back("add:" + plotline.value_or(""));
    };
    return c;
  }

  // A canvas point as the widget point it is shown at.
  QPoint at(const QPointF& canvasPoint) const { return canvas->toWidget(canvasPoint).toPoint(); }

  std::unique_ptr<TimelineTracksCanvas> canvas;
  std::vector<std::string> calls;
  std::vector<std::string> reorderScope;
  QString menuChoice;
  QPoint menuAt;
  std::vector<QString> menuLabels;
};

}  // namespace tellwick::timeline::testing
