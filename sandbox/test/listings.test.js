'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const Database = require('better-sqlite3');
const { request, startSandbox, login, ACCOUNTS } = require('./helpers');

let sb;
before(async () => { sb = await startSandbox(); });
after(() => sb.stop());

const BASE = '/api/public/available-houses';
const get = (path, token) => request(sb, 'GET', `${BASE}${path}`, { token });
const post = (path, body) => request(sb, 'POST', `${BASE}${path}`, { body });
const listings = async (query = {}) => {
  const res = await get(`?${new URLSearchParams(query)}`);
  assert.equal(res.status, 200, res.text);
  return res.body.data.data;
};
const code = async (query) => {
  const res = await request(sb, 'GET', `/__sandbox/last-code?${new URLSearchParams(query)}`);
  assert.equal(res.status, 200, res.text);
  return res.body.data.code;
};
const wrong = (c) => String((Number(c) + 1) % 1_000_000).padStart(6, '0');

describe('public listings', () => {
  it('answers without a token, with a bad token and with a signed-in token alike', async () => {
    const anonymous = await get('');
    const bad = await get('', 'not-a-token');
    const staff = await login(sb, ACCOUNTS.admin);
    const signedIn = await get('', staff.accessToken);
    for (const res of [anonymous, bad, signedIn]) assert.equal(res.status, 200, res.text);
    const ids = (res) => res.body.data.data.map((l) => l.id);
    assert.deepEqual(ids(bad), ids(anonymous));
    assert.deepEqual(ids(signedIn), ids(anonymous));
    assert.equal((await get('/filter-options', 'expired.token.here')).status, 200);
  });

  it('lists active properties with vacant units, shaped for the guest pages', async () => {
    const all = await listings();
    assert.ok(all.length >= 30, `only ${all.length} listings`);
    assert.ok(new Set(all.map((l) => l.property.address.county)).size >= 6);
    for (const l of all) {
      assert.equal(l.id, l.property.id);
      assert.equal(l.agent.name, 'Makao Homes');
      assert.ok(l.availability.units.length > 0);
      assert.equal(l.availability.vacant_units, l.availability.units.length);
      assert.ok(l.availability.units.every((u) => u.status === 'vacant'));
      // A unit without a rent yet does not set the starting rent.
      const rents = l.availability.units.map((u) => u.rent_amount).filter((r) => r !== null);
      assert.equal(l.pricing.starting_rent, rents.length ? Math.min(...rents) : null);
      for (const f of l.property.public_files) {
        assert.match(f.url, /^http:\/\/127\.0\.0\.1:\d+\/storage\/property-files\/.+signature=/);
        assert.ok(Number(new URL(f.url).searchParams.get('expires')) > Date.now() + 50 * 60_000);
      }
    }
    assert.ok(all.some((l) => !l.property.profile_photo && l.property.public_files.length === 0), 'one listing has no picture');
    assert.ok(all.some((l) => l.availability.units.some((u) => u.profile_photo)), 'some units have a photo');
    assert.ok(all.some((l) => l.property.public_files.some((f) => f.file_type === 'application/pdf')), 'a public floor plan');
    // Public photos are served through their signed address; private files are never listed.
    const photo = all.find((l) => l.property.profile_photo).property.profile_photo;
    const img = await request(sb, 'GET', photo);
    assert.equal(img.status, 200);
    assert.equal(img.headers.get('content-type'), 'image/png');
  });

  it('filters by place in any letter case, type, unit type and each bound', async () => {
    const all = await listings();
    const nairobi = await listings({ county: 'nairobi' });
    assert.ok(nairobi.length > 0);
    assert.ok(nairobi.every((l) => l.property.address.county === 'Nairobi'));
    const town = nairobi[0].property.address.city;
    assert.ok((await listings({ county: 'Nairobi', city: town.toUpperCase() })).every((l) => l.property.address.city === town));
    const type = all[0].property.type;
    assert.ok((await listings({ property_type: type })).every((l) => l.property.type === type));
    const shops = await listings({ unit_type: 'shop' });
    assert.ok(shops.length > 0 && shops.every((l) => l.availability.units.every((u) => u.type === 'shop')));
    const cases = [
      ['min_rent', 100000, (u) => u.rent_amount >= 100000], ['max_rent', 50000, (u) => u.rent_amount <= 50000],
      ['min_deposit', 100000, (u) => u.deposit >= 100000], ['max_deposit', 40000, (u) => u.deposit <= 40000],
      ['min_bedrooms', 2, (u) => u.bedrooms >= 2], ['max_bedrooms', 1, (u) => u.bedrooms <= 1],
      ['min_bathrooms', 2, (u) => u.bathrooms >= 2], ['max_bathrooms', 1, (u) => u.bathrooms <= 1],
    ];
    for (const [key, value, holds] of cases) {
      const rows = await listings({ [key]: String(value) });
      assert.ok(rows.length > 0, key);
      assert.ok(rows.length < all.length || rows.some((l) => l.availability.units.length < all.find((x) => x.id === l.id).availability.units.length), key);
      for (const l of rows) {
        assert.ok(l.availability.units.every(holds), key);
        assert.equal(l.pricing.starting_rent, Math.min(...l.availability.units.map((u) => u.rent_amount)), key);
      }
    }
  });

  it('sorts by each key and refuses unknown sorts and bounds that are not numbers', async () => {
    const rents = (rows) => rows.map((l) => l.pricing.starting_rent);
    const asc = rents(await listings({ sort_by: 'rent_asc' }));
    assert.deepEqual(asc, [...asc].sort((a, b) => a - b));
    const desc = rents(await listings({ sort_by: 'rent_desc' }));
    assert.deepEqual(desc, [...desc].sort((a, b) => b - a));
    const vac = (await listings({ sort_by: 'vacancies_desc' })).map((l) => l.availability.vacant_units);
    assert.deepEqual(vac, [...vac].sort((a, b) => b - a));
    assert.equal((await listings({ sort_by: 'newest' })).length, asc.length);
    const bad = await get('?min_rent=abc');
    assert.equal(bad.status, 422);
    assert.equal(bad.body.message, 'min_rent must be a number');
    assert.equal((await get('?max_bedrooms=5000%26city%3Dx')).status, 422);
    assert.equal((await get('?sort_by=cheapest')).status, 422);
    const odd = await get(`?city=${encodeURIComponent('a+b&c=d')}`);
    assert.equal(odd.status, 200);
    assert.deepEqual(odd.body.data.data, []);
  });

  it('offers the filter options and the lookup of listed properties', async () => {
    const options = (await get('/filter-options')).body.data;
    assert.deepEqual(options.sort_options.map((s) => [s.value, s.label]), [
      ['rent_asc', 'Rent: Low to High'], ['rent_desc', 'Rent: High to Low'], ['newest', 'Newest'], ['vacancies_desc', 'Most Vacant Units']]);
    const all = await listings();
    assert.deepEqual(options.property_types, [...new Set(all.map((l) => l.property.type))].sort());
    assert.ok(options.unit_types.includes('shop'));
    const lookup = (await get('/properties-lookup')).body.data;
    assert.equal(lookup.properties.length, all.length);
    assert.deepEqual(Object.keys(lookup.properties[0]).sort(), ['city', 'county', 'id', 'name']);
    assert.deepEqual(Object.keys(lookup.units[0]).sort(), ['id', 'label', 'property_id']);
    const ids = new Set(lookup.properties.map((p) => p.id));
    assert.ok(lookup.units.every((u) => ids.has(u.property_id)));
  });
});

