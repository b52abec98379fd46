'use strict';

// Who may see and change what: maintenance files by visibility, staff
// administration, contact details, password-reset answers, uploads read
// only after their checks, and the smaller guards of new records.

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { ACCOUNTS, request, login, startSignedIn } = require('./helpers');

let sb;
let admin;
let manager;
let landlord;
let tenant;
before(async () => {
  ({ sb, admin, staff: manager, landlord, tenant } = await startSignedIn(['admin', 'staff', 'landlord', 'tenant']));
});
after(() => sb.stop());

const as = (who) => (method, path, body) => request(sb, method, path, { token: who.accessToken, body });
const asAdmin = (method, path, body) => as(admin)(method, path, body);

const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000001049444154789c633811a001440c100a00258e0501a93371c80000000049454e44ae426082', 'hex');

async function agencyUpload(name, visibility) {
  const base = '/api/agent/maintenance';
  const gen = await asAdmin('POST', `${base}/generate-upload-url`, { file_name: name, file_type: 'image/png', file_size: PNG.length, visibility });
  assert.equal(gen.status, 200, gen.text);
  const put = await request(sb, 'PUT', gen.body.data.signed_url, { raw: PNG, headers: { 'content-type': 'image/png' } });
  assert.equal(put.status, 200, put.text);
  const confirm = await asAdmin('POST', `${base}/confirm-upload`, gen.body.data.data_to_send_to_confirm_upload);
  assert.equal(confirm.status, 200, confirm.text);
  return confirm.body.data.document_payload;
}

describe('maintenance files by visibility', () => {
  it('lists to a tenant only the files meant for tenants or everyone, and signs links only for those', async () => {
    const mine = (await as(tenant)('GET', '/api/tenant/maintenance?page=1&limit=5')).body.data.data[0];
    assert.ok(mine, 'the demo tenant has a request');
    const cases = [['agent-only.png', 'agent', false], ['landlord-only.png', 'landlord', false], ['team-only.png', 'our_team', false],
      ['vendor-only.png', 'vendor', false], ['for-tenant.png', 'tenant', true], ['for-everyone.png', 'public', true]];
    for (const [name, visibility] of cases) {
      const added = await asAdmin('POST', `/api/agent/maintenance/${mine.id}/documents`, await agencyUpload(name, visibility));
      assert.equal(added.status, 201, added.text);
    }
    const agencyView = (await asAdmin('GET', `/api/agent/maintenance/${mine.id}`)).body.data.documents.map((d) => d.file_name);
    const tenantView = (await as(tenant)('GET', `/api/tenant/maintenance/${mine.id}`)).body.data.documents;
    const shown = new Set(tenantView.map((d) => d.file_name));
    for (const [name, visibility, seen] of cases) {
      assert.ok(agencyView.includes(name), `the agency sees ${name}`);
      assert.equal(shown.has(name), seen, `${visibility} to the tenant`);
    }
    assert.ok(tenantView.every((d) => ['tenant', 'public'].includes(d.visibility) || d.uploaded_by === tenant.user.id));
    for (const d of tenantView) assert.equal((await request(sb, 'GET', d.view_url)).status, 200, d.file_name);
    // The request's history names only the files the tenant may see.
    const history = JSON.stringify((await as(tenant)('GET', `/api/tenant/maintenance/${mine.id}`)).body.data.updates);
    for (const [name, visibility, seen] of cases) assert.equal(history.includes(name), seen, `${visibility} in the history`);
    const agencyHistory = JSON.stringify((await asAdmin('GET', `/api/agent/maintenance/${mine.id}`)).body.data.updates);
    for (const [name] of cases) assert.ok(agencyHistory.includes(name), `${name} in the agency's history`);
  });

  it('keeps the agency\'s files of a landlord\'s request from the landlord', async () => {
    const agencyDocs = (await asAdmin('GET', '/api/agent/maintenance/1')).body.data.documents;
    assert.ok(agencyDocs.some((d) => d.visibility === 'agent'), 'request 1 holds agent-only files');
    const res = await as(landlord)('GET', '/api/landlord/maintenance/1');
    assert.equal(res.status, 200);
    const docs = res.body.data.documents;
    assert.ok(docs.every((d) => ['landlord', 'public'].includes(d.visibility) || d.uploaded_by === landlord.user.id), JSON.stringify(docs));
    const agentKeys = agencyDocs.filter((d) => d.visibility === 'agent').map((d) => d.view_url.split('?')[0]);
    assert.ok(!docs.some((d) => agentKeys.includes(d.view_url.split('?')[0])));
  });
});

