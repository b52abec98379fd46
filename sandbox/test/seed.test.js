'use strict';

const { describe, it } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const Database = require('better-sqlite3');
const seedLib = require('../lib/seed');
const { openDatabase } = require('../db');
const { DEMO_ACCOUNTS } = require('../seed');
const { tempDb, tempFolder } = require('./helpers');

const NOW = new Date('2026-01-15T09:30:00.000Z');

describe('demo value generator', () => {
  it('gives the same values for the same seed and day, and other values for another seed', () => {
    const draw = (seed) => {
      const kit = seedLib.seedKit({ seed, now: NOW });
      return [kit.person(), kit.phone(), kit.kes(1000, 90000, 500), kit.dayBetween(-30, 0), kit.rand(), kit.shuffle([1, 2, 3, 4, 5])];
    };
    assert.deepEqual(draw('tenants'), draw('tenants'));
    assert.deepEqual(draw(42), draw(42));
    assert.notDeepEqual(draw('tenants'), draw('bills'));
  });

  it('draws values in their Kenyan forms and ranges', () => {
    const kit = seedLib.seedKit({ seed: 7, now: NOW });
    for (let i = 0; i < 300; i += 1) {
      const phone = kit.phone();
      assert.match(phone, /^254\d{9}$/);
      assert.ok(seedLib.MOBILE_PREFIXES.includes(phone.slice(3, 5)), phone);
      assert.match(kit.nationalId(), /^[23]\d{7}$/);
      const amount = kit.kes(5000, 85000, 500);
      assert.ok(amount >= 5000 && amount <= 85000 && amount % 500 === 0, String(amount));
      const n = kit.int(-2, 2);
      assert.ok(Number.isInteger(n) && n >= -2 && n <= 2);
      const d = kit.dayBetween(-10, -1);
      assert.ok(d >= '2026-01-05' && d <= '2026-01-14', d);
      const p = kit.person();
      assert.ok(seedLib.FIRST_NAMES.includes(p.first_name) && seedLib.LAST_NAMES.includes(p.last_name));
      assert.equal(p.full_name, `${p.first_name} ${p.last_name}`);
    }
  });

  it('writes dates around the anchor day and unique plain addresses', () => {
    const kit = seedLib.seedKit({ now: NOW });
    const days = [[0, '2026-01-15'], [-1, '2026-01-14'], [-15, '2025-12-31'], [17, '2026-02-01'], [-365, '2025-01-15']];
    for (const [offset, expected] of days) assert.equal(kit.day(offset), expected, String(offset));
    assert.equal(kit.at(0), '2026-01-15T09:30:00.000Z');
    assert.equal(kit.at(-90), '2026-01-15T08:00:00.000Z');
    assert.equal(kit.monthStart(0), '2026-01-01');
    assert.equal(kit.monthStart(-1), '2025-12-01');
    assert.equal(kit.monthStart(-13), '2024-12-01');
    assert.equal(kit.code('TNT', 42), 'TNT-0042');
    assert.equal(kit.code('HD', 7, 6), 'HD-000007');
    const addresses = [
      kit.email('Grace', 'Achieng', 'makaohomes.co.ke'),
      kit.email('Grace', 'Achieng', 'makaohomes.co.ke'),
      kit.email('Wanjirũ', "O'Neil-Kamau", 'makaohomes.co.ke'),
      kit.email('Grace', 'Achieng', 'other.co.ke'),
    ];
    assert.deepEqual(addresses, [
      'grace.achieng@makaohomes.co.ke', 'grace.achieng2@makaohomes.co.ke', 'wanjiru.oneilkamau@makaohomes.co.ke', 'grace.achieng@other.co.ke',
    ]);
  });
});

