#!/usr/bin/env bash
# Removes the installation in PREFIX (default ~/.local) that `cmake --install` made
# (scripts/install.sh): exactly the files its record lists
# (PREFIX/lib/orvanta/install_manifest.txt), then the folders that this leaves empty. The
# settings file orvanta.ini, which the program writes beside itself, is never removed, and
# so neither is its folder.
#   scripts/uninstall.sh [PREFIX]
set -euo pipefail
prefix=${1:-$HOME/.local}
record=$prefix/lib/orvanta/install_manifest.txt
if [ ! -f "$record" ]; then
  echo "no installation of orvanta in $prefix ($record is missing)" >&2
  exit 1
fi

# One path relative to the prefix per line; blank lines mean nothing.
files=()
while IFS= read -r line || [ -n "$line" ]; do
  if [ -n "$line" ]; then files+=("$line"); fi
done <"$record"
# Every entry is checked before anything is removed: a record naming a path outside the
# prefix removes nothing.
for file in "${files[@]}"; do
  case "/$file/" in
    //* | */../* | */./*)
      echo "$record: \"$file\" is not a path inside $prefix; nothing removed" >&2
      exit 1
      ;;
  esac
done

folders=()
for file in "${files[@]}"; do
  path=$prefix/$file
  if [ "$(basename "$file")" = orvanta.ini ]; then continue; fi
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    echo "$path is a folder now; left alone" >&2
  elif [ -e "$path" ] || [ -L "$path" ]; then
    rm -f -- "$path"
    echo "removed $path"
  fi
  folders+=("$(dirname "$file")")
done
# Each file's folder and the folders above it, up to the prefix, while they are empty.
for folder in "${folders[@]}"; do
  while [ "$folder" != . ] && rmdir -- "$prefix/$folder" 2>/dev/null; do
    folder=$(dirname "$folder")
  done
done
# An icon cache in the theme's folder stops counting once the folder is newer than it (as
# the install does).
touch -c -- "$prefix/share/icons/hicolor"
