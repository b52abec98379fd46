'use strict';

const { HttpError } = require('./http');

// Paged lists: read page and limit from the query, cut the rows (from an
// array or with LIMIT/OFFSET in SQLite), and answer the totals in each of the
// shapes the client's list readers expect. Also small query filters that most
// lists share (equality, text search, date range).

const WHOLE = /^\d{1,9}$/;

// Query values arrive as text; a repeated key arrives as an array and is refused.
function wholeNumber(value) {
  if (typeof value === 'number' && Number.isSafeInteger(value)) return value;
  if (typeof value !== 'string' || !WHOLE.test(value)) return null;
  return Number.parseInt(value, 10);
}

// Reads `page` and `limit` strictly: digits only, page from 1, limit from 1 to
// maxLimit. An absent key takes its default; anything else answers 422.
function readPaging(query = {}, { defaultLimit = 10, maxLimit = 100, pageKey = 'page', limitKey = 'limit' } = {}) {
  const rawPage = query[pageKey];
  const rawLimit = query[limitKey];
  const page = rawPage === undefined ? 1 : wholeNumber(rawPage);
  const limit = rawLimit === undefined ? defaultLimit : wholeNumber(rawLimit);
  if (page === null || page < 1) throw new HttpError(422, `${pageKey} must be a whole number from 1`);
  if (limit === null || limit < 1 || limit > maxLimit) {
    throw new HttpError(422, `${limitKey} must be a whole number from 1 to ${maxLimit}`);
  }
  return { page, limit, offset: (page - 1) * limit };
}

// Every row on one page, for pick-lists and downloads.
function allRows(total) {
  return { page: 1, limit: Math.max(total, 1), offset: 0 };
}

function totalPagesOf(total, limit) {
  return Math.max(1, Math.ceil(total / limit));
}

function pageResult(rows, paging, total) {
  return { rows, page: paging.page, limit: paging.limit, total, totalPages: totalPagesOf(total, paging.limit) };
}

// Cuts an in-memory list.
function slice(rows, paging) {
  return pageResult(rows.slice(paging.offset, paging.offset + paging.limit), paging, rows.length);
}

// Counts and fetches one page with SQL. `from` is the FROM clause with its
// joins, `where` a Where (below) or nothing; all user values travel as args.
function sqlPage(db, { select = '*', from, where, orderBy, args = [] }, paging) {
  const w = where || new Where();
  const allArgs = [...args, ...w.args];
  const total = db.prepare(`SELECT COUNT(*) AS n FROM ${from} ${w.sql()}`).get(...allArgs).n;
  const p = paging === 'all' ? allRows(total) : paging;
  const order = orderBy ? `ORDER BY ${orderBy}` : '';
  const rows = db.prepare(`SELECT ${select} FROM ${from} ${w.sql()} ${order} LIMIT ? OFFSET ?`).all(...allArgs, p.limit, p.offset);
  return pageResult(rows, p, total);
}

// --- answer shapes; each returns the `data` value for ok(res, ...) ---------

// {page, limit, total, totalPages}: the figures most lists read.
function pagination(result) {
  return { page: result.page, limit: result.limit, total: result.total, totalPages: result.totalPages };
}

// The banking lists' figures, snake_case.
function bankingPagination(result) {
  return { current_page: result.page, total_pages: result.totalPages, total_items: result.total, items_per_page: result.limit };
}

// data: {data: [rows], pagination}: landlords, tenants, bills, payments, staff, cash ledger...
function nested(result, extra) {
  return { data: result.rows, pagination: pagination(result), ...extra };
}

// data: {items: [rows], pagination, ...}: the notification inbox.
function items(result, extra) {
  return { items: result.rows, pagination: pagination(result), ...extra };
}

// data: {<key>: [rows], pagination}: properties, vendors, bank balances and
// reconciliations (these two with the banking figures).
function keyed(key, result, { banking = false, extra } = {}) {
  return { [key]: result.rows, pagination: banking ? bankingPagination(result) : pagination(result), ...extra };
}

// data: {data: [rows], hasMore}: the chat lists, which read only whether more follow.
function hasMore(result, extra) {
  return { data: result.rows, hasMore: result.page < result.totalPages, ...extra };
}

