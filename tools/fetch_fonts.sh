#!/usr/bin/env bash
# Puts the font families the application ships into assets/fonts/<Family>/:
# from Debian's font packages where they carry a family in good shape, and
# from pinned npm font packages for the rest. The copied files are not
# committed; this script (run by `./dev setup`) brings them back.
#
# Safe to run again: a family whose files are in place and whose source stamp
# (package and version) still matches is left alone, so a second run copies
# nothing and a changed pin or an upgraded Debian package refreshes only that
# family. Needs no terminal and no network beyond the npm registry.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
DEST=$ROOT/assets/fonts
STAMP=.source
WORK=""
KEEP=()
CHANGED=0

cleanup() {
  if [ -n "$WORK" ]; then rm -rf "$WORK"; fi
  rm -rf "$DEST"/.stage-*
}
trap cleanup EXIT

say() { printf 'fonts: %s\n' "$*"; }
die() { printf 'fonts: %s\n' "$*" >&2; exit 1; }

work_dir() {
  if [ -z "$WORK" ]; then WORK=$(mktemp -d "${TMPDIR:-/tmp}/tellwick-fonts.XXXXXX"); fi
}

# True when DIR holds every listed file and its stamp reads STAMP_TEXT.
up_to_date() {
  local dir=$1 stamp_text=$2; shift 2
  [ -f "$dir/$STAMP" ] || return 1
  [ "$(cat "$dir/$STAMP")" = "$stamp_text" ] || return 1
  local f
  for f in "$@"; do [ -s "$dir/$f" ] || return 1; done
  return 0
}

# A fresh folder beside the destination, so that moving it in is one rename.
stage_dir() {
  local staged=$DEST/.stage-$1
  rm -rf "$staged"
  mkdir -p "$staged"
  printf '%s\n' "$staged"
}

# Moves a fully staged family folder into place, so that an interrupted run
# never leaves a stamp beside missing files.
install_staged() {
  local family=$1 staged=$2 stamp_text=$3 source=$4
  printf '%s\n' "$stamp_text" >"$staged/$STAMP"
  rm -rf "${DEST:?}/$family"
  mv "$staged" "$DEST/$family"
  CHANGED=1
  say "$family: copied from $source"
}

# deb_family FAMILY PACKAGE SOURCE_DIR SOURCE_PREFIX EXT FACE...
# copies SOURCE_DIR/SOURCE_PREFIX-FACE.EXT to FAMILY/FAMILY-FACE.EXT; a FACE
# written FACE:NAME copies SOURCE_DIR/NAME.EXT instead.
deb_family() {
  local family=$1 package=$2 src_dir=$3 prefix=$4 ext=$5; shift 5
  KEEP+=("$family")
  local version
  version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null) ||
    die "$family needs the Debian package $package (./dev setup installs it)"
  local files=() face
  for face in "$@"; do files+=("$family-${face%%:*}.$ext"); done
  local stamp_text="$package $version: ${files[*]}"
  if up_to_date "$DEST/$family" "$stamp_text" "${files[@]}"; then return 0; fi

  local staged
  staged=$(stage_dir "$family")
  for face in "$@"; do
    local src=$src_dir/$prefix-$face.$ext
    case "$face" in *:*) src=$src_dir/${face#*:}.$ext ;; esac
    [ -s "$src" ] || die "$src is missing (is $package installed?)"
    cp "$src" "$staged/$family-${face%%:*}.$ext"
  done
  if [ -f "/usr/share/doc/$package/copyright" ]; then
    cp "/usr/share/doc/$package/copyright" "$staged/COPYRIGHT"
  fi
  install_staged "$family" "$staged" "$stamp_text" "$package $version"
}

# Unpacks one pinned npm package into the work folder (once per run) and
# leaves the folder holding its contents in UNPACKED.
UNPACKED=""
npm_unpack() {
  local spec=$1
  work_dir
  local out=$WORK/npm-${spec//[@\/]/_}
  UNPACKED=$out
  [ -d "$out/package" ] && return 0
  command -v npm >/dev/null 2>&1 || die "npm is needed to fetch $spec (./dev setup installs it)"
  mkdir -p "$out"
  local tarball
  tarball=$(npm pack --silent --pack-destination "$out" "$spec" </dev/null | tail -n 1) ||
    die "npm could not fetch $spec"
  if [ -z "$tarball" ] || [ ! -s "$out/$tarball" ]; then die "npm gave no package file for $spec"; fi
  tar -xzf "$out/$tarball" -C "$out"
}

# npm_family FAMILY SPEC SOURCE:DEST...
# copies package/SOURCE out of the npm package SPEC to FAMILY/DEST.
npm_family() {
  local family=$1 spec=$2; shift 2
  KEEP+=("$family")
  local files=() pair
  for pair in "$@"; do files+=("${pair#*:}"); done
  local stamp_text="npm $spec: ${files[*]}"
  if up_to_date "$DEST/$family" "$stamp_text" "${files[@]}"; then return 0; fi

  npm_unpack "$spec"
  local unpacked=$UNPACKED staged
  staged=$(stage_dir "$family")
  for pair in "$@"; do
    local src=$unpacked/package/${pair%%:*}
    [ -s "$src" ] || die "$spec has no ${pair%%:*}"
    cp "$src" "$staged/${pair#*:}"
  done
  if [ -f "$unpacked/package/LICENSE" ]; then cp "$unpacked/package/LICENSE" "$staged/LICENSE"; fi
  install_staged "$family" "$staged" "$stamp_text" "npm $spec"
}

# fontsource_family FAMILY ID VERSION FACE...
# The packages split each face by script; the Latin file covers Western
# European text and typographic punctuation. Their .woff files are used, not
# the .woff2 ones, which can register under another family name.
fontsource_family() {
  local family=$1 id=$2 version=$3; shift 3
  local pairs=() face weight style
  for face in "$@"; do
    case "$face" in
      Regular) weight=400 style=normal ;;
      Italic) weight=400 style=italic ;;
      Bold) weight=700 style=normal ;;
      BoldItalic) weight=700 style=italic ;;
      *) die "unknown face $face" ;;
    esac
    pairs+=("files/$id-latin-$weight-$style.woff:$family-$face.woff")
  done
  npm_family "$family" "@fontsource/$id@$version" "${pairs[@]}"
}

