'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body) => request(sb, method, path, { token: admin.accessToken, body });
const get = (path) => call('GET', path);
const BASE = '/api/agent/maintenance';
const list = (query) => get(`${BASE}?${new URLSearchParams(query)}`);
const vendors = (query) => get(`${BASE}/vendors?${new URLSearchParams(query)}`);

const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082', 'hex');
const PDF = Buffer.from('%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n', 'latin1');

const LIST_KEYS = ['id', 'property_id', 'property_name', 'unit_id', 'tenant_id', 'landlord_id', 'requested_by', 'title',
  'priority', 'status', 'sla_status', 'sla_due_at', 'vendor_assignment_status', 'requires_approval', 'escalation_level',
  'vendor_name', 'cost_estimate', 'actual_cost', 'cost_catered_by', 'requested_at', 'scheduled_at', 'completed_at',
  'updated_at', 'rating'];

async function aPlace() {
  const props = await get('/api/agent/properties?dropdown=true&status=active');
  for (const p of props.body.data.data) {
    const units = await get(`/api/agent/properties/${p.id}/units?dropdown=true`);
    if (units.status === 200 && units.body.data.data.length) return { property: p, units: units.body.data.data };
  }
  throw new Error('no property with units');
}

async function activeVendor() {
  const res = await vendors({ forDropdowns: 'true', status: 'active' });
  return res.body.data.data[0];
}

async function uploaded(name, type, bytes, extra = {}) {
  const gen = await call('POST', `${BASE}/generate-upload-url`, { file_name: name, file_type: type, file_size: bytes.length, visibility: 'agent', ...extra });
  assert.equal(gen.status, 200, gen.text);
  const put = await request(sb, 'PUT', gen.body.data.signed_url, { raw: bytes, headers: { 'content-type': type } });
  assert.equal(put.status, 200, put.text);
  const confirm = await call('POST', `${BASE}/confirm-upload`, { ...gen.body.data.data_to_send_to_confirm_upload, file_name: name, file_type: type, file_size: bytes.length });
  assert.equal(confirm.status, 200, confirm.text);
  return confirm.body.data.document_payload;
}

describe('request list', () => {
  it('pages 136 demo requests (the desk\'s 80, Kamau Holdings\' 40 and the demo tenant\'s four open and twelve settled ones) with the list keys', async () => {
    const res = await list({ page: 2, limit: 10 });
    assert.equal(res.status, 200);
    const { data, pagination } = res.body.data;
    assert.deepEqual(pagination, { page: 2, limit: 10, total: 136, totalPages: 14 });
    assert.equal(data.length, 10);
    assert.deepEqual(Object.keys(data[0]), LIST_KEYS);
    assert.equal(typeof data[0].requires_approval, 'boolean');
  });

  it('filters by status, priority, property, vendor and search', async () => {
    for (const status of ['pending', 'in_progress', 'completed', 'closed', 'cancelled']) {
      const res = await list({ status, limit: 100 });
      assert.ok(res.body.data.data.length > 0, status);
      assert.ok(res.body.data.data.every((r) => r.status === status));
    }
    for (const priority of ['low', 'medium', 'high', 'urgent']) {
      const res = await list({ priority, limit: 100 });
      assert.ok(res.body.data.data.length > 0 && res.body.data.data.every((r) => r.priority === priority), priority);
    }
    const one = (await list({ limit: 1 })).body.data.data[0];
    const byProperty = await list({ property_id: String(one.property_id), limit: 100 });
    assert.ok(byProperty.body.data.data.every((r) => r.property_id === one.property_id));
    const byText = await list({ search: 'a+b&c=d' });
    assert.equal(byText.status, 200);
    assert.equal(byText.body.data.data.length, 0);
    assert.equal((await list({ status: 'open' })).status, 422);
    assert.equal((await list({ limit: '0' })).status, 422);
  });

  it('has a vendor with more than seven jobs', async () => {
    const all = (await list({ limit: 100 })).body.data.data;
    const counts = {};
    for (const r of all) if (r.vendor_name) counts[r.vendor_name] = (counts[r.vendor_name] || 0) + 1;
    assert.ok(Object.values(counts).some((n) => n > 7));
  });
});

