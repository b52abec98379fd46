#!/usr/bin/env bash
# The npm packages install with a fresh home folder and an empty npm cache:
# nothing of the user's npm configuration (a nodedir, a cache) is needed,
# and the SQLite binding then loads.
set -euo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/project"
cp "$repo/package.json" "$repo/package-lock.json" "$work/project/"
env -i PATH="$PATH" HOME="$work/home" npm_config_cache="$work/cache" \
  "$repo/scripts/npm-ci" "$work/project"
cd "$work/project"
env -i PATH="$PATH" HOME="$work/home" node -e "
const Database = require('better-sqlite3');
const db = new Database(':memory:');
if (db.prepare('select 1 + 1 as two').get().two !== 2) process.exit(1);
console.log('the SQLite binding loads');"
if [ -d "$work/home/.cache/node-gyp" ]; then
  echo "node-gyp downloaded Node headers into the home folder" >&2
  exit 1
fi
