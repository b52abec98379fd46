'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
let landlord;
let tenant;
before(async () => { ({ sb, admin, landlord, tenant } = await startSignedIn(['admin', 'landlord', 'tenant'])); });
after(() => sb.stop());

const get = (path, token = landlord.accessToken) => request(sb, 'GET', path, { token });
const ALL = { settlement_status: 'all', settlement_period: 'all_time', top_properties_period: 'all_time',
  maintenance_status: 'all', maintenance_period: 'all_time' };
const dashboardPath = (filters) => `/api/landlord/dashboard?${new URLSearchParams({ ...ALL, ...filters })}`;

// Every leaf of a record that holds a figure is a JSON number (or null where it may be absent).
function assertNumbers(value, keys, where) {
  for (const key of keys) assert.equal(typeof value[key], 'number', `${where}.${key}`);
}

async function ownProperties(query = '') {
  const res = await get(`/api/landlord/properties?limit=50${query}`);
  assert.equal(res.status, 200);
  return res.body.data;
}

describe('landlord dashboard', () => {
  it('answers the summary, top properties and recent activities with numbers', async () => {
    const res = await get(dashboardPath({}));
    assert.equal(res.status, 200);
    const { summary, top_properties: top, recent_activities: activities } = res.body.data;
    assertNumbers(summary, ['total_properties', 'total_units', 'occupied_units', 'vacant_units', 'total_collected_month',
      'outstanding_balance', 'pending_maintenance'], 'summary');
    assertNumbers(summary.maintenance_metrics, ['open_sla_breaches', 'average_completion_hours'], 'metrics');
    assert.ok(summary.total_properties >= 11, `${summary.total_properties} properties`);
    assert.ok(summary.occupied_units + summary.vacant_units <= summary.total_units);
    assert.ok(summary.maintenance_metrics.open_sla_breaches >= 1);
    assert.equal(top.length, summary.total_properties);
    for (const t of top) assert.equal(typeof t.total_collected, 'number');
    const amounts = top.map((t) => t.total_collected);
    assert.deepEqual(amounts, [...amounts].sort((a, b) => b - a));
    assert.ok(activities.length > 0 && activities.length <= 10);
    for (const a of activities) assert.ok(!Number.isNaN(Date.parse(a.timestamp)) && a.timestamp.endsWith('Z'), a.timestamp);
    // A missing filter counts as its "all" value.
    assert.deepEqual((await get('/api/landlord/dashboard')).body.data, res.body.data);
  });

  it('follows each filter', async () => {
    const all = (await get(dashboardPath({}))).body.data.summary;
    const paid = (await get(dashboardPath({ settlement_status: 'paid' }))).body.data.summary;
    // The month's paid settlements, as his settlements list has them.
    const month = (await get('/api/landlord/settlements?period=this_month&limit=100')).body.data.data;
    const paidMonth = month.filter((r) => r.status === 'paid').reduce((t, r) => t + Math.round(Number(r.total_collected) * 100), 0);
    assert.ok(all.total_collected_month > 0);
    assert.equal(Math.round(paid.total_collected_month * 100), paidMonth);
    assert.equal(paid.outstanding_balance, 0);
    // "This month" stays the month whatever period is chosen; the period moves the outstanding settlements.
    const thisMonth = (await get(dashboardPath({ settlement_period: 'this_month' }))).body.data.summary;
    assert.equal(thisMonth.total_collected_month, all.total_collected_month);
    assert.ok(thisMonth.outstanding_balance < all.outstanding_balance);
    const completed = (await get(dashboardPath({ maintenance_status: 'completed' }))).body.data.summary;
    assert.notEqual(completed.pending_maintenance, all.pending_maintenance);
    assert.equal(completed.maintenance_metrics.open_sla_breaches, 0);
    const top = (await get(dashboardPath({ top_properties_period: 'this_month' }))).body.data.top_properties;
    const topAll = (await get(dashboardPath({}))).body.data.top_properties;
    assert.ok(top.reduce((s, t) => s + t.total_collected, 0) < topAll.reduce((s, t) => s + t.total_collected, 0));
  });

  it('counts one set of properties in every figure: his own, the archived one left out', async () => {
    const { summary, top_properties: top } = (await get(dashboardPath({}))).body.data;
    const { properties } = await ownProperties();
    const archived = properties.filter((p) => p.status === 'archived');
    const live = properties.filter((p) => p.status !== 'archived');
    assert.equal(archived.length, 1);
    assert.equal(summary.total_properties, live.length);
    assert.deepEqual(top.map((t) => t.property_id).sort(), live.map((p) => p.id).sort());
    assert.equal(summary.total_units, live.reduce((t, p) => t + p.total_units, 0));
    // Units under maintenance or reserved are not let: vacant, so the two add up to the banner's total.
    assert.equal(summary.occupied_units + summary.vacant_units, summary.total_units);
    const month = (await get('/api/landlord/settlements?period=this_month&limit=100')).body.data.data;
    const cents = (rows, pick) => rows.reduce((t, r) => t + Math.round(Number(pick(r)) * 100), 0);
    const ofArchived = month.filter((r) => r.property_name === archived[0].property_name && r.status !== 'cancelled');
    assert.ok(cents(ofArchived, (r) => r.total_collected) > 0, 'the archived property collected this month');
    const liveMonth = month.filter((r) => r.property_name !== archived[0].property_name && r.status !== 'cancelled');
    assert.equal(Math.round(summary.total_collected_month * 100), cents(liveMonth, (r) => r.total_collected));
    const all = [];
    for (let page = 1; ; page += 1) {
      const body = (await get(`/api/landlord/settlements?page=${page}&limit=100`)).body.data;
      all.push(...body.data);
      if (page >= body.pagination.totalPages) break;
    }
    const owed = all.filter((r) => r.property_name !== archived[0].property_name && !['paid', 'cancelled'].includes(r.status));
    assert.equal(Math.round(summary.outstanding_balance * 100), cents(owed, (r) => r.net_payable));
  });

  it('refuses unknown filter values and other account types', async () => {
    for (const [key, value] of [['settlement_status', 'on_hold'], ['settlement_period', 'yesterday'],
      ['top_properties_period', 'ALL_TIME'], ['maintenance_status', 'closed'], ['maintenance_period', '']]) {
      if (value === '') continue;
      const res = await get(dashboardPath({ [key]: value }));
      assert.equal(res.status, 422, `${key}=${value}`);
    }
    assert.equal((await get(dashboardPath({}), tenant.accessToken)).status, 403);
    assert.equal((await get(dashboardPath({}), admin.accessToken)).status, 403);
  });
});

