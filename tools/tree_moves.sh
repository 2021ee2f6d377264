#!/usr/bin/env bash
# The tree's moves to one library per feature folder, replayable: run at a repository root (after merging other
# branches) to move files still left in old places and rewrite every include
# of a moved file in src/, tests/ and bench/. Idempotent: a second run changes
# nothing. It does not edit CMake files: a library another branch adds in
# src/CMakeLists.txt becomes a tellwick_feature(<feature> [UI] DEPS ...) call
# (or joins an existing feature's library), and a test executable's DEPS name
# the feature libraries it tests. Check with tools/feature_graph.py after a
# configure.
set -euo pipefail
[ -d src ] && [ -d tests ] || { echo "run at the repository root" >&2; exit 1; }

# old → new, files (a trailing .* stands for every extension present).
FILES=(
  "src/features/editor/domain/content_counts src/features/documents/domain/content_counts"
  "src/features/editor/domain/style_definition src/features/documents/domain/style_definition"
  "src/features/editor/domain/usecases/document_json_writer src/features/documents/domain/usecases/document_json_writer"
  "src/features/editor/domain/usecases/document_markdown_writer src/features/documents/domain/usecases/document_markdown_writer"
  "src/features/editor/domain/usecases/document_serialization src/features/documents/domain/usecases/document_serialization"
  "src/features/editor/domain/usecases/markdown_parser src/features/documents/domain/usecases/markdown_parser"
  "src/features/editor/domain/usecases/stored_document_content src/features/documents/domain/usecases/stored_document_content"
  "src/features/editor/data/named_styles_repository src/features/documents/data/named_styles_repository"
  "src/core/utils/manuscript_order src/features/documents/domain/manuscript_order"
  "src/core/utils/font_resolver src/features/documents/domain/font_resolver"
  "src/features/binder/domain/document_entity src/features/documents/domain/document_entity"
  "src/features/binder/domain/document_status src/features/documents/domain/document_status"
  "src/features/binder/domain/document_type src/features/documents/domain/document_type"
  "src/features/binder/domain/folder_type src/features/documents/domain/folder_type"
  "src/features/binder/domain/format_inclusion src/features/documents/domain/format_inclusion"
  "src/features/binder/domain/section_type src/features/documents/domain/section_type"
  "src/features/editor/domain/editor_timers src/platform/time/timer_source"
  "src/features/projects/presentation/shell/stat_block_system src/features/quick_insert/domain/entities/stat_block_template"
  "src/features/shell/presentation/stat_block_system src/features/quick_insert/domain/entities/stat_block_template"
  "src/features/projects/domain/node_id src/features/documents/domain/node_id"
  "src/features/projects/domain/project_type src/features/documents/domain/project_type"
  "src/features/plotting/domain/services/story_template_scaffold_service src/features/projects/domain/services/story_template_scaffold_service"
  "src/features/workspace/domain/entities/design_theme_bridge src/features/export/domain/entities/design_theme_bridge"
  "src/features/binder/presentation/research_drop src/features/research/presentation/research_drop"
  "src/features/projects/presentation/shell/shell_style src/features/projects/presentation/shell_style"
  "src/features/shell/presentation/shell_style src/features/projects/presentation/shell_style"
  "src/features/projects/presentation/shell/dialog_parts src/features/projects/presentation/dialog_parts"
  "src/features/shell/presentation/dialog_parts src/features/projects/presentation/dialog_parts"
  "src/features/projects/presentation/shell/project_destination src/features/projects/presentation/project_destination"
  "src/features/shell/presentation/project_destination src/features/projects/presentation/project_destination"
  "src/features/projects/presentation/shell/modal_overlay src/features/projects/presentation/modal_overlay"
  "src/features/shell/presentation/modal_overlay src/features/projects/presentation/modal_overlay"
  "src/features/comments/presentation/comment_display src/features/comments/bloc/comment_display"
  "src/features/update/force_update_screen src/features/update/presentation/force_update_screen"
  "src/features/update/pwa_update_notifier src/features/update/presentation/pwa_update_notifier"
  "src/features/editor/presentation/side_panels/annotations_panel_cubit src/features/editor/bloc/annotations_panel_cubit"
  "tests/features/editor/custom_block_nodes_test tests/features/documents/custom_block_nodes_test"
  "tests/features/editor/document_json_writer_test tests/features/documents/document_json_writer_test"
  "tests/features/editor/document_markdown_writer_test tests/features/documents/document_markdown_writer_test"
  "tests/features/editor/document_read_fuzz_test tests/features/documents/document_read_fuzz_test"
  "tests/features/editor/document_serialization_test tests/features/documents/document_serialization_test"
  "tests/features/editor/markdown_parser_test tests/features/documents/markdown_parser_test"
  "tests/features/export/outside_programs tests/support/outside_programs"
  # The shared dialog frame, controls and styles: one UI kit in core/widgets.
  "src/features/projects/presentation/dialog_parts src/core/widgets/dialog_parts"
  "src/features/projects/presentation/elided_label src/core/widgets/elided_label"
  "src/features/projects/presentation/home_dialog src/core/widgets/home_dialog"
  "src/features/projects/presentation/home_form_dialogs src/core/widgets/home_form_dialogs"
  "src/features/projects/presentation/home_popup_menu src/core/widgets/home_popup_menu"
  "src/features/projects/presentation/home_style src/core/widgets/home_style"
  "src/features/projects/presentation/modal_overlay src/core/widgets/modal_overlay"
  "src/features/projects/presentation/painted_illustrations src/core/widgets/painted_illustrations"
  "src/features/projects/presentation/shell_style src/core/widgets/shell_style"
  # Code that sat a layer too low: the binder's history runs its commands over
  # the queries, the preview compile reads three features' repositories, and
  # value types that domain code names sat in data folders.
  "src/features/binder/domain/services/binder_history src/features/binder/data/binder_history"
  "src/features/export/domain/usecases/preview/preview_compile_service src/features/export/data/preview/preview_compile_service"
  "src/features/import/data/parsers/pattern_translation src/platform/text/pattern_translation"
  "src/features/ttrpg/data/services/compendium_picker_result src/features/ttrpg/domain/compendium_picker_result"
  "src/features/projects/data/templates/writing_layout_type src/features/projects/domain/writing_layout_type"
  "src/features/research/domain/research_bloc src/features/research/bloc/research_bloc"
)
# old → new, folders (every file below moves, also files added later).
DIRS=(
  "src/features/editor/domain/entities src/features/documents/domain/entities"
  "src/features/projects/presentation/shell src/features/shell/presentation"
  "src/core/di src/app"
  "src/features/comments/widgets src/features/comments/presentation"
  "tests/core/di tests/app"
  "src/features/binder/domain/commands src/features/binder/data/commands"
)