describe('one request', () => {
  it('answers all 65 keys with strict kinds and signed document links', async () => {
    const all = (await list({ limit: 100 })).body.data.data;
    let withDocs = null;
    for (const r of all) {
      const res = await get(`${BASE}/${r.id}`);
      assert.equal(res.status, 200);
      const m = res.body.data;
      assert.equal(Object.keys(m).length, 65);
      for (const k of ['id', 'agent_id', 'property_id', 'sla_hours']) assert.equal(typeof m[k], 'number', k);
      assert.ok(!Number.isNaN(Date.parse(m.requested_at)));
      assert.equal(typeof m.requires_approval, 'boolean');
      for (const k of ['updates', 'vendor_assignments', 'documents', 'watchers', 'sla_events']) assert.ok(Array.isArray(m[k]), k);
      if (m.documents.length && !withDocs) withDocs = m;
    }
    assert.ok(withDocs, 'a seeded request has documents');
    const png = withDocs.documents.find((d) => d.file_type === 'image/png');
    const pdf = withDocs.documents.find((d) => d.file_type === 'application/pdf');
    const image = await fetch(png.view_url);
    assert.equal(image.status, 200);
    assert.equal(image.headers.get('x-content-type-options'), 'nosniff');
    assert.equal(image.headers.get('content-disposition'), null);
    const doc = await fetch(pdf.view_url);
    assert.equal(doc.status, 200);
    assert.match(doc.headers.get('content-disposition'), /^attachment/);
    assert.equal(Buffer.from(await doc.arrayBuffer()).subarray(0, 5).toString(), '%PDF-');
    const unsigned = await fetch(png.view_url.split('?')[0]);
    assert.equal(unsigned.status, 403);
  });

  it('refuses ids that are not whole numbers and requests of nobody', async () => {
    assert.equal((await get(`${BASE}/abc`)).status, 400);
    assert.equal((await get(`${BASE}/999999`)).status, 404);
  });
});

describe('create', () => {
  it('refuses a long title, a unit of another property and an unknown vendor', async () => {
    const { property, units } = await aPlace();
    const base = { title: 'Leak', description: null, priority: 'high', requested_by: 'agent', property_id: property.id, unit_id: units[0].id, cost_estimate: 4500, assigned_vendor_id: null };
    assert.equal((await call('POST', BASE, { ...base, title: 'x'.repeat(191) })).status, 422);
    const other = (await get('/api/agent/properties?dropdown=true&status=active')).body.data.data.find((p) => p.id !== property.id);
    const otherUnits = (await get(`/api/agent/properties/${other.id}/units?dropdown=true`)).body.data.data;
    if (otherUnits.length) assert.equal((await call('POST', BASE, { ...base, unit_id: otherUnits[0].id })).status, 422);
    assert.equal((await call('POST', BASE, { ...base, assigned_vendor_id: 99999 })).status, 404);
    assert.equal((await call('POST', BASE, { ...base, cost_estimate: -1 })).status, 422);
    const ok = await call('POST', BASE, { ...base, title: 'x'.repeat(190) });
    assert.equal(ok.status, 201, ok.text);
  });

  it('runs the whole upload flow and holds both documents', async () => {
    const { property, units } = await aPlace();
    const vendor = await activeVendor();
    const docs = [await uploaded('photo.png', 'image/png', PNG), await uploaded('quote.pdf', 'application/pdf', PDF)];
    const res = await call('POST', BASE, {
      title: 'Broken window', description: 'Kitchen window', priority: 'urgent', requested_by: 'tenant', property_id: property.id,
      unit_id: units[0].id, cost_estimate: null, assigned_vendor_id: vendor.id, documents: docs,
    });
    assert.equal(res.status, 201, res.text);
    const m = res.body.data;
    assert.equal(m.documents.length, 2);
    assert.equal(m.assigned_vendor_id, vendor.id);
    const got = await fetch(m.documents[0].view_url);
    assert.deepEqual(Buffer.from(await got.arrayBuffer()), PNG);
    // A document is attached once.
    const again = await call('POST', BASE, { title: 'Again', property_id: property.id, documents: [docs[0]] });
    assert.equal(again.status, 422);
  });

  it('refuses wrong types, sizes and contents', async () => {
    const gen = (extra) => call('POST', `${BASE}/generate-upload-url`, { file_name: 'a.exe', file_type: 'application/x-msdownload', file_size: 10, visibility: 'agent', ...extra });
    assert.equal((await gen()).status, 422);
    assert.equal((await gen({ file_type: 'image/png', file_size: 21 * 1024 * 1024 })).status, 422);
    assert.equal((await gen({ file_type: 'image/png', visibility: 'everyone' })).status, 422);
    const good = await gen({ file_name: 'fake.png', file_type: 'image/png', file_size: PDF.length });
    const put = await request(sb, 'PUT', good.body.data.signed_url, { raw: PDF, headers: { 'content-type': 'image/png' } });
    assert.equal(put.status, 422);
    const wrongSize = await request(sb, 'PUT', good.body.data.signed_url, { raw: Buffer.concat([PNG, PNG]), headers: { 'content-type': 'image/png' } });
    assert.equal(wrongSize.status, 400);
    const unsigned = await request(sb, 'PUT', good.body.data.signed_url.split('?')[0], { raw: PNG, headers: { 'content-type': 'image/png' } });
    assert.equal(unsigned.status, 403);
  });
});

