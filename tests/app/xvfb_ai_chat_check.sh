#!/usr/bin/env bash
# The AI chat in the real binary on an X display, against the OpenAI fake of
# the loopback test backend that this script starts for itself
# (TELLWICK_TEST_AI_ORIGINS points the binary at it):
#   1. the tenant's test key is stored through "AI Settings" (OpenAI, "Save");
#   2. the seeded novel's first chapter opens in the editor, the binder is
#      hidden, and the editor menu's "AI Chat" opens the chat panel beside the
#      text; the first panel ever opens its context section, which "Context
#      options" folds;
#   3. a message typed into the panel and sent with Enter reaches the fake,
#      whose reply streams into the live bubble and ends as an assistant
#      message "via OpenAI"; a second one streams its first words
#      (ai-chat-streaming-<look>.png) and "Stop generating" keeps them as the
#      reply (editor-ai-chat-<look>.png); the panel's "Close" closes it;
#   (part "agent", with XVFB_PARTS) the mode chip turns the chat to Agent
#      mode; a message gets the fake's plan of three new documents
#      (ai-agent-plan-<look>.png), and "Apply 3 changes" runs it: each
#      document's result is listed and the loop ends with the fake's closing
#      reply, the plan's card still offering "Undo All", which takes the three
#      documents back to the trash and says it reverted no document's content
#      (ai-agent-undo-<look>.png with XVFB_SHOTS, ./dev shots);
#   4. at the window's least width (800 px, a compact editor) the menu's
#      "AI Chat" opens the panel in the bottom sheet with the same
#      conversation (editor-ai-chat-narrow-<look>.png), and Escape closes it
#      back to the editor.
# Controls are found by their accessible names (tests/app/atspi_quick_insert.py).
#
# Usage: tests/app/xvfb_ai_chat_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
#   XVFB_PARTS      the parts (default "chat agent"; CI: "chat")
#   XVFB_DEBUG      set: pictures of the steps in between too
# Exits 77 without the X tools, the accessibility bindings, the manuscript
# script or the test backend's packages.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_need_novel
xvfb_backend_ready || { echo "skipped: $skip_reason"; exit 77; }
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_backend
xvfb_scratch
xvfb_novel_manuscript
export TELLWICK_TEST_AI_ORIGINS="{\"openai\": \"$(tenant_field base_url)/ai/openai\"}"
openai_key=$(python3 -c "import json,sys; print(json.loads(sys.argv[1])['ai_keys']['openai'])" "$made_tenant")
completions=/ai/openai/v1/chat/completions
question="How does the first chapter open?"
follow_up="And where does it end?"
task="Add three scenes for the harbour night."
parts=" ${XVFB_PARTS:-chat agent} "

model_lists() { [ "$(requests_to GET /ai/openai/v1/models)" -ge 1 ]; }
asked() { [ "$(requests_to POST "$completions" "$1")" -ge 1 ]; }
shot() { cp "$scratch/parked.png" "$OUT/$1"; echo "   $OUT/$1"; }

# The fake's two replies: the first streams in a few steps and ends; the
# second stops after its first words (until long after the check), so the
# picture of a reply still arriving is taken at leisure and "Stop generating"
# ends it.
reply_scripts() {
  python3 -c '
import json, sys
first = ["The chapter opens", {"text": " at dusk on the harbour road,", "delay_ms": 300},
         {"text": " where Mara meets the lamplighter.", "delay_ms": 300},
         {"text": " The lamps come on one by one while the fog rolls in,", "delay_ms": 300},
         " and the first line sets the quiet, watchful tone."]
second = ["It ends at the lighthouse,", " with the keeper", {"text": " never heard", "delay_ms": 120000}]
for chunks in (first, second):
    print(json.dumps({"path": sys.argv[1], "method": "POST", "times": 1, "ai": {"chunks": chunks}}))' "$completions"
}

# The tool turn of Agent mode: three new documents in project $1, then the
# closing word of the turn that follows the plan's run.
plan_scripts() {
  python3 -c '
import json, sys
path, project = sys.argv[1:3]
calls = [{"id": "call_%d" % n, "name": "create_document",
          "arguments": {"projectId": project, "title": title, "content": "# " + title}}
         for n, title in enumerate(["The Harbour at Night", "The Lamplighter\u2019s Round", "Fog on the Quay"], 1)]
print(json.dumps({"path": path, "method": "POST", "times": 1,
                  "ai": {"content": "Here are three scenes for the harbour night.", "tool_calls": calls}}))
print(json.dumps({"path": path, "method": "POST", "times": 1, "ai": {"content": "The three scenes are in the binder."}}))' \
    "$completions" "$1"
}

