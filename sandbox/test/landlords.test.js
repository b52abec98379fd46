'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, request, login, startSignedIn } = require('./helpers');

let sb;
let admin;
before(async () => { ({ sb, admin } = await startSignedIn(['admin'])); });
after(() => sb.stop());

const call = (method, path, body, token = admin.accessToken) => request(sb, method, `/api/agent/landlords${path}`, { body, token });

const newLandlord = (over = {}) => ({
  company_name: null, contact_name: 'Wairimu Ndegwa', email: 'wairimu.ndegwa@example.co.ke', initial_password: 'Karibu#2025',
  phone: '0712 345 679', alternate_phone: null, identification_number: '30123456', preferred_contact_mode: 'phone',
  physical_address: 'Ngong Rd, Nairobi', notes: null, status: 'active', ...over,
});

describe('landlord register', () => {
  it('pages, filters and searches', async () => {
    const first = await call('GET', '?page=1&limit=5');
    assert.equal(first.status, 200);
    assert.deepEqual(first.body.data.pagination, { page: 1, limit: 5, total: 45, totalPages: 9 });
    const page9 = await call('GET', '?page=9&limit=5');
    assert.equal(page9.body.data.data.length, 5);
    const codes = new Set();
    for (let page = 1; page <= 9; page += 1) {
      for (const row of (await call('GET', `?page=${page}&limit=5`)).body.data.data) codes.add(row.landlord_code);
    }
    assert.equal(codes.size, 45);
    const cases = [['status=inactive', 5], ['status=archived', 2], ['status=active', 38], ['search=LL-0001', 1]];
    for (const [q, total] of cases) {
      assert.equal((await call('GET', `?page=1&limit=50&${q}`)).body.data.pagination.total, total, q);
    }
    // Archived rows only without a status filter or when asked for.
    const active = (await call('GET', '?page=1&limit=50&status=active')).body.data.data;
    assert.ok(active.every((l) => l.status === 'active'));
    // Every text field is a JSON string or null.
    const one = first.body.data.data[0];
    for (const key of ['landlord_code', 'company_name', 'contact_name', 'email', 'phone', 'status', 'created_at']) {
      assert.ok(one[key] === null || typeof one[key] === 'string', key);
    }
  });

  it('shows one landlord with properties and payout records', async () => {
    const list = (await call('GET', '?forDropdowns=true&search=LL-0001')).body.data.data;
    const res = await call('GET', `/${list[0].id}`);
    assert.equal(res.status, 200);
    const l = res.body.data;
    assert.equal(l.properties_count, 12);
    assert.equal(l.total_units, 275);
    assert.equal(l.occupied_units, 112);
    assert.deepEqual(Object.keys(l.properties[0]).sort(),
      ['city', 'county', 'id', 'property_code', 'property_name', 'property_type', 'status', 'total_units']);
    assert.ok(Array.isArray(l.payment_details));
    for (const path of ['/999999', '/abc']) assert.notEqual((await call('GET', path)).status, 200, path);
  });

  it('creates a landlord who can then sign in; a duplicate e-mail is refused', async () => {
    const res = await call('POST', '', newLandlord());
    assert.equal(res.status, 201, JSON.stringify(res.body));
    assert.equal(res.body.data.landlord_code, 'LL-0046');
    assert.equal(res.body.data.phone, '0712 345 679');
    const session = await login(sb, { email: 'wairimu.ndegwa@example.co.ke', password: 'Karibu#2025', userType: 'landlord' });
    assert.ok(session.accessToken);
    assert.equal((await call('POST', '', newLandlord({ email: 'WAIRIMU.ndegwa@example.co.ke' }))).status, 409);
    assert.equal((await call('POST', '', newLandlord({ email: ACCOUNTS.tenant.email }))).status, 409);
    // The administrator's phone number, in another form: one phone signs in to one account.
    const taken = await call('POST', '', newLandlord({ email: 'phone.taken@example.co.ke', phone: '0712 345 678' }));
    assert.equal(taken.status, 409);
    assert.equal(taken.body.message, 'A user with this phone number already exists');
    const refusals = [
      [{ initial_password: 'short' }, 422],
      [{ initial_password: undefined }, 400],
      [{ contact_name: '  ' }, 400],
      [{ email: 'not-an-email' }, 422],
      [{ phone: '1'.repeat(65) }, 422],
      [{ status: 'gone' }, 422],
      [{ preferred_contact_mode: 'fax' }, 422],
    ];
    for (const [over, status] of refusals) {
      assert.equal((await call('POST', '', newLandlord({ email: 'other@example.co.ke', ...over }))).status, status, JSON.stringify(over));
    }
  });

  it('updates and archives', async () => {
    const created = (await call('POST', '', newLandlord({ email: 'otieno.k@example.co.ke', contact_name: 'Otieno K', phone: '0712 345 680' }))).body.data;
    const update = await call('PUT', `/${created.id}`, { ...newLandlord({ email: 'otieno.k@example.co.ke' }), initial_password: undefined, phone: null, notes: 'Moved' });
    assert.equal(update.status, 200);
    assert.equal(update.body.data.phone, null);
    assert.equal(update.body.data.notes, 'Moved');
    assert.equal((await call('PUT', `/${created.id}`, newLandlord({ email: ACCOUNTS.admin.email }))).status, 409);
    assert.equal((await call('PUT', `/${created.id}`, newLandlord({ email: '' }))).status, 400);

    const kamau = (await call('GET', '?forDropdowns=true&search=LL-0001')).body.data.data[0];
    const refused = await call('DELETE', `/${kamau.id}`);
    assert.equal(refused.status, 409);
    assert.match(refused.body.message, /^Landlord has 12 active properties/);
    const archived = await call('DELETE', `/${created.id}`);
    assert.equal(archived.status, 200);
    assert.equal(archived.body.data.status, 'archived');
    assert.ok(archived.body.data.archived_at);
  });

  it('keeps payout records with one primary each', async () => {
    const { id } = (await call('POST', '', newLandlord({ email: 'payouts@example.co.ke', phone: '0712 345 681' }))).body.data;
    const bank = { payment_method: 'bank_transfer', account_name: 'P Ltd', account_number: '0123', bank_name: 'KCB Bank', bank_branch: 'Moi Avenue',
      mobile_money_number: '', paybill_number: '', paybill_account_number: '', status: 'active', is_primary: true, notes: '' };
    const first = await call('POST', `/${id}/payment-details`, bank);
    assert.equal(first.status, 201);
    const second = await call('POST', `/${id}/payment-details`, { ...bank, payment_method: 'mobile_money', mobile_money_number: '254712345678' });
    assert.equal(second.status, 201);
    let list = (await call('GET', `/${id}/payment-details`)).body.data;
    assert.deepEqual(list.map((d) => d.is_primary).sort(), [false, true]);
    assert.equal(list.find((d) => d.is_primary).id, second.body.data.id);

    const changed = await call('PUT', `/${id}/payment-details/${first.body.data.id}`, { ...bank, bank_branch: 'Westlands', is_primary: '1' });
    assert.equal(changed.status, 200);
    list = (await call('GET', `/${id}/payment-details`)).body.data;
    assert.equal(list.filter((d) => d.is_primary).length, 1);
    assert.equal(list.find((d) => d.is_primary).bank_branch, 'Westlands');

    for (const body of [{ ...bank, bank_name: '' }, { payment_method: 'mobile_money' }, { payment_method: 'paybill' }, { payment_method: 'wire' }]) {
      assert.equal((await call('POST', `/${id}/payment-details`, body)).status, 422, JSON.stringify(body));
    }
    assert.equal((await call('DELETE', `/${id}/payment-details/${second.body.data.id}`)).status, 200);
    assert.equal((await call('GET', `/${id}/payment-details`)).body.data.length, 1);
    assert.equal((await call('DELETE', `/${id}/payment-details/${second.body.data.id}`)).status, 404);
  });

  it('answers 401 without a token and 403 to other account types', async () => {
    const tenant = await login(sb, ACCOUNTS.tenant);
    for (const [method, path] of [['GET', ''], ['GET', '/1'], ['POST', ''], ['PUT', '/1'], ['DELETE', '/1'], ['GET', '/1/payment-details']]) {
      const body = method === 'GET' ? undefined : {};
      assert.equal((await call(method, path, body, null)).status, 401, `${method} ${path}`);
      assert.equal((await call(method, path, body, tenant.accessToken)).status, 403, `${method} ${path}`);
    }
  });
});