describe('changes', () => {
  let id;
  let vendor;
  before(async () => {
    const { property } = await aPlace();
    vendor = await activeVendor();
    id = (await call('POST', BASE, { title: 'Gate motor', property_id: property.id, priority: 'medium' })).body.data.id;
  });

  const cases = [
    ['details', 'PATCH', '', { title: 'Gate motor stuck' }, (m) => m.title === 'Gate motor stuck', { title: '' }],
    ['status', 'PATCH', '/status', { status: 'in_progress', notes: 'On it' }, (m) => m.status === 'in_progress', { status: 'done' }],
    ['costing', 'PATCH', '/costing', { actual_cost: 12500, labour_cost: 5000 }, (m) => m.actual_cost === 12500, { actual_cost: 'a' }],
    ['approval', 'PATCH', '/approval', { approve: true, notes: 'ok' }, (m) => m.approved_by !== null, { approve: 'yes' }],
    ['escalate', 'POST', '/escalate', { escalation_level: 'high' }, (m) => m.escalation_level === 'high', { escalation_level: 'x' }],
    ['sla', 'POST', '/sla', {}, (m) => m.sla_events.length >= 2, { sla_hours: 0 }],
    ['watchers', 'POST', '/watchers', { email: 'caretaker@example.co.ke', name: 'Caretaker' }, (m) => m.watchers.length === 1, {}],
  ];
  for (const [name, method, suffix, body, check, refused] of cases) {
    it(`${name} changes the request and logs it; a bad body is refused`, async () => {
      const before = (await get(`${BASE}/${id}`)).body.data;
      const res = await call(method, `${BASE}/${id}${suffix}`, body);
      assert.ok(res.status === 200 || res.status === 201, res.text);
      const after = (await get(`${BASE}/${id}`)).body.data;
      assert.ok(check(after), name);
      assert.ok(after.updates.length + after.sla_events.length > before.updates.length + before.sla_events.length);
      const bad = await call(method, `${BASE}/${id}${suffix}`, refused);
      assert.ok(bad.status >= 400 && bad.status < 500, `${name}: ${bad.status}`);
    });
  }

  it('takes a watcher\'s e-mail only when it is an address', async () => {
    const before = (await get(`${BASE}/${id}`)).body.data.watchers.length;
    for (const email of ['NaN', '12345678901234567890123456', '<script>alert(1)</script>', 'caretaker@', 'a b@example.co.ke']) {
      const res = await call('POST', `${BASE}/${id}/watchers`, { email, name: 'NaN' });
      assert.equal(res.status, 422, email);
      assert.equal(res.body.message, 'Please enter a valid email address');
    }
    assert.equal((await get(`${BASE}/${id}`)).body.data.watchers.length, before);
    const res = await call('POST', `${BASE}/${id}/watchers`, { email: ' plumber@example.co.ke ', name: 'Plumber' });
    assert.equal(res.status, 201, res.text);
    assert.ok(res.body.data.watchers.some((w) => w.email === 'plumber@example.co.ke'));
  });

  it('assigns a vendor and updates the assignment', async () => {
    const res = await call('POST', `${BASE}/${id}/vendor/${vendor.id}/assign`, { quote_amount: 5000 });
    assert.equal(res.status, 200, res.text);
    assert.equal(res.body.data.vendor_quote_amount, 5000);
    const upd = await call('PATCH', `${BASE}/${id}/vendor/${vendor.id}`, { status: 'declined' });
    assert.equal(upd.body.data.vendor_assignment_status, 'declined');
    assert.equal((await call('PATCH', `${BASE}/${id}/vendor/${vendor.id}`, { status: 'rejected' })).status, 422);
  });

  it('adds a confirmed document', async () => {
    const doc = await uploaded('notes.txt', 'text/plain', Buffer.from('Fixed the hinge'));
    const res = await call('POST', `${BASE}/${id}/documents`, { ...doc, description: 'Report' });
    assert.equal(res.status, 201, res.text);
    assert.equal(res.body.data.documents.length, 1);
    assert.equal((await call('POST', `${BASE}/${id}/documents`, { upload_id: 'nope' })).status, 422);
  });
});

