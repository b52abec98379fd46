'use strict';

const fs = require('node:fs');
const path = require('node:path');
const crypto = require('node:crypto');
const Database = require('better-sqlite3');
const { seed, DEMO_ACCOUNTS } = require('./seed');
const { applySeedModules } = require('./lib/seed');

// Raise with every change to schema.sql: an older database then asks for --reset.
const SCHEMA_VERSION = '8';
const SCHEMA = fs.readFileSync(path.join(__dirname, 'schema.sql'), 'utf8');

function removeDatabaseFiles(file) {
  for (const suffix of ['', '-wal', '-shm', '-journal']) {
    fs.rmSync(file + suffix, { force: true });
  }
}

function hasSchema(db) {
  return Boolean(db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'settings'").get());
}

// Opens the database, building it from the seed when asked to or when it is
// new. The signing secret is made here, once per database. `modules` replaces
// the seed modules of sandbox/seeds/ (tests).
function openDatabase(file, { reset = false, now = new Date(), modules } = {}) {
  if (file !== ':memory:') {
    fs.mkdirSync(path.dirname(path.resolve(file)), { recursive: true });
    if (reset) removeDatabaseFiles(file);
  }
  const db = new Database(file);
  db.pragma('journal_mode = WAL');
  db.pragma('foreign_keys = ON');
  db.pragma('busy_timeout = 2000');

  if (!hasSchema(db)) {
    db.transaction(() => {
      db.exec(SCHEMA);
      const put = db.prepare('INSERT INTO settings (key, value) VALUES (?, ?)');
      put.run('schema_version', SCHEMA_VERSION);
      put.run('jwt_secret', crypto.randomBytes(48).toString('base64'));
      put.run('seeded_at', now.toISOString());
      seed(db, { now });
    })();
  } else {
    const row = db.prepare("SELECT value FROM settings WHERE key = 'schema_version'").get();
    if (!row || row.value !== SCHEMA_VERSION) {
      db.close();
      throw new Error(`database ${file} has another schema version; start once with --reset`);
    }
  }
  // Subsystems added since the database was built bring their tables and rows now.
  try {
    applySeedModules(db, { now, accounts: DEMO_ACCOUNTS, ...(modules ? { modules } : {}) });
  } catch (err) {
    db.close();
    throw err;
  }
  return db;
}

function setting(db, key) {
  const row = db.prepare('SELECT value FROM settings WHERE key = ?').get(key);
  return row ? row.value : null;
}

module.exports = { openDatabase, setting };
