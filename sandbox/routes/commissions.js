'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route } = require('../lib/http');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const paging = require('../lib/paging');
const exp = require('../lib/export');

// The agency's commission ledger, read-only: one page of entries, newest
// first, or every matching entry as a file.

const ENTRY_TYPES = ['credit', 'debit', 'adjustment'];

const FROM = `agent_commission_entries e
  LEFT JOIN properties p ON p.id = e.property_id
  LEFT JOIN units u ON u.id = e.unit_id`;
const COLUMNS = `e.id, e.created_at, e.entry_type, e.reference_type, e.reference_id, e.property_id, e.unit_id,
  p.name AS property_name, COALESCE(e.unit_label, u.unit_label) AS unit_label, e.amount, e.balance_after, e.description`;
const ORDER = 'e.created_at DESC, e.id DESC';

const EXPORT_COLUMNS = [
  { key: 'created_at', header: 'Date', value: (r) => String(r.created_at || '').slice(0, 10) },
  { key: 'entry_type', header: 'Type' },
  { key: 'reference_type', header: 'Reference Type' },
  { key: 'property_name', header: 'Property' },
  { key: 'unit_label', header: 'Unit' },
  { key: 'amount', header: 'Amount (KES)', align: 'right' },
  { key: 'balance_after', header: 'Balance After (KES)', align: 'right' },
  { key: 'description', header: 'Description' },
];

function filtersOf(req) {
  const q = req.query;
  return paging.where()
    .eq('e.agent_id', req.user.agent_id)
    .eq('e.entry_type', paging.choiceParam(q, 'entry_type', ENTRY_TYPES))
    .eq('e.reference_type', paging.textParam(q, 'reference_type', { max: 60 }))
    .eq('e.property_id', paging.idParam(q, 'property_id'))
    .eq('e.unit_id', paging.idParam(q, 'unit_id'))
    .dateRange('e.created_at', paging.dateParam(q, 'date_from'), paging.dateParam(q, 'date_to'));
}

function commissionsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  r.get('/', route(async (req, res) => {
    const where = filtersOf(req);
    const result = paging.sqlPage(db, { select: COLUMNS, from: FROM, where, orderBy: ORDER },
      paging.readPaging(req.query, { defaultLimit: 5 }));
    return ok(res, paging.nested(result), 'Commissions loaded');
  }));

  r.get('/export', route(async (req, res) => {
    const format = exp.formatParam(req.query);
    const where = filtersOf(req);
    const { rows } = paging.sqlPage(db, { select: COLUMNS, from: FROM, where, orderBy: ORDER }, 'all');
    return exp.sendExport(res, format, {
      baseName: 'agent_commissions',
      title: 'Agent Commissions',
      subtitle: [`${rows.length} entries`],
      columns: EXPORT_COLUMNS,
      rows,
      sheet: 'Commissions',
    });
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/agent-commissions', commissionsRouter));
