'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { nairobiDay } = require('../lib/clock');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const {
  SETTLEMENT_FROM: FROM, SETTLEMENT_COLUMNS: COLUMNS, SETTLEMENT_ORDER: ORDER, settlementRow, agencyAccount, payOut, payOutRun,
} = require('../lib/settlements');
const paging = require('../lib/paging');
const exp = require('../lib/export');

// What the agency owes its landlords: the settlement list (filters, paging,
// the file), approving a settlement and paying it out by bank or from the
// office cash box.

const STATUSES = ['draft', 'pending', 'approved', 'paid', 'processed', 'on_hold'];

const EXPORT_COLUMNS = [
  { key: 'id', header: 'ID' },
  { key: 'landlord_name', header: 'Landlord' },
  { key: 'property_name', header: 'Property' },
  { key: 'unit_label', header: 'Unit' },
  { key: 'period_start', header: 'Period Start' },
  { key: 'period_end', header: 'Period End' },
  { key: 'total_collected', header: 'Collected (KES)', align: 'right' },
  { key: 'total_commission', header: 'Commission (KES)', align: 'right' },
  { key: 'net_payable', header: 'Net Payable (KES)', align: 'right' },
  { key: 'status', header: 'Status' },
];

// The six list filters; the period overlaps the dates (one date bounds one side).
function listFilters(q) {
  return {
    landlordId: paging.idParam(q, 'landlord_id'),
    propertyId: paging.idParam(q, 'property_id'),
    unitId: paging.idParam(q, 'unit_id'),
    status: paging.choiceParam(q, 'status', STATUSES),
    from: paging.dateParam(q, 'date_from'),
    to: paging.dateParam(q, 'date_to'),
  };
}

function listWhere(agentId, f) {
  const where = paging.where()
    .eq('s.agent_id', agentId)
    .eq('s.landlord_id', f.landlordId)
    .eq('s.property_id', f.propertyId)
    .eq('s.unit_id', f.unitId)
    .eq('s.status', f.status);
  if (f.from) where.raw('s.period_end >= ?', f.from);
  if (f.to) where.raw('s.period_start <= ?', f.to);
  return where;
}

const notes = (body) => {
  const text = v.optionalText(body, 'notes', 'notes', { max: 1000 });
  return text && text.trim() ? text.trim() : null;
};

function settlementsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  const load = (agentId, id) => db.prepare(`SELECT ${COLUMNS} FROM ${FROM} WHERE s.id = ? AND s.agent_id = ?`).get(id, agentId);
  const found = (req) => {
    const id = v.pathId(req.params.id, 'Settlement id');
    const s = load(req.user.agent_id, id);
    if (!s) throw new HttpError(404, 'Settlement not found');
    return s;
  };

  r.get('/', route(async (req, res) => {
    const q = req.query;
    const where = listWhere(req.user.agent_id, listFilters(q));
    v.queryFlag(q.batch_process); // accepted; the batch reads the same list
    const result = paging.sqlPage(db, { select: COLUMNS, from: FROM, where, orderBy: ORDER }, paging.readPaging(q, { defaultLimit: 5 }));
    return ok(res, paging.nested({ ...result, rows: result.rows.map(settlementRow) }), 'Settlements loaded');
  }));

  r.get('/export', route(async (req, res) => {
    const q = req.query;
    if (!exp.isDownload(q)) throw new HttpError(422, 'download must be true');
    const format = exp.formatParam(q);
    const f = listFilters(q);
    const rows = paging.sqlPage(db, { select: COLUMNS, from: FROM, where: listWhere(req.user.agent_id, f), orderBy: ORDER }, 'all')
      .rows.map(settlementRow);
    const lines = [];
    if (f.status) lines.push(`Status: ${f.status}`);
    if (f.from || f.to) lines.push(`Period: ${f.from || 'start'} to ${f.to || 'today'}`);
    return exp.sendExport(res, format, {
      baseName: `agent_landlord_settlements_${nairobiDay()}`,
      title: 'Landlord Settlements',
      subtitle: [...lines, `${rows.length} settlements`],
      columns: EXPORT_COLUMNS,
      rows,
    });
  }));

  // Approves or pays out many settlements at once. Each settlement is carried
  // out or listed in `failed` with its reason; nothing done answers 422. A
  // payout becomes one payment run, debited once for its total.
  r.post('/batch-action', route(async (req, res) => {
    const body = v.body(req);
    const action = v.oneOf(body.action, ['approve', 'process'], 'action');
    if (body.include_all !== undefined && typeof body.include_all !== 'boolean') throw new HttpError(422, 'include_all must be true or false');
    if (!Array.isArray(body.settlement_ids) || !body.settlement_ids.length) throw new HttpError(422, 'settlement_ids must list at least one settlement');
    const ids = body.settlement_ids.map((raw) => {
      const id = v.toInt(raw);
      if (id === null || id < 1) throw new HttpError(422, 'settlement_ids must hold whole numbers');
      return id;
    });
    if (new Set(ids).size !== ids.length) throw new HttpError(422, 'settlement_ids must not repeat a settlement');
    const agentId = req.user.agent_id;
    const method = action === 'process' ? v.oneOf(body.payment_method, ['bank', 'cash'], 'payment_method') : null;
    const result = db.transaction(() => {
      const account = method === 'bank' ? agencyAccount(db, agentId, body.bank_account_id) : null;
      const wanted = action === 'approve' ? ['draft', 'pending'] : ['approved'];
      const succeeded = [];
      const failed = [];
      const chosen = [];
      for (const id of ids) {
        const s = load(agentId, id);
        if (!s) failed.push({ id, reason: 'Settlement not found' });
        else if (!wanted.includes(s.status)) {
          failed.push({ id, reason: s.status === 'paid' ? 'Already paid' : action === 'approve' ? 'Already approved'
            : `Not approved (status: ${s.status})` });
        } else chosen.push(s);
      }
      if (!chosen.length) return { succeeded, failed, runId: null };
      const at = new Date().toISOString();
      if (action === 'approve') {
        const approve = db.prepare(`UPDATE landlord_settlements SET status = 'approved', approved_at = ?, approved_by = ?, updated_at = ?
          WHERE id = ?`);
        for (const s of chosen) {
          approve.run(at, req.user.id, at, s.id);
          succeeded.push(s.id);
        }
        return { succeeded, failed, runId: null };
      }
      const runId = payOutRun(db, { agentId, settlements: chosen, method, account, userId: req.user.id, at });
      succeeded.push(...chosen.map((s) => s.id));
      return { succeeded, failed, runId };
    })();
    if (!result.succeeded.length) {
      return res.status(422).json({ success: false, message: 'No settlement could be carried out', data: {
        succeeded: [], failed: result.failed, payment_run_id: null } });
    }
    const verb = action === 'approve' ? 'approved' : 'processed';
    const n = result.succeeded.length;
    return ok(res, { succeeded: result.succeeded, failed: result.failed, payment_run_id: result.runId },
      `${n} settlement${n === 1 ? '' : 's'} ${verb}`);
  }));

  r.patch('/:id/approve', route(async (req, res) => {
    const s = found(req);
    const note = notes(v.body(req));
    if (s.status === 'approved') throw new HttpError(409, 'Settlement is already approved');
    if (s.status === 'paid') throw new HttpError(409, 'Settlement is already paid');
    if (s.status !== 'draft' && s.status !== 'pending') throw new HttpError(409, `A ${s.status} settlement cannot be approved`);
    const at = new Date().toISOString();
    db.prepare(`UPDATE landlord_settlements SET status = 'approved', approved_at = ?, approved_by = ?, notes = COALESCE(?, notes),
      updated_at = ? WHERE id = ?`).run(at, req.user.id, note, at, s.id);
    return ok(res, settlementRow(load(req.user.agent_id, s.id)), 'Settlement approved successfully');
  }));

  r.post('/:id/mark-paid', route(async (req, res) => {
    const s = found(req);
    const body = v.body(req);
    const method = v.oneOf(body.payment_method, ['bank', 'cash'], 'payment_method');
    const note = notes(body);
    if (s.status === 'paid') throw new HttpError(409, 'Settlement is already paid');
    if (s.status !== 'approved') throw new HttpError(409, 'Only approved settlements can be paid out');
    db.transaction(() => {
      const account = method === 'bank' ? agencyAccount(db, req.user.agent_id, body.bank_account_id) : null;
      payOut(db, { settlement: s, method, account, userId: req.user.id, note });
    })();
    return ok(res, settlementRow(load(req.user.agent_id, s.id)), 'Settlement payout processed successfully');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/landlord-settlements', settlementsRouter));
