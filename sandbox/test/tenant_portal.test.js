'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { request, startSignedIn } = require('./helpers');

let sb;
const sessions = {};
before(async () => {
  let started;
  ({ sb, ...started } = await startSignedIn(['tenant', 'admin', 'landlord']));
  Object.assign(sessions, started);
});
after(() => sb.stop());

const get = (path, name = 'tenant') => request(sb, 'GET', `/api/tenant${path}`, { token: sessions[name].accessToken });
const raw = (path) => fetch(`${sb.url}/api/tenant${path}`, { headers: { authorization: `Bearer ${sessions.tenant.accessToken}` } });

describe('tenant portal', () => {
  it('answers the tenant only: 401 without a token, 403 for agent and landlord accounts', async () => {
    for (const path of ['/dashboard', '/billing/bills', '/billing/account-statement', '/billing/payments/1/receipt']) {
      assert.equal((await request(sb, 'GET', `/api/tenant${path}`)).status, 401, path);
      assert.equal((await get(path, 'admin')).status, 403, path);
      assert.equal((await get(path, 'landlord')).status, 403, path);
    }
  });

  it('sums the dashboard figures from the rows it lists', async () => {
    const res = await get('/dashboard');
    assert.equal(res.status, 200);
    const d = res.body.data;
    assert.deepEqual(Object.keys(d), ['summary', 'active_leases', 'upcoming_bills', 'recent_payments', 'open_maintenance']);
    assert.equal(d.summary.active_leases_count, d.active_leases.length);
    assert.equal(d.summary.upcoming_bills_count, d.upcoming_bills.length);
    assert.equal(d.summary.open_maintenance_requests, d.open_maintenance.length);
    assert.equal(typeof d.summary.current_balance, 'number');
    const lease = d.active_leases.find((l) => l.lease_code === 'LSE-2024-0234');
    assert.ok(lease);
    assert.equal(lease.property_name, 'Westlands Court');
    assert.equal(lease.unit_label, 'C7');
    assert.equal(lease.rent_amount, 83500);
    for (const key of ['bill_type', 'due_date', 'amount']) assert.ok(key in d.upcoming_bills[0], key);
    for (const key of ['payment_method', 'paid_on', 'amount', 'reference_number']) assert.ok(key in d.recent_payments[0], key);
  });

  it('pages the billing lists and refuses sizes outside 1 to 100', async () => {
    const first = (await get('/billing/bills?page=1&limit=5')).body.data;
    assert.equal(first.data.length, 5);
    assert.ok(first.pagination.total > 10);
    assert.equal(first.pagination.totalPages, Math.ceil(first.pagination.total / 5));
    const second = (await get('/billing/bills?page=2&limit=5')).body.data;
    assert.equal(second.pagination.page, 2);
    assert.equal(new Set([...first.data, ...second.data].map((b) => b.id)).size, 10);
    for (const key of ['bill_code', 'bill_type', 'amount', 'due_date', 'status']) assert.ok(key in first.data[0], key);
    assert.equal((await get('/billing/bills?limit=0')).status, 422);
    assert.equal((await get('/billing/bills?limit=101')).status, 422);

    const leases = (await get('/billing/leases')).body.data;
    assert.equal(leases.pagination.limit, 5);
    for (const key of ['lease_id', 'lease_code', 'property_name', 'unit_label', 'lease_status', 'rent_amount', 'deposit_amount',
      'lease_start_date', 'lease_end_date', 'billing_frequency', 'payment_due_day', 'terminated_at']) assert.ok(key in leases.data[0], key);
    const payments = (await get('/billing/payments?limit=3')).body.data;
    assert.equal(payments.data.length, 3);
    for (const key of ['payment_reference', 'payment_code', 'payment_method', 'amount', 'paid_on', 'bill_code', 'notes']) {
      assert.ok(key in payments.data[0], key);
    }
  });

  it('filters the statement by search, entry type and Nairobi days, with the current balance', async () => {
    const all = (await get('/billing/account-statement?limit=100')).body.data;
    assert.equal(typeof all.summary.current_balance, 'number');
    assert.ok(all.data.length > 20);
    for (const key of ['created_at', 'entry_type', 'description', 'amount', 'balance_after', 'reference_type', 'reference_id', 'metadata']) {
      assert.ok(key in all.data[0], key);
    }
    const kinds = new Set(all.data.map((e) => typeof e.metadata));
    assert.ok(kinds.has('object') && kinds.has('string'), [...kinds].join());

    const charges = (await get('/billing/account-statement?limit=100&entry_type=charge')).body.data;
    assert.ok(charges.data.length > 0);
    assert.ok(charges.data.every((e) => e.entry_type === 'charge'));

    const word = all.data.find((e) => e.description)?.description.split(' ')[0];
    const found = (await get(`/billing/account-statement?limit=100&search=${encodeURIComponent(word)}`)).body.data;
    assert.ok(found.data.length > 0 && found.data.every((e) => `${e.description} ${e.reference_type} ${e.reference_id}`.toLowerCase()
      .includes(word.toLowerCase())));
    const odd = await get(`/billing/account-statement?search=${encodeURIComponent('a+b&c=d')}`);
    assert.equal(odd.status, 200);
    assert.equal(odd.body.data.data.length, 0);

    const stamp = all.data[0].created_at;
    const day = new Date(Date.parse(stamp) + 3 * 3600 * 1000).toISOString().slice(0, 10);
    const onDay = (await get(`/billing/account-statement?limit=100&date_from=${day}&date_to=${day}`)).body.data;
    assert.ok(onDay.data.some((e) => e.created_at === stamp));
    assert.ok(onDay.data.every((e) => new Date(Date.parse(e.created_at) + 3 * 3600 * 1000).toISOString().slice(0, 10) === day));
    assert.equal((await get('/billing/account-statement?date_from=2025-13-01')).status, 422);
  });

  it('downloads the statement in each format with its name, and refuses an unknown one', async () => {
    const cases = [
      ['excel', 'xlsx', (b) => assert.deepEqual([...b.subarray(0, 4)], [0x50, 0x4b, 0x03, 0x04])],
      ['pdf', 'pdf', (b) => assert.equal(b.subarray(0, 5).toString(), '%PDF-')],
      ['csv', 'csv', (b) => assert.match(b.toString(), /^(\uFEFF)?Date,Type,Description/)],
    ];
    for (const [format, extension, check] of cases) {
      const res = await raw(`/billing/account-statement?download=true&format=${format}&entry_type=charge`);
      assert.equal(res.status, 200, format);
      assert.match(res.headers.get('content-disposition'),
        new RegExp(`^attachment; filename="account-statement-TNT-0042-\\d{4}-\\d{2}-\\d{2}\\.${extension}"; filename\\*=UTF-8''`));
      check(Buffer.from(await res.arrayBuffer()));
    }
    const bad = await get('/billing/account-statement?download=true&format=docx');
    assert.equal(bad.status, 422);
    assert.equal(bad.body.success, false);
  });

  it('serves a receipt of her own payments only', async () => {
    const payment = (await get('/billing/payments?limit=1')).body.data.data[0];
    const res = await raw(`/billing/payments/${payment.id}/receipt?format=pdf`);
    assert.equal(res.status, 200);
    assert.match(res.headers.get('content-disposition'), /^attachment; filename="receipt-[A-Za-z0-9_-]+\.pdf"/);
    assert.equal(Buffer.from(await res.arrayBuffer()).subarray(0, 5).toString(), '%PDF-');

    assert.equal((await get('/billing/payments/abc/receipt?format=pdf')).status, 400);
    const unknown = await get('/billing/payments/999999/receipt?format=pdf');
    assert.equal(unknown.status, 404);
    assert.deepEqual(unknown.body, { success: false, message: 'Payment not found' });
    // Another tenant's payment: found for the agency, not for her.
    const others = (await request(sb, 'GET', '/api/agent/billing/payments?limit=100', { token: sessions.admin.accessToken })).body;
    const rows = others?.data?.data || others?.data?.items || [];
    const mine = new Set((await get('/billing/payments?limit=100')).body.data.data.map((p) => p.id));
    const foreign = rows.find((p) => !mine.has(p.id));
    assert.ok(foreign, 'the agency has payments of other tenants');
    assert.equal((await get(`/billing/payments/${foreign.id}/receipt?format=pdf`)).status, 404);
  });

  it('lists the properties and units of her active leases', async () => {
    const res = await get('/tenants/get-my/properties-units');
    assert.equal(res.status, 200);
    assert.ok(Array.isArray(res.body.data));
    // Her flat first, the place she has held longest; then the shop she took this month.
    assert.deepEqual(res.body.data.map((p) => [p.property_name, p.units.map((u) => u.unit_label)]),
      [['Westlands Court', ['C7']], ['Ruaka Apartments 4', ['D1']]]);
    for (const p of res.body.data) {
      assert.deepEqual(Object.keys(p), ['id', 'property_name', 'property_code', 'total_files', 'units']);
      assert.ok(Number.isInteger(p.id) && p.property_code && Number.isInteger(p.total_files));
      assert.deepEqual(Object.keys(p.units[0]), ['id', 'unit_label', 'unit_code']);
    }
    const [flat, shop] = res.body.data;
    assert.notEqual(flat.id, shop.id);
    // The shop is a let shop unit of that property, as the agency's books hold it.
    const admin = (path) => request(sb, 'GET', `/api/agent${path}`, { token: sessions.admin.accessToken });
    const units = (await admin(`/properties/${shop.id}/units`)).body.data.data;
    assert.deepEqual(units.filter((u) => u.id === shop.units[0].id).map((u) => [u.unit_code, u.status]),
      [[shop.units[0].unit_code, 'occupied']]);
    const full = (await admin(`/properties/${shop.id}`)).body.data;
    assert.equal(full.property_type, 'mixed_use');
  });

  it('gives the demo tenant a coherent portal: her two flats and her shop, bills of every status, M-Pesa and bank payments, every entry kind', async () => {
    const all = async (path) => (await get(`${path}${path.includes('?') ? '&' : '?'}limit=100`)).body.data;
    const leases = (await all('/billing/leases')).data;
    // The shop she took this month, her flat, and the flat she left.
    assert.deepEqual(leases.map((l) => [l.property_name, l.unit_label, l.lease_status]),
      [['Ruaka Apartments 4', 'D1', 'active'], ['Westlands Court', 'C7', 'active'], ['Kilimani Heights', 'A4', 'terminated']]);
    assert.deepEqual(leases.slice(1).map((l) => l.lease_code), ['LSE-2024-0234', 'LSE-2023-0118']);
    const [shop, c7, a4] = leases;
    assert.match(shop.lease_code, /^LSE-\d{4}-\d{4}$/);
    assert.ok(shop.lease_start_date > c7.lease_start_date);
    assert.ok(shop.rent_amount > 0 && shop.deposit_amount === shop.rent_amount && shop.lease_end_date === null);
    assert.deepEqual([a4.property_name, a4.unit_label, a4.rent_amount], ['Kilimani Heights', 'A4', 62000]);
    assert.ok(a4.terminated_at && a4.terminated_at.endsWith('Z') && a4.lease_end_date < c7.lease_start_date);

    const bills = (await all('/billing/bills')).data;
    for (const status of ['paid', 'partially_paid', 'overdue', 'issued', 'pending', 'cancelled']) {
      assert.ok(bills.some((b) => b.status === status), status);
    }
    for (const type of ['rent', 'water', 'service_charge', 'garbage_collection', 'deposit']) assert.ok(bills.some((b) => b.bill_type === type), type);
    // Water once a month; the meter replacement and the tank cleaning are bills of their own.
    const custom = bills.filter((b) => b.bill_type === 'custom').map((b) => b.amount);
    assert.ok(custom.includes(450) && custom.includes(2300), String(custom));
    assert.ok(bills.filter((b) => b.property_name === 'Kilimani Heights').every((b) => b.unit_label === 'A4' && b.status === 'paid'));
    // The shop's one bill: this month's rent, issued.
    const shopBills = bills.filter((b) => b.property_name === 'Ruaka Apartments 4');
    assert.deepEqual(shopBills.map((b) => [b.unit_label, b.bill_type, b.amount, b.status]), [['D1', 'rent', shop.rent_amount, 'issued']]);

    const payments = (await all('/billing/payments')).data;
    const byRef = (ref) => payments.find((p) => p.payment_reference === ref);
    assert.equal(byRef('SGK4H7Q2LM').payment_method, 'paybill');
    assert.equal(byRef('FT25071XK9Q2').payment_method, 'bank');
    assert.equal(byRef('FT25071XK9Q2').property_name, 'Kilimani Heights');
    assert.ok(payments.some((p) => p.payment_method === 'cash'));

    // The statement: every kind of entry, each with readable metadata but the one kept unreadable.
    const statement = await all('/billing/account-statement');
    const entries = statement.data;
    assert.equal(entries.length, statement.pagination.total);
    for (const type of ['charge', 'payment', 'credit', 'adjustment', 'refund', 'late_fee']) assert.ok(entries.some((e) => e.entry_type === type), type);
    const unreadable = entries.filter((e) => typeof e.metadata === 'string' && !e.metadata.startsWith('{"'));
    assert.equal(unreadable.length, 1);
    assert.ok(entries.every((e) => e.metadata !== null && e.created_at.endsWith('Z')));
    assert.ok(entries.some((e) => typeof e.metadata === 'object' && Array.isArray(e.metadata.allocations) && e.metadata.allocations.length));
    // Charges are the live bills; payments the recorded ones.
    const live = bills.filter((b) => b.status !== 'cancelled');
    assert.equal(entries.filter((e) => e.entry_type === 'charge').length, live.length);
    assert.equal(entries.filter((e) => e.entry_type === 'payment' && e.reference_type === 'payment').length, payments.length);
    // The newest balance is the summary's and stands in arrears.
    assert.equal(entries[0].balance_after, statement.summary.current_balance);
    assert.ok(statement.summary.current_balance < 0);

    const d = (await get('/dashboard')).body.data;
    assert.equal(d.summary.current_balance, statement.summary.current_balance);
    // Her flat's three, and the shop's first rent.
    assert.equal(d.summary.upcoming_bills_count, 4);
    assert.ok(d.upcoming_bills.some((b) => b.id === shopBills[0].id));
    // Each with what is still to pay on it: her bill less her payments against it.
    const paidOn = (code) => payments.filter((p) => p.bill_code === code).reduce((s, p) => s + Math.round(p.amount * 100), 0);
    for (const b of d.upcoming_bills) {
      assert.equal(Math.round(b.outstanding_balance * 100), Math.round(b.amount * 100) - paidOn(b.bill_code), b.bill_code);
    }
    assert.equal(d.summary.active_leases_count, 2);
    assert.deepEqual(d.active_leases.map((l) => l.unit_label), ['D1', 'C7']);
    // Her four open requests at C7, and the three the landlord seed logged from her portal that are still open.
    assert.equal(d.summary.open_maintenance_requests, 7);
    assert.deepEqual(d.open_maintenance.map((m) => m.status).sort(),
      ['in_progress', 'in_progress', 'in_progress', 'pending', 'pending', 'pending', 'pending']);

    // The agent's pages of her tenant record read the same rows.
    const agent = (path) => request(sb, 'GET', `/api/agent/tenants${path}`, { token: sessions.admin.accessToken });
    const found = (await agent('?search=TNT-0042&limit=5')).body.data.data[0];
    const record = (await agent(`/${found.id}`)).body.data;
    assert.deepEqual(record.leases.map((l) => l.lease_code), leases.map((l) => l.lease_code));
    assert.equal((await agent(`/${found.id}/bills?limit=1`)).body.data.pagination.total, bills.length);
    assert.equal((await agent(`/${found.id}/payments?limit=1`)).body.data.pagination.total, payments.length);
    const agentStatement = (await agent(`/${found.id}/account-statement?limit=1`)).body.data;
    assert.equal(agentStatement.pagination.total, entries.length);
    assert.equal(agentStatement.summary.current_balance, statement.summary.current_balance);
  });

  it('pages her 23 maintenance requests five at a time, in every status and priority, and filters them', async () => {
    const first = (await get('/maintenance?page=1&limit=5')).body.data;
    assert.deepEqual(first.pagination, { page: 1, limit: 5, total: 23, totalPages: 5 });
    const last = (await get('/maintenance?page=5&limit=5')).body.data;
    assert.equal(last.data.length, 3);
    const all = (await get('/maintenance?limit=100')).body.data.data;
    const stamps = all.map((m) => m.requested_at);
    assert.deepEqual(stamps, [...stamps].sort().reverse(), 'newest first');
    for (const status of ['pending', 'in_progress', 'completed', 'closed', 'cancelled']) assert.ok(all.some((m) => m.status === status), status);
    for (const priority of ['low', 'medium', 'high', 'urgent']) assert.ok(all.some((m) => m.priority === priority), priority);
    assert.deepEqual([...new Set(all.map((m) => `${m.property_name} ${m.unit_label}`))].sort(), ['Kilimani Heights A4', 'Westlands Court C7']);
    const urgent = (await get('/maintenance?limit=100&priority=urgent&status=completed')).body.data.data;
    assert.ok(urgent.length > 0 && urgent.every((m) => m.priority === 'urgent' && m.status === 'completed'));
    // The search reads titles, descriptions and the property's name, and takes its text as written.
    assert.equal((await get('/maintenance?limit=100&search=Kilimani')).body.data.pagination.total, 5);
    assert.equal((await get(`/maintenance?search=${encodeURIComponent('a+b&c=d')}`)).body.data.pagination.total, 0);
    // Photos and an invoice stand on a few, as signed links.
    const shower = all.find((m) => m.title === 'Shower mixer leaking');
    const full = (await get(`/maintenance/${shower.id}`)).body.data;
    assert.deepEqual(full.documents.map((d) => d.file_type), ['image/png', 'application/pdf']);
    assert.ok(full.tenant_bill_id !== null && full.assigned_vendor_id !== null && full.sla_events.length > 0);
    assert.equal((await request(sb, 'GET', full.documents[0].view_url)).status, 200);
    // The agent's desk lists the same requests, and the landlord's those at Westlands Court.
    const agent = (await request(sb, 'GET', '/api/agent/maintenance?limit=100&search=Shower%20mixer', { token: sessions.admin.accessToken })).body.data.data;
    assert.ok(agent.some((m) => m.title === 'Shower mixer leaking'));
    const landlord = (await request(sb, 'GET', '/api/landlord/maintenance?page=1&limit=100&search=Shower%20mixer', { token: sessions.landlord.accessToken })).body.data.data;
    assert.ok(landlord.some((m) => m.id === shower.id));
    // Another tenant's request is not hers.
    const other = (await request(sb, 'GET', '/api/agent/maintenance?limit=100&status=pending', { token: sessions.admin.accessToken })).body.data.data
      .find((m) => !all.some((x) => x.id === m.id));
    assert.equal((await get(`/maintenance/${other.id}`)).status, 404);
    // Agent and landlord accounts do not reach her desk.
    for (const name of ['admin', 'landlord']) {
      assert.equal((await get('/maintenance', name)).status, 403, name);
      assert.equal((await get(`/maintenance/${shower.id}`, name)).status, 403, name);
    }
  });

  it('keeps the tenant\'s maintenance requests to her own units', async () => {
    const post = (path, body, name = 'tenant') => request(sb, 'POST', `/api/tenant${path}`, { token: sessions[name].accessToken, body });
    const place = (await get('/tenants/get-my/properties-units')).body.data[0];
    const unit = place.units[0];
    const made = [];
    for (const [title, priority] of [['Leaking kitchen tap', 'high'], ['Broken window latch', 'low'], ['Dripping shower', 'medium']]) {
      const res = await post('/maintenance', { title, priority, property_id: place.id, unit_id: unit.id, description: `${title}.` });
      assert.equal(res.status, 201, res.text);
      assert.equal(res.body.data.status, 'pending');
      assert.equal(res.body.data.unit_label, unit.unit_label);
      made.push(res.body.data);
    }
    // Not at a property she does not lease.
    // Another of the agency's properties (ids start at 1).
    const foreign = { id: place.id === 1 ? 2 : 1 };
    const notMine = await post('/maintenance', { title: 'Not mine', property_id: foreign.id });
    assert.equal(notMine.status, 422);
    assert.equal(notMine.body.message, 'Unit is not allocated to you');
    // Nor at a unit of her property that she does not lease.
    const units = (await request(sb, 'GET', `/api/agent/properties/${place.id}/units`, { token: sessions.admin.accessToken })).body.data.data;
    const stranger = units.find((u) => !place.units.some((x) => x.id === u.id));
    assert.ok(stranger, 'another unit of her property');
    assert.equal((await post('/maintenance', { title: 'Not mine', property_id: place.id, unit_id: stranger.id })).status, 422);
    assert.equal((await post('/maintenance/generate-upload-url', { file_name: 'x.png', file_type: 'image/png', file_size: 10,
      visibility: 'tenant', property_id: place.id, unit_id: stranger.id })).status, 422);
    assert.equal((await post('/maintenance', { title: '', property_id: place.id })).status, 400);

    const page = (await get('/maintenance?page=1&limit=2')).body.data;
    assert.equal(page.data.length, 2);
    assert.ok(page.pagination.total >= 3);
    const high = (await get('/maintenance?limit=100&priority=high')).body.data.data;
    assert.ok(high.length > 0 && high.every((m) => m.priority === 'high'));
    const found = (await get(`/maintenance?limit=100&status=pending&search=${encodeURIComponent('shower')}`)).body.data.data;
    assert.deepEqual(found.map((m) => m.id), [made[2].id]);
    assert.equal((await get('/maintenance?status=unknown')).status, 422);

    const one = await get(`/maintenance/${made[0].id}`);
    assert.equal(one.status, 200);
    assert.equal(one.body.data.title, 'Leaking kitchen tap');
    assert.ok(Array.isArray(one.body.data.updates));
    assert.equal((await get('/maintenance/abc')).status, 400);
    assert.equal((await get('/maintenance/999999')).status, 404);
    assert.equal((await get('/maintenance', 'landlord')).status, 403);

    const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201a5f1e5d00000000049454e44ae426082', 'hex');
    const gen = await post('/maintenance/generate-upload-url', { file_name: 'tap.png', file_type: 'image/png', file_size: png.length,
      visibility: 'tenant', property_id: place.id, unit_id: unit.id });
    assert.equal(gen.status, 200, gen.text);
    assert.equal((await post('/maintenance/generate-upload-url', { file_name: 'x.png', file_type: 'image/png', file_size: 10,
      property_id: foreign.id })).status, 422);
    const put = await request(sb, 'PUT', gen.body.data.signed_url, { raw: png, headers: { 'content-type': 'image/png' } });
    assert.equal(put.status, 200, put.text);
    const confirm = await post('/maintenance/confirm-upload', gen.body.data.data_to_send_to_confirm_upload);
    assert.equal(confirm.status, 200, confirm.text);
    assert.equal(confirm.body.data.document_payload.file_name, 'tap.png');
    assert.equal((await post('/maintenance/confirm-upload', gen.body.data.data_to_send_to_confirm_upload)).status, 400);

    // The photo goes with a new request, whose status starts pending whatever the body says.
    const withPhoto = await post('/maintenance', { title: '  Leaking pipe  ', priority: 'urgent', status: 'completed', property_id: place.id,
      unit_id: unit.id, documents: [confirm.body.data.document_payload] });
    assert.equal(withPhoto.status, 201, withPhoto.text);
    assert.equal(withPhoto.body.success, true);
    assert.equal(withPhoto.body.data.status, 'pending');
    assert.equal(withPhoto.body.data.title, 'Leaking pipe');
    const full = (await get(`/maintenance/${withPhoto.body.data.id}`)).body.data;
    assert.equal(full.request_source, 'tenant_portal');
    assert.equal(full.tenant_name, 'Grace Achieng');
    assert.equal(typeof full.requires_approval, 'boolean');
    for (const key of ['agent_id', 'landlord_id', 'landlord_name', 'sla_due_at', 'vendor_assignments', 'watchers', 'sla_events']) {
      assert.ok(key in full, key);
    }
    assert.deepEqual(full.documents.map((d) => d.file_name), ['tap.png']);
    assert.match(full.documents[0].view_url, /^http/);
    assert.equal((await request(sb, 'GET', full.documents[0].view_url)).status, 200);
    // An upload is attached once, and only by the one who made it.
    assert.equal((await post('/maintenance', { title: 'Again', property_id: place.id, unit_id: unit.id,
      documents: [confirm.body.data.document_payload] })).status, 422);
    assert.equal((await post('/maintenance', { title: 'x'.repeat(191), property_id: place.id, unit_id: unit.id })).status, 422);
    assert.equal((await post('/maintenance', { title: `  ${'x'.repeat(190)}  `, property_id: place.id, unit_id: unit.id })).status, 201);
  });

  it('takes a request for her shop, the second place her form offers, for its landlord', async () => {
    const post = (path, body) => request(sb, 'POST', `/api/tenant${path}`, { token: sessions.tenant.accessToken, body });
    const admin = (path) => request(sb, 'GET', `/api/agent${path}`, { token: sessions.admin.accessToken });
    const places = (await get('/tenants/get-my/properties-units')).body.data;
    assert.equal(places.length, 2);
    const shop = places[1];
    const [unit] = shop.units;
    const before = (await get('/dashboard')).body.data.summary.open_maintenance_requests;
    const res = await post('/maintenance', { property_id: shop.id, unit_id: unit.id, title: 'Shutter jammed half-way',
      description: 'The shop\'s roller shutter stops half-way up.', priority: 'high', status: 'pending' });
    assert.equal(res.status, 201, res.text);
    assert.deepEqual([res.body.data.property_id, res.body.data.property_name, res.body.data.unit_id, res.body.data.unit_label,
      res.body.data.status], [shop.id, 'Ruaka Apartments 4', unit.id, 'D1', 'pending']);
    // It goes to the shop's landlord, not to her flat's.
    const full = (await get(`/maintenance/${res.body.data.id}`)).body.data;
    const property = (await admin(`/properties/${shop.id}`)).body.data;
    assert.equal(full.landlord_id, property.landlord_id);
    const flat = (await admin(`/properties/${places[0].id}`)).body.data;
    assert.notEqual(full.landlord_id, flat.landlord_id);
    assert.equal((await get('/dashboard')).body.data.summary.open_maintenance_requests, before + 1);
    assert.ok((await get('/maintenance?limit=100&search=Ruaka')).body.data.data.some((m) => m.id === res.body.data.id));
    // A photo may be uploaded for the shop, but no request or upload names another unit there or pairs it with her flat.
    assert.equal((await post('/maintenance/generate-upload-url', { file_name: 'shutter.png', file_type: 'image/png', file_size: 10,
      visibility: 'landlord', property_id: shop.id, unit_id: unit.id })).status, 200);
    const others = (await admin(`/properties/${shop.id}/units`)).body.data.data.filter((u) => u.id !== unit.id);
    assert.ok(others.length > 0);
    for (const body of [{ property_id: shop.id, unit_id: others[0].id }, { property_id: places[0].id, unit_id: unit.id },
      { property_id: shop.id, unit_id: places[0].units[0].id }]) {
      const refused = await post('/maintenance', { title: 'Not hers', ...body });
      assert.equal(refused.status, 422, JSON.stringify(body));
      assert.equal(refused.body.message, 'Unit is not allocated to you');
    }
  });
});

describe('the tenant dashboard after a part payment', () => {
  it('lists an upcoming bill at what is still to pay on it', async () => {
    const [bill] = (await get('/dashboard')).body.data.upcoming_bills;
    const paid = await request(sb, 'POST', '/api/agent/billing/payments', {
      token: sessions.admin.accessToken,
      body: { bill_id: String(bill.id), amount: 200, payment_method: 'cash', paid_on: new Date().toISOString().slice(0, 10) },
    });
    assert.equal(paid.status, 201, paid.text);
    const after = (await get('/dashboard')).body.data.upcoming_bills.find((b) => b.id === bill.id);
    assert.deepEqual([after.amount, after.outstanding_balance], [bill.amount, bill.amount - 200]);
  });
});
