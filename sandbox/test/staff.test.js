'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, request, login, startSignedIn } = require('./helpers');

let sb;
let admin;
let manager;
before(async () => { ({ sb, admin, staff: manager } = await startSignedIn(['admin', 'staff'])); });
after(() => sb.stop());

const call = (method, path, body, token = admin.accessToken) => request(sb, method, `/api/agent/staff${path}`, { body, token });
const newMember = (over = {}) => ({
  first_name: 'Wairimu', middle_name: '', last_name: 'Ndegwa', email: 'wairimu.ndegwa@makaohomes.co.ke', phone: '254712000111',
  identification_number: '30111222', job_title: 'Clerk', department: 'Accounts', initial_password: '  six6  ', status: 'active',
  role_id: null, ...over,
});
const roleIdOf = async (name) => (await call('GET', '/roles')).body.data.data.find((r) => r.role_name === name).id;

describe('staff list', () => {
  it('pages, filters by status and role, and searches', async () => {
    const first = await call('GET', '?page=1&limit=5');
    assert.equal(first.status, 200);
    assert.deepEqual(first.body.data.pagination, { page: 1, limit: 5, total: 34, totalPages: 7 });
    const ids = new Set();
    for (let page = 1; page <= 7; page += 1) {
      for (const row of (await call('GET', `?page=${page}&limit=5`)).body.data.data) ids.add(row.id);
    }
    assert.equal(ids.size, 34);
    const row = first.body.data.data[0];
    for (const key of ['id', 'first_name', 'middle_name', 'last_name', 'email', 'phone', 'profile_picture', 'job_title', 'department',
      'status', 'is_primary_contact', 'is_active', 'roles', 'role_ids', 'last_login_at', 'created_at', 'invited_at',
      'identification_number']) assert.ok(Object.hasOwn(row, key), key);
    assert.ok([0, 1].includes(row.is_active));

    const managerId = await roleIdOf('Manager');
    const byId = (await call('GET', `?page=1&limit=50&role_id=${managerId}`)).body.data;
    const byName = (await call('GET', '?page=1&limit=50&role_id=manager')).body.data;
    assert.ok(byId.pagination.total >= 2);
    assert.equal(byName.pagination.total, byId.pagination.total);
    assert.ok(byId.data.every((r) => r.roles.split(',').includes('Manager') && r.role_ids.split(',').includes(String(managerId))));

    const cases = [['status=invited', (r) => r.status === 'invited'], ['status=suspended', (r) => r.status === 'suspended'],
      ['search=Mary-Anne', (r) => r.first_name === 'Mary-Anne'], [`search=${encodeURIComponent("Ng'ang'a")}`, (r) => r.last_name === "Ng'ang'a"],
      ['search=makaohomes.co.ke&status=active', (r) => r.status === 'active'],
      [`status=active&role_id=${managerId}&search=Brian`, (r) => r.first_name === 'Brian']];
    for (const [q, check] of cases) {
      const res = await call('GET', `?page=1&limit=50&${q}`);
      assert.equal(res.status, 200, q);
      assert.ok(res.body.data.data.length > 0, q);
      assert.ok(res.body.data.data.every(check), q);
    }
    assert.equal((await call('GET', '?page=1&limit=5&search=a%2Bb%26c%3Dd')).body.data.pagination.total, 0);
    assert.equal((await call('GET', '?page=1&limit=5&status=archived')).status, 422);
  });

  it('has a pick-list form and the roles', async () => {
    const list = await call('GET', '?dropdown=true');
    assert.ok(Array.isArray(list.body.data));
    assert.ok(list.body.data.every((r) => r.status === 'active'));
    const brian = await call('GET', '?dropdown=true&search=brian');
    assert.deepEqual(brian.body.data.map((r) => r.first_name), ['Brian']);
    const roles = (await call('GET', '/roles')).body.data.data;
    assert.deepEqual(roles.map((r) => r.role_name),
      ['Super Admin', 'Manager', 'Accountant', 'Property Officer', 'Caretaker', 'Customer Care']);
    assert.ok(roles.every((r) => typeof r.description === 'string'));
  });

  it('shows one member with the record keys', async () => {
    const brian = (await call('GET', '?dropdown=true&search=brian')).body.data[0];
    const res = await call('GET', `/${brian.id}`);
    assert.equal(res.status, 200);
    assert.equal(Object.keys(res.body.data).length, 24);
    assert.deepEqual(res.body.data.roles, ['Manager']);
    assert.ok(Array.isArray(res.body.data.role_ids));
    assert.ok(res.body.data.last_login_at, 'sign-in stamps last_login_at');
    for (const path of ['/999999', '/abc']) assert.notEqual((await call('GET', path)).status, 200, path);
  });
});