describe('inserting rows', () => {
  it('fills keys a row lacks with NULL, stores flags as 0 and 1 and refuses odd names', () => {
    const db = new Database(':memory:');
    db.exec('CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, active INTEGER)');
    const ids = seedLib.insertRows(db, 't', [{ name: 'Amina', active: true }, { phone: '254712345678', active: false }, { name: 'Brian' }]);
    assert.deepEqual(ids, [1, 2, 3]);
    assert.deepEqual(db.prepare('SELECT name, phone, active FROM t ORDER BY id').all(), [
      { name: 'Amina', phone: null, active: 1 }, { name: null, phone: '254712345678', active: 0 }, { name: 'Brian', phone: null, active: null },
    ]);
    assert.deepEqual(seedLib.insertRows(db, 't', []), []);
    assert.throws(() => seedLib.insertRows(db, 't; DROP TABLE t', [{ name: 'x' }]), /bad table name/);
    assert.throws(() => seedLib.insertRows(db, 't', [{ 'name) VALUES (1); --': 'x' }]), /bad column name/);
    db.close();
  });
});

describe('seed modules', () => {
  const mod = (name, after, extra = {}) => seedLib.defineSeed({ name, after, ...extra });

  it('orders modules after the ones they need, by name otherwise, and refuses broken graphs', () => {
    const names = (list) => seedLib.orderModules(list).map((m) => m.name);
    assert.deepEqual(names([mod('payments', ['bills']), mod('bills', ['tenants']), mod('tenants'), mod('assets')]), ['assets', 'tenants', 'bills', 'payments']);
    assert.throws(() => seedLib.orderModules([mod('a', ['b']), mod('b', ['a'])]), /depend on each other: a -> b -> a/);
    assert.throws(() => seedLib.orderModules([mod('a', ['gone'])]), /needs gone, which does not exist/);
    assert.throws(() => seedLib.orderModules([mod('a'), mod('a')]), /defined twice/);
    for (const bad of ['', 'Tenants', '1st', 'a b', '../x']) assert.throws(() => seedLib.defineSeed({ name: bad }), /bad module name/, bad);
  });

  it('loads the module files of a folder', () => {
    const dir = tempFolder('quorvel-seeds-');
    const lib = JSON.stringify(require.resolve('../lib/seed'));
    fs.writeFileSync(path.join(dir, 'b.js'), `module.exports = require(${lib}).defineSeed({ name: 'bills', after: ['tenants'] });`);
    fs.writeFileSync(path.join(dir, 'a.js'), `module.exports = require(${lib}).defineSeed({ name: 'tenants' });`);
    fs.writeFileSync(path.join(dir, 'notes.txt'), 'not a module');
    assert.deepEqual(seedLib.loadSeedModules(dir).map((m) => m.name), ['tenants', 'bills']);
    assert.deepEqual(seedLib.loadSeedModules(path.join(dir, 'missing')), []);
  });

  it('applies each module once per database with its tables, its rows and the demo ids, also to a database built before it', () => {
    const tenants = seedLib.defineSeed({
      name: 'tenants',
      schema: 'CREATE TABLE demo_tenants (id INTEGER PRIMARY KEY, agent_id INTEGER, user_id INTEGER, name TEXT, phone TEXT, moved_in TEXT)',
      run: ({ insert, kit, demo }) => {
        const rows = Array.from({ length: 6 }, (_, i) => {
          const p = kit.person();
          return { agent_id: demo.agentId, user_id: i === 0 ? demo.users.tenant : null, name: p.full_name, phone: kit.phone(), moved_in: kit.dayBetween(-400, -1) };
        });
        insert('demo_tenants', rows);
      },
    });
    const bills = seedLib.defineSeed({
      name: 'bills',
      after: ['tenants'],
      schema: 'CREATE TABLE demo_bills (id INTEGER PRIMARY KEY, tenant_id INTEGER REFERENCES demo_tenants(id), amount REAL, due TEXT)',
      run: ({ db, insert, kit }) => {
        const ids = db.prepare('SELECT id FROM demo_tenants ORDER BY id').all().map((r) => r.id);
        insert('demo_bills', ids.map((id) => ({ tenant_id: id, amount: kit.kes(8000, 60000, 500), due: kit.monthStart(1) })));
      },
    });

    const file = tempDb();
    let db = openDatabase(file, { now: NOW, modules: [] });
    assert.equal(db.prepare("SELECT value FROM settings WHERE key = 'seed_modules'").get(), undefined);
    db.close();

    db = openDatabase(file, { now: NOW, modules: [bills, tenants] });
    const tenantRows = db.prepare('SELECT * FROM demo_tenants ORDER BY id').all();
    assert.equal(tenantRows.length, 6);
    const grace = db.prepare('SELECT id, agent_id FROM users WHERE email = ?').get(DEMO_ACCOUNTS.find((a) => a.key === 'tenant').email);
    assert.equal(tenantRows[0].user_id, grace.id);
    assert.ok(tenantRows.every((r) => r.agent_id === grace.agent_id && /^254\d{9}$/.test(r.phone)));
    assert.equal(db.prepare('SELECT COUNT(*) AS n FROM demo_bills').get().n, 6);
    const record = JSON.parse(db.prepare("SELECT value FROM settings WHERE key = 'seed_modules'").get().value);
    assert.deepEqual(Object.keys(record), ['bills', 'tenants']);
    db.close();

    // Opening again applies nothing twice; a new module that fails leaves no table, no rows and no record behind.
    const broken = seedLib.defineSeed({
      name: 'broken',
      schema: 'CREATE TABLE demo_broken (id INTEGER PRIMARY KEY)',
      run: ({ insert }) => { insert('demo_broken', [{ id: 1 }]); throw new Error('bad rows'); },
    });
    assert.throws(() => openDatabase(file, { now: NOW, modules: [tenants, bills, broken] }), /bad rows/);
    const raw = new Database(file);
    assert.equal(raw.prepare("SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'demo_broken'").get().n, 0);
    assert.equal(raw.prepare('SELECT COUNT(*) AS n FROM demo_tenants').get().n, 6);
    assert.deepEqual(JSON.parse(raw.prepare("SELECT value FROM settings WHERE key = 'seed_modules'").get().value), record);
    raw.close();

    // Changed tables cannot be laid over the old ones; the same tables written otherwise can.
    const respaced = seedLib.defineSeed({ ...tenants, schema: `  ${tenants.schema.replace(/, /g, ',\n  ')}\n` });
    openDatabase(file, { now: NOW, modules: [respaced, bills] }).close();
    const changed = seedLib.defineSeed({ ...tenants, schema: tenants.schema.replace('moved_in TEXT', 'moved_in TEXT, notes TEXT') });
    assert.throws(() => openDatabase(file, { now: NOW, modules: [changed, bills] }),
      /the tables of seed module tenants changed since the database was built; start once with --reset/);

    // The same module on a fresh database gives the same rows.
    const again = openDatabase(':memory:', { now: NOW, modules: [tenants] });
    const strip = (rows) => rows.map(({ name, phone, moved_in }) => ({ name, phone, moved_in }));
    assert.deepEqual(strip(again.prepare('SELECT * FROM demo_tenants ORDER BY id').all()), strip(tenantRows));
    again.close();
  });
});

