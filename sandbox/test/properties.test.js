'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');
const { nairobiDay } = require('../lib/clock');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body) => request(sb, method, path, { token: admin.accessToken, body });
const get = (path) => call('GET', path);
const list = (query) => get(`/api/agent/properties?${new URLSearchParams(query)}`);

const LIST_KEYS = ['id', 'property_code', 'property_name', 'property_type', 'status', 'landlord_id', 'city', 'county',
  'total_units', 'total_images', 'total_files', 'profile_photo', 'created_at', 'updated_at'];

async function allRows(query = {}) {
  const first = await list({ ...query, page: 1, limit: 100 });
  assert.equal(first.status, 200);
  return first.body.data.properties;
}

function newProperty(extra = {}) {
  return {
    property_name: 'Test Gardens', property_code: null, description: null, landlord_id: null, property_type: 'residential',
    status: 'active', address_line1: 'Plot 7, Ngong Road', address_line2: null, city: 'Kilimani', county: 'Nairobi',
    postal_code: '00100', country: 'Kenya', gps_latitude: -1.29, gps_longitude: 36.78, ...extra,
  };
}

describe('property list', () => {
  it('pages the demo catalogue with strict row types', async () => {
    const res = await list({ page: 2, limit: 5 });
    assert.equal(res.status, 200);
    const { properties, pagination } = res.body.data;
    assert.deepEqual(pagination, { page: 2, limit: 5, total: 45, totalPages: 9 });
    assert.equal(properties.length, 5);
    for (const row of properties) {
      assert.deepEqual(Object.keys(row), LIST_KEYS);
      assert.equal(typeof row.id, 'number');
      assert.equal(typeof row.total_units, 'number');
      assert.equal(typeof row.property_name, 'string');
      assert.ok(row.landlord_id === null || typeof row.landlord_id === 'number');
    }
    const all = await allRows();
    assert.equal(all.length, 45);
    assert.deepEqual(all.slice(0, 5).map((r) => [r.property_name, r.total_units]), [
      ['Kilimani Heights', 24], ['Westlands Court', 18], ['Ruaka Gardens', 30], ['Nyali Breeze Apartments', 16], ['Kisumu Lakeview', 12]]);
    assert.equal(all.filter((r) => r.landlord_id === null).length, 1);
    for (const type of ['residential', 'commercial', 'mixed_use', 'land', 'other']) assert.ok(all.some((r) => r.property_type === type), type);
    assert.ok(all.some((r) => r.status === 'inactive'));
    assert.equal(all[0].property_code, 'PRP-0001');
  });

  it('filters by status, type and landlord, and searches name, code, city and county', async () => {
    const all = await allRows();
    const cases = [
      [{ status: 'inactive' }, (r) => r.status === 'inactive'],
      [{ property_type: 'commercial' }, (r) => r.property_type === 'commercial'],
      [{ landlord_id: String(all[0].landlord_id) }, (r) => r.landlord_id === all[0].landlord_id],
      [{ search: 'kilimani' }, (r) => /kilimani/i.test(`${r.property_name} ${r.property_code} ${r.city} ${r.county}`)],
      [{ search: 'PRP-0002' }, (r) => r.property_code === 'PRP-0002'],
      [{ search: 'Mombasa', status: 'active' }, (r) => r.county === 'Mombasa' && r.status === 'active'],
    ];
    for (const [query, match] of cases) {
      const rows = await allRows(query);
      assert.deepEqual(rows.map((r) => r.id), all.filter(match).map((r) => r.id), JSON.stringify(query));
      assert.ok(rows.length > 0, JSON.stringify(query));
    }
    assert.equal((await allRows({ search: 'a+b&c=d' })).length, 0);
    assert.equal((await list({ status: 'gone' })).status, 422);
    assert.equal((await list({ limit: 'x' })).status, 422);
  });

  it('finds a name holding "+" and "&" as typed', async () => {
    const res = await call('POST', '/api/agent/properties', newProperty({ property_name: 'Plus+Amp & Co' }));
    assert.equal(res.status, 201);
    const rows = await allRows({ search: 's+Amp &' });
    assert.deepEqual(rows.map((r) => r.property_name), ['Plus+Amp & Co']);
    await call('DELETE', `/api/agent/properties/${res.body.data.id}`);
  });

  it('answers the light list under data.data', async () => {
    const res = await get('/api/agent/properties?dropdown=true&status=active&search=Gardens');
    assert.equal(res.status, 200);
    assert.ok(res.body.data.data.length > 0);
    for (const row of res.body.data.data) {
      assert.deepEqual(Object.keys(row), ['id', 'property_name', 'property_code', 'name']);
      assert.ok(row.property_name.includes('Gardens'));
    }
  });

  it('adds business_name to the landlord pick-list', async () => {
    const res = await get('/api/agent/landlords?forDropdowns=true');
    const names = res.body.data.data.map((l) => l.business_name);
    assert.ok(names.includes('Kamau Holdings Ltd'));
    assert.ok(names.includes('Hassan Omar')); // no company: the contact's name
  });
});

