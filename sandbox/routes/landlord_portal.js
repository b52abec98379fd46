'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, nested, pagination, textParam, choiceParam, Where } = require('../lib/paging');
const exp = require('../lib/export');
const { nairobiDay, addDays, OFFSET_MS } = require('../lib/clock');

// The signed-in landlord's own portal: every query is scoped to the landlord
// record of the caller's account, so one landlord never reads another's rows.
// Other landlord routers (dashboard, properties, maintenance) mount beside it;
// paths this one does not know fall through to them.

function ownLandlord(db, req) {
  const l = db.prepare('SELECT * FROM landlords WHERE user_id = ? ORDER BY id LIMIT 1').get(req.user.id);
  if (!l) throw new HttpError(404, 'Landlord record not found');
  return l;
}

const SETTLEMENT_STATUSES = ['draft', 'pending', 'calculated', 'approved', 'paid', 'cancelled', 'on_hold'];
const ENTRY_TYPES = ['credit', 'debit', 'adjustment'];
const PERIODS = ['this_week', 'this_month', 'last_month', 'last_4_months', 'last_6_months', 'this_year', 'last_year',
  'last_5_years', 'past_one_year', 'past_one_month', 'all_time'];

// yyyy-MM-dd of a UTC date value.
const dayOf = (d) => d.toISOString().slice(0, 10);
const utc = (y, m, d) => new Date(Date.UTC(y, m, d));

// The first and last Nairobi calendar days a period keyword covers, or null for all time.
function periodDays(period, today = nairobiDay()) {
  if (!period || period === 'all_time') return null;
  const t = new Date(`${today}T00:00:00Z`);
  const y = t.getUTCFullYear();
  const m = t.getUTCMonth();
  switch (period) {
    case 'this_week': return [addDays(today, -((t.getUTCDay() + 6) % 7)), today];
    case 'this_month': return [dayOf(utc(y, m, 1)), dayOf(utc(y, m + 1, 0))];
    case 'last_month': return [dayOf(utc(y, m - 1, 1)), dayOf(utc(y, m, 0))];
    case 'last_4_months': return [dayOf(utc(y, m - 3, 1)), today];
    case 'last_6_months': return [dayOf(utc(y, m - 5, 1)), today];
    case 'this_year': return [dayOf(utc(y, 0, 1)), dayOf(utc(y, 11, 31))];
    case 'last_year': return [dayOf(utc(y - 1, 0, 1)), dayOf(utc(y - 1, 11, 31))];
    case 'last_5_years': return [dayOf(utc(y - 4, 0, 1)), today];
    case 'past_one_year': return [addDays(dayOf(utc(y - 1, m, t.getUTCDate())), 1), today];
    case 'past_one_month': return [addDays(dayOf(utc(y, m - 1, t.getUTCDate())), 1), today];
    default: throw new HttpError(422, `period must be one of: ${PERIODS.join(', ')}`);
  }
}

// The Nairobi calendar day of a stored UTC stamp, as SQL over `column`.
const nairobiDayOf = (column) => `substr(datetime(${column}, '+${OFFSET_MS / 3600000} hours'), 1, 10)`;

const money2 = (n) => (n === null || n === undefined ? null : (Math.round(Number(n) * 100) / 100).toFixed(2));

const SETTLEMENT_SELECT = `s.id, s.agent_id, s.landlord_id, s.settlement_code, s.period_start, s.period_end, s.total_collected,
  s.total_expenses, s.total_commission, s.net_payable, s.approved_at, s.paid_at, s.status, s.payment_method, s.reference_number,
  s.notes, s.created_at, s.updated_at, s.approved_by, p.name AS property_name,
  COALESCE(l.company_name, l.contact_name) AS landlord_name,
  (SELECT COUNT(*) FROM units u WHERE u.property_id = s.property_id) AS units_count`;
const SETTLEMENT_FROM = `landlord_settlements s JOIN properties p ON p.id = s.property_id JOIN landlords l ON l.id = s.landlord_id`;

// A settlement as the portal reads it: integers as JSON integers, dates as
// ISO text, money as numbers except two amounts sent as plain decimal text.
function settlementJson(r) {
  return {
    id: r.id, agent_id: r.agent_id, landlord_id: r.landlord_id, settlement_code: r.settlement_code,
    period_start: r.period_start, period_end: r.period_end,
    total_collected: money2(r.total_collected), total_expenses: r.total_expenses, total_commission: r.total_commission,
    net_payable: money2(r.net_payable),
    settlement_date: r.paid_at || r.approved_at || null, payment_date: r.paid_at, approved_at: r.approved_at, paid_at: r.paid_at,
    status: r.status, payment_method: r.payment_method, reference_number: r.reference_number, notes: r.notes,
    created_at: r.created_at, updated_at: r.updated_at, archived_at: null, created_by: r.approved_by ?? null,
    landlord_name: r.landlord_name, property_name: r.property_name, properties_count: 1, units_count: r.units_count,
  };
}

