'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { ACCOUNTS, request, login, startSignedIn } = require('./helpers');

let sb;
let admin;
let staff;
let tenant;
before(async () => { ({ sb, admin, staff, tenant } = await startSignedIn(['admin', 'staff', 'tenant'])); });
after(() => sb.stop());

const get = (path, token = admin.accessToken) => request(sb, 'GET', path, { token });

describe('agent area access', () => {
  it('needs a bearer token and an agent staff account', async () => {
    for (const path of ['/api/agent/dashboard/agent', '/api/agent/landlords', '/api/agent/banking/banks', '/api/agent/banking/balances', '/api/agent/agent-settings/portal']) {
      assert.equal((await get(path, null)).status, 401, path);
      const other = await get(path, tenant.accessToken);
      assert.equal(other.status, 403, path);
      assert.deepEqual(other.body, { success: false, message: 'Access forbidden for this account type' });
    }
  });
});

describe('agent dashboard', () => {
  const SECTIONS = ['summary', 'top_properties', 'recent_activities', 'collection_trend', 'revenue_updates', 'unit_status_overview', 'occupancy_trend'];

  it('answers every section with the default ranges', async () => {
    const res = await get('/api/agent/dashboard/agent');
    assert.equal(res.status, 200);
    const d = res.body.data;
    assert.deepEqual(Object.keys(d), SECTIONS);
    assert.equal(d.summary.total_units, d.summary.occupied_units + d.summary.vacant_units
      + d.unit_status_overview.rows.filter((r) => ['maintenance', 'reserved'].includes(r.status)).reduce((s, r) => s + r.count, 0));
    assert.ok(Number.isInteger(d.summary.total_properties));
    assert.deepEqual(d.unit_status_overview.rows.map((r) => r.status), ['occupied', 'vacant', 'maintenance', 'reserved']);
    assert.ok(d.top_properties.length > 0 && d.top_properties.length <= 5);
    const totals = d.top_properties.map((p) => p.total_collected);
    assert.deepEqual(totals, [...totals].sort((a, b) => b - a));
    for (const p of d.collection_trend.monthly) {
      assert.match(p.date, /^\d{4}-\d{2}-\d{2}$/);
      assert.equal(p.total_amount, Math.round((p.rent_amount + p.deposit_amount) * 100) / 100);
    }
    assert.equal(d.revenue_updates.total_collected, Math.round((d.revenue_updates.total_rent + d.revenue_updates.total_deposits) * 100) / 100);
    assert.deepEqual(res.body.meta.ranges, { collection_range: 'this_year', revenue_range: 'this_year', top_properties_range: 'month', activities_range: 'today' });
  });

  it('draws each range with its own series: days for a month, weeks, months for a year, years for five', async () => {
    const nairobi = new Date(Date.now() + 3 * 3600 * 1000);
    const dayOfMonth = nairobi.getUTCDate();
    const cases = [
      // range, chart points, their labels, months in the monthly list (from, to)
      ['weekly', 7, /^Week of \d{1,2} [A-Z][a-z]{2}$/, 1, 3],
      ['this_month', dayOfMonth, /^\d{1,2} [A-Z][a-z]{2}$/, 1, 1],
      ['this_year', nairobi.getUTCMonth() + 1, /^[A-Z][a-z]{2}$/, nairobi.getUTCMonth() + 1, nairobi.getUTCMonth() + 1],
      ['last_year', 12, /^[A-Z][a-z]{2}$/, 12, 12],
      ['last_5_years', 5, /^\d{4}$/, 49, 60],
    ];
    for (const [range, points, label, minMonths, maxMonths] of cases) {
      const { data } = (await get(`/api/agent/dashboard/agent?collection_range=${range}&revenue_range=${range}`)).body;
      const chart = data.collection_trend.weekly;
      assert.equal(chart.length, points, range);
      for (const p of chart) assert.match(p.label, label, range);
      const dates = chart.map((p) => p.date);
      assert.deepEqual(dates, [...dates].sort(), `${range} oldest first`);
      assert.ok(data.collection_trend.daily.length <= 92, range);
      assert.ok(data.collection_trend.monthly.length >= minMonths && data.collection_trend.monthly.length <= maxMonths, range);
      // Every series of a range sums to the same collections, and the revenue bars follow the same range.
      const sum = (list) => Math.round(list.reduce((t, p) => t + p.amount, 0) * 100) / 100;
      assert.ok(Math.abs(sum(chart) - sum(data.collection_trend.monthly)) < 0.05, range);
      assert.ok(Math.abs(sum(chart) - data.revenue_updates.total_collected) < 0.05, range);
      assert.deepEqual(data.revenue_updates.daily, chart, range);
    }
    const today = (await get('/api/agent/dashboard/agent?activities_range=today')).body.data.recent_activities;
    const month = (await get('/api/agent/dashboard/agent?activities_range=30d')).body.data.recent_activities;
    assert.ok(month.length > today.length);
    assert.deepEqual(Object.keys(month[0]), ['type', 'description', 'timestamp', 'property_name']);
  });

  it('refuses unknown range values', async () => {
    for (const q of ['collection_range=daily', 'revenue_range=forever', 'top_properties_range=week', 'activities_range=1y']) {
      const res = await get(`/api/agent/dashboard/agent?${q}`);
      assert.equal(res.status, 422, q);
      assert.equal(res.body.success, false);
    }
  });
});