describe('vacancy alerts', () => {
  const body = (extra) => ({ propertyId: null, unitId: null, county: null, city: null, unitType: null, minBedrooms: null,
    subscriberName: 'Halima Ali', email: 'halima@example.com', phone: null, notificationChannel: 'email', ...extra });

  it('stores a valid subscription with the phone in the 254 form', async () => {
    const lookup = (await get('/properties-lookup')).body.data;
    const unit = lookup.units[0];
    const res = await post('/vacancy-subscriptions', body({ notificationChannel: 'both', phone: '0712 345 678',
      propertyId: unit.property_id, unitId: unit.id, county: 'Nairobi', unitType: 'apartment', minBedrooms: 2 }));
    assert.equal(res.status, 201, res.text);
    const db = new Database(sb.dbPath, { readonly: true });
    const row = db.prepare('SELECT * FROM vacancy_subscriptions ORDER BY id DESC LIMIT 1').get();
    db.close();
    assert.equal(row.phone, '254712345678');
    assert.equal(row.min_bedrooms, 2);
    assert.equal(row.unit_id, unit.id);
  });

  it('refuses what it cannot store', async () => {
    const lookup = (await get('/properties-lookup')).body.data;
    const otherUnit = lookup.units.find((u) => u.property_id !== lookup.properties[0].id);
    const cases = [
      [{ notificationChannel: 'fax' }, /notificationChannel/],
      [{ email: '' }, /Email is required/],
      [{ email: 'not-an-address' }, /Invalid email/],
      [{ notificationChannel: 'sms', email: null }, /Phone number is required/],
      [{ notificationChannel: 'sms', phone: '12345' }, /Kenyan mobile/],
      [{ unitType: 'villa' }, /unitType/],
      [{ minBedrooms: 21 }, /minBedrooms/],
      [{ minBedrooms: '2' }, /minBedrooms/],
      [{ county: 'Atlantis' }, /county/],
      [{ propertyId: 999999 }, /propertyId/],
      [{ propertyId: lookup.properties[0].id, unitId: otherUnit.id }, /unitId/],
    ];
    for (const [extra, message] of cases) {
      const res = await post('/vacancy-subscriptions', body(extra));
      assert.equal(res.status, 422, JSON.stringify(extra));
      assert.match(res.body.message, message);
    }
  });
});