describe('landlord properties', () => {
  it('lists only the landlord\'s own properties, archived ones included, in pages', async () => {
    const { properties, pagination } = await ownProperties();
    assert.ok(properties.length >= 12, `${properties.length} properties`);
    assert.equal(pagination.total, properties.length);
    const landlords = (await request(sb, 'GET', '/api/agent/landlords?limit=50', { token: admin.accessToken })).body.data.data;
    const kamau = landlords.find((l) => l.landlord_code === 'LL-0001');
    const agentRows = (await request(sb, 'GET', `/api/agent/properties?limit=100&landlord_id=${kamau.id}`,
      { token: admin.accessToken })).body.data.properties;
    // The agent's list leaves the archived one out.
    assert.equal(agentRows.length, properties.length - 1);
    const ids = new Set(properties.map((p) => p.id));
    for (const p of agentRows) assert.ok(ids.has(p.id), `${p.property_name} of the landlord is listed`);
    const first = (await get('/api/landlord/properties?page=1&limit=5')).body.data;
    assert.equal(first.properties.length, 5);
    assert.equal(first.pagination.totalPages, Math.ceil(properties.length / 5));
    for (const key of ['id', 'property_code', 'property_name', 'property_type', 'status', 'city', 'county', 'total_units',
      'total_files', 'created_at']) assert.ok(key in first.properties[0], key);
    assert.equal(typeof first.properties[0].total_units, 'number');
    assert.deepEqual(new Set(properties.map((p) => p.property_type)), new Set(['residential', 'commercial', 'mixed_use', 'land', 'other']));
    assert.ok(properties.some((p) => p.city && p.county === null));
    assert.ok(properties.some((p) => p.property_code === null));
    assert.ok(properties.some((p) => p.total_files === 0) && properties.filter((p) => p.total_files > 0).length > properties.length / 2);
  });

  it('filters by status, type and search', async () => {
    const archived = (await ownProperties('&status=archived')).properties;
    assert.equal(archived.length, 1);
    const inactive = (await ownProperties('&status=inactive')).properties;
    assert.ok(inactive.length >= 1 && inactive.every((p) => p.status === 'inactive'));
    assert.ok(!(await ownProperties('&status=active')).properties.some((p) => p.id === archived[0].id));
    const land = (await ownProperties('&property_type=land')).properties;
    assert.ok(land.length >= 1 && land.every((p) => p.property_type === 'land'));
    const nyali = (await ownProperties('&search=Nyali')).properties;
    assert.ok(nyali.length >= 1 && nyali.every((p) => /nyali/i.test(`${p.property_name} ${p.city} ${p.county}`)));
    assert.equal((await get('/api/landlord/properties?status=deleted')).status, 422);
  });

  it('answers one property with its units and files, and refuses the rest', async () => {
    const { properties } = await ownProperties();
    const withFiles = properties.find((p) => p.total_files > 0 && p.total_units > 0);
    const res = await get(`/api/landlord/properties/${withFiles.id}`);
    assert.equal(res.status, 200);
    const p = res.body.data;
    assert.equal(p.id, withFiles.id);
    assert.equal(p.total_files, withFiles.total_files);
    assert.ok(Array.isArray(p.units) && p.units.length >= 2);
    const units = (await get(`/api/landlord/properties/${withFiles.id}/units`)).body.data.units;
    assert.equal(units.length, p.units.length);
    for (const u of units) {
      for (const key of ['unit_label', 'unit_code', 'unit_type', 'status', 'bedrooms', 'bathrooms', 'rent_amount',
        'deposit_amount', 'floor', 'area_sq_ft', 'description']) assert.ok(key in u, key);
      assert.ok(u.rent_amount === null || typeof u.rent_amount === 'number');
      assert.equal(typeof u.area_sq_ft, 'number');
    }
    const files = (await get(`/api/landlord/properties/${withFiles.id}/files`)).body.data;
    assert.equal(files.length, withFiles.total_files);
    const own = (await get(`/api/landlord/properties/${withFiles.id}/files?unit_id=null`)).body.data;
    assert.ok(own.every((f) => f.unit_id === null));
    const unitFile = files.find((f) => f.unit_id !== null);
    if (unitFile) {
      const ofUnit = (await get(`/api/landlord/properties/${withFiles.id}/files?unit_id=${unitFile.unit_id}`)).body.data;
      assert.ok(ofUnit.length >= 1 && ofUnit.every((f) => f.unit_id === unitFile.unit_id));
      assert.equal(own.length + files.filter((f) => f.unit_id !== null).length, files.length);
    }
    assert.ok(files.every((f) => typeof f.view_url === 'string'));

    const other = (await request(sb, 'GET', '/api/agent/properties?limit=100', { token: admin.accessToken })).body.data.properties
      .find((x) => !properties.some((q) => q.id === x.id));
    for (const path of [`/api/landlord/properties/${other.id}`, `/api/landlord/properties/${other.id}/units`,
      `/api/landlord/properties/${other.id}/files`]) assert.equal((await get(path)).status, 404, path);
    for (const path of ['/api/landlord/properties/abc', '/api/landlord/properties/1.5/units', '/api/landlord/properties/0/files']) {
      assert.equal((await get(path)).status, 400, path);
    }
    assert.equal((await get('/api/landlord/properties', tenant.accessToken)).status, 403);
  });
});

