'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');
const storage = require('../lib/storage');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body) => request(sb, method, path, { token: admin.accessToken, body });

async function propertyNamed(name) {
  const res = await call('GET', `/api/agent/properties?${new URLSearchParams({ search: name, limit: 10 })}`);
  assert.equal(res.status, 200);
  const row = res.body.data.properties.find((p) => p.property_name === name);
  assert.ok(row, name);
  const full = await call('GET', `/api/agent/properties/${row.id}`);
  assert.equal(full.status, 200);
  return full.body.data;
}

const files = (query) => call('GET', `/api/agent/properties/files/get-property-files?${new URLSearchParams(query)}`);

function newUnit(extra = {}) {
  return {
    unit_label: 'Z9', unit_code: null, unit_type: 'apartment', status: 'vacant', bedrooms: 2, bathrooms: 1,
    floor_label: null, square_feet: null, rent_amount: 42000, deposit_amount: null, agent_commission_rate: null, notes: null,
    ...extra,
  };
}

describe('units of a property', () => {
  it('lists each unit with its occupant and creator', async () => {
    const p = await propertyNamed('Westlands Court');
    const c7 = p.units.find((u) => u.unit_label === 'C7');
    assert.ok(c7);
    assert.equal(c7.status, 'occupied');
    assert.equal(c7.occupant_name, 'Grace Achieng');
    assert.equal(typeof c7.creator_name, 'string');
    for (const key of ['id', 'unit_label', 'unit_type', 'status', 'bedrooms', 'bathrooms', 'rent_amount', 'deposit_amount',
      'agent_commission_rate', 'occupant_name', 'creator_name']) assert.ok(Object.hasOwn(c7, key), key);
    const vacant = p.units.find((u) => u.status === 'vacant');
    assert.equal(vacant.occupant_name, null);
  });

  it('answers a unit with its occupant, tenancies, revenue and maintenance', async () => {
    const p = await propertyNamed('Ruaka Gardens');
    const b2 = p.units.find((u) => u.unit_label === 'B2');
    const res = await call('GET', `/api/agent/properties/${p.id}/units/${b2.id}`);
    assert.equal(res.status, 200);
    const u = res.body.data;
    assert.equal(u.property_name, 'Ruaka Gardens');
    assert.equal(typeof u.property_code, 'string');
    assert.equal(typeof u.current_occupant.tenant_id, 'number');
    assert.equal(typeof u.current_occupant.tenant_name, 'string');
    assert.match(u.current_occupant.lease_start_date, /^\d{4}-\d{2}-\d{2}$/);
    assert.ok(Array.isArray(u.tenancy_history));
    assert.equal(typeof u.revenue_summary.total_revenue, 'number');
    assert.ok(Array.isArray(u.maintenance_history));
    for (const m of u.maintenance_history) for (const key of ['title', 'priority', 'status', 'requested_at']) assert.ok(key in m, key);
    assert.equal(typeof u.total_maintenance_cost, 'number');

    const kilimani = await propertyNamed('Kilimani Heights');
    const first = await call('GET', `/api/agent/properties/${kilimani.id}/units/${kilimani.units[0].id}`);
    const past = first.body.data.tenancy_history;
    assert.ok(past.some((l) => l.lease_code === 'LSE-2023-0117' && ['terminated', 'expired'].includes(l.lease_status)));
  });

  it('creates, edits and archives a unit, keeping total_units right', async () => {
    const p = await propertyNamed('Kisumu Lakeview');
    const before = p.total_units;
    const made = await call('POST', `/api/agent/properties/${p.id}/units`, newUnit());
    assert.equal(made.status, 201);
    assert.equal(made.body.data.unit_label, 'Z9');
    assert.equal((await propertyNamed('Kisumu Lakeview')).total_units, before + 1);

    const edited = await call('PUT', `/api/agent/properties/${p.id}/units/${made.body.data.id}`,
      (({ agent_commission_rate, ...rest }) => rest)(newUnit({ unit_label: 'Z10', status: 'maintenance' })));
    assert.equal(edited.status, 200);
    assert.equal(edited.body.data.unit_label, 'Z10');
    assert.equal(edited.body.data.status, 'maintenance');

    const gone = await call('DELETE', `/api/agent/properties/${p.id}/units/${made.body.data.id}`);
    assert.equal(gone.status, 200);
    assert.equal((await propertyNamed('Kisumu Lakeview')).total_units, before);
  });

  it('refuses the three unit changes the status rules forbid', async () => {
    const p = await propertyNamed('Westlands Court');
    const occupied = p.units.find((u) => u.status === 'occupied');
    const vacant = p.units.find((u) => u.status === 'vacant' || u.status === 'reserved');
    const cases = [
      ['POST', `/api/agent/properties/${p.id}/units`, newUnit({ status: 'occupied' }), 422, /initially be set to Vacant/],
      ['PUT', `/api/agent/properties/${p.id}/units/${vacant.id}`, newUnit({ status: 'occupied' }), 422, /cannot be manually set to Occupied/],
      ['PUT', `/api/agent/properties/${p.id}/units/${occupied.id}`, newUnit({ status: 'vacant' }), 422, /currently occupied/],
      ['DELETE', `/api/agent/properties/${p.id}/units/${occupied.id}`, undefined, 409, /^Unit is occupied: relocate or vacate its tenant first$/],
    ];
    for (const [method, path, body, status, message] of cases) {
      const res = await call(method, path, body);
      assert.equal(res.status, status, `${method} ${path}`);
      assert.match(res.body.message, message);
    }
    assert.equal((await propertyNamed('Westlands Court')).total_units, p.total_units);
  });
});