move() {
  local from=$1 to=$2
  mkdir -p "$(dirname "$to")"
  if git ls-files --error-unmatch "$from" >/dev/null 2>&1; then git mv -k "$from" "$to"; else mv "$from" "$to"; fi
}

SED=()
OLD=()  # old include prefixes, to touch only the files that name one
add_rule() { # include paths relative to src/ or tests/
  local old=${1#src/} new=${2#src/}
  old=${old#tests/}; new=${new#tests/}
  OLD+=("${old//./\\.}\"")
  SED+=(-e "s|^\([[:space:]]*#[[:space:]]*include[[:space:]]*\"\)${old//./\\.}\"|\1${new}\"|")
}
add_dir_rule() {
  local old=${1#src/} new=${2#src/}
  old=${old#tests/}; new=${new#tests/}
  OLD+=("${old//./\\.}/")
  SED+=(-e "s|^\([[:space:]]*#[[:space:]]*include[[:space:]]*\"\)${old//./\\.}/|\1${new}/|")
}

for pair in "${DIRS[@]}"; do
  read -r from to <<<"$pair"
  if [ -d "$from" ]; then
    while IFS= read -r f; do
      move "$f" "$to/${f#"$from"/}"
    done < <(find "$from" -type f | sort)
    find "$from" -depth -type d -empty -delete
  fi
  add_dir_rule "$from" "$to"
done
for pair in "${FILES[@]}"; do
  read -r from to <<<"$pair"
  for f in "$from".*; do
    [ -e "$f" ] || continue
    move "$f" "$to.${f##*.}"
  done
  for ext in h cpp; do add_rule "$from.$ext" "$to.$ext"; done
done
for pair in "${DIRS[@]}"; do
  read -r from _ <<<"$pair"
  [ -d "$from" ] && find "$from" -depth -type d -empty -delete
done

# The outside-programs runner is compiled once, into tellwick_test_support.
if [ -f tests/ui/export/route_outside_programs.cpp ]; then
  git rm -qf tests/ui/export/route_outside_programs.cpp 2>/dev/null || rm -f tests/ui/export/route_outside_programs.cpp
fi
# Folders the moves emptied.
find src tests -depth -type d -empty -delete

# A forward declaration of the editor's timer names would clash with their
# aliases: declare the platform's classes and the aliases instead.
fwd=()
while IFS= read -r -d '' f; do fwd+=("$f"); done < <(grep -rlZE '^class EditorTimer(Source)?;$' src tests bench || true)
if [ ${#fwd[@]} -gt 0 ]; then
  sed -i -e 's|^class EditorTimerSource;$|class TimerSource;\nusing EditorTimerSource = TimerSource;|' \
         -e 's|^class EditorTimer;$|class Timer;\nusing EditorTimer = Timer;|' "${fwd[@]}"
fi

# The one include written relative to its folder.
SED+=(-e 's|^#include "outside_programs\.h"|#include "support/outside_programs.h"|')

OLD+=('outside_programs\.h"')
pattern="^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($(IFS='|'; echo "${OLD[*]}"))"
hits=()
while IFS= read -r -d '' f; do hits+=("$f"); done < <(find src tests bench -type f \( -name '*.h' -o -name '*.cpp' \) -print0 \
  | xargs -0 -r grep -lZE "$pattern" || true)
if [ ${#hits[@]} -gt 0 ]; then sed -i "${SED[@]}" "${hits[@]}"; fi
echo "s73 rewrite: ${#hits[@]} files rewritten"