describe('vendors', () => {
  it('pages 48 listed vendors and filters them', async () => {
    const first = await vendors({ page: 1, limit: 5 });
    assert.deepEqual(first.body.data.pagination, { page: 1, limit: 5, total: 48, totalPages: 10 });
    // Ordered by name ignoring case: the digit-named vendor first.
    assert.equal(first.body.data.data[0].name, '24/7 Emergency Repairs');
    const unrated = (await vendors({ search: 'Westlands Plumbing', limit: 5 })).body.data.data[0];
    assert.equal(unrated.rating, null);
    assert.equal((await vendors({ search: 'Nyali Pest', limit: 5 })).body.data.data[0].contact_name, null);
    const v = first.body.data.data[0];
    assert.equal(typeof v.supports_emergency_jobs, 'boolean');
    assert.ok(Array.isArray(v.services));
    const emergency = await vendors({ emergency: 'true', limit: 100 });
    assert.ok(emergency.body.data.data.length > 0 && emergency.body.data.data.every((x) => x.supports_emergency_jobs));
    const plumbers = await vendors({ trade: 'Plumbing', limit: 100 });
    assert.ok(plumbers.body.data.data.every((x) => x.services.includes('Plumbing')));
    const rated = await vendors({ minRating: '4.0', limit: 100 });
    assert.ok(rated.body.data.data.every((x) => x.rating >= 4));
    const blacklisted = await vendors({ status: 'blacklisted', limit: 100 });
    assert.ok(blacklisted.body.data.data.length > 0);
    const dropdown = await vendors({ forDropdowns: 'true', status: 'active' });
    assert.equal(dropdown.body.data.pagination.totalPages, 1);
    // Statuses compare in any letter case: the vendor stored as "ACTIVE" is offered too.
    assert.ok(dropdown.body.data.data.every((x) => x.status.toLowerCase() === 'active'));
    assert.ok(dropdown.body.data.data.some((x) => x.status === 'ACTIVE'));
    assert.equal((await vendors({ emergency: 'yes' })).status, 422);
  });

  it('creates, edits, suspends, reinstates and archives', async () => {
    const made = await call('POST', `${BASE}/vendors`, { name: 'Test Fundi', status: 'active', services: ['Plumbing'], supports_emergency_jobs: true });
    assert.equal(made.status, 201, made.text);
    const id = made.body.data.id;
    assert.equal((await call('POST', `${BASE}/vendors`, { name: 'No trade', services: [] })).status, 422);
    assert.equal((await call('PATCH', `${BASE}/vendors/${id}`, { notes: 'Good' })).body.data.notes, 'Good');
    assert.equal((await call('PATCH', `${BASE}/vendors/${id}/suspend`)).body.data.status, 'inactive');
    assert.equal((await call('PATCH', `${BASE}/vendors/${id}/reinstate`)).body.data.status, 'active');
    assert.equal((await call('DELETE', `${BASE}/vendors/${id}`)).status, 200);
    assert.equal((await get(`${BASE}/vendors/${id}`)).status, 404);
    const all = await vendors({ search: 'Test Fundi' });
    assert.equal(all.body.data.data.length, 0);
  });

  it('rates a finished job of the vendor from 1 to 5 only', async () => {
    const all = (await list({ limit: 100 })).body.data.data;
    const job = all.find((r) => r.vendor_name && ['completed', 'closed'].includes(r.status));
    const m = (await get(`${BASE}/${job.id}`)).body.data;
    const path = `${BASE}/vendors/${m.assigned_vendor_id}/assignments/${m.id}/rate`;
    assert.equal((await call('PATCH', path, { rating: 0 })).status, 422);
    assert.equal((await call('PATCH', path, { rating: 5.5 })).status, 422);
    assert.equal((await call('PATCH', path, { rating: '4' })).status, 422);
    const ok = await call('PATCH', path, { rating: 4.0 });
    assert.equal(ok.status, 200, ok.text);
    assert.equal((await get(`${BASE}/${m.id}`)).body.data.job_rating, 4);
    // A job still under way cannot be rated yet.
    const open = all.find((r) => r.vendor_name && ['pending', 'in_progress'].includes(r.status));
    const o = (await get(`${BASE}/${open.id}`)).body.data;
    assert.equal((await call('PATCH', `${BASE}/vendors/${o.assigned_vendor_id}/assignments/${o.id}/rate`, { rating: 3 })).status, 422);
  });
});

