'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');
const { openDatabase } = require('../db');

let sb;
let accounts;
before(async () => { ({ sb, ...accounts } = await startSignedIn(['admin', 'landlord', 'tenant'])); });
after(() => sb.stop());

const BASE = '/api/landlord/maintenance';
const as = (who) => (method, path, body) => request(sb, method, path, { token: accounts[who].accessToken, body });
const call = (method, path, body) => as('landlord')(method, path, body);
const list = (query) => call('GET', `${BASE}?${new URLSearchParams(query)}`);

const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082', 'hex');
const LIST_KEYS = ['id', 'property_id', 'unit_id', 'property_name', 'unit_label', 'title', 'priority', 'status', 'vendor_name',
  'cost_estimate', 'actual_cost', 'request_source', 'requested_by', 'requested_at', 'updated_at'];

// The landlord's properties and another landlord's, read from the sandbox's own database.
function places() {
  const db = openDatabase(sb.dbPath);
  try {
    const own = db.prepare(`SELECT p.id, p.name FROM properties p JOIN landlords l ON l.id = p.landlord_id
      WHERE l.landlord_code = 'LL-0001' ORDER BY p.id`).all();
    const unitOf = (id) => db.prepare('SELECT id FROM units WHERE property_id = ? ORDER BY id LIMIT 1').get(id).id;
    const foreign = db.prepare(`SELECT p.id FROM properties p JOIN landlords l ON l.id = p.landlord_id
      WHERE l.landlord_code <> 'LL-0001' AND EXISTS (SELECT 1 FROM maintenance_requests m WHERE m.property_id = p.id) ORDER BY p.id LIMIT 1`).get();
    const foreignRequest = db.prepare('SELECT id FROM maintenance_requests WHERE property_id = ? LIMIT 1').get(foreign.id).id;
    const units = new Map(own.map((x) => [x.id, unitOf(x.id)]));
    return { own, unitOf: (id) => units.get(id), foreign: foreign.id, foreignRequest, ownUnitOther: units.get(own[1].id) };
  } finally {
    db.close();
  }
}

const form = (p, extra = {}) => ({
  title: 'Kitchen tap dripping', description: 'Drips all night', priority: 'high', status: 'pending', property_id: p.own[0].id,
  unit_id: null, cost_estimate: 2500, vendor_name: 'Westlands Plumbing Works', vendor_phone: '254722410036', ...extra,
});