mkdir -p "$DEST"

FOUR=(Regular Italic Bold BoldItalic)

# Debian's EB Garamond has no bold italic; the toolkit slants the bold.
deb_family EBGaramond fonts-ebgaramond /usr/share/fonts/opentype/ebgaramond EBGaramond12 otf Regular Italic Bold
deb_family Inter fonts-inter /usr/share/fonts/opentype/inter Inter otf "${FOUR[@]}"
deb_family OpenSans fonts-open-sans /usr/share/fonts/truetype/open-sans OpenSans ttf "${FOUR[@]}"
deb_family ComicNeue fonts-comic-neue /usr/share/fonts/opentype/comic-neue ComicNeue otf "${FOUR[@]}"
deb_family OpenDyslexic fonts-opendyslexic /usr/share/fonts/opentype/opendyslexic OpenDyslexic otf "${FOUR[@]}"
deb_family JetBrainsMono fonts-jetbrains-mono /usr/share/fonts/truetype/jetbrains-mono JetBrainsMono ttf "${FOUR[@]}"
# The PDF builder's basic fonts, in place of the standard Helvetica family.
deb_family LiberationSans fonts-liberation2 /usr/share/fonts/truetype/liberation2 LiberationSans ttf "${FOUR[@]}"
# Set in place of Times New Roman, whose widths it keeps.
deb_family LiberationSerif fonts-liberation2 /usr/share/fonts/truetype/liberation2 LiberationSerif ttf "${FOUR[@]}"
# The glyphs of Chinese, Japanese and Korean text that the book's own face
# lacks (the PDF takes them from here when no installed font has them).
deb_family DroidSansFallback fonts-droid-fallback /usr/share/fonts/truetype/droid DroidSansFallback ttf \
  Regular:DroidSansFallbackFull
deb_family MaterialIcons fonts-material-design-icons-iconfont \
  /usr/share/fonts/truetype/material-design-icons-iconfont MaterialIcons ttf Regular

fontsource_family Merriweather merriweather 5.3.0 "${FOUR[@]}"
fontsource_family Lora lora 5.3.0 "${FOUR[@]}"
fontsource_family LibreBaskerville libre-baskerville 5.3.1 "${FOUR[@]}"
fontsource_family CrimsonPro crimson-pro 5.3.0 "${FOUR[@]}"
fontsource_family SourceSerif4 source-serif-4 5.3.1 "${FOUR[@]}"
fontsource_family Nunito nunito 5.3.0 "${FOUR[@]}"
fontsource_family AtkinsonHyperlegible atkinson-hyperlegible 5.3.0 "${FOUR[@]}"
fontsource_family Lexend lexend 5.3.0 Regular Bold
fontsource_family Cinzel cinzel 5.3.0 Regular Bold
# Debian's Courier Prime files all report the same style, so its bold and
# italic would collapse into one face.
fontsource_family CourierPrime courier-prime 5.3.0 "${FOUR[@]}"
npm_family MaterialIconsOutlined material-icons@1.13.14 \
  iconfont/material-icons-outlined.woff:MaterialIconsOutlined-Regular.woff

# A family dropped from the lists above leaves with its folder.
for dir in "$DEST"/*/; do
  [ -d "$dir" ] || continue
  name=$(basename "$dir")
  [ -f "$dir/$STAMP" ] || continue
  keep=0
  for k in "${KEEP[@]}"; do [ "$k" = "$name" ] && keep=1; done
  if [ "$keep" -eq 0 ]; then
    rm -rf "${dir:?}"
    CHANGED=1
    say "$name: removed"
  fi
done

# Each .woff also in its plain form beside it (the same tables, inflated once
# here): the application registers that one, in about half the time.
woffs=()
while IFS= read -r -d '' woff; do woffs+=("$woff"); done < <(find "$DEST" -name '*.woff' -print0 | sort -z)
if [ "${#woffs[@]}" -gt 0 ]; then python3 "$ROOT/tools/woff_to_sfnt.py" "${woffs[@]}" || die "a .woff file could not be unpacked"; fi

if [ "$CHANGED" -eq 0 ]; then say "all ${#KEEP[@]} families present"; fi