describe('vendor rules', () => {
  it('checks the form body, the status moves and keeps an audit entry of each change', async () => {
    const body = { name: 'Rules Fundi', contact_name: null, contact_email: null, contact_phone: null, notes: null, status: 'active', services: ['Painting'], supports_emergency_jobs: false };
    assert.equal((await call('POST', `${BASE}/vendors`, { ...body, name: '   ' })).status, 400);
    assert.equal((await call('POST', `${BASE}/vendors`, { ...body, contact_email: 'fundi@localhost' })).status, 422);
    assert.equal((await call('POST', `${BASE}/vendors`, { ...body, status: 'retired' })).status, 422);
    assert.equal((await call('POST', `${BASE}/vendors`, { ...body, services: ['Roofing'] })).status, 422);
    assert.equal((await call('POST', `${BASE}/vendors`, { ...body, name: 'x'.repeat(191) })).status, 422);
    const made = await call('POST', `${BASE}/vendors`, { ...body, name: 'x'.repeat(190) });
    assert.equal(made.status, 201, made.text);
    const id = made.body.data.id;
    assert.equal((await call('PATCH', `${BASE}/vendors/${id}/reinstate`)).status, 422);
    assert.equal((await call('PATCH', `${BASE}/vendors/${id}/suspend`)).status, 200);
    assert.equal((await call('PATCH', `${BASE}/vendors/${id}/suspend`)).status, 422);
    assert.equal((await call('PATCH', `${BASE}/vendors/${id}/reinstate`)).body.data.status, 'active');
    assert.equal((await call('DELETE', `${BASE}/vendors/${id}`)).status, 200);
    const archived = await vendors({ status: 'archived', limit: 100 });
    assert.ok(archived.body.data.data.some((v) => v.id === id && v.status === 'archived'));
    assert.ok(!(await vendors({ limit: 100 })).body.data.data.some((v) => v.id === id));
    const logs = await get('/api/agent/system-logs/get-system-logs?limit=50');
    assert.equal(logs.status, 200, logs.text);
    const actions = JSON.stringify(logs.body.data);
    for (const action of ['Created maintenance vendor', 'Suspended maintenance vendor', 'Reinstated maintenance vendor', 'Archived maintenance vendor']) {
      assert.ok(actions.includes(action), action);
    }
  });

  it('filters requests by vendor and refuses requests without a session', async () => {
    const all = (await list({ limit: 100 })).body.data.data;
    const job = all.find((r) => r.vendor_name);
    const m = (await get(`${BASE}/${job.id}`)).body.data;
    const mine = (await list({ vendor_id: m.assigned_vendor_id, limit: 100 })).body.data.data;
    assert.ok(mine.length > 0 && mine.every((r) => r.vendor_name === job.vendor_name));
    assert.equal((await request(sb, 'GET', `${BASE}/vendors`)).status, 401);
  });
});