describe('unsubscribing with a one-time code', () => {
  const flow = '/vacancy-subscriptions';

  it('requests, confirms and executes, then finds nothing left', async () => {
    const asked = await post(`${flow}/request-unsubscribe`, { email: 'Subscriber@Example.com' });
    assert.equal(asked.status, 200, asked.text);
    assert.deepEqual(asked.body.data, { target: 's*********@example.com', channel: 'email' });
    const c = await code({ email: 'subscriber@example.com' });
    assert.match(c, /^\d{6}$/);
    assert.ok(sb.output().includes(c), 'the code is printed to the console');
    const confirmed = await post(`${flow}/confirm-unsubscribe`, { email: 'subscriber@example.com', code: c });
    assert.equal(confirmed.status, 200, confirmed.text);
    const subs = confirmed.body.data.subscriptions;
    assert.equal(subs.length, 3);
    assert.deepEqual(Object.keys(subs[0]).sort(), ['city', 'county', 'exact_unit_type', 'id', 'property_name', 'unit_type']);
    // Verified, not used up: confirming again still works.
    assert.equal((await post(`${flow}/confirm-unsubscribe`, { email: 'subscriber@example.com', code: c })).status, 200);
    const empty = await post(`${flow}/execute-unsubscribe`, { email: 'subscriber@example.com', code: c, subscriptionIds: [] });
    assert.equal(empty.status, 422);
    const done = await post(`${flow}/execute-unsubscribe`, { email: 'subscriber@example.com', code: c, subscriptionIds: subs.map((s) => s.id) });
    assert.equal(done.status, 200, done.text);
    assert.equal((await post(`${flow}/execute-unsubscribe`, { email: 'subscriber@example.com', code: c, subscriptionIds: [subs[0].id] })).status, 400);
    await post(`${flow}/request-unsubscribe`, { email: 'subscriber@example.com' });
    const again = await post(`${flow}/confirm-unsubscribe`, { email: 'subscriber@example.com', code: await code({ email: 'subscriber@example.com' }) });
    assert.equal(again.status, 200);
    assert.deepEqual(again.body.data.subscriptions, []);
  });

  it('takes a phone in any Kenyan form and refuses another contact\'s subscriptions', async () => {
    const asked = await post(`${flow}/request-unsubscribe`, { phone: '0700 000 123' });
    assert.equal(asked.status, 200, asked.text);
    assert.equal(asked.body.data.channel, 'sms');
    assert.equal(asked.body.data.target, '2547*****123');
    const c = await code({ phone: '254700000123' });
    const subs = (await post(`${flow}/confirm-unsubscribe`, { phone: '254700000123', code: c })).body.data.subscriptions;
    assert.equal(subs.length, 2);
    const db = new Database(sb.dbPath, { readonly: true });
    const other = db.prepare("SELECT id FROM vacancy_subscriptions WHERE phone IS NOT '254700000123' AND status = 'active' LIMIT 1").get();
    db.close();
    const res = await post(`${flow}/execute-unsubscribe`, { phone: '254700000123', code: c, subscriptionIds: [subs[0].id, other.id] });
    assert.equal(res.status, 422);
    assert.equal((await post(`${flow}/request-unsubscribe`, { phone: '0700000123', email: 'x@example.com' })).status, 400);
    assert.equal((await post(`${flow}/request-unsubscribe`, {})).status, 400);
    // Unknown contacts get the same answer.
    const nobody = await post(`${flow}/request-unsubscribe`, { email: 'nobody@example.com' });
    assert.equal(nobody.status, 200);
    assert.equal(nobody.body.data.channel, 'email');
  });

  it('locks a code after five wrong tries and refuses an expired one', async () => {
    await post(`${flow}/request-unsubscribe`, { email: 'tries@example.com' });
    const c = await code({ email: 'tries@example.com' });
    const statuses = [];
    for (let i = 0; i < 5; i += 1) statuses.push((await post(`${flow}/confirm-unsubscribe`, { email: 'tries@example.com', code: wrong(c) })).status);
    assert.deepEqual(statuses, [400, 400, 400, 400, 429]);
    assert.equal((await post(`${flow}/confirm-unsubscribe`, { email: 'tries@example.com', code: c })).status, 429);

    await post(`${flow}/request-unsubscribe`, { email: 'late@example.com' });
    const late = await code({ email: 'late@example.com' });
    const db = new Database(sb.dbPath);
    db.prepare("UPDATE vacancy_codes SET expires_at = 0 WHERE contact = 'late@example.com'").run();
    db.close();
    const res = await post(`${flow}/confirm-unsubscribe`, { email: 'late@example.com', code: late });
    assert.equal(res.status, 400);
    assert.match(res.body.message, /expired/);
  });

  it('allows three resends in a quarter of an hour, and a resend replaces the code', async () => {
    await post(`${flow}/request-unsubscribe`, { email: 'resend@example.com' });
    const first = await code({ email: 'resend@example.com' });
    const statuses = [];
    for (let i = 0; i < 4; i += 1) statuses.push((await post(`${flow}/request-unsubscribe`, { email: 'resend@example.com', isResend: true })).status);
    assert.deepEqual(statuses, [200, 200, 200, 429]);
    const latest = await code({ email: 'resend@example.com' });
    if (latest !== first) {
      assert.equal((await post(`${flow}/confirm-unsubscribe`, { email: 'resend@example.com', code: first })).status, 400);
    }
    assert.equal((await post(`${flow}/confirm-unsubscribe`, { email: 'resend@example.com', code: latest })).status, 200);
  });
});