function settlementQuery(query, landlord) {
  const status = choiceParam(query, 'status', SETTLEMENT_STATUSES);
  const range = periodDays(choiceParam(query, 'period', PERIODS));
  const search = textParam(query, 'search');
  const where = new Where().eq('s.landlord_id', landlord.id).eq('s.status', status)
    .search(['s.settlement_code', 'p.name', 's.reference_number', 's.notes'], search);
  // A settlement belongs to a period when its own period overlaps it.
  if (range) where.raw('s.period_start <= ? AND s.period_end >= ?', range[1], range[0]);
  return { select: SETTLEMENT_SELECT, from: SETTLEMENT_FROM, where, orderBy: 's.period_start DESC, s.property_id, s.id DESC' };
}

const LEDGER_SELECT = 'id, landlord_id, created_at, entry_type, amount, balance_after, reference_type, reference_id, description';

function ledgerQuery(query, landlord) {
  const entryType = choiceParam(query, 'entry_type', ENTRY_TYPES);
  const range = periodDays(choiceParam(query, 'period', PERIODS));
  const search = textParam(query, 'search');
  const where = new Where().eq('landlord_id', landlord.id).eq('entry_type', entryType)
    .search(['description', 'reference_type', "CAST(reference_id AS TEXT)"], search);
  if (range) where.raw(`${nairobiDayOf('created_at')} BETWEEN ? AND ?`, range[0], range[1]);
  return { select: LEDGER_SELECT, from: 'landlord_ledger_entries', where, orderBy: 'created_at DESC, id DESC' };
}

const SETTLEMENT_COLUMNS = [
  { key: 'settlement_code', header: 'Code' },
  { key: 'property_name', header: 'Property' },
  { key: 'period_start', header: 'Period start' },
  { key: 'period_end', header: 'Period end' },
  { key: 'total_collected', header: 'Collected (KES)' },
  { key: 'total_commission', header: 'Commission (KES)' },
  { key: 'total_expenses', header: 'Expenses (KES)' },
  { key: 'net_payable', header: 'Net payable (KES)' },
  { key: 'status', header: 'Status' },
  { key: 'paid_at', header: 'Paid on' },
  { key: 'reference_number', header: 'Reference' },
];

const LEDGER_COLUMNS = [
  { key: 'created_at', header: 'Date' },
  { key: 'entry_type', header: 'Type' },
  { key: 'amount', header: 'Amount (KES)' },
  { key: 'balance_after', header: 'Balance after (KES)' },
  { key: 'reference_type', header: 'Reference type' },
  { key: 'description', header: 'Description' },
];

function landlordPortalRouter(ctx) {
  const { db } = ctx;
  const r = guardedRouter(requireAuth(ctx), requireUserType('landlord'));

  // "ledger" and "export" are declared before ":id".
  r.get('/settlements', route(async (req, res) => {
    const l = ownLandlord(db, req);
    const q = settlementQuery(req.query, l);
    const result = sqlPage(db, q, readPaging(req.query, { defaultLimit: 5, maxLimit: 100 }));
    return ok(res, nested({ ...result, rows: result.rows.map(settlementJson) }), 'Settlements loaded');
  }));

  r.get('/settlements/export', route(async (req, res) => {
    const l = ownLandlord(db, req);
    if (!exp.isDownload(req.query)) throw new HttpError(422, 'download must be true');
    const format = exp.formatParam(req.query);
    const all = sqlPage(db, settlementQuery(req.query, l), 'all');
    return exp.sendExport(res, format, {
      baseName: `landlord_settlements_${l.landlord_code}_${nairobiDay()}`, title: 'Settlements',
      subtitle: [l.company_name || l.contact_name, `${all.total} settlements`], columns: SETTLEMENT_COLUMNS, rows: all.rows,
    });
  }));

  // The pagination stands at the top level beside "data" here.
  r.get('/settlements/ledger', route(async (req, res) => {
    const l = ownLandlord(db, req);
    const result = sqlPage(db, ledgerQuery(req.query, l), readPaging(req.query, { defaultLimit: 5, maxLimit: 100 }));
    return res.status(200).json({ success: true, message: 'Ledger loaded', data: { data: result.rows }, pagination: pagination(result) });
  }));

  r.get('/settlements/ledger/export', route(async (req, res) => {
    const l = ownLandlord(db, req);
    if (!exp.isDownload(req.query)) throw new HttpError(422, 'download must be true');
    const format = exp.formatParam(req.query);
    const all = sqlPage(db, ledgerQuery(req.query, l), 'all');
    return exp.sendExport(res, format, {
      baseName: `landlord_settlement_ledger_${l.landlord_code}_${nairobiDay()}`, title: 'Settlement Ledger',
      subtitle: [l.company_name || l.contact_name, `${all.total} entries`], columns: LEDGER_COLUMNS, rows: all.rows,
    });
  }));

  r.get('/settlements/:id', route(async (req, res) => {
    const l = ownLandlord(db, req);
    const id = v.pathId(req.params.id, 'Settlement id');
    const row = db.prepare(`SELECT ${SETTLEMENT_SELECT} FROM ${SETTLEMENT_FROM} WHERE s.id = ? AND s.landlord_id = ?`).get(id, l.id);
    if (!row) return res.status(404).json({ success: false, message: 'Settlement not found' });
    return ok(res, settlementJson(row), 'Settlement loaded');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/landlord', landlordPortalRouter));
module.exports.periodDays = periodDays;
