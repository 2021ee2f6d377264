#!/usr/bin/env bash
# Comment notifications and the feedback sheet in the real binary on an X
# display, signed in against a tenant of the loopback test backend that this
# script starts for itself, over a library the seed tool writes:
#   1. signed out, a note sent from the project's "Send Feedback" waits on
#      this device; once the writer has signed in, the next start sends it to
#      the backend's feedback table;
#   2. the backend writes three notifications for the
#      writer, which sync brings in: the project's bell reads "3 unread
#      notifications";
#   3. the bell opens the list with "Mark all read" (notifications-<look>.png);
#      Escape closes it;
#   4. "Send Feedback" opens the sheet (feedback-sheet-<look>.png) without
#      outside buttons (no address is configured); Escape closes it; opened
#      again, a note is typed and sent: the backend's feedback table holds it
#      beside the first, both the writer's;
#   5. a second writer, made a member of the project, signs in on a device of
#      their own, selects the chapter's text and adds a comment (Ctrl+Alt+M);
#      the backend writes the owner a notification, and the owner, signed in
#      again, finds the bell one up ("4 unread notifications") and the list
#      naming the member's comment; let go by the owner, the member's
#      second comment is refused, and the member's Settings name it by the
#      chapter's title ("... (comment, change): not allowed for your account");
#      before that, the member's delete of the project from the home screen
#      says "Only the project's owner can delete it", sends no delete and
#      leaves the project live on the backend.
#
# Usage: tests/app/xvfb_notifications_check.sh [build-dir] [screenshot-dir]
#   XVFB_LOOKS      the looks (default "light"; ./dev shots: "light dark")
# Exits 77 without the X tools, pyatspi or the test backend's packages.
set -euo pipefail

# shellcheck source=tests/app/xvfb_common.sh
. "$(dirname "$0")/xvfb_common.sh"
xvfb_paths "$@"

xvfb_backend_ready secret-tool || { echo "skipped: $skip_reason"; exit 77; }
xvfb_need_atspi

xvfb_begin
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

xvfb_backend
xvfb_scratch
email=noticed@example.test
password=pass-word-3
session_key=backend_session
manuscript="$scratch/manuscript.md"
cat >"$manuscript" <<'MD'
# The First Road

Mara left the harbour before the bells. The road was wet and empty.
MD

# sql STATEMENT [PARAMS...]: plain SQL on the tenant's database, the rows back as JSON.
sql() {
  control POST "/tenants/$tenant/sql" "$(python3 -c 'import json, sys; print(json.dumps({"sql": sys.argv[1], "params": sys.argv[2:]}))' "$@")"
}
feedback_rows() {
  sql 'SELECT count(*) AS n FROM feedback WHERE user_id = $1' "$user_id" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["rows"][0]["n"])'
}
two_feedback_rows() { [ "$(feedback_rows)" -eq 2 ]; }
offline_note_sent() {
  [ "$(sql 'SELECT count(*) AS n FROM feedback WHERE user_id = $1 AND message = $2' "$user_id" "Written while offline" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["rows"][0]["n"])')" -eq 1 ]
}
seed_uploaded() { [ "$(requests_to POST /rest/v1/document_tags)" -ge 1 ]; }
# one_value STATEMENT [PARAMS...]: the column "v" of the statement's first row, or nothing.
one_value() {
  sql "$@" | python3 -c 'import json, sys; rows = json.load(sys.stdin)["rows"]; print(rows[0]["v"] if rows else "")'
}
member_email=kit@example.test
member_commented() {
  [ "$(one_value 'SELECT count(*) AS v FROM comments WHERE document_id = $1' "$document_id")" -ge 1 ]
}
text_has_keys() { [ "$(/usr/bin/python3 "$ROOT/tests/app/atspi_keyboard_walk.py" focused 2>/dev/null)" = "Document text" ]; }
second_comment_sent() { [ "$(requests_to POST /rest/v1/comments)" -ge 2 ]; }
owner_notified() {
  [ "$(one_value 'SELECT count(*) AS v FROM notifications WHERE user_id = $1 AND comment_id IS NOT NULL' "$user_id")" -ge 1 ]
}