describe('tenant property files', () => {
  it('shows the leased property\'s public files and the leased unit\'s, and nothing else', async () => {
    const listed = (await get('/api/tenant/tenants/get-my/properties-units', tenant.accessToken)).body.data;
    const westlands = listed.find((p) => p.property_name === 'Westlands Court');
    assert.ok(westlands, 'Westlands Court is listed');
    const c7 = westlands.units.find((u) => u.unit_label === 'C7');
    const all = (await get(`/api/tenant/tenants/get-my/properties/${westlands.id}/files`, tenant.accessToken)).body.data;
    assert.equal(all.length, westlands.total_files);
    const own = (await get(`/api/tenant/tenants/get-my/properties/${westlands.id}/files?unit_id=null`, tenant.accessToken)).body.data;
    assert.ok(own.length >= 2 && own.every((f) => f.unit_id === null && f.is_public === true));
    assert.equal(own.filter((f) => f.file_category === 'image').length, 2);
    const unitFiles = (await get(`/api/tenant/tenants/get-my/properties/${westlands.id}/files?unit_id=${c7.id}`, tenant.accessToken)).body.data;
    assert.ok(unitFiles.some((f) => f.file_name.startsWith('lease-scan-')), 'the lease scan of C7');
    assert.equal(own.length + unitFiles.length, all.length);

    // The agent sees the private property-level files the tenant does not.
    const agentFiles = (await request(sb, 'GET', `/api/agent/properties/files/get-property-files?property_id=${westlands.id}&unit_id=null`,
      { token: admin.accessToken })).body.data;
    assert.ok(agentFiles.some((f) => !f.is_public));
    assert.ok(!own.some((f) => agentFiles.find((a) => a.id === f.id && !a.is_public)));

    const otherUnit = (await request(sb, 'GET', `/api/agent/properties/${westlands.id}`, { token: admin.accessToken })).body.data.units
      .find((u) => u.id !== c7.id);
    assert.equal((await get(`/api/tenant/tenants/get-my/properties/${westlands.id}/files?unit_id=${otherUnit.id}`, tenant.accessToken)).status, 404);
    const notLeased = (await request(sb, 'GET', '/api/agent/properties?limit=100', { token: admin.accessToken })).body.data.properties
      .find((p) => !listed.some((l) => l.id === p.id));
    assert.equal((await get(`/api/tenant/tenants/get-my/properties/${notLeased.id}/files`, tenant.accessToken)).status, 404);
    assert.equal((await get(`/api/tenant/tenants/get-my/properties/abc/files`, tenant.accessToken)).status, 400);
    assert.equal((await get(`/api/tenant/tenants/get-my/properties/${westlands.id}/files`)).status, 403);
  });
});