describe('demo data for the request and vendor actions', () => {
  it('holds requests in every status, with and without a vendor, one capitalised and one awaiting approval', async () => {
    const all = (await list({ limit: 100 })).body.data.data;
    for (const status of ['pending', 'in_progress', 'completed', 'closed', 'cancelled']) {
      assert.ok(all.some((r) => r.status === status && r.vendor_name), `${status} with a vendor`);
      assert.ok(all.some((r) => r.status === status && !r.vendor_name), `${status} without a vendor`);
    }
    const capital = all.filter((r) => r.status === 'Completed');
    assert.equal(capital.length, 1);
    const walk = all.find((r) => r.title === 'Water heater not heating');
    assert.ok(walk);
    const m = (await get(`${BASE}/${walk.id}`)).body.data;
    assert.equal(m.status, 'pending');
    assert.equal(m.assigned_vendor_id, null);
    assert.equal(m.requires_approval, true);
    assert.equal(m.approved_at, null);
  });

  it('holds vendors in every status, one in capitals, one without a name and an archived one', async () => {
    const listed = (await vendors({ limit: 100 })).body.data.data;
    const statuses = new Set(listed.map((x) => x.status));
    for (const status of ['active', 'inactive', 'blacklisted', 'ACTIVE']) assert.ok(statuses.has(status), status);
    const nameless = listed.filter((x) => x.name === null);
    assert.equal(nameless.length, 1);
    // Named vendors come first, by name ignoring case; the nameless one last.
    assert.equal(listed[listed.length - 1].name, null);
    const archived = (await vendors({ status: 'archived', limit: 100 })).body.data.data;
    assert.ok(archived.some((x) => x.name === 'Old Town Builders'));
    assert.ok(!listed.some((x) => x.name === 'Old Town Builders'));
    assert.ok(listed.some((x) => x.name === 'Ruaka Spare Hands' && x.status === 'active'));
  });
});