describe('staff administration', () => {
  const staffCall = (who) => (method, path, body) => as(who)(method, `/api/agent/staff${path}`, body);
  const roleIdOf = async (name) => (await staffCall(admin)('GET', '/roles')).body.data.data.find((r) => r.role_name === name).id;
  const member = async (who, id) => (await staffCall(who)('GET', `/${id}`)).body.data;
  const editForm = (m, over = {}) => ({
    first_name: m.first_name, middle_name: m.middle_name, last_name: m.last_name, email: m.email, phone: m.phone,
    identification_number: m.identification_number, job_title: m.job_title, department: m.department, status: m.status,
    role_id: m.role_ids[0] ?? null, is_active: m.is_active === 1, ...over,
  });
  let seq = 0;
  const create = async (roleName, who = admin) => {
    seq += 1;
    const res = await staffCall(who)('POST', '', { first_name: 'Test', last_name: `Member${seq}`, email: `member${seq}@makaohomes.co.ke`,
      initial_password: 'Karibu#2025', status: 'active', role_id: roleName ? await roleIdOf(roleName) : null });
    assert.equal(res.status, 201, res.text);
    return res.body.data;
  };

  it('lets nobody raise their own role, and a manager change no one\'s role', async () => {
    const mgr = staffCall(manager);
    const superAdmin = await roleIdOf('Super Admin');
    const refused = await mgr('PUT', `/${manager.user.id}`, { role_id: superAdmin });
    assert.equal(refused.status, 403);
    assert.deepEqual((await member(admin, manager.user.id)).roles, ['Manager']);
    // The guard of the payment channels still turns him away.
    const channel = await as(manager)('POST', '/api/agent/agent-settings/portal/payment-channels', { channel_type: 'paybill' });
    assert.equal(channel.status, 403);
    assert.equal((await staffCall(admin)('PUT', `/${admin.user.id}`, { role_id: await roleIdOf('Manager') })).status, 403, 'own role');

    const other = await create('Caretaker');
    assert.equal((await mgr('PUT', `/${other.id}`, { role_id: await roleIdOf('Accountant') })).status, 403);
    assert.equal((await mgr('POST', '', { first_name: 'Shadow', email: 'shadow@makaohomes.co.ke', initial_password: 'Karibu#2025',
      role_id: superAdmin })).status, 403, 'a manager gives no Super Admin role');
    const changed = await staffCall(admin)('PUT', `/${other.id}`, { role_id: await roleIdOf('Accountant') });
    assert.equal(changed.status, 200);
    assert.deepEqual(changed.body.data.roles, ['Accountant']);
  });

  it('leaves status, e-mail and archiving to the primary administrator, and lets managers edit the rest', async () => {
    const mgr = staffCall(manager);
    const other = await create('Caretaker', manager);
    const form = editForm(await member(manager, other.id));
    const edited = await mgr('PUT', `/${other.id}`, { ...form, job_title: 'Head Caretaker' });
    assert.equal(edited.status, 200, 'the edit form with unchanged role, status and e-mail');
    assert.equal(edited.body.data.job_title, 'Head Caretaker');
    for (const over of [{ status: 'suspended' }, { email: 'elsewhere@makaohomes.co.ke' }]) {
      assert.equal((await mgr('PUT', `/${other.id}`, { ...form, ...over })).status, 403, JSON.stringify(over));
    }
    assert.equal((await mgr('DELETE', `/${other.id}`)).status, 403);
    for (const over of [{ status: 'suspended' }, { email: 'takeover@example.com' }]) {
      assert.equal((await mgr('PUT', `/${admin.user.id}`, over)).status, 403, JSON.stringify(over));
    }
    const primary = await member(admin, admin.user.id);
    assert.equal(primary.status, 'active');
    assert.equal(primary.email, ACCOUNTS.admin.email);

    assert.equal((await staffCall(admin)('PUT', `/${other.id}`, { status: 'suspended' })).status, 200);
    assert.equal((await staffCall(admin)('DELETE', `/${other.id}`)).status, 200);
  });

  it('keeps the primary administrator from being suspended, archived or re-addressed by another Super Admin', async () => {
    const second = await create('Super Admin');
    const session = await login(sb, { email: second.email, password: 'Karibu#2025' });
    const call = staffCall({ accessToken: session.accessToken });
    for (const over of [{ status: 'suspended' }, { email: 'takeover@example.com' }, { role_id: await roleIdOf('Caretaker') }]) {
      assert.equal((await call('PUT', `/${admin.user.id}`, over)).status, 403, JSON.stringify(over));
    }
    assert.notEqual((await call('DELETE', `/${admin.user.id}`)).status, 200);
    const primary = await member(admin, admin.user.id);
    assert.equal(primary.status, 'active');
    assert.equal(primary.email, ACCOUNTS.admin.email);
    assert.deepEqual(primary.roles, ['Super Admin']);
    const other = await create('Caretaker');
    assert.equal((await call('PUT', `/${other.id}`, { status: 'suspended' })).status, 200, 'a Super Admin manages other staff');
  });

  it('asks 8 characters of a first password', async () => {
    const body = { first_name: 'Short', email: 'short.pass@makaohomes.co.ke', initial_password: 'Abc#123', role_id: null };
    const res = await staffCall(admin)('POST', '', body);
    assert.equal(res.status, 422);
    assert.equal(res.body.message, 'Password must be at least 8 characters');
    assert.equal((await staffCall(admin)('POST', '', { ...body, initial_password: 'Abc#1234' })).status, 201);
  });
});