describe('landlord pick-list', () => {
  const names = (res) => res.body.data.data.map((l) => l.company_name || l.contact_name);

  it('lists, filters and searches the agency landlords', async () => {
    const all = await get('/api/agent/landlords?forDropdowns=true');
    assert.equal(all.status, 200);
    assert.equal(all.body.data.data.length, 45);
    assert.deepEqual(Object.keys(all.body.data.pagination), ['page', 'limit', 'total', 'totalPages']);
    assert.equal(all.body.data.data.find((l) => l.landlord_code === 'LL-0001').properties_count, 12);
    const cases = [
      ['status=active', 38],
      ['status=inactive', 5],
      ['search=%20kamau%20', 3],
      ['search=254720', 1],
      ['search=%25', 0],
      ['search=LL-000&status=active', 8],
    ];
    for (const [q, count] of cases) {
      const res = await get(`/api/agent/landlords?forDropdowns=true&${q}`);
      assert.equal(res.body.data.data.length, count, q);
    }
    assert.deepEqual(names(await get('/api/agent/landlords?forDropdowns=true&search=kamau')), ['Achieng Kamau', 'Kamau Holdings Ltd', 'Tumaini Properties']);
  });

  it('pages without the pick-list flag and refuses bad filters', async () => {
    const page2 = await get('/api/agent/landlords?page=2&limit=2');
    assert.equal(page2.body.data.data.length, 2);
    assert.deepEqual(page2.body.data.pagination, { page: 2, limit: 2, total: 45, totalPages: 23 });
    for (const q of ['status=gone', 'page=0', 'limit=500', 'page=abc']) {
      assert.equal((await get(`/api/agent/landlords?${q}`)).status, 422, q);
    }
  });
});

describe('bank pick-lists', () => {
  it('lists active banks and the active accounts of one bank', async () => {
    const banks = await get('/api/agent/banking/banks?forDropdown=true');
    assert.equal(banks.status, 200);
    assert.ok(Array.isArray(banks.body.data));
    assert.ok(banks.body.data.every((b) => b.is_active && typeof b.id === 'number' && b.name));
    assert.ok(!banks.body.data.some((b) => b.name === 'Family Bank'));
    const kcb = banks.body.data.find((b) => b.name === 'KCB Bank Kenya');
    const accounts = await get(`/api/agent/banking/banks/${kcb.id}/accounts?forDropdown=true`);
    assert.deepEqual(accounts.body.data.map((a) => a.account_name), ['Makao Homes Operations']);
    assert.equal(accounts.body.data[0].bank_name, 'KCB Bank Kenya');
    const withInactive = await get(`/api/agent/banking/banks/${kcb.id}/accounts`);
    assert.equal(withInactive.body.data.length, 2);
    const coop = banks.body.data.find((b) => b.name.startsWith('Co-operative'));
    assert.deepEqual((await get(`/api/agent/banking/banks/${coop.id}/accounts?forDropdown=true`)).body.data, []);
  });

  it('refuses unknown and malformed bank ids', async () => {
    assert.equal((await get('/api/agent/banking/banks/999/accounts?forDropdown=true')).status, 404);
    assert.equal((await get('/api/agent/banking/banks/abc/accounts?forDropdown=true')).status, 400);
  });
});