describe('landlord maintenance', () => {
  it('answers 401 without a token and 403 for agent and tenant sign-ins', async () => {
    assert.equal((await request(sb, 'GET', BASE)).status, 401);
    for (const who of ['admin', 'tenant']) {
      assert.equal((await as(who)('GET', BASE)).status, 403, who);
      assert.equal((await as(who)('POST', BASE, {})).status, 403, who);
      assert.equal((await as(who)('POST', `${BASE}/generate-upload-url`, {})).status, 403, who);
    }
  });

  it('pages the requests of her own properties only, newest first, with the list keys', async () => {
    const p = places();
    const first = await list({ page: 1, limit: 5 });
    assert.equal(first.status, 200);
    const { data, pagination } = first.body.data;
    assert.ok(pagination.total >= 44, `total ${pagination.total}`);
    assert.equal(pagination.totalPages, Math.ceil(pagination.total / 5));
    assert.deepEqual(Object.keys(data[0]), LIST_KEYS);
    const all = (await list({ limit: 100 })).body.data.data;
    const ownIds = p.own.map((x) => x.id);
    assert.ok(all.every((r) => ownIds.includes(r.property_id)));
    assert.ok(all.every((r, i) => i === 0 || all[i - 1].requested_at >= r.requested_at));
    assert.ok(!all.some((r) => r.id === p.foreignRequest));
    for (const r of all) for (const k of ['id', 'property_id']) assert.equal(typeof r[k], 'number');
    // Every status and priority the landlord offers is there, and costs span the range.
    for (const s of ['pending', 'in_progress', 'completed', 'cancelled', 'archived']) assert.ok(all.some((r) => r.status === s), s);
    for (const pr of ['low', 'medium', 'high', 'urgent']) assert.ok(all.some((r) => r.priority === pr), pr);
    for (const src of ['tenant_portal', 'landlord_portal', 'agent_portal']) assert.ok(all.some((r) => r.request_source === src), src);
    const costs = all.flatMap((r) => [r.cost_estimate, r.actual_cost]).filter((c) => c !== null);
    assert.ok(costs.includes(1500) && costs.includes(180000));
  });

  it('filters by status, priority, property and search, and refuses limits outside 1 to 100', async () => {
    const p = places();
    for (const status of ['pending', 'archived']) {
      const rows = (await list({ status, limit: 100 })).body.data.data;
      assert.ok(rows.length && rows.every((r) => r.status === status), status);
    }
    const urgent = (await list({ priority: 'urgent', limit: 100 })).body.data.data;
    assert.ok(urgent.length && urgent.every((r) => r.priority === 'urgent'));
    const second = (await list({ property_id: String(p.own[1].id), limit: 100 })).body.data.data;
    assert.ok(second.length && second.every((r) => r.property_id === p.own[1].id));
    const byVendor = (await list({ search: 'Westlands Plumbing', limit: 100 })).body.data.data;
    assert.ok(byVendor.length && byVendor.every((r) => r.vendor_name === 'Westlands Plumbing Works' || /Westlands Plumbing/.test(r.title)));
    const odd = await list({ search: 'a+b&c=d' });
    assert.equal(odd.status, 200);
    assert.equal(odd.body.data.pagination.total, 0);
    for (const limit of ['0', '101']) assert.equal((await list({ limit })).status, 422, limit);
    assert.equal((await list({ status: 'closed' })).status, 422);
  });

  it('reads a whole request of her own and 404s another landlord\'s; a non-integer id is 400', async () => {
    const p = places();
    const row = (await list({ limit: 1 })).body.data.data[0];
    const one = await call('GET', `${BASE}/${row.id}`);
    assert.equal(one.status, 200);
    for (const k of ['updates', 'documents', 'watchers', 'sla_events', 'vendor_assignments']) assert.ok(Array.isArray(one.body.data[k]), k);
    assert.equal(typeof one.body.data.requires_approval, 'boolean');
    assert.equal((await call('GET', `${BASE}/${p.foreignRequest}`)).status, 404);
    assert.equal((await call('GET', `${BASE}/abc`)).status, 400);
  });

  it('refuses a long title, a foreign property, a unit of another property and a bad status', async () => {
    const p = places();
    const cases = [
      { title: `${'x'.repeat(191)}` },
      { property_id: p.foreign },
      { unit_id: p.ownUnitOther },
      { status: 'closed' },
      { priority: 'critical' },
      { cost_estimate: -5 },
      { property_id: null },
    ];
    for (const c of cases) {
      const res = await call('POST', BASE, form(p, c));
      assert.equal(res.status, 422, JSON.stringify(c));
    }
    const trimmed = await call('POST', BASE, form(p, { title: `  ${'y'.repeat(190)}  ` }));
    assert.equal(trimmed.status, 201, trimmed.text);
    assert.equal(trimmed.body.data.title, 'y'.repeat(190));
  });

  it('creates, replaces the whole form with null clearing, and deletes (then 404)', async () => {
    const p = places();
    const made = await call('POST', BASE, form(p, { unit_id: p.unitOf(p.own[0].id) }));
    assert.equal(made.status, 201, made.text);
    assert.equal(made.body.message, 'Maintenance request created successfully');
    assert.equal(made.body.data.request_source, 'landlord_portal');
    assert.equal(made.body.data.vendor_name, 'Westlands Plumbing Works');
    const id = made.body.data.id;
    const put = await call('PUT', `${BASE}/${id}`, form(p, { description: null, vendor_phone: null, cost_estimate: null, status: 'archived' }));
    assert.equal(put.status, 200, put.text);
    assert.equal(put.body.message, 'Maintenance request updated successfully');
    assert.equal(put.body.data.description, null);
    assert.equal(put.body.data.vendor_phone, null);
    assert.equal(put.body.data.cost_estimate, null);
    assert.equal(put.body.data.unit_id, null);
    assert.equal(put.body.data.status, 'archived');
    const del = await call('DELETE', `${BASE}/${id}`);
    assert.equal(del.status, 200);
    assert.equal(del.body.message, 'Maintenance request deleted successfully');
    assert.equal((await call('GET', `${BASE}/${id}`)).status, 404);
    assert.equal((await call('DELETE', `${BASE}/${id}`)).status, 404);
    const agentView = await as('admin')('GET', `/api/agent/maintenance/${id}`);
    assert.equal(agentView.status, 404);
  });

  it('deletes only a request he asked for himself, and only until the agency works on it', async () => {
    const db = openDatabase(sb.dbPath);
    // One open request of each kind on his properties, none of them touched by the agency.
    const find = (where) => db.prepare(`SELECT m.id FROM maintenance_requests m JOIN properties p ON p.id = m.property_id
      JOIN landlords l ON l.id = p.landlord_id WHERE l.landlord_code = 'LL-0001' AND m.deleted_at IS NULL AND ${where}
      ORDER BY m.id LIMIT 1`).get()?.id;
    const untouched = "m.status = 'pending' AND m.assigned_vendor_id IS NULL AND m.approved_by IS NULL";
    const cases = [
      ["m.requested_by = 'tenant'", 403, /raised yourself/],
      ["m.requested_by = 'agent'", 403, /raised yourself/],
    ];
    const rows = cases.map(([where]) => find(`${untouched} AND ${where}`));
    const vendor = db.prepare(`SELECT v.id FROM maintenance_vendors v JOIN landlords l ON l.agent_id = v.agent_id
      WHERE l.landlord_code = 'LL-0001' AND v.archived_at IS NULL AND lower(v.status) = 'active' ORDER BY v.id LIMIT 1`).get();
    db.close();
    for (const [i, [where, status, message]] of cases.entries()) {
      assert.ok(rows[i], where);
      const res = await call('DELETE', `${BASE}/${rows[i]}`);
      assert.equal(res.status, status, `${where}: ${res.text}`);
      assert.match(res.body.message, message);
      assert.equal((await call('GET', `${BASE}/${rows[i]}`)).status, 200, `${where} is still there`);
    }
    // His own request, once the agency assigns a vendor of its directory or it is under way, stays.
    const p = places();
    const own = async () => (await call('POST', BASE, form(p, { vendor_name: null, vendor_phone: null }))).body.data.id;
    const assigned = await own();
    const assign = await as('admin')('POST', `/api/agent/maintenance/${assigned}/vendor/${vendor.id}/assign`, { quote_amount: 1500 });
    assert.ok(assign.status < 300, assign.text);
    const started = await own();
    const agencyForm = await call('PUT', `${BASE}/${started}`, form(p, { vendor_name: null, vendor_phone: null, status: 'in_progress' }));
    assert.equal(agencyForm.status, 200);
    for (const id of [assigned, started]) {
      const res = await call('DELETE', `${BASE}/${id}`);
      assert.equal(res.status, 409, res.text);
      assert.match(res.body.message, /cannot be deleted/);
    }
    // Untouched, it goes.
    assert.equal((await call('DELETE', `${BASE}/${await own()}`)).status, 200);
  });

  it('refuses to delete a request in progress with a vendor', async () => {
    const busy = (await list({ status: 'in_progress', limit: 100 })).body.data.data.find((r) => r.vendor_name);
    const res = await call('DELETE', `${BASE}/${busy.id}`);
    assert.equal(res.status, 409);
    assert.match(res.body.message, /in progress/);
  });

  it('uploads through signed storage and attaches the document, whose view_url serves it', async () => {
    const p = places();
    const bad = await call('POST', `${BASE}/generate-upload-url`, { file_name: 'a.png', file_type: 'image/png', file_size: PNG.length, visibility: 'everyone' });
    assert.equal(bad.status, 422);
    const foreign = await call('POST', `${BASE}/generate-upload-url`,
      { file_name: 'a.png', file_type: 'image/png', file_size: PNG.length, visibility: 'landlord', property_id: p.foreign });
    assert.equal(foreign.status, 422);
    const gen = await call('POST', `${BASE}/generate-upload-url`,
      { file_name: 'leak.png', file_type: 'image/png', file_size: PNG.length, visibility: 'landlord', property_id: p.own[0].id });
    assert.equal(gen.status, 200, gen.text);
    const put = await request(sb, 'PUT', gen.body.data.signed_url, { raw: PNG, headers: { 'content-type': 'image/png' } });
    assert.equal(put.status, 200, put.text);
    const confirm = await call('POST', `${BASE}/confirm-upload`, { ...gen.body.data.data_to_send_to_confirm_upload, file_name: 'leak.png' });
    assert.equal(confirm.status, 200, confirm.text);
    const payload = confirm.body.data.document_payload;
    const made = await call('POST', BASE, form(p, { documents: [payload] }));
    assert.equal(made.status, 201, made.text);
    const doc = made.body.data.documents[0];
    assert.equal(doc.file_name, 'leak.png');
    const image = await fetch(doc.view_url);
    assert.equal(image.status, 200);
    assert.deepEqual(Buffer.from(await image.arrayBuffer()), PNG);
    const again = await call('POST', BASE, form(p, { documents: [payload] }));
    assert.equal(again.status, 422);
  });
});