describe('request actions: effects and refusals', () => {
  let property;
  let vendor;
  const fresh = async (extra = {}) => (await call('POST', BASE, { title: 'Gutter blocked', property_id: property.id, priority: 'high', ...extra })).body.data;
  before(async () => {
    ({ property } = await aPlace());
    vendor = await activeVendor();
  });

  it('a status change moves the request and records an update', async () => {
    const m = await fresh();
    const res = await call('PATCH', `${BASE}/${m.id}/status`, { status: 'completed' });
    assert.equal(res.status, 200, res.text);
    const after = res.body.data;
    assert.equal(after.status, 'completed');
    assert.ok(after.completed_at);
    assert.equal(after.sla_status, 'met');
    assert.equal(after.updates[0].update_type, 'status');
    assert.equal(after.updates[0].old_value, 'pending');
    assert.equal(after.updates[0].new_value, 'completed');
  });

  it('an assignment adds its row, replaces the vendor and keeps the quote; unknown or inactive vendors are refused', async () => {
    const m = await fresh();
    const first = await call('POST', `${BASE}/${m.id}/vendor/${vendor.id}/assign`, { quote_amount: 1500.5, notes: 'Morning only' });
    assert.equal(first.status, 200, first.text);
    assert.equal(first.body.data.assigned_vendor_id, vendor.id);
    assert.equal(first.body.data.vendor_assignment_status, 'assigned');
    assert.equal(first.body.data.vendor_quote_amount, 1500.5);
    assert.equal(first.body.data.vendor_assignment_notes, 'Morning only');
    assert.equal(first.body.data.vendor_assignments.length, 1);
    assert.equal(first.body.data.vendor_assignments[0].quote_amount, 1500.5);
    assert.equal(first.body.data.updates[0].update_type, 'vendor');
    const others = (await vendors({ forDropdowns: 'true', status: 'active' })).body.data.data;
    const other = others.find((x) => x.id !== vendor.id);
    const second = await call('POST', `${BASE}/${m.id}/vendor/${other.id}/assign`, {});
    assert.equal(second.status, 200, second.text);
    assert.equal(second.body.data.assigned_vendor_id, other.id);
    assert.equal(second.body.data.vendor_quote_amount, 1500.5);
    assert.equal(second.body.data.vendor_assignments.length, 2);
    assert.equal(second.body.data.updates[0].old_value, String(vendor.id));

    const inactive = (await vendors({ status: 'inactive', limit: 1 })).body.data.data[0];
    const refusals = [
      [`${BASE}/999999/vendor/${vendor.id}/assign`, {}, 404],
      [`${BASE}/${m.id}/vendor/999999/assign`, {}, 404],
      [`${BASE}/${m.id}/vendor/${inactive.id}/assign`, {}, 422],
      [`${BASE}/${m.id}/vendor/${vendor.id}/assign`, { quote_amount: '1,500' }, 422],
      [`${BASE}/${m.id}/vendor/${vendor.id}/assign`, { quote_amount: -1 }, 422],
    ];
    for (const [path, body, status] of refusals) assert.equal((await call('POST', path, body)).status, status, `${path} ${JSON.stringify(body)}`);
    const unchanged = (await get(`${BASE}/${m.id}`)).body.data;
    assert.equal(unchanged.vendor_assignments.length, 2);
  });

  it('approval sets or clears the approval fields', async () => {
    const m = await fresh({ cost_estimate: 150000 });
    assert.equal(m.requires_approval, true);
    const approved = (await call('PATCH', `${BASE}/${m.id}/approval`, { approve: true, notes: 'Landlord agreed' })).body.data;
    assert.equal(approved.requires_approval, true, 'an approved estimate still shows its approval');
    assert.equal(approved.approved_by, admin.user ? admin.user.id : approved.approved_by);
    assert.ok(approved.approved_by !== null && approved.approved_at !== null);
    assert.equal(approved.approval_notes, 'Landlord agreed');
    assert.equal(approved.updates[0].update_type, 'approval');
    const flagged = (await call('PATCH', `${BASE}/${m.id}/approval`, { approve: false, notes: 'Too high' })).body.data;
    assert.equal(flagged.requires_approval, true);
    assert.equal(flagged.approved_by, null);
    assert.equal(flagged.approved_at, null);
    assert.equal(flagged.approval_notes, 'Too high');
  });

  it('a rating sets the job rating, the assignment row and the vendor mean; out-of-range ratings are refused', async () => {
    const m = await fresh();
    await call('POST', `${BASE}/${m.id}/vendor/${vendor.id}/assign`, {});
    const path = `${BASE}/vendors/${vendor.id}/assignments/${m.id}/rate`;
    assert.equal((await call('PATCH', path, { rating: 4.5 })).status, 422); // not finished yet
    await call('PATCH', `${BASE}/${m.id}/status`, { status: 'closed' });
    for (const bad of [0.5, 5.5, -1, '4.5', null]) assert.equal((await call('PATCH', path, { rating: bad })).status, 422, String(bad));
    assert.equal((await call('PATCH', `${BASE}/vendors/999999/assignments/${m.id}/rate`, { rating: 4 })).status, 404);
    assert.equal((await call('PATCH', `${BASE}/vendors/${vendor.id}/assignments/999999/rate`, { rating: 4 })).status, 404);
    const ok = await call('PATCH', path, { rating: 4.5 });
    assert.equal(ok.status, 200, ok.text);
    const after = (await get(`${BASE}/${m.id}`)).body.data;
    assert.equal(after.job_rating, 4.5);
    assert.equal(after.vendor_assignments[after.vendor_assignments.length - 1].rating, 4.5);
    assert.equal(after.updates[0].update_type, 'rating');
    const v = (await get(`${BASE}/vendors/${vendor.id}`)).body.data;
    const jobs = (await list({ vendor_id: vendor.id, limit: 100 })).body.data.data.filter((r) => r.rating !== null);
    const mean = Math.round((jobs.reduce((sum, r) => sum + r.rating, 0) / jobs.length) * 10) / 10;
    assert.equal(v.rating, mean);
  });

  it('every change endpoint answers 404 for an unknown request and 422 for a bad body', async () => {
    const m = await fresh();
    const endpoints = [
      ['PATCH', '', { priority: 'someday' }],
      ['PATCH', '/status', { status: 'Completed' }],
      ['PATCH', '/costing', { actual_cost: '1,500' }],
      ['PATCH', '/approval', { approve: 'yes' }],
      ['POST', '/escalate', { escalation_level: 'urgent!' }],
      ['POST', '/sla', { sla_hours: 12.5 }],
      ['POST', '/watchers', {}],
      ['POST', '/documents', { upload_id: 'nope' }],
    ];
    for (const [method, suffix, bad] of endpoints) {
      assert.equal((await call(method, `${BASE}/999999${suffix}`, bad)).status, 404, `${method} ${suffix}`);
      assert.equal((await call(method, `${BASE}/${m.id}${suffix}`, bad)).status, 422, `${method} ${suffix}`);
    }
    const unchanged = (await get(`${BASE}/${m.id}`)).body.data;
    assert.equal(unchanged.status, 'pending');
    assert.equal(unchanged.title, 'Gutter blocked');
  });
});

