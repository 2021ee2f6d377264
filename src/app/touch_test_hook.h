#pragma once

// The checks of the real binary touch it through this hook (test-hook
// builds only): Xvfb has no touch devices, so with TELLWICK_TEST_TOUCH_SOCKET
// set the application registers a touchscreen of its own and reads lines
// from a local socket of that name: "press <id> <x> <y>", "move <id> <x> <y>",
// "release <id> <x> <y>" (window logical pixels), each sent as a touch event
// on the active window; "scroll", answered with the vertical scroll offset
// of the largest document view shown; "widget <name>" with a shown widget's
// rectangle, "button <label>" and "label <text>" with a shown button's or
// label's centre, "text <words>" with the middle of those words in a shown
// read-only view (or "none"), "editortext <words>" with those words' screen
// rectangle in the shown editor (or "none"); "tooltip" with the text of the
// tooltip shown (or "none"); "focus" with the object names of the focused
// widget and its parent (or "none"); "state" with whether an editor
// shows and a modal or pop-up is up; "binder" with the shown document rows
// of the binder; "buttons <name>" with the shown buttons inside a widget;
// "nativebuttons <name>" with the bare native push and tool buttons in it;
// "ground" with the colour a centred in-window dialog's card is filled with;
// "shortcuts" with every key combination the Keyboard Shortcuts dialog
// lists; "sync", answered once the input sent before it has been handled.
// With TELLWICK_TEST_QUERY_SOCKET in its place the same socket answers the
// queries only, and no touchscreen is registered (one changes the editor's
// mode): a check that clicks with the real pointer asks where to click.
// Every line is answered, "ok" or "error <why>".

class QWidget;

namespace tellwick {

// Nothing unless the variable names a socket; `window` is the fallback when no window is active.
void startTouchTestHook(QWidget* window);

}  // namespace tellwick
