/*
 * Plays scripted presses, moves and releases into a TapSequenceGestureRecognizer and compares the
 * callbacks it makes, in order, with an expected list. Time comes from a manual clock that moves
 * only when a step advances it, so the limits between a single, double and triple tap are tested
 * without real waiting. Most cases are rows of a table run through one script player; the rejected
 * press is driven by hand, because a script has no step for it.
 */
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// One step of a pointer script: wait `waitMs`, then act at (x, y).
struct TapStep {
  enum Kind { press, release, move, cancel, secondaryPress } kind;
  int waitMs = 0;
  double x = 10;
  double y = 10;
};

struct TapCase {
  const char* name;
  std::vector<TapStep> steps;
  QStringList expected;
};

// Each callback appends its name to one list, so the order between different callbacks is tested
// too. Only tapUp carries its x, which tells a tap at a new place from one at the old. Without
// `withTapDown` the down and cancel callbacks stay unset, and the tables need not list them.
QStringList runTapScript(const std::vector<TapStep>& steps, bool withTapDown = false) {
  ManualGestureClock clock;
  TapSequenceGestureRecognizer recognizer(&clock);
  QStringList heard;
  if (withTapDown) {
    recognizer.onTapDown = [&](const TapDownDetails&) { heard << "tapDown"; };
    recognizer.onTapCancel = [&] { heard << "tapCancel"; };
  }
  recognizer.onTapUp = [&](const TapUpDetails& d) { heard << QStringLiteral("tapUp@%1").arg(d.globalPosition.x()); };
  recognizer.onDoubleTapDown = [&](const TapDownDetails&) { heard << "doubleTapDown"; };
  recognizer.onDoubleTapUp = [&](const TapUpDetails&) { heard << "doubleTapUp"; };
  recognizer.onDoubleTap = [&] { heard << "doubleTap"; };
  recognizer.onTripleTapDown = [&](const TapDownDetails&) { heard << "tripleTapDown"; };
  recognizer.onTripleTapUp = [&](const TapUpDetails&) { heard << "tripleTapUp"; };
  recognizer.onTripleTap = [&] { heard << "tripleTap"; };
  for (const TapStep& step : steps) {
    // The wait passes before the step acts, so every time in a script counts from the step before
    // it, not from the start.
    clock.advance(step.waitMs);
    const QPointF at(step.x, step.y);
    switch (step.kind) {
      case TapStep::press:
        recognizer.addPointer(at, at, Qt::LeftButton);
        break;
      case TapStep::secondaryPress:
        // A refused pointer is written down as "refused", which sets it apart from a press that
        // was taken but reported nothing.
        if (!recognizer.addPointer(at, at, Qt::RightButton)) heard << "refused";
        break;
      case TapStep::release:
        recognizer.handleRelease(at, at);
        break;
      case TapStep::move:
        recognizer.handleMove(at);
        break;
      case TapStep::cancel:
        recognizer.handleCancel();
        break;
    }
  }
  return heard;
}

// A click: press after `waitMs`, release 10 ms later.
std::vector<TapStep> clickAt(int waitMs, double x = 10) {
  // The wait runs from the previous release, so clickAt(0) then clickAt(250) puts the presses at 0
  // and 260 ms. The y of both steps stays at its default of 10.
  return {{TapStep::press, waitMs, x}, {TapStep::release, 10, x}};
}