describe('contact details', () => {
  const CONTACT = '/api/global/communications/chats/contact-details';
  let otherTenantUser;
  let ownLandlordUser;
  let otherLandlordUser;
  let newLandlord;
  before(async () => {
    const tenants = (await asAdmin('GET', '/api/agent/tenants?dropdown=true')).body.data.data.filter((t) => t.user_id);
    otherTenantUser = tenants.find((t) => t.user_id !== tenant.user.id).user_id;
    const landlords = (await asAdmin('GET', '/api/agent/landlords?forDropdowns=true')).body.data.data.filter((l) => l.user_id);
    const tenantsLandlords = (await as(tenant)('GET', '/api/agent/landlords?forDropdowns=true')).body.data.data.filter((l) => l.user_id);
    ownLandlordUser = tenantsLandlords[0].user_id;
    otherLandlordUser = landlords.find((l) => !tenantsLandlords.some((x) => x.user_id === l.user_id)).user_id;
    // A landlord of the agency with no tenants at all.
    const made = await asAdmin('POST', '/api/agent/landlords', { company_name: null, contact_name: 'Wanjiku Mwangi',
      email: 'wanjiku.mwangi@example.co.ke', initial_password: 'Karibu#2025', phone: '0712 345 999', alternate_phone: null,
      identification_number: '30123999', preferred_contact_mode: 'phone', physical_address: 'Thika Rd, Nairobi', notes: null,
      status: 'active' });
    assert.equal(made.status, 201, made.text);
    newLandlord = await login(sb, { email: 'wanjiku.mwangi@example.co.ke', password: 'Karibu#2025' });
  });

  it('shows a tenant or landlord only the people they may chat with', async () => {
    const cases = [
      ['tenant', tenant, `tenant/${otherTenantUser}`, 404],
      ['tenant', tenant, `landlord/${otherLandlordUser}`, 404],
      ['tenant', tenant, `landlord/${ownLandlordUser}`, 200],
      ['tenant', tenant, `agent_staff/${admin.user.id}`, 200],
      ['landlord', landlord, `landlord/${otherLandlordUser}`, 404],
      ['landlord', landlord, `tenant/${tenant.user.id}`, 200],
      ['landlord without tenants', newLandlord, `tenant/${tenant.user.id}`, 404],
      ['landlord without tenants', newLandlord, `tenant/${otherTenantUser}`, 404],
      ['landlord without tenants', newLandlord, `agent_staff/${admin.user.id}`, 200],
      ['landlord', landlord, `agent_staff/${manager.user.id}`, 200],
      ['landlord', landlord, 'tenant/999999', 404],
      ['staff', admin, `tenant/${otherTenantUser}`, 200],
      ['staff', admin, `landlord/${otherLandlordUser}`, 200],
    ];
    for (const [who, session, path, status] of cases) {
      const res = await as(session)('GET', `${CONTACT}/${path}`);
      assert.equal(res.status, status, `${who} ${path}`);
      if (status === 404) assert.equal(res.body.data, undefined, `${who} ${path} tells nothing`);
    }
  });
});

