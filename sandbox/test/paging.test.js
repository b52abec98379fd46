'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const Database = require('better-sqlite3');
const paging = require('../lib/paging');
const { HttpError } = require('../lib/http');

const refused = (fn, pattern) => assert.throws(fn, (err) => err instanceof HttpError && err.status === 422 && pattern.test(err.message));

describe('reading page and limit', () => {
  it('takes defaults for absent keys and whole numbers within bounds', () => {
    const cases = [
      [{}, {}, { page: 1, limit: 10, offset: 0 }],
      [{}, { defaultLimit: 5 }, { page: 1, limit: 5, offset: 0 }],
      [{ page: '3', limit: '20' }, {}, { page: 3, limit: 20, offset: 40 }],
      [{ page: '1', limit: '100' }, {}, { page: 1, limit: 100, offset: 0 }],
      [{ page: '007' }, {}, { page: 7, limit: 10, offset: 60 }],
      [{ p: '2', size: '50' }, { pageKey: 'p', limitKey: 'size' }, { page: 2, limit: 50, offset: 50 }],
      [{ limit: '100000' }, { maxLimit: 100000 }, { page: 1, limit: 100000, offset: 0 }],
    ];
    for (const [query, opts, expected] of cases) {
      assert.deepEqual(paging.readPaging(query, opts), expected, JSON.stringify(query));
    }
  });

  it('refuses anything but digits, a page below 1 and a limit outside 1 to the maximum', () => {
    const pages = ['0', '-1', '1.5', '1e2', '0x10', ' 2', '2 ', '+2', '', 'abc', '9999999999', ['1', '2']];
    for (const page of pages) refused(() => paging.readPaging({ page }), /^page must be a whole number from 1$/);
    const limits = ['0', '101', '-5', '10.0', '', 'all', ['5']];
    for (const limit of limits) refused(() => paging.readPaging({ limit }), /^limit must be a whole number from 1 to 100$/);
    refused(() => paging.readPaging({ limit: '51' }, { maxLimit: 50 }), /from 1 to 50/);
  });
});

describe('cutting rows and answer shapes', () => {
  const rows = Array.from({ length: 12 }, (_, i) => ({ id: i + 1 }));

  it('slices a page and counts the pages, one page at least', () => {
    const cases = [
      [{ page: '1', limit: '5' }, [1, 2, 3, 4, 5], 3],
      [{ page: '3', limit: '5' }, [11, 12], 3],
      [{ page: '4', limit: '5' }, [], 3],
      [{ page: '1', limit: '12' }, rows.map((r) => r.id), 1],
      [{ page: '2', limit: '11' }, [12], 2],
    ];
    for (const [query, ids, totalPages] of cases) {
      const result = paging.slice(rows, paging.readPaging(query));
      assert.deepEqual(result.rows.map((r) => r.id), ids, JSON.stringify(query));
      assert.equal(result.total, 12);
      assert.equal(result.totalPages, totalPages);
    }
    assert.equal(paging.slice([], paging.readPaging({})).totalPages, 1);
    assert.deepEqual(paging.slice(rows, paging.allRows(rows.length)).rows.length, 12);
  });

  it('writes each shape the list readers take', () => {
    const result = paging.slice(rows, paging.readPaging({ page: '2', limit: '5' }));
    const figures = { page: 2, limit: 5, total: 12, totalPages: 3 };
    const page2 = rows.slice(5, 10);
    assert.deepEqual(paging.nested(result), { data: page2, pagination: figures });
    assert.deepEqual(Object.keys(paging.pagination(result)), ['page', 'limit', 'total', 'totalPages']);
    assert.deepEqual(paging.items(result, { metadata: { unreadCount: 4 } }), { items: page2, pagination: figures, metadata: { unreadCount: 4 } });
    assert.deepEqual(paging.keyed('properties', result), { properties: page2, pagination: figures });
    assert.deepEqual(paging.keyed('balances', result, { banking: true }), {
      balances: page2, pagination: { current_page: 2, total_pages: 3, total_items: 12, items_per_page: 5 },
    });
    assert.deepEqual(paging.hasMore(result), { data: page2, hasMore: true });
    assert.equal(paging.hasMore(paging.slice(rows, paging.readPaging({ page: '3', limit: '5' }))).hasMore, false);

    let sent = null;
    const res = { status(code) { sent = { code }; return this; }, json(body) { sent.body = body; return this; } };
    paging.sendFlat(res, result, 'Rows loaded');
    assert.deepEqual(sent, { code: 200, body: { success: true, message: 'Rows loaded', data: page2, pagination: figures } });
    paging.sendItems(res, result, 'Rows loaded', { meta: { partner_is_online: true } });
    assert.deepEqual(sent, {
      code: 200,
      body: { success: true, message: 'Rows loaded', items: page2, total: 12, page: 2, limit: 5, hasMore: true, meta: { partner_is_online: true } },
    });
  });
});

