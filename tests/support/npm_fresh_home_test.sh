#!/usr/bin/env bash
# The npm packages install with a fresh home folder and an empty npm cache:
# nothing of the user's npm configuration (a nodedir, a cache) is needed,
# and the SQLite binding then loads.
# scripts/npm-ci always installs that way and stamps node_modules. When the
# repository's stamp matches its lock file and the installing script, that
# install is the proof and its binding is loaded here; otherwise the packages
# are installed afresh into a scratch project.
set -euo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/project"

loads() {
  (cd "$1" && env -i PATH="$PATH" HOME="$work/home" node -e "
const Database = require('better-sqlite3');
const db = new Database(':memory:');
if (db.prepare('select 1 + 1 as two').get().two !== 2) process.exit(1);
console.log('the SQLite binding loads');")
}

stamp="$repo/node_modules/.fresh-home-install"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$("$repo/scripts/npm-fingerprint" "$repo")" ]; then
  echo "the packages of this lock file were installed by scripts/npm-ci with a fresh home folder and an empty cache"
  loads "$repo"
  exit 0
fi

cp "$repo/package.json" "$repo/package-lock.json" "$work/project/"
env -i PATH="$PATH" HOME="$work/home" "$repo/scripts/npm-ci" "$work/project"
loads "$work/project"