describe('forgotten password answers', () => {
  it('answers an address with an account and one without alike, naming no account', async () => {
    const ask = (email) => request(sb, 'POST', '/api/auth/forgot-password', { body: { email } });
    const known = await ask(ACCOUNTS.landlord.email);
    const unknown = await ask('nobody.here@makaohomes.co.ke');
    assert.equal(known.status, unknown.status);
    assert.equal(known.body.message, unknown.body.message);
    assert.deepEqual(Object.keys(known.body.data).sort(), Object.keys(unknown.body.data).sort());
    assert.equal(known.body.data.userType, unknown.body.data.userType);
    assert.notEqual(known.body.data.userType, 'landlord');
    assert.notEqual(known.body.data.userId, landlord.user.id);
    assert.equal(typeof known.body.data.userId, typeof unknown.body.data.userId);
  });
});

// A PUT whose head is sent whole and whose body stops after `sent` bytes; it
// resolves with the status as soon as the server answers.
function partialPut(url, headers, sent) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { method: 'PUT', headers });
    const timer = setTimeout(() => { req.destroy(); reject(new Error('no answer before the body was complete')); }, 5000);
    req.on('response', (res) => {
      clearTimeout(timer);
      res.resume();
      resolve(res.statusCode);
      req.destroy();
    });
    req.on('error', (err) => { clearTimeout(timer); reject(err); });
    req.write(Buffer.alloc(sent, 0x41));
  });
}

describe('uploads', () => {
  const BIG = 25 * 1024 * 1024;

  it('answers an unsigned or mislabelled body before reading it', async () => {
    const gen = await asAdmin('POST', '/api/agent/maintenance/generate-upload-url',
      { file_name: 'photo.png', file_type: 'image/png', file_size: PNG.length, visibility: 'agent' });
    const signed = gen.body.data.signed_url;
    const cases = [
      ['no signature', signed.split('?')[0], { 'content-type': 'image/png', 'content-length': String(BIG) }, 403],
      ['bad signature', signed.replace(/signature=[^&]+/, 'signature=AAAA'), { 'content-type': 'image/png', 'content-length': String(BIG) }, 403],
      ['wrong type', signed, { 'content-type': 'application/pdf', 'content-length': String(PNG.length) }, 400],
      ['longer than announced', signed, { 'content-type': 'image/png', 'content-length': String(BIG) }, 400],
      ['streamed past the size', signed, { 'content-type': 'image/png', 'transfer-encoding': 'chunked' }, 400],
    ];
    for (const [name, url, headers, status] of cases) {
      assert.equal(await partialPut(url, headers, 4096), status, name);
    }
    // The address still takes the right file afterwards.
    const put = await request(sb, 'PUT', signed, { raw: PNG, headers: { 'content-type': 'image/png' } });
    assert.equal(put.status, 200, put.text);
  });
});

describe('billing guards', () => {
  it('creates no billing schedule from an empty body', async () => {
    const before = (await asAdmin('GET', '/api/agent/billing-automation/schedules')).body.data.length;
    for (const body of [{}, { schedule_type: 'monthly', status: 'active' }, { day_of_month: null }]) {
      const res = await asAdmin('POST', '/api/agent/billing-automation/schedules', body);
      assert.ok(res.status === 400 || res.status === 422, `${JSON.stringify(body)}: ${res.status}`);
    }
    assert.equal((await asAdmin('GET', '/api/agent/billing-automation/schedules')).body.data.length, before);
    const made = await asAdmin('POST', '/api/agent/billing-automation/schedules', { schedule_type: 'monthly', day_of_month: 5, status: 'active' });
    assert.equal(made.status, 201);
  });

  it('records one payment of five sent at once with one reference', async () => {
    const bills = (await asAdmin('GET', '/api/agent/billing/bills?page=1&limit=50&status=issued')).body.data.data;
    const bill = bills.find((b) => Number(b.amount) - Number(b.total_paid ?? b.paid_amount ?? 0) >= 50) || bills[0];
    const paymentsOf = async () => (await asAdmin('GET', `/api/agent/billing/bills/${bill.id}`)).body.data.payments?.length;
    const before = await paymentsOf();
    const today = new Intl.DateTimeFormat('en-CA', { timeZone: 'Africa/Nairobi' }).format(new Date());
    const body = { bill_id: bill.id, amount: 10, payment_method: 'cash', paid_on: today, reference_number: 'QWE123RTY' };
    const answers = await Promise.all(Array.from({ length: 5 }, () => asAdmin('POST', '/api/agent/billing/payments', body)));
    assert.deepEqual(answers.map((a) => a.status).sort(), [201, 409, 409, 409, 409]);
    if (before !== undefined) assert.equal(await paymentsOf(), before + 1);
    const other = await asAdmin('POST', '/api/agent/billing/payments', { ...body, reference_number: 'QWE123RTZ' });
    assert.equal(other.status, 201, 'another reference is another payment');
  });
});
