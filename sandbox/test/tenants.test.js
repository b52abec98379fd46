'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, request, login, startSignedIn } = require('./helpers');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body, token = admin.accessToken) => request(sb, method, `/api/agent/tenants${path}`, { body, token });
const agent = (method, path, body) => request(sb, method, `/api/agent${path}`, { body, token: admin.accessToken });

const newTenant = (over = {}) => ({
  first_name: 'Wairimu', middle_name: null, last_name: 'Ndegwa', email: 'wairimu.tenant@example.co.ke',
  initial_password: '  Karibu 25  ', phone: '254712345679', alternate_phone: null, identification_number: '30123456',
  date_of_birth: '1990-03-05', occupation: 'Nurse', employer: null, notes: null, status: 'active', ...over,
});

const ROW_KEYS = ['alternate_phone', 'created_at', 'email', 'employer', 'first_name', 'id', 'identification_number', 'last_name',
  'middle_name', 'occupation', 'phone', 'properties_count', 'status', 'tenant_code', 'updated_at'];

async function prospect() {
  const rows = (await call('GET', '?dropdown=true&status=prospect')).body.data.data;
  assert.ok(rows.length > 0, 'seeded prospects');
  return rows;
}

async function vacantUnit() {
  const properties = (await agent('GET', '/properties/unoccupied?dropdown=true')).body.data.data;
  for (const p of properties) {
    const units = (await agent('GET', `/properties/${p.id}/unoccupied-units?dropdown=true`)).body.data.data;
    if (units.length > 1) return { property: p, units };
  }
  throw new Error('no property with two vacant units');
}