for mode in ${XVFB_LOOKS:-light}; do
  echo "== notifications and the feedback sheet, $mode"
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}, \"cloud_sync_enabled\": {\"type\": \"bool\", \"value\": true}"
  control POST "/tenants/$tenant/reset" '{}' >/dev/null
  user_id=$(control POST "/tenants/$tenant/users" "{\"email\": \"$email\", \"password\": \"$password\", \"confirmed\": true}" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["id"])')
  TELLWICK_DATA_ROOT=$data "$BUILD/tests/tellwick_seed" seed "$manuscript" chapter1 >"$data/seed.txt" ||
    fail "the seed tool failed"
  secret-tool clear user "$session_key" 2>/dev/null || true

  # Signed out: the note waits on this device.
  start_app_sized "$data"
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  atspi press "Send Feedback" >/dev/null || fail "the top bar has no \"Send Feedback\""
  atspi focus "Message" >/dev/null || fail "the sheet's field cannot take the caret"
  xdotool type --delay 20 "Written while offline"
  atspi press "Submit Feedback" >/dev/null || fail "no \"Submit Feedback\" to press"
  atspi gone "Submit Feedback" 10 || fail "the sheet stayed after keeping the note"
  stop_app
  [ "$(feedback_rows)" -eq 0 ] || fail "a note written signed out reached the backend at once"

  # Signed in, then started again: the waiting note goes at that start.
  xvfb_sign_in "$data" "$email" "$password"
  atspi names "Project The Lantern Road" >/dev/null || fail "the signed-in home shows no project"
  stop_app
  start_app_sized "$data"
  wait_until offline_note_sent || fail "the note kept on this device did not reach the backend at the signed-in start"
  atspi names "Project The Lantern Road" >/dev/null || fail "the restarted home shows no project"
  # As the backend writes them for the writer: minutes, hours and days ago.
  for row in "3c9d2a10-5e4f-4a7b-8c6d-1e2f3a4b5d01|Rin commented on The First Road|Rin|5 minutes" \
             "3c9d2a10-5e4f-4a7b-8c6d-1e2f3a4b5d02|Jo replied to your comment|Jo|3 hours" \
             "3c9d2a10-5e4f-4a7b-8c6d-1e2f3a4b5d03|Sam mentioned you|Sam|2 days"; do
    IFS='|' read -r id title actor ago <<<"$row"
    sql "INSERT INTO notifications (id, user_id, type, title, body, actor_name, is_read, created_at) VALUES (\$1, \$2, 'externalComment', \$3, 'On chapter one', \$4, 0, to_char((now() - interval '$ago') AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'))" \
      "$id" "$user_id" "$title" "$actor" >/dev/null
  done
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the project card opened nothing"
  atspi names "3 unread notifications" >/dev/null || fail "the bell does not read \"3 unread notifications\""
  # The seeded library's first upload leaves a notice of the rows the backend
  # refused (the seed's tags): closed, so the pictures show only the sheets.
  wait_until seed_uploaded || true
  for _ in 1 2 3; do
    atspi gone Close 2 && break
    atspi press Close >/dev/null || true
  done
  park_pointer
  atspi press "3 unread notifications" >/dev/null || fail "the bell cannot be pressed"
  atspi names "Mark all read" >/dev/null || fail "the bell opened no list with \"Mark all read\""
  park_pointer
  cp "$scratch/parked.png" "$OUT/notifications-$mode.png"
  echo "   $OUT/notifications-$mode.png"
  xdotool key Escape
  atspi gone "Mark all read" 10 || fail "Escape did not close the notifications"

  atspi press "Send Feedback" >/dev/null || fail "the top bar has no \"Send Feedback\""
  atspi names "Submit Feedback" >/dev/null || fail "\"Send Feedback\" opened no sheet"
  # Built without feedback addresses: their placeholders send nobody anywhere, so no button offers them.
  atspi gone "Email us" 2 && atspi gone "Discord" 2 || fail "the sheet offers an outside address nobody configured"
  park_pointer
  cp "$scratch/parked.png" "$OUT/feedback-sheet-$mode.png"
  echo "   $OUT/feedback-sheet-$mode.png"
  xdotool key Escape
  atspi gone "Submit Feedback" 10 || fail "Escape did not close the feedback sheet"
  atspi press "Send Feedback" >/dev/null || fail "the sheet did not open again"
  atspi focus "Message" >/dev/null || fail "the sheet's field cannot take the caret"
  xdotool type --delay 20 "The bell is lovely"
  atspi press "Submit Feedback" >/dev/null || fail "no \"Submit Feedback\" to press"
  wait_until two_feedback_rows || fail "the note sent signed in is not in the backend's feedback table"
  atspi gone "Submit Feedback" 10 || fail "the sheet stayed after sending"
  stop_app

  # Once, in the first look: it adds no picture.
  [ -z "${member_checked:-}" ] || continue
  member_checked=1
  echo "== a member's comment on the owner's chapter rings the owner's bell, $mode"
  owner_data=$data
  project_id=$(one_value "SELECT id::text AS v FROM projects WHERE user_id = \$1 AND title = 'The Lantern Road'" "$user_id")
  [ -n "$project_id" ] || fail "the owner's project did not reach the backend"
  # The owner's chapter, as the owner's other device would have sent it (the seed's own rows keep
  # readable ids, which sync never sends).
  document_id=6b2f1d0a-4c3e-4d5f-9a8b-1c2d3e4f5a60
  document_title="The Quay"
  content='{"version":1,"nodes":[{"type":"paragraph","id":"q1","text":{"text":"The tide came in twice that night.","spans":[]}}]}'
  sql "INSERT INTO documents (id, project_id, title, content, document_type, sort_order, include_in_compile) VALUES (\$1, \$2, \$3, \$4, 'chapter', 0, 1)" \
    "$document_id" "$project_id" "$document_title" "$content" >/dev/null || fail "no chapter for the owner"
  member_id=$(control POST "/tenants/$tenant/users" "{\"email\": \"$member_email\", \"password\": \"$password\", \"confirmed\": true, \"metadata\": {\"display_name\": \"Kit\"}}" |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["id"])')
  control POST "/tenants/$tenant/members" "{\"project_id\": \"$project_id\", \"user_id\": \"$member_id\"}" >/dev/null
  # The member's own device: signed in, the shared project comes down with its first sync.
  xvfb_data_folder "\"app_theme_mode\": {\"type\": \"string\", \"value\": \"$mode\"}, \"cloud_sync_enabled\": {\"type\": \"bool\", \"value\": true}, \"auto_snapshot_enabled\": {\"type\": \"bool\", \"value\": false}"
  secret-tool clear user "$session_key" 2>/dev/null || true
  xvfb_sign_in "$data" "$member_email" "$password"
  atspi names "Project The Lantern Road" >/dev/null || fail "the member's home shows no shared project"
  # The member's delete of the owner's project is refused on the home screen, and the project stays.
  atspi press "Project actions for The Lantern Road" >/dev/null || fail "the member's card has no actions"
  # The card's menu is drawn, not a QMenu: its last entry, "Delete", is one Up away.
  wait_settled "$scratch/after.png"
  xdotool key Up Return
  atspi names "Delete project" >/dev/null || { park_pointer; debug_shot "notifications-member-menu-$mode.png"; fail "the card's menu opened no \"Delete project\" question"; }
  atspi press "push button::Delete" "Only the project's owner can delete it" >/dev/null ||
    { park_pointer; debug_shot "notifications-member-delete-$mode.png"; fail "the member's delete did not say \"Only the project's owner can delete it\""; }
  atspi names "Project The Lantern Road" >/dev/null || fail "the member's refused delete took the card away"
  stop_app
  export TELLWICK_TEST_START_ROUTE="/app/project/$project_id/editor/document/$document_id"
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  # Into the chapter's text, all of it selected, then "Add comment" by its keys.
  read -r x y w h < <(window_geometry)
  xdotool mousemove --sync $((x + ${TEXT_X:-640})) $((y + ${TEXT_Y:-300})) click 1
  wait_until text_has_keys || fail "a click into the chapter left the keys outside its text"
  xdotool key ctrl+a
  xdotool key ctrl+alt+m
  atspi names Save >/dev/null || { park_pointer; debug_shot "notifications-no-comment-dialog-$mode.png"; fail "Ctrl+Alt+M opened no comment dialog"; }
  xdotool type --delay 20 "The bridge scene runs long"
  atspi press Save >/dev/null || fail "the comment dialog has no \"Save\" to press"
  wait_until member_commented || fail "the member's comment did not reach the backend"
  # Sent after the refused delete, the comment went up with nothing of a delete before it.
  [ "$(requests_to DELETE /rest/v1/documents)" -eq 0 ] && [ "$(requests_to DELETE /rest/v1/projects)" -eq 0 ] ||
    fail "the member's refused delete sent deletes to the backend"
  [ "$(one_value "SELECT count(*)::text AS v FROM projects WHERE id = \$1 AND deleted_at IS NULL" "$project_id")" = 1 ] ||
    fail "the owner's project left the live ones after the member's refused delete"
  wait_until owner_notified || fail "the backend wrote no notification for the owner"
  # The owner lets the member go: a second comment is refused, kept on the member's device and named,
  # under Settings, by the chapter's title, with why.
  sql 'DELETE FROM tw_members WHERE user_id = $1' "$member_id" >/dev/null
  xdotool key ctrl+alt+m
  atspi names Save >/dev/null || fail "Ctrl+Alt+M opened no second comment dialog"
  xdotool type --delay 20 "One more thought"
  atspi press Save >/dev/null || fail "the second comment dialog has no \"Save\" to press"
  wait_until second_comment_sent || fail "the member's second comment was never sent"
  sleep 2
  stop_app
  export TELLWICK_TEST_START_ROUTE=/app/settings
  start_app_sized "$data"
  unset TELLWICK_TEST_START_ROUTE
  atspi names "Send Again $document_title (comment, change): not allowed for your account" >/dev/null ||
    { park_pointer; debug_shot "notifications-member-skipped-$mode.png"; fail "Settings does not name the refused comment by its chapter"; }
  stop_app
  # The owner's device again: the bell counts the new one, and the list names who commented where.
  secret-tool clear user "$session_key" 2>/dev/null || true
  xvfb_sign_in "$owner_data" "$email" "$password"
  open_project_card "The Lantern Road" "${CARD_X:-160}" "${CARD_Y:-220}" || fail "the owner's project card opened nothing"
  # The three the backend wrote earlier are still unread beside it.
  atspi names "4 unread notifications" >/dev/null || fail "the owner's bell does not read \"4 unread notifications\""
  atspi press "4 unread notifications" >/dev/null || fail "the owner's bell cannot be pressed"
  atspi names "Unread: Kit commented on $document_title. The bridge scene runs long" >/dev/null ||
    { park_pointer; debug_shot "notifications-owner-list-$mode.png"; fail "the owner's list does not name the member's comment"; }
  stop_app
  echo "   the member's comment reached the owner's bell"
done
echo "ok"