for mode in ${XVFB_LOOKS:-light}; do
  echo "== the AI chat beside the editor with OpenAI's fake, $mode"
  xvfb_seeded "$mode" seed "$manuscript" chapter1
  project=$(sed -n 's/^project=//p' "$data/seed.txt")
  chapter=$(sed -n 's/^chapter1=//p' "$data/seed.txt")
  [ -n "$project" ] && [ -n "$chapter" ] || fail "the seed tool named no project or chapter"
  control POST "/tenants/$tenant/reset" '{}' >/dev/null

  # 1. The key, stored the way a writer stores it.
  export TELLWICK_TEST_START_ROUTE=/app/settings/ai
  start_app_sized "$data"
  atspi press "AI Provider" || fail "no \"AI Provider\" drop-down"
  sleep 0.5
  xdotool key Home Return
  atspi focus "API Key" || fail "no \"API Key\" field after choosing OpenAI"
  # The key store outlives a look: a key stored by the one before fills the field.
  xdotool key ctrl+a
  xdotool type --delay 5 "$openai_key"
  wait_until model_lists || fail "the fake saw no model list request"
  # The message shows for two seconds: looked for by the process that pressed.
  saved=0
  atspi press "Save" "AI settings saved" >/dev/null || saved=$?
  [ "$saved" -ne 1 ] || fail "no \"Save\""
  [ "$saved" -eq 0 ] || fail "the settings were not saved"
  stop_app

  # 2. The chapter in the editor, and the chat from the editor's menu.
  while read -r script; do control POST "/tenants/$tenant/scripts" "$script" >/dev/null; done < <(reply_scripts)
  export TELLWICK_TEST_START_ROUTE=/app/project/$project/editor/document/$chapter
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  # The binder out of the way, so the chat has its own width beside the text.
  atspi press "Hide Binder" || fail "the editor has no \"Hide Binder\""
  park_pointer
  cp "$scratch/parked.png" "$scratch/editor.png"
  debug_shot "ai-chat-editor-$mode.png"
  atspi press "More options" || fail "the editor has no \"More options\""
  atspi click-entry "AI Chat" || fail "the editor menu has no \"AI Chat\""
  atspi names "Message" "Start a conversation" >/dev/null || { park_pointer; debug_shot "ai-chat-no-panel-$mode.png"; fail "the chat panel did not open"; }
  # The first panel ever opens its context section (the first-use hint): folded for the conversation.
  atspi names "Include in context:" >/dev/null || fail "the first panel did not open its context section"
  atspi press "Context options" || fail "the panel has no \"Context options\""
  atspi gone "Include in context:" || fail "\"Context options\" left the context section open"

  # 3. A message and its streamed reply, finished; a second one stopped while it streams.
  atspi focus "Message" || fail "the message field takes no focus"
  xdotool type --delay 10 "$question"
  xdotool key Return
  wait_until asked "$question" || fail "the fake saw no chat request with the message"
  atspi names "via OpenAI" >/dev/null || { park_pointer; debug_shot "ai-chat-unfinished-$mode.png"; fail "the reply did not end as a message via OpenAI"; }
  atspi gone "Reply arriving" || fail "the live bubble stayed after the reply ended"
  atspi focus "Message" || fail "the message field takes no focus after the reply"
  xdotool type --delay 10 "$follow_up"
  xdotool key Return
  wait_until asked "$follow_up" || fail "the fake saw no chat request with the second message"
  atspi names "Reply arriving" "Stop generating" >/dev/null || fail "no live reply with \"Stop generating\""
  park_pointer
  shot "ai-chat-streaming-$mode.png"
  atspi press "Stop generating" || fail "no \"Stop generating\" to press"
  atspi gone "Reply arriving" || fail "\"Stop generating\" left the reply streaming"
  atspi names "Send" >/dev/null || fail "no \"Send\" after the reply stopped"
  park_pointer
  shot "editor-ai-chat-$mode.png"
  [ "$(requests_to POST "$completions")" -eq 2 ] || fail "the chat did not ask the fake exactly once per message"
  grep -q -- "$openai_key" "$data/ApplicationSupport/tellwick.log" && fail "the log holds the key"
  grep -q -- "lamplighter" "$data/ApplicationSupport/tellwick.log" && fail "the log holds the conversation"

  if [[ $parts == *" agent "* ]]; then
    while read -r script; do control POST "/tenants/$tenant/scripts" "$script" >/dev/null; done < <(plan_scripts "$project")
    atspi press "Chat" || fail "no mode chip \"Chat\""
    atspi names "Agent" >/dev/null || fail "the chip did not turn to Agent mode"
    atspi focus "Message" || fail "the message field takes no focus in Agent mode"
    xdotool type --delay 10 "$task"
    xdotool key Return
    atspi names "Apply 3 changes" >/dev/null || { park_pointer; debug_shot "ai-agent-no-plan-$mode.png"; fail "no plan of three changes"; }
    park_pointer
    shot "ai-agent-plan-$mode.png"
    atspi press "Apply 3 changes" || fail "no \"Apply 3 changes\" to press"
    atspi names "The three scenes are in the binder." >/dev/null || { park_pointer; debug_shot "ai-agent-unfinished-$mode.png"; fail "the tool loop did not end with the closing reply"; }
    [ "$(requests_to POST "$completions" "Fog on the Quay")" -ge 1 ] || fail "the plan's results did not go back to the model"
    echo "   a plan of three applied, its results sent back"
    # The run plan stays listed past the model's closing reply, with "Undo All".
    atspi names "Undo All" >/dev/null || { park_pointer; debug_shot "ai-agent-no-undo-$mode.png"; fail "the applied plan left no \"Undo All\""; }
    # "Undo All" takes the three documents back to the trash; the chat counts contents given back.
    park_pointer
    cp "$scratch/parked.png" "$scratch/applied.png"
    atspi press "Undo All" || fail "\"Undo All\" could not be pressed"
    atspi names "Undo completed. Reverted 0 document(s), 0 bookmark(s), 0 comment(s), and 0 entity change(s)." >/dev/null ||
      { park_pointer; debug_shot "ai-agent-undo-unsaid-$mode.png"; fail "\"Undo All\" did not say it was completed"; }
    if [ -n "${XVFB_SHOTS:-}" ]; then
      wait_until eval '[ "$(grab_window "$scratch/undone.png" && pixels_differ "$scratch/applied.png" "$scratch/undone.png")" -gt 2000 ]' ||
        fail "\"Undo All\" changed nothing"
      park_pointer
      shot "ai-agent-undo-$mode.png"
    fi
  fi

  atspi press "Close" || fail "the panel has no \"Close\""
  atspi gone "Message" || fail "\"Close\" left the panel open"
  park_pointer
  [ "$(pixels_differ "$scratch/editor.png" "$scratch/parked.png")" -lt 20000 ] || {
    debug_shot "ai-chat-not-closed-$mode.png"
    fail "\"Close\" did not return to the editor as it was"
  }
  echo "   streamed, finished and closed"

  # 4. The compact window: the panel in the bottom sheet, closed with Escape.
  xdotool windowsize --sync "$app_win" 800 800 || true
  park_pointer
  cp "$scratch/parked.png" "$scratch/narrow.png"
  atspi press "More options" || fail "the narrow editor has no \"More options\""
  atspi click-entry "AI Chat" || fail "the narrow editor menu has no \"AI Chat\""
  atspi names "Message" "via OpenAI" >/dev/null || { park_pointer; debug_shot "ai-chat-no-sheet-$mode.png"; fail "the sheet did not show the conversation"; }
  park_pointer
  shot "editor-ai-chat-narrow-$mode.png"
  atspi focus "Message" || fail "the sheet's message field takes no focus"
  xdotool key Escape
  atspi gone "Message" || fail "Escape left the sheet open"
  park_pointer
  [ "$(pixels_differ "$scratch/narrow.png" "$scratch/parked.png")" -lt 20000 ] || {
    debug_shot "ai-chat-sheet-not-closed-$mode.png"
    fail "Escape did not return to the editor as it was"
  }
  stop_app
  echo "   the narrow sheet, closed with Escape"
done
echo "ok"