describe('staff changes', () => {
  it('checks a new member, stores the password as sent and lets the member sign in', async () => {
    const refusals = [
      [{ first_name: '' }, 400], [{ email: undefined }, 400], [{ initial_password: '' }, 400], [{ email: 'nope' }, 422],
      [{ initial_password: 'abc12' }, 422], [{ status: 'archived' }, 422], [{ role_id: 99999 }, 422],
      [{ email: ACCOUNTS.staff.email }, 409],
    ];
    for (const [over, status] of refusals) {
      const body = newMember(over);
      for (const k of Object.keys(over)) if (over[k] === undefined) delete body[k];
      assert.equal((await call('POST', '', body)).status, status, JSON.stringify(over));
    }
    const caretaker = await roleIdOf('Caretaker');
    const res = await call('POST', '', newMember({ role_id: caretaker }));
    assert.equal(res.status, 201);
    assert.deepEqual(res.body.data.roles, ['Caretaker']);
    const signIn = await request(sb, 'POST', '/api/auth/login', { body: { identifier: 'wairimu.ndegwa@makaohomes.co.ke', password: '  six6  ' } });
    assert.equal(signIn.status, 200);
    const trimmed = await request(sb, 'POST', '/api/auth/login', { body: { identifier: 'wairimu.ndegwa@makaohomes.co.ke', password: 'six6' } });
    assert.equal(trimmed.status, 401);
    // A member without the Manager or Super Admin role may read but not change.
    const member = signIn.body.data.accessToken;
    assert.equal((await call('GET', '?page=1&limit=5', undefined, member)).status, 200);
    assert.equal((await call('POST', '', newMember({ email: 'other@makaohomes.co.ke' }), member)).status, 403);
    assert.equal((await call('PUT', `/${res.body.data.id}`, { job_title: 'x' }, member)).status, 403);
  });

  it('updates only the keys sent, revokes a deactivated member and archives', async () => {
    const created = (await call('POST', '', newMember({ email: 'kamau.tester@makaohomes.co.ke', phone: '254712000112', role_id: await roleIdOf('Accountant') }))).body.data;
    const session = (await request(sb, 'POST', '/api/auth/login', { body: { identifier: created.email, password: '  six6  ' } })).body.data;
    const promotion = { job_title: 'Senior Clerk', role_id: await roleIdOf('Manager') };
    assert.equal((await call('PUT', `/${created.id}`, promotion, manager.accessToken)).status, 403, 'roles are the primary administrator\'s');
    const upd = await call('PUT', `/${created.id}`, promotion);
    assert.equal(upd.status, 200);
    assert.equal(upd.body.data.job_title, 'Senior Clerk');
    assert.equal(upd.body.data.department, 'Accounts', 'a missing key is unchanged');
    assert.deepEqual(upd.body.data.roles, ['Manager']);
    assert.equal(upd.body.data.status, 'active');
    assert.equal((await call('PUT', `/${created.id}`, { status: 'bogus' })).status, 422);
    const me = (await call('GET', '?dropdown=true&search=amina')).body.data[0];
    assert.equal((await call('PUT', `/${me.id}`, { status: 'inactive' })).status, 422);

    assert.equal((await call('GET', '?page=1&limit=1', undefined, session.accessToken)).status, 200);
    assert.equal((await call('PUT', `/${created.id}`, { status: 'suspended' })).status, 200);
    assert.equal((await call('GET', '?page=1&limit=1', undefined, session.accessToken)).status, 401);
    assert.equal((await call('PUT', `/${created.id}`, { status: 'active' })).status, 200);

    assert.equal((await call('DELETE', `/${me.id}`)).status, 422, 'own account');
    const brian = (await call('GET', '?dropdown=true&search=brian')).body.data[0];
    await request(sb, 'POST', '/api/auth/login', { body: { identifier: ACCOUNTS.admin.email, password: ACCOUNTS.admin.password } });
    assert.equal((await call('DELETE', `/${me.id}`, undefined, manager.accessToken)).status, 403, 'primary contact');
    assert.ok(brian);

    const archived = await call('DELETE', `/${created.id}`);
    assert.equal(archived.status, 200);
    assert.equal((await call('GET', `/${created.id}`)).status, 404);
    const list = (await call('GET', '?page=1&limit=100')).body.data.data;
    assert.ok(!list.some((r) => r.id === created.id));
    const again = await request(sb, 'POST', '/api/auth/login', { body: { identifier: created.email, password: '  six6  ' } });
    assert.equal(again.status, 403);
  });

  it('keeps a phone number and an e-mail address to one sign-in account, in whatever form they are typed', async () => {
    const rows = (await call('GET', '?page=1&limit=100')).body.data.data;
    const amina = rows.find((r) => r.email === ACCOUNTS.admin.email);
    const member = rows.find((r) => r.phone && !r.is_primary_contact && r.email !== ACCOUNTS.staff.email);
    const landlordPhone = (await login(sb, ACCOUNTS.landlord)).user.phone;
    const national = `0${amina.phone.slice(3)}`;
    const refusals = [
      [{ phone: amina.phone }, manager.accessToken, /phone number/],
      [{ phone: national }, manager.accessToken, /phone number/],
      [{ phone: `+${amina.phone}` }, manager.accessToken, /phone number/],
      [{ phone: landlordPhone }, manager.accessToken, /phone number/],
      [{ email: ACCOUNTS.tenant.email.toUpperCase() }, admin.accessToken, /email/],
    ];
    for (const [body, token, message] of refusals) {
      const res = await call('PUT', `/${member.id}`, body, token);
      assert.equal(res.status, 409, JSON.stringify(body));
      assert.match(res.body.message, message);
    }
    const added = await call('POST', '', newMember({ email: 'njeri.phone@makaohomes.co.ke', phone: national }));
    assert.equal(added.status, 409);
    // Her own number again is no change, and she still signs in with it in either form.
    assert.equal((await call('PUT', `/${member.id}`, { phone: member.phone }, manager.accessToken)).status, 200);
    for (const identifier of [amina.phone, national]) {
      const signIn = await request(sb, 'POST', '/api/auth/login', { body: { identifier, password: ACCOUNTS.admin.password } });
      assert.equal(signIn.status, 200, identifier);
    }
  });

  it('sends an invitation naming only the address, and logs every change', async () => {
    const invited = (await call('GET', '?page=1&limit=50&status=invited')).body.data.data[0];
    const res = await call('POST', `/${invited.id}/invite`, {});
    assert.equal(res.status, 200);
    const member = (await call('GET', `/${invited.id}`)).body.data;
    assert.ok(member.invited_at);
    assert.ok(member.invited_by);
    assert.match(sb.output(), new RegExp(`staff invitation sent to ${invited.email.replace(/[.]/g, '\\.')}`));
    assert.doesNotMatch(sb.output(), /six6/);
    const logs = await request(sb, 'GET', '/api/agent/system-logs/get-system-logs?page=1&limit=50&entity_type=staff', { token: admin.accessToken });
    assert.equal(logs.status, 200);
    const text = JSON.stringify(logs.body);
    for (const words of ['Created staff member', 'Updated staff member', 'Archived staff member', 'Sent credentials to']) {
      assert.ok(text.includes(words), words);
    }
  });

  it('keeps the profile-picture routes', async () => {
    const res = await call('POST', '/profile-picture/generate-upload-url', {
      staff_id: admin.user.id, file_name: 'me.png', file_type: 'image/png', file_size: 10,
    });
    assert.equal(res.status, 200);
    assert.ok(res.body.data.signed_url);
    assert.equal((await call('DELETE', `/profile-picture/${admin.user.id}`)).status, 200);
  });
});