describe('bank transactions', () => {
  const base = '/api/agent/banking/balances';
  const all = async (query = '') => {
    const rows = [];
    for (let page = 1; ; page += 1) {
      const data = (await get(`${base}?limit=50&page=${page}${query}`)).body.data;
      rows.push(...data.balances);
      if (page >= data.pagination.total_pages) return rows;
    }
  };

  it('pages the ledger newest first with the banking figures', async () => {
    const first = await get(`${base}?page=1&limit=5`);
    assert.equal(first.status, 200);
    assert.deepEqual(Object.keys(first.body.data), ['balances', 'pagination']);
    const figures = first.body.data.pagination;
    assert.deepEqual(Object.keys(figures), ['current_page', 'total_pages', 'total_items', 'items_per_page']);
    assert.ok(figures.total_items > 60);
    assert.deepEqual([figures.current_page, figures.items_per_page, figures.total_pages], [1, 5, Math.ceil(figures.total_items / 5)]);
    const row = first.body.data.balances[0];
    for (const key of ['id', 'bank_account_id', 'transaction_type', 'amount', 'running_balance', 'description', 'reference_type',
      'account_name', 'account_number', 'bank_name', 'transaction_date', 'created_at', 'created_by_name', 'created_by_last_name']) {
      assert.ok(key in row, key);
    }
    const second = (await get(`${base}?page=2&limit=5`)).body.data.balances;
    assert.equal(second.length, 5);
    const dates = [...first.body.data.balances, ...second].map((t) => t.transaction_date);
    assert.deepEqual(dates, [...dates].sort().reverse());
    assert.ok(!second.some((t) => first.body.data.balances.some((u) => u.id === t.id)));
    const equity = (await get('/api/agent/banking/banks?forDropdown=true')).body.data.find((b) => b.name === 'Equity Bank Kenya');
    const accounts = (await get(`/api/agent/banking/banks/${equity.id}/accounts`)).body.data;
    const collections = (Array.isArray(accounts) ? accounts : accounts.data).find((a) => a.account_name === 'Makao Homes Collections');
    const [newest] = (await get(`${base}?limit=1&account_id=${collections.id}`)).body.data.balances;
    assert.equal(newest.running_balance, Number(collections.current_balance), 'the newest row of an account ends on its current balance');
  });

  it('narrows the ledger by each filter and refuses malformed ones', async () => {
    const rows = await all();
    const equity = (await get('/api/agent/banking/banks?forDropdown=true')).body.data.find((b) => b.name === 'Equity Bank Kenya');
    const account = rows[0];
    const day = rows[10].transaction_date.slice(0, 10);
    const cases = [
      ['&transaction_type=credit', (t) => t.transaction_type === 'credit'],
      ['&reference_type=expense', (t) => t.reference_type === 'expense'],
      [`&bank_id=${equity.id}`, (t) => t.bank_name === 'Equity Bank Kenya'],
      [`&account_id=${account.bank_account_id}`, (t) => t.bank_account_id === account.bank_account_id],
      [`&start_date=${day}`, (t) => t.transaction_date.slice(0, 10) >= day],
      [`&end_date=${day}`, (t) => t.transaction_date.slice(0, 10) <= day],
      [`&start_date=${day}&end_date=${day}&transaction_type=`, (t) => t.transaction_date.startsWith(day)],
    ];
    for (const [query, keep] of cases) {
      const got = await all(query);
      assert.deepEqual(got.map((t) => t.id), rows.filter(keep).map((t) => t.id), query);
      assert.ok(got.length > 0, query);
    }
    for (const q of ['transaction_type=gift', 'reference_type=rent', 'start_date=2025-13-01', 'end_date=yesterday', 'bank_id=abc', 'page=0', 'limit=101']) {
      assert.equal((await get(`${base}?${q}`)).status, 422, q);
    }
  });

  it('downloads every matching row as CSV, PDF or Excel', async () => {
    const debits = await all('&transaction_type=debit');
    const csv = await get(`${base}?download=true&format=csv&transaction_type=debit`);
    assert.equal(csv.status, 200);
    assert.equal(csv.headers.get('content-type'), 'text/csv; charset=utf-8');
    assert.match(csv.headers.get('content-disposition'), /^attachment; filename="Bank_Transactions_\d{4}-\d{2}-\d{2}\.csv"; filename\*=UTF-8''Bank_Transactions_/);
    const lines = csv.text.trimEnd().split('\r\n');
    assert.equal(lines[0], 'Date,Description,Bank,Account,Type,Reference,Amount (KES),Balance (KES)');
    assert.equal(lines.length, debits.length + 1, 'no page or limit applies to a download');
    const pdf = await get(`${base}?download=true&format=pdf&bank_id=1`);
    assert.equal(pdf.headers.get('content-type'), 'application/pdf');
    assert.ok(pdf.text.startsWith('%PDF-1.4'));
    assert.match(pdf.text, /\(Bank: Equity Bank Kenya\) Tj/);
    const excel = await get(`${base}?download=true&format=excel`);
    assert.equal(excel.headers.get('content-type'), 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet');
    assert.match(excel.headers.get('content-disposition'), /\.xlsx"; filename\*=/);
    assert.equal((await get(`${base}?download=true&format=docx`)).status, 422);
  });
});

describe('portal settings and payment channels', () => {
  const base = '/api/agent/agent-settings/portal/payment-channels';
  let accountId;
  before(async () => {
    const banks = (await get('/api/agent/banking/banks?forDropdown=true')).body.data;
    accountId = banks.find((b) => b.name === 'NCBA Bank').accounts[0].id;
  });

  it('reads the portal settings', async () => {
    const res = await get('/api/agent/agent-settings/portal');
    assert.equal(res.status, 200);
    assert.equal(res.body.data.payment_integration_enabled, false);
  });

  it('lets the primary administrator create, update and delete a channel', async () => {
    const body = { channel_type: 'bank', provider: null, identifier: '770200', bank_account_id: accountId, is_active: true };
    const made = await request(sb, 'POST', base, { token: admin.accessToken, body });
    assert.equal(made.status, 201);
    const c = made.body.data;
    assert.equal(c.bank.name, 'NCBA Bank');
    assert.equal(c.bank_account.account_name, 'Makao Homes Escrow');
    assert.equal(c.is_active, true);
    assert.equal(c.provider, null);

    const updated = await request(sb, 'PUT', `${base}/${c.id}`, { token: admin.accessToken, body: { ...body, provider: 'NCBA', is_active: false } });
    assert.equal(updated.status, 200);
    assert.equal(updated.body.data.is_active, false);
    assert.equal(updated.body.data.provider, 'NCBA');
    const listed = (await get(base)).body.data;
    assert.ok(listed.some((x) => x.id === c.id && x.identifier === '770200'));

    assert.equal((await request(sb, 'DELETE', `${base}/${c.id}`, { token: admin.accessToken })).body.success, true);
    assert.equal((await request(sb, 'DELETE', `${base}/${c.id}`, { token: admin.accessToken })).status, 404);
  });

  it('refuses invalid channels', async () => {
    const good = { channel_type: 'bank', provider: 'NCBA', identifier: '660300', bank_account_id: accountId, is_active: true };
    const cases = [
      [{ channel_type: 'paybill' }, 422, 'Only bank channel type currently supported'],
      [{ identifier: null }, 400, 'Identifier is required'],
      [{ identifier: '12 34' }, 422, 'Identifier may hold only letters and digits (2 to 20)'],
      [{ identifier: '880100' }, 409, 'Identifier is already in use'],
      [{ bank_account_id: 9999 }, 422, 'Bank account not found'],
      [{ bank_account_id: null }, 400, 'Bank account is required'],
      [{ is_active: 'yes' }, 422, 'is_active must be true or false'],
    ];
    for (const [change, status, message] of cases) {
      const res = await request(sb, 'POST', base, { token: admin.accessToken, body: { ...good, ...change } });
      assert.equal(res.status, status, JSON.stringify(change));
      assert.equal(res.body.message, message);
    }
    assert.equal((await request(sb, 'PUT', `${base}/abc`, { token: admin.accessToken, body: good })).status, 400);
  });

  it('keeps other staff to reading', async () => {
    assert.equal((await get(base, staff.accessToken)).status, 200);
    const body = { channel_type: 'bank', identifier: '550400', bank_account_id: accountId, is_active: true };
    const res = await request(sb, 'POST', base, { token: staff.accessToken, body });
    assert.equal(res.status, 403);
    assert.equal((await request(sb, 'DELETE', `${base}/1`, { token: staff.accessToken })).status, 403);
  });
});

describe('profile picture', () => {
  const PNG = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(56, 7)]);
  const generate = (token, body) => request(sb, 'POST', '/api/agent/staff/profile-picture/generate-upload-url', { token, body });
  const put = (url, bytes, type = 'image/png') => request(sb, 'PUT', url, { raw: bytes, headers: { 'content-type': type } });
  const ask = (user = admin, extra = {}) => generate(user.accessToken, {
    staff_id: user.user.id, file_name: 'me.png', file_type: 'image/png', file_size: PNG.length, ...extra,
  });

  it('uploads through the signed URL, confirms, serves and deletes the picture', async () => {
    const g = await ask();
    assert.equal(g.status, 200);
    const { signed_url: url, data_to_send_to_confirm_upload: confirm } = g.body.data;
    assert.match(url, new RegExp(`^${sb.url}/storage/profile-pictures/`));
    assert.equal((await put(url, PNG)).status, 200);
    const done = await request(sb, 'POST', '/api/agent/staff/profile-picture/confirm-upload', {
      token: admin.accessToken, body: { staff_id: admin.user.id, upload_id: confirm.upload_id, s3_key: confirm.s3_key },
    });
    assert.equal(done.status, 200);
    const picture = done.body.data.profile_picture;
    assert.equal(picture, `${sb.url}/storage/${confirm.s3_key}`);
    const image = await fetch(picture);
    assert.equal(image.status, 200);
    assert.equal(image.headers.get('content-type'), 'image/png');
    assert.deepEqual(Buffer.from(await image.arrayBuffer()), PNG);
    assert.equal((await login(sb, ACCOUNTS.admin)).user.profile_picture, picture);

    const del = await request(sb, 'DELETE', `/api/agent/staff/profile-picture/${admin.user.id}`, { token: admin.accessToken });
    assert.equal(del.status, 200);
    assert.equal(del.body.data.profile_picture, null);
    assert.equal((await fetch(picture)).status, 404);
  });

  it('refuses other staff ids, non-images and oversized files', async () => {
    const cases = [
      [{ staff_id: staff.user.id }, 403],
      [{ file_type: 'text/html' }, 422],
      [{ file_size: 10 * 1024 * 1024 + 1 }, 422],
      [{ file_size: 0 }, 422],
      [{ file_name: undefined }, 400],
    ];
    for (const [change, status] of cases) assert.equal((await ask(admin, change)).status, status, JSON.stringify(change));
    assert.equal((await ask(admin, { file_size: 10 * 1024 * 1024 })).status, 200);
    assert.equal((await request(sb, 'DELETE', `/api/agent/staff/profile-picture/${staff.user.id}`, { token: admin.accessToken })).status, 403);
  });

  it('refuses uploads that do not match the signed request', async () => {
    const g = (await ask()).body.data;
    const url = new URL(g.signed_url);
    const badSig = new URL(url); badSig.searchParams.set('signature', 'x'.repeat(43));
    const otherKey = new URL(url); otherKey.pathname = otherKey.pathname.replace(/\.png$/, '.jpg');
    const cases = [
      [badSig.href, PNG, 'image/png', 403],
      [otherKey.href, PNG, 'image/png', 403],
      [url.href, PNG, 'image/jpeg', 400],
      [url.href, PNG.subarray(0, 10), 'image/png', 400],
      [url.href, Buffer.concat([Buffer.from('<script>'), Buffer.alloc(PNG.length - 8)]), 'image/png', 422],
    ];
    for (const [target, bytes, type, status] of cases) assert.equal((await put(target, bytes, type)).status, status, `${target} ${type}`);
    const early = await request(sb, 'POST', '/api/agent/staff/profile-picture/confirm-upload', {
      token: admin.accessToken, body: { staff_id: admin.user.id, ...g.data_to_send_to_confirm_upload },
    });
    assert.equal(early.status, 400);
    // Nothing that is not someone's picture is served.
    assert.equal((await fetch(`${sb.url}/storage/${g.data_to_send_to_confirm_upload.s3_key}`)).status, 404);
  });
});