describe('query filters', () => {
  it('reads text, dates, ids and choices, blank as absent', () => {
    const q = {
      search: '  kamau ', blank: '   ', from: '2025-02-28', bad: '2025-02-30', loose: '2025-2-3', id: '42', zero: '0', neg: '-3',
      status: 'active', other: 'gone', list: ['a', 'b'],
    };
    assert.equal(paging.textParam(q, 'search'), 'kamau');
    assert.equal(paging.textParam(q, 'blank'), null);
    assert.equal(paging.textParam(q, 'missing'), null);
    refused(() => paging.textParam(q, 'list'), /^list must be text$/);
    refused(() => paging.textParam({ s: 'x'.repeat(201) }, 's'), /must not exceed 200/);
    assert.equal(paging.dateParam(q, 'from'), '2025-02-28');
    assert.equal(paging.dateParam(q, 'blank'), null);
    for (const key of ['bad', 'loose', 'search']) refused(() => paging.dateParam(q, key), /must be a date as yyyy-MM-dd/);
    assert.equal(paging.idParam(q, 'id'), 42);
    for (const key of ['zero', 'neg', 'search']) refused(() => paging.idParam(q, key), /positive whole number/);
    assert.equal(paging.choiceParam(q, 'status', ['active', 'inactive']), 'active');
    assert.equal(paging.choiceParam(q, 'missing', ['active']), null);
    refused(() => paging.choiceParam(q, 'other', ['active', 'inactive']), /^other must be one of: active, inactive$/);
  });

  it('matches rows in memory by text and day range', () => {
    const row = { name: 'Grace ACHIENG', phone: '254722334455', note: null, at: '2025-03-10T08:00:00.000Z' };
    const cases = [
      ['achieng', true], ['GRACE a', true], ['22334', true], ['otieno', false], ['', true], [null, true],
    ];
    for (const [text, expected] of cases) assert.equal(paging.matchesText(row, ['name', 'phone', 'note'], text), expected, String(text));
    const days = [
      [null, null, true], ['2025-03-10', null, true], [null, '2025-03-10', true], ['2025-03-11', null, false],
      [null, '2025-03-09', false], ['2025-03-01', '2025-03-31', true],
    ];
    for (const [from, to, expected] of days) assert.equal(paging.inDateRange(row.at, from, to), expected, `${from}..${to}`);
    assert.equal(paging.inDateRange(null, '2025-01-01', null), false);
  });
});

describe('paging in SQLite', () => {
  let db;
  before(() => {
    db = new Database(':memory:');
    db.exec('CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, status TEXT, at TEXT)');
    const put = db.prepare('INSERT INTO t (name, status, at) VALUES (?, ?, ?)');
    const names = ['Amina Wanjiru', 'Brian Otieno', 'Peter Kamau', 'Grace Achieng', '100% Rent_Co', 'Lucy Njeri', 'Joseph Mwangi'];
    names.forEach((n, i) => put.run(n, i % 2 ? 'inactive' : 'active', `2025-03-0${i + 1}T10:00:00.000Z`));
  });
  after(() => db.close());

  const run = (where, query = {}) => paging.sqlPage(db, { select: 'id, name', from: 't', where, orderBy: 'id' }, paging.readPaging(query, { defaultLimit: 3 }));

  it('counts every match and fetches one page of it', () => {
    const first = run(paging.where());
    assert.deepEqual([first.total, first.totalPages, first.rows.map((r) => r.id)], [7, 3, [1, 2, 3]]);
    const last = run(paging.where(), { page: '3' });
    assert.deepEqual(last.rows.map((r) => r.id), [7]);
    const all = paging.sqlPage(db, { from: 't', orderBy: 'id' }, 'all');
    assert.deepEqual([all.rows.length, all.page, all.limit, all.totalPages], [7, 1, 7, 1]);
  });

  it('chains optional filters, binding every value', () => {
    const cases = [
      [(w) => w.eq('status', 'active'), [1, 3, 5, 7]],
      [(w) => w.eq('status', null).search(['name'], null).dateRange('at', null, null), [1, 2, 3, 4, 5, 6, 7]],
      [(w) => w.search(['name'], 'KAMAU'), [3]],
      [(w) => w.search(['name', 'status'], 'inact'), [2, 4, 6]],
      [(w) => w.search(['name'], '%'), [5]],
      [(w) => w.search(['name'], '_'), [5]],
      [(w) => w.search(['name'], "' OR 1=1 --"), []],
      [(w) => w.dateRange('at', '2025-03-02', '2025-03-04'), [2, 3, 4]],
      [(w) => w.dateRange('at', '2025-03-06', null).eq('status', 'active'), [7]],
      [(w) => w.raw('id > ?', 5), [6, 7]],
    ];
    for (const [build, ids] of cases) {
      const result = run(build(paging.where()), { limit: '10' });
      assert.deepEqual(result.rows.map((r) => r.id), ids, build.toString());
      assert.equal(result.total, ids.length);
    }
  });
});