// The whole body {success, message, data: [rows], pagination}, for lists
// whose rows sit directly under `data`.
function sendFlat(res, result, message) {
  return res.status(200).json({ success: true, message: message || 'OK', data: result.rows, pagination: pagination(result) });
}

// The whole body with the envelope's own paging members:
// {success, message, items: [rows], total, page, limit, hasMore}.
function sendItems(res, result, message, extra) {
  return res.status(200).json({
    success: true, message: message || 'OK', items: result.rows, total: result.total, page: result.page, limit: result.limit,
    hasMore: result.page < result.totalPages, ...extra,
  });
}

// --- filters ---------------------------------------------------------------

// Optional trimmed text of a query key; absent and blank give null.
function textParam(query, key, { max = 200 } = {}) {
  const v = query[key];
  if (v === undefined || v === null) return null;
  if (typeof v !== 'string') throw new HttpError(422, `${key} must be text`);
  const t = v.trim();
  if (t === '') return null;
  if (t.length > max) throw new HttpError(422, `${key} must not exceed ${max} characters`);
  return t;
}

// Optional calendar date "yyyy-MM-dd" of a query key; absent and blank give null.
function dateParam(query, key) {
  const t = textParam(query, key, { max: 10 });
  if (t === null) return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(t);
  const d = m ? new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]))) : null;
  if (!d || d.toISOString().slice(0, 10) !== t) throw new HttpError(422, `${key} must be a date as yyyy-MM-dd`);
  return t;
}

// Optional whole-number id of a query key.
function idParam(query, key) {
  const t = textParam(query, key, { max: 15 });
  if (t === null) return null;
  const n = wholeNumber(t);
  if (n === null || n < 1) throw new HttpError(422, `${key} must be a positive whole number`);
  return n;
}

// Optional value of a query key among the allowed ones.
function choiceParam(query, key, allowed) {
  const t = textParam(query, key);
  if (t === null) return null;
  if (!allowed.includes(t)) throw new HttpError(422, `${key} must be one of: ${allowed.join(', ')}`);
  return t;
}

// Text for LIKE with the user's own % and _ taken literally.
function likePattern(text) {
  return `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
}

// Collects WHERE conditions. Column names come from the route's code, never
// from the request; values are bound. A null or undefined value adds nothing,
// so optional filters chain without ifs.
class Where {
  constructor() {
    this.parts = [];
    this.args = [];
  }

  raw(condition, ...args) {
    this.parts.push(condition);
    this.args.push(...args);
    return this;
  }

  eq(column, value) {
    if (value === null || value === undefined) return this;
    return this.raw(`${column} = ?`, value);
  }

  // Case-insensitive substring match over any of the columns (SQLite's LIKE
  // folds ASCII letters only).
  search(columns, text) {
    if (text === null || text === undefined || text === '') return this;
    const like = likePattern(text);
    return this.raw(`(${columns.map((c) => `${c} LIKE ? ESCAPE '\\'`).join(' OR ')})`, ...columns.map(() => like));
  }

  // Inclusive day range over a column holding ISO dates or date-times.
  dateRange(column, from, to) {
    if (from) this.raw(`substr(${column}, 1, 10) >= ?`, from);
    if (to) this.raw(`substr(${column}, 1, 10) <= ?`, to);
    return this;
  }

  sql() {
    return this.parts.length ? `WHERE ${this.parts.join(' AND ')}` : '';
  }
}

const where = () => new Where();

// In-memory forms of the same filters, for lists that are not in SQLite.
function matchesText(row, fields, text) {
  if (!text) return true;
  const needle = text.toLocaleLowerCase();
  return fields.some((f) => row[f] !== null && row[f] !== undefined && String(row[f]).toLocaleLowerCase().includes(needle));
}

function inDateRange(value, from, to) {
  if (!from && !to) return true;
  if (value === null || value === undefined) return false;
  const day = String(value).slice(0, 10);
  return (!from || day >= from) && (!to || day <= to);
}

module.exports = {
  readPaging, allRows, slice, sqlPage, totalPagesOf,
  pagination, bankingPagination, nested, items, keyed, hasMore, sendFlat, sendItems,
  textParam, dateParam, idParam, choiceParam, likePattern, Where, where, matchesText, inDateRange,
};