// Joins the parts into one script; a part may be a click or a braced list of single steps, which
// lets a case mix the two.
std::vector<TapStep> clicks(std::initializer_list<std::vector<TapStep>> parts) {
  std::vector<TapStep> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(TapSequenceGestureRecognizerTest, SequencesOfClicks) {
  // A gap of 250 ms makes a double tap and 350 ms does not. The bounce presses at 0 and 30 ms, too
  // soon to count as a second tap, so it is heard as another single one. A fourth quick click
  // starts again at one. From x 10, a move to 28 is 18 px and keeps the double tap, while 29 is 19
  // px and ends it; the click after that, or after a cancel, is a plain tap. A press 120 or 190 px
  // away also starts over.
  const std::vector<TapCase> cases{
      {"double click 250 ms apart", clicks({clickAt(0), clickAt(250)}),
       {"tapUp@10", "doubleTapDown", "doubleTapUp", "doubleTap"}},
      {"two clicks 350 ms apart", clicks({clickAt(0), clickAt(350)}), {"tapUp@10", "tapUp@10"}},
      {"a bounce 30 ms after the first press", {{TapStep::press, 0}, {TapStep::release, 10}, {TapStep::press, 20}, {TapStep::release, 10}},
       {"tapUp@10", "tapUp@10"}},
      {"a far second press is a new first tap", clicks({clickAt(0, 10), clickAt(100, 130)}), {"tapUp@10", "tapUp@130"}},
      {"four quick clicks", clicks({clickAt(0), clickAt(100), clickAt(100), clickAt(100)}),
       {"tapUp@10", "doubleTapDown", "doubleTapUp", "doubleTap", "tripleTapDown", "tripleTapUp", "tripleTap", "tapUp@10"}},
      {"a far third press starts over", clicks({clickAt(0, 10), clickAt(100, 10), clickAt(100, 200)}),
       {"tapUp@10", "doubleTapDown", "doubleTapUp", "doubleTap", "tapUp@200"}},
      {"the secondary button", {{TapStep::secondaryPress, 0}, {TapStep::release, 10}}, {"refused"}},
      {"19 px on the second press cancels the double tap",
       clicks({clickAt(0), {{TapStep::press, 100}, {TapStep::move, 5, 29}, {TapStep::release, 5, 29}}, clickAt(100)}),
       {"tapUp@10", "doubleTapDown", "tapUp@10"}},
      {"18 px stays a double tap", clicks({clickAt(0), {{TapStep::press, 100}, {TapStep::move, 5, 28}, {TapStep::release, 5, 28}}}),
       {"tapUp@10", "doubleTapDown", "doubleTapUp", "doubleTap"}},
      {"a held press has no time limit", clicks({clickAt(0), {{TapStep::press, 100}, {TapStep::release, 2000}}}),
       {"tapUp@10", "doubleTapDown", "doubleTapUp", "doubleTap"}},
      {"a cancelled second press", clicks({clickAt(0), {{TapStep::press, 100}, {TapStep::cancel, 5}}, clickAt(100)}),
       {"tapUp@10", "doubleTapDown", "tapUp@10"}},
  };
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the whole list also catches callbacks that came in the wrong order or should not
    // have come.
    EXPECT_EQ(runTapScript(c.steps), c.expected);
  }
}

TEST(TapSequenceGestureRecognizerTest, FirstPressReportedDownIsCancelledWhenItMovesAway) {
  // The move from 10 to 40 is 30 px, more than a tap allows, so the press already reported down is
  // taken back with tapCancel and its release adds nothing.
  EXPECT_EQ(runTapScript({{TapStep::press, 0}, {TapStep::move, 5, 40}, {TapStep::release, 5, 40}}, true),
            (QStringList{"tapDown", "tapCancel"}));
  // The second press is reported as doubleTapDown alone: no second tapDown, and no tapCancel for
  // the first tap, which has already ended in tapUp.
  EXPECT_EQ(runTapScript(clicks({clickAt(0), clickAt(100)}), true),
            (QStringList{"tapDown", "tapUp@10", "doubleTapDown", "doubleTapUp", "doubleTap"}));
}

TEST(TapSequenceGestureRecognizerTest, RejectedPressEndsTheSequence) {
  // A drag took the second press: its release reports nothing.
  ManualGestureClock clock;
  TapSequenceGestureRecognizer recognizer(&clock);
  QStringList heard;
  recognizer.onTapUp = [&](const TapUpDetails&) { heard << "tapUp"; };
  recognizer.onDoubleTapUp = [&](const TapUpDetails&) { heard << "doubleTapUp"; };
  recognizer.addPointer({10, 10}, {10, 10}, Qt::LeftButton);
  recognizer.handleRelease({10, 10}, {10, 10});
  // A press 100 ms on, at the same place, would make a double tap, so only the rejection can keep
  // doubleTapUp out of the list.
  clock.advance(100);
  recognizer.addPointer({10, 10}, {10, 10}, Qt::LeftButton);
  recognizer.rejectGesture();
  recognizer.handleRelease({10, 10}, {10, 10});
  EXPECT_EQ(heard, QStringList{"tapUp"});
  // The count is back to zero, so the first tap is forgotten along with the rejected press.
  EXPECT_EQ(recognizer.registeredTaps(), 0);
}

}  // namespace
}  // namespace tellwick::editor
