'use strict';

const fs = require('node:fs');
const path = require('node:path');

// Seed helpers: a deterministic generator of demo values (Kenyan names,
// 254-form phone numbers, KES amounts, dates around the day the database is
// built) and seed modules, so each subsystem brings its own tables and rows in
// one file under sandbox/seeds/ without touching the core seed.

// Small deterministic generator (mulberry32) so every reset gives the same figures.
function prng(seedValue) {
  let a = seedValue >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// FNV-1a, to give each module its own stream: adding one leaves the others' rows as they were.
function hashText(text) {
  let h = 0x811c9dc5;
  for (const b of Buffer.from(String(text), 'utf8')) h = Math.imul(h ^ b, 0x01000193) >>> 0;
  return h;
}

const FIRST_NAMES = [
  'Amina', 'Wanjiku', 'Achieng', 'Atieno', 'Akinyi', 'Njeri', 'Wambui', 'Nyambura', 'Chebet', 'Jepkosgei',
  'Mumbua', 'Mwende', 'Nafula', 'Naliaka', 'Zawadi', 'Halima', 'Fatuma', 'Mercy', 'Faith', 'Grace',
  'Esther', 'Lucy', 'Joyce', 'Brian', 'Kevin', 'Dennis', 'Collins', 'Kiprono', 'Kibet', 'Baraka',
  'Juma', 'Hassan', 'Omar', 'Peter', 'Joseph', 'James', 'Samuel', 'Daniel', 'Stephen', 'Moses',
];
const LAST_NAMES = [
  'Wanjiru', 'Otieno', 'Kamau', 'Achieng', 'Mwangi', 'Njoroge', 'Odhiambo', 'Ochieng', 'Kiprotich', 'Cheruiyot',
  'Mutua', 'Musyoka', 'Wambua', 'Wafula', 'Barasa', 'Simiyu', 'Wekesa', 'Omondi', 'Onyango', 'Kariuki',
  'Githinji', 'Maina', 'Ndungu', 'Kimani', 'Njenga', 'Chege', 'Nyaga', 'Mugo', 'Mohamed', 'Abdi',
  'Ali', 'Juma', 'Kiptoo', 'Rotich', 'Langat', 'Korir', 'Koech', 'Nyambane', 'Moraa', 'Kerubo',
];
const TOWNS = ['Nairobi', 'Mombasa', 'Kisumu', 'Nakuru', 'Eldoret', 'Thika', 'Kiambu', 'Machakos', 'Nyeri', 'Kakamega'];
const ESTATES = ['Kilimani', 'Westlands', 'Kileleshwa', 'Lavington', 'South B', 'South C', 'Langata', 'Ruaka', 'Syokimau', 'Nyali', 'Kahawa', 'Embakasi'];
// Mobile prefixes after 254: Safaricom 70-72, 74, 79 and 11; Airtel 73, 75, 78; Telkom 77.
const MOBILE_PREFIXES = ['70', '71', '72', '74', '79', '11', '73', '75', '78', '77'];

const MINUTE = 60_000;
const DAY = 24 * 60 * MINUTE;

// Demo values drawn from one seeded stream. `now` anchors the dates: day(0)
// is the day the database is built, at(-30) half an hour before it was.
function seedKit({ seed = 20250101, now = new Date() } = {}) {
  const rand = prng(typeof seed === 'number' ? seed : hashText(seed));
  const today = Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate());
  const usedEmails = new Set();
  const int = (min, max) => min + Math.floor(rand() * (max - min + 1));
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const digits = (n) => Array.from({ length: n }, () => String(int(0, 9))).join('');
  const ascii = (s) => s.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().replace(/[^a-z0-9]+/g, '');

  const kit = {
    rand,
    int,
    pick,
    chance: (p) => rand() < p,
    shuffle(list) {
      const out = list.slice();
      for (let i = out.length - 1; i > 0; i -= 1) {
        const j = Math.floor(rand() * (i + 1));
        [out[i], out[j]] = [out[j], out[i]];
      }
      return out;
    },
    person() {
      const first = pick(FIRST_NAMES);
      const last = pick(LAST_NAMES);
      return { first_name: first, last_name: last, full_name: `${first} ${last}` };
    },
    // first.last@domain, numbered when the address was already given out.
    email(first, last, domain = 'example.co.ke') {
      const local = [ascii(first), ascii(last)].filter(Boolean).join('.') || 'user';
      let address = `${local}@${domain}`;
      for (let n = 2; usedEmails.has(address); n += 1) address = `${local}${n}@${domain}`;
      usedEmails.add(address);
      return address;
    },
    // A Kenyan mobile number in the 254 form: twelve digits.
    phone: () => `254${pick(MOBILE_PREFIXES)}${digits(7)}`,
    nationalId: () => `${int(2, 3)}${digits(7)}`,
    town: () => pick(TOWNS),
    estate: () => pick(ESTATES),
    // A KES amount from min to max in steps (whole shillings by default).
    kes(min, max, step = 1) {
      return min + step * int(0, Math.floor((max - min) / step));
    },
    // "TNT-0042"
    code: (prefix, n, width = 4) => `${prefix}-${String(n).padStart(width, '0')}`,
    // "yyyy-MM-dd" offset days from the anchor day (negative is earlier).
    day: (offset = 0) => new Date(today + offset * DAY).toISOString().slice(0, 10),
    dayBetween: (from, to) => kit.day(int(from, to)),
    // ISO date-time offset minutes from the anchor instant.
    at: (offsetMinutes = 0) => new Date(now.getTime() + offsetMinutes * MINUTE).toISOString(),
    // First day of the month `offset` months from the anchor's month.
    monthStart: (offset = 0) => new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() + offset, 1)).toISOString().slice(0, 10),
  };
  return kit;
}

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