describe('core seed', () => {
  it('builds the same demo data on every run for the same day', () => {
    const dump = () => {
      const db = openDatabase(':memory:', { now: NOW, modules: [] });
      const out = {};
      for (const { name } of db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'settings' ORDER BY name").all()) {
        // Password hashes are salted afresh on every build.
        out[name] = db.prepare(`SELECT * FROM ${name} ORDER BY rowid`).all().map(({ password_hash: _hash, ...rest }) => rest);
      }
      db.close();
      return out;
    };
    const first = dump();
    assert.deepEqual(dump(), first);
    assert.deepEqual(first.users.map((u) => [u.email, u.user_type, u.mfa_enabled]), DEMO_ACCOUNTS.map((a) => [a.email, a.user_type, a.mfa ? 1 : 0]));
    assert.ok(first.activities.length > 0);
  });

  it('builds the same book on every run for the same day', () => {
    const book = () => {
      const db = openDatabase(':memory:', { now: NOW });
      const out = {};
      for (const name of ['bills', 'bill_items', 'bill_payments', 'tenant_credits', 'tenant_account_entries', 'cash_transactions', 'bank_transactions']) {
        out[name] = db.prepare(`SELECT * FROM ${name} ORDER BY rowid`).all();
      }
      db.close();
      return out;
    };
    const first = book();
    assert.ok(first.bills.length > 1000 && first.bill_payments.length > 1000);
    assert.deepEqual(book(), first);
  });
});