describe('tenant register', () => {
  it('pages and searches with the 15-key rows', async () => {
    const first = await call('GET', '?page=1&limit=5');
    assert.equal(first.status, 200);
    const { pagination, data } = first.body.data;
    assert.equal(pagination.page, 1);
    assert.equal(pagination.limit, 5);
    assert.ok(pagination.total >= 100, `total ${pagination.total}`);
    assert.equal(pagination.totalPages, Math.ceil(pagination.total / 5));
    assert.equal(data.length, 5);
    assert.deepEqual(Object.keys(data[0]).sort(), ROW_KEYS);
    const ids = new Set();
    for (let page = 1; page <= 3; page += 1) for (const row of (await call('GET', `?page=${page}&limit=20`)).body.data.data) ids.add(row.id);
    assert.equal(ids.size, 60);
    const grace = (await call('GET', '?page=1&limit=5&search=grace.achieng')).body.data;
    assert.equal(grace.pagination.total, 1);
    assert.equal(grace.data[0].first_name, 'Grace');
    assert.equal((await call('GET', '?page=1&limit=5&search=a%2Bb%26c%3Dd')).body.data.pagination.total, 0);
    // Archived tenants only when asked for; every status filters.
    const archived = (await call('GET', '?page=1&limit=50&status=archived')).body.data.data;
    assert.ok(archived.length >= 2);
    const all = (await call('GET', '?page=1&limit=100')).body.data.data;
    assert.ok(all.every((r) => r.status !== 'archived'));
    assert.equal((await call('GET', '?page=0&limit=5')).status, 422);
    assert.equal((await call('GET', '?page=1&limit=5&status=gone')).status, 422);
  });

  it('answers the pick-list shape', async () => {
    const res = await call('GET', '?dropdown=true&search=Grace');
    assert.equal(res.status, 200);
    const row = res.body.data.data.find((r) => r.email === 'grace.achieng@makaohomes.co.ke');
    assert.ok(row);
    assert.deepEqual(Object.keys(row).sort(), ['email', 'first_name', 'id', 'last_name', 'name', 'phone', 'status', 'tenant_code', 'user_id']);
    assert.equal(row.name, `${row.first_name} ${row.last_name}`);
    const units = (await call('GET', `/${row.id}/properties-units`)).body.data;
    assert.ok(Array.isArray(units));
    const westlands = units.find((p) => p.property_name === 'Westlands Court');
    assert.ok(westlands, 'Grace keeps Westlands Court');
    assert.ok(westlands.units.some((u) => u.unit_label === 'C7' && typeof u.id === 'number' && u.lease_id));
    // Every seeded tenant with an address has one of its own: a shared one would make an edit answer 409.
    // One prospect has none at all (the statements show it without an e-mail line).
    const everyone = [...(await call('GET', '?dropdown=true')).body.data.data,
      ...(await call('GET', '?dropdown=true&status=archived')).body.data.data];
    assert.equal(everyone.filter((r) => r.email === null).length, 1);
    const emails = everyone.filter((r) => r.email !== null).map((r) => r.email.toLowerCase());
    assert.equal(new Set(emails).size, emails.length);
  });

  it('shows one tenant with leases and deposits, and refuses other ids', async () => {
    const graceId = (await call('GET', '?dropdown=true&search=grace.achieng')).body.data.data[0].id;
    const t = (await call('GET', `/${graceId}`)).body.data;
    // Her newest active lease is the current one: the shop she took this month, beside her flat.
    assert.deepEqual([t.current_property, t.current_unit, t.properties_count, t.units_count], ['Ruaka Apartments 4', 'D1', 2, 2]);
    const active = t.leases.filter((l) => l.lease_status === 'active');
    assert.deepEqual(active.map((l) => [l.property_name, l.unit_label]), [['Ruaka Apartments 4', 'D1'], ['Westlands Court', 'C7']]);
    assert.ok(active.every((l) => l.lease_code));
    assert.ok(t.deposits.length >= 1);
    assert.match(t.deposits[0].reference, /^(S[A-Z0-9]{9}|FT\d+)$/);
    assert.equal((await call('GET', '/999999')).status, 404);
    assert.equal((await call('GET', '/abc')).status, 400);
  });

  it('creates, refuses a duplicate e-mail, updates, and the tenant signs in with the password as typed', async () => {
    const res = await call('POST', '', newTenant());
    assert.equal(res.status, 201, res.text);
    assert.match(res.body.data.tenant_code, /^TNT-\d{4}$/);
    assert.equal(res.body.data.date_of_birth, '1990-03-05');
    const session = await login(sb, { email: 'wairimu.tenant@example.co.ke', password: '  Karibu 25  ' });
    assert.equal(session.user.user_type, 'tenant');
    await assert.rejects(login(sb, { email: 'wairimu.tenant@example.co.ke', password: 'Karibu 25' }));
    assert.equal((await call('POST', '', newTenant())).status, 409);
    assert.equal((await call('POST', '', newTenant({ email: 'GRACE.ACHIENG@makaohomes.co.ke' }))).status, 409);
    assert.equal((await call('POST', '', newTenant({ email: 'phone.taken@example.co.ke', phone: '+254 712 345 678' }))).status, 409);
    assert.equal((await call('POST', '', newTenant({ email: 'x@example.co.ke', initial_password: 'short' }))).status, 422);
    assert.equal((await call('POST', '', newTenant({ email: 'y@example.co.ke', first_name: '  ' }))).status, 400);
    assert.equal((await call('POST', '', newTenant({ email: 'z@example.co.ke', status: 'gone' }))).status, 422);
    const id = res.body.data.id;
    const edit = { ...newTenant({ first_name: 'Wairimu', phone: '0712 345 679', status: null, notes: 'Moved from Thika' }) };
    delete edit.initial_password;
    const updated = await call('PUT', `/${id}`, edit);
    assert.equal(updated.status, 200, updated.text);
    assert.equal(updated.body.data.phone, '0712 345 679');
    assert.equal(updated.body.data.notes, 'Moved from Thika');
    assert.equal((await call('PUT', `/${id}`, { ...edit, email: 'grace.achieng@makaohomes.co.ke' })).status, 409);
  });

  it('allocates, relocates with the warning, and refuses archiving while a lease is active', async () => {
    const [tenant] = await prospect();
    const { property, units } = await vacantUnit();
    const [a, b] = units;
    const accounts = (await agent('GET', '/banking/accounts?forDropdown=true')).body.data;
    const account = String(accounts[0].id);
    const body = {
      property_id: String(property.id), unit_id: String(a.id), lease_start_date: '2026-01-01', lease_end_date: null,
      rent_amount: a.rent_amount, deposit_amount: 45000, deposit_paid_amount: 20000, billing_frequency: 'monthly',
      payment_due_day: 5, from_unit_id: null, rent_payment_method: 'bank', deposit_payment_method: 'cash',
      rent_bank_account_id: account, deposit_bank_account_id: null, auto_process_rent: true, auto_process_deposit: true,
    };
    const allocated = await call('POST', `/${tenant.id}/allocate`, body);
    assert.equal(allocated.status, 201, allocated.text);
    assert.equal(allocated.body.data.warning_message,
      'Deposit paid (KES 20,000.00) is below the required KES 45,000.00; the balance of KES 25,000.00 stays unpaid on the tenant\'s deposit.');
    assert.equal((await call('POST', `/${tenant.id}/allocate`, body)).status, 422); // no longer vacant
    const units1 = (await agent('GET', `/properties/${property.id}/unoccupied-units?dropdown=true`)).body.data.data;
    assert.ok(!units1.some((u) => u.id === a.id));
    let t = (await call('GET', `/${tenant.id}`)).body.data;
    assert.equal(t.status, 'active');
    assert.equal(t.current_unit, a.unit_label);

    const archive = await call('DELETE', `/${tenant.id}`);
    assert.equal(archive.status, 422);
    assert.match(archive.body.message, /^This tenant has active leases/);

    const moved = await call('POST', `/${tenant.id}/relocate`, { ...body, unit_id: String(b.id), from_unit_id: String(a.id),
      deposit_amount: 10000, deposit_paid_amount: 10000 });
    assert.equal(moved.status, 200, moved.text);
    assert.equal(moved.body.data.warning_message, undefined);
    t = (await call('GET', `/${tenant.id}`)).body.data;
    assert.deepEqual(t.leases.filter((l) => l.lease_status === 'active').map((l) => l.unit_id), [b.id]);
    assert.ok(t.leases.some((l) => l.unit_id === a.id && l.lease_status === 'terminated'));
    const vacantNow = (await agent('GET', `/properties/${property.id}/unoccupied-units?dropdown=true`)).body.data.data;
    assert.ok(vacantNow.some((u) => u.id === a.id));
    assert.ok(!vacantNow.some((u) => u.id === b.id));
    const held = (await call('GET', `/${tenant.id}/properties-units`)).body.data;
    assert.deepEqual(held.flatMap((p) => p.units.map((u) => u.id)), [b.id]);

    // Relocation without a from unit takes the one active lease.
    const back = await call('POST', `/${tenant.id}/relocate`, { ...body, unit_id: String(a.id), deposit_amount: 0, deposit_paid_amount: null });
    assert.equal(back.status, 200, back.text);
    assert.equal(back.body.data.from_unit_id, b.id);

    const refusals = [
      [{ ...body, unit_id: 'x' }, 422], [{ ...body, rent_amount: -1 }, 422], [{ ...body, payment_due_day: 32 }, 422],
      [{ ...body, lease_end_date: '2025-01-01' }, 422], [{ ...body, rent_bank_account_id: '999999' }, 422],
      [{ ...body, unit_id: '999999' }, 404], [{ ...body, billing_frequency: 'weekly' }, 422],
    ];
    for (const [bad, status] of refusals) assert.equal((await call('POST', `/${tenant.id}/allocate`, bad)).status, status, JSON.stringify(bad));
  });

  it('archives a tenant without an active lease, and only agents may call', async () => {
    const [, other] = await prospect();
    const res = await call('DELETE', `/${other.id}`);
    assert.equal(res.status, 200);
    assert.equal((await call('GET', `/${other.id}`)).body.data.status, 'archived');
    const tenant = await login(sb, ACCOUNTS.tenant);
    assert.equal((await call('GET', '?page=1&limit=5', undefined, tenant.accessToken)).status, 403);
  });
});