describe('vendor actions on the seeded vendors', () => {
  it('suspends a vendor stored as "ACTIVE" and reinstates it; the nameless one is logged by id', async () => {
    const capital = (await vendors({ search: 'Kisumu Lakeside', limit: 5 })).body.data.data[0];
    assert.equal(capital.status, 'ACTIVE');
    const suspended = await call('PATCH', `${BASE}/vendors/${capital.id}/suspend`);
    assert.equal(suspended.status, 200, suspended.text);
    assert.equal(suspended.body.data.status, 'inactive');
    assert.equal((await call('PATCH', `${BASE}/vendors/${capital.id}/reinstate`)).body.data.status, 'active');
    const nameless = (await vendors({ limit: 100 })).body.data.data.find((x) => x.name === null);
    const res = await call('PATCH', `${BASE}/vendors/${nameless.id}/suspend`);
    assert.equal(res.status, 200, res.text);
    await call('PATCH', `${BASE}/vendors/${nameless.id}/reinstate`);
    const logs = JSON.stringify((await get('/api/agent/system-logs/get-system-logs?limit=50')).body.data);
    assert.ok(logs.includes(`Suspended maintenance vendor vendor #${nameless.id}`));
    assert.equal((await call('PATCH', `${BASE}/vendors/999999/suspend`)).status, 404);
    const archived = (await vendors({ status: 'archived', limit: 100 })).body.data.data.find((x) => x.name === 'Old Town Builders');
    assert.equal((await call('PATCH', `${BASE}/vendors/${archived.id}/reinstate`)).status, 404);
  });
});