function identifier(name, what) {
  if (!IDENTIFIER.test(name)) throw new Error(`seed: bad ${what} name ${JSON.stringify(name)}`);
  return name;
}

// Inserts rows into a table and returns their ids in order. Rows may differ
// in their keys; a key a row lacks is NULL there.
function insertRows(db, table, rows) {
  if (rows.length === 0) return [];
  const cols = [...new Set(rows.flatMap((r) => Object.keys(r)))].map((c) => identifier(c, 'column'));
  const stmt = db.prepare(`INSERT INTO ${identifier(table, 'table')} (${cols.join(', ')}) VALUES (${cols.map(() => '?').join(', ')})`);
  const values = new Array(cols.length);
  return rows.map((r) => {
    for (let i = 0; i < cols.length; i += 1) {
      const v = r[cols[i]];
      values[i] = v === undefined ? null : typeof v === 'boolean' ? Number(v) : v;
    }
    return Number(stmt.run(values).lastInsertRowid);
  });
}

// A seed module: `schema` (SQL creating its tables) and `run(ctx)` adding its
// rows; `after` names modules whose rows it needs.
function defineSeed({ name, after = [], schema = '', run = () => {} }) {
  if (typeof name !== 'string' || !/^[a-z][a-z0-9_-]*$/.test(name)) throw new Error(`seed: bad module name ${JSON.stringify(name)}`);
  if (typeof run !== 'function') throw new Error(`seed module ${name}: run must be a function`);
  return Object.freeze({ name, after: [...after], schema, run });
}

// Orders modules so each follows the ones it names in `after`; otherwise by name.
function orderModules(modules) {
  const byName = new Map();
  for (const m of modules) {
    if (byName.has(m.name)) throw new Error(`seed module ${m.name} is defined twice`);
    byName.set(m.name, m);
  }
  const out = [];
  const state = new Map();
  const visit = (m, trail) => {
    if (state.get(m.name) === 'done') return;
    if (state.get(m.name) === 'visiting') throw new Error(`seed modules depend on each other: ${[...trail, m.name].join(' -> ')}`);
    state.set(m.name, 'visiting');
    for (const dep of [...m.after].sort()) {
      if (!byName.has(dep)) throw new Error(`seed module ${m.name} needs ${dep}, which does not exist`);
      visit(byName.get(dep), [...trail, m.name]);
    }
    state.set(m.name, 'done');
    out.push(m);
  };
  for (const m of [...modules].sort((a, b) => (a.name < b.name ? -1 : 1))) visit(m, []);
  return out;
}

const MODULE_DIR = path.join(__dirname, '..', 'seeds');

function loadSeedModules(dir = MODULE_DIR) {
  if (!fs.existsSync(dir)) return [];
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.js')).sort();
  return orderModules(files.map((f) => require(path.join(dir, f))));
}

// The ids of the demo agency and accounts, read back from the database so a
// module applied to an older database finds them too.
function demoIds(db, accounts) {
  const agency = db.prepare('SELECT id FROM agencies ORDER BY id LIMIT 1').get();
  const users = {};
  const find = db.prepare('SELECT id FROM users WHERE email = ?');
  for (const a of accounts) {
    const row = find.get(a.email);
    if (row) users[a.key] = row.id;
  }
  return { agentId: agency ? agency.id : null, users };
}

// Name -> fingerprint of the schema of each module the database has had.
function appliedModules(db) {
  const row = db.prepare("SELECT value FROM settings WHERE key = 'seed_modules'").get();
  return row ? JSON.parse(row.value) : {};
}

const fingerprint = (m) => hashText(m.schema.replace(/\s+/g, ' ').trim()).toString(16).padStart(8, '0');

// Applies each module the database has not had yet, in order, each in its own
// transaction, and records it so a restart does not apply it again. A module
// whose tables changed since then cannot be applied over the old ones.
function applySeedModules(db, { modules = loadSeedModules(), now = new Date(), accounts = [] } = {}) {
  const done = appliedModules(db);
  const applied = [];
  for (const m of orderModules(modules)) {
    if (Object.hasOwn(done, m.name)) {
      if (done[m.name] !== fingerprint(m)) {
        throw new Error(`the tables of seed module ${m.name} changed since the database was built; start once with --reset`);
      }
      continue;
    }
    db.transaction(() => {
      if (m.schema) db.exec(m.schema);
      m.run({
        db,
        now,
        kit: seedKit({ seed: m.name, now }),
        demo: demoIds(db, accounts),
        insert: (table, rows) => insertRows(db, table, rows),
      });
      const record = { ...done, [m.name]: fingerprint(m) };
      db.prepare(`INSERT INTO settings (key, value) VALUES ('seed_modules', ?)
        ON CONFLICT (key) DO UPDATE SET value = excluded.value`).run(JSON.stringify(record, Object.keys(record).sort()));
      done[m.name] = record[m.name];
    })();
    applied.push(m.name);
  }
  return applied;
}

module.exports = {
  prng, hashText, seedKit, insertRows, defineSeed, orderModules, loadSeedModules, applySeedModules, demoIds,
  FIRST_NAMES, LAST_NAMES, MOBILE_PREFIXES,
};