describe('property files', () => {
  it('follows the unit rule', async () => {
    const p = await propertyNamed('Kilimani Heights');
    const own = await files({ property_id: p.id, unit_id: 'null' });
    assert.equal(own.status, 200);
    // The seven pictures, then the inspection report, floor plan, title deed, bundle and video of the files seed.
    assert.equal(own.body.data.length, 12);
    assert.ok(own.body.data.every((f) => f.unit_id === null));
    assert.equal(own.body.data.filter((f) => f.is_profile_photo).length, 1);
    assert.equal(p.total_images, 7);

    const unitId = p.units[0].id;
    const unit = await files({ property_id: p.id, unit_id: unitId });
    assert.deepEqual(unit.body.data.map((f) => f.file_category).sort(), ['document', 'image']);
    assert.ok(unit.body.data.every((f) => f.unit_id === unitId));

    const all = await files({ property_id: p.id });
    assert.equal(all.body.data.length, own.body.data.length + 6);

    const images = await files({ property_id: p.id, unit_id: unitId, file_category: 'image' });
    assert.deepEqual(images.body.data.map((f) => f.file_category), ['image']);

    const westlands = await propertyNamed('Westlands Court');
    assert.equal((await files({ property_id: westlands.id, unit_id: 'null', file_category: 'image' })).body.data.length, 2);
    assert.equal((await files({ property_id: p.id, unit_id: 'abc' })).status, 422);
    assert.equal((await files({ property_id: 'x' })).status, 422);
  });

  it('serves a file through its signed view_url only while the signature holds', async () => {
    const p = await propertyNamed('Kilimani Heights');
    const [file] = (await files({ property_id: p.id, unit_id: 'null' })).body.data;
    const url = new URL(file.view_url);
    assert.equal(url.origin, sb.url);
    const res = await fetch(file.view_url);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'image/png');
    const bytes = Buffer.from(await res.arrayBuffer());
    assert.deepEqual([...bytes.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);

    const tampered = new URL(file.view_url);
    tampered.searchParams.set('signature', `${tampered.searchParams.get('signature').slice(0, -2)}00`);
    assert.equal((await fetch(tampered)).status, 403);
    const later = new URL(file.view_url);
    later.searchParams.set('expires', String(Number(later.searchParams.get('expires')) + 1000));
    assert.equal((await fetch(later)).status, 403);
    const otherKey = new URL(file.view_url);
    otherKey.pathname = otherKey.pathname.replace(/\d{4}\.png$/, '9999.png');
    assert.equal((await fetch(otherKey)).status, 403);
  });

  it('lets a view_url expire', () => {
    const ctx = { secret: 'test-secret', origin: () => 'http://127.0.0.1:1' };
    const now = Date.UTC(2025, 0, 1);
    const url = new URL(storage.signedViewUrl(ctx, 'property-files/1/property/0001.png', now));
    const query = Object.fromEntries(url.searchParams);
    const key = 'property-files/1/property/0001.png';
    assert.equal(storage.viewSignatureValid(ctx, key, query, now + 1000), true);
    assert.equal(storage.viewSignatureValid(ctx, key, query, now + storage.VIEW_TTL_SECONDS * 1000), false);
    assert.equal(storage.viewSignatureValid(ctx, key, query, now + storage.VIEW_TTL_SECONDS * 1000 + 1), false);
  });
});