describe('one property and its changes', () => {
  it('reads the full record with landlord fields and units, 404 for unknown ids and 400 for bad ones', async () => {
    const res = await get('/api/agent/properties/1');
    assert.equal(res.status, 200);
    const p = res.body.data;
    assert.equal(Object.keys(p).length, 32);
    assert.equal(p.property_name, 'Kilimani Heights');
    assert.equal(p.landlord_company_name, 'Kamau Holdings Ltd');
    assert.equal(p.units.length, 24);
    assert.equal(p.units.filter((u) => u.status === 'occupied').length, 21);
    assert.equal(typeof p.gps_latitude, 'number');
    assert.equal((await get('/api/agent/properties/99999')).status, 404);
    assert.equal((await get('/api/agent/properties/abc')).status, 400);
    const unit = await get(`/api/agent/properties/1/units/${p.units[0].id}`);
    assert.equal(unit.body.data.property_name, 'Kilimani Heights');
    const vacant = await get('/api/agent/properties/1/unoccupied-units?dropdown=true');
    assert.ok(vacant.body.data.data.every((u) => u.status === 'vacant'));
  });

  it('creates with the next code, updates, refuses bad bodies and archives out of the list', async () => {
    const made = await call('POST', '/api/agent/properties', newProperty({ landlord_id: 1 }));
    assert.equal(made.status, 201);
    assert.match(made.body.data.property_code, /^PRP-\d{4}$/);
    assert.equal(made.body.data.landlord_company_name, 'Kamau Holdings Ltd');
    const id = made.body.data.id;

    const refusals = [
      [newProperty({ property_type: 'castle' }), 422],
      [newProperty({ status: 'sold' }), 422],
      [newProperty({ landlord_id: 99999 }), 422],
      [newProperty({ property_name: 'x'.repeat(191) }), 422],
      [newProperty({ property_code: 'c'.repeat(65) }), 422],
      [newProperty({ postal_code: '1'.repeat(21) }), 422],
      [newProperty({ gps_latitude: 90.5 }), 422],
      [newProperty({ property_name: '  ' }), 400],
      [newProperty({ property_code: made.body.data.property_code }), 422],
    ];
    for (const [body, status] of refusals) {
      const res = await call('POST', '/api/agent/properties', body);
      assert.equal(res.status, status, JSON.stringify(body).slice(0, 80));
      assert.equal(typeof res.body.message, 'string');
      // Its own code is no clash when the property is edited.
      if (body.property_code !== made.body.data.property_code) {
        assert.equal((await call('PUT', `/api/agent/properties/${id}`, body)).status, status);
      }
    }

    const edited = await call('PUT', `/api/agent/properties/${id}`, newProperty({ property_name: 'Renamed Gardens', city: '', county: '' }));
    assert.equal(edited.status, 200);
    assert.equal(edited.body.data.property_name, 'Renamed Gardens');
    assert.equal(edited.body.data.landlord_id, null);
    assert.equal(edited.body.data.property_code, made.body.data.property_code);

    const archived = await call('DELETE', `/api/agent/properties/${id}`);
    assert.deepEqual([archived.status, archived.body.message], [200, 'Property archived successfully']);
    assert.ok(!(await allRows()).some((r) => r.id === id));
    assert.equal((await get(`/api/agent/properties/${id}`)).status, 404);
  });
});

describe('property units export', () => {
  it('sends one row per unit of the matching properties in each format', async () => {
    const full = [];
    for (const r of await allRows({ status: 'active', property_type: 'residential' })) full.push((await get(`/api/agent/properties/${r.id}`)).body.data);
    const units = full.reduce((n, p) => n + p.units.length, 0);
    assert.ok(units > 0);
    const base = '/api/agent/properties/export?download=true&status=active&property_type=residential';
    const day = nairobiDay(); // the file is named for the agency's day
    for (const [format, type, ext] of [['csv', 'text/csv', 'csv'], ['pdf', 'application/pdf', 'pdf'],
      ['excel', 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'xlsx']]) {
      const res = await fetch(`${sb.url}${base}&format=${format}`, { headers: { authorization: `Bearer ${admin.accessToken}` } });
      assert.equal(res.status, 200, format);
      assert.ok(res.headers.get('content-type').startsWith(type), format);
      assert.match(res.headers.get('content-disposition'), new RegExp(`^attachment; filename="property-units-${day}\\.${ext}"`));
      const bytes = Buffer.from(await res.arrayBuffer());
      if (format === 'csv') assert.equal(bytes.toString('utf8').trim().split('\r\n').length, units + 1);
      if (format === 'pdf') assert.equal(bytes.subarray(0, 5).toString(), '%PDF-');
      if (format === 'excel') {
        assert.equal(bytes.subarray(0, 2).toString(), 'PK');
        assert.ok(bytes.includes(Buffer.from(`<row r="${units + 1}"`)), 'one workbook row per unit after the heading');
      }
    }
    const bad = await get('/api/agent/properties/export?download=true&format=doc');
    assert.equal(bad.status, 422);
    assert.equal(typeof bad.body.message, 'string');
  });
});
