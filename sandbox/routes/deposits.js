'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { rebuildBalances } = require('../lib/tenant_ledger');
const { postCash } = require('../lib/ledger');
const { postBankMovement } = require('../lib/bank_ledger');
const { nairobiDay } = require('../lib/clock');

const DAY = /^\d{4}-\d{2}-\d{2}$/;
const nowIso = () => new Date().toISOString();

// The agent's deposit refunds: a forced vacation's payout, and the payout of
// an approved refund request. Either ends the lease, frees the unit, lowers the
// deposit held and writes the refund into the tenant's statement.
function depositsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  const payout = (req, body) => {
    const method = v.oneOf(body.payment_method, ['cash', 'bank'], 'payment_method');
    // The refund forms send the amount as text, at most two decimals.
    const amount = v.amount(body, 'approved_amount', 'approved_amount', {
      text: 'only', places: 2, min: 'positive', max: 999999999999.99, blankIsMissing: false,
      invalid: 'approved_amount must be an amount above zero',
    }) ?? (() => { throw new HttpError(422, 'approved_amount must be an amount above zero'); })();
    const date = body.vacate_date === undefined || body.vacate_date === null ? nairobiDay() : body.vacate_date;
    if (typeof date !== 'string' || !DAY.test(date)) throw new HttpError(422, 'vacate_date must be a date (YYYY-MM-DD)');
    const reason = v.optionalText(body, 'vacate_reason', 'vacate_reason', { max: 1000 });
    let accountId = null;
    if (method === 'bank') {
      accountId = v.requiredInt(body, 'bank_account_id', 'bank_account_id');
      const account = db.prepare('SELECT id FROM bank_accounts WHERE id = ? AND agent_id = ? AND is_active = 1').get(accountId, req.user.agent_id);
      if (!account) throw new HttpError(422, 'Choose an active bank account of the agency');
    }
    return { method, amount, date, reason, accountId };
  };

  // Ends the lease and releases the refund; `lease` is an active lease of this agency.
  const settle = (req, lease, p, requestId) => {
    const deposit = db.prepare('SELECT * FROM tenant_deposits WHERE lease_id = ? ORDER BY id LIMIT 1').get(lease.id);
    const held = deposit ? deposit.amount_paid - deposit.refunded_amount : 0;
    if (p.amount > held + 1e-9) throw new HttpError(422, `The refund exceeds the deposit held (KES ${held.toFixed(2)})`);
    const stamp = nowIso();
    return db.transaction(() => {
      db.prepare("UPDATE leases SET status = 'terminated', terminated_at = ?, lease_end_date = ?, updated_at = ? WHERE id = ?")
        .run(stamp, p.date, stamp, lease.id);
      db.prepare("UPDATE units SET status = 'vacant', updated_at = ? WHERE id = ?").run(stamp, lease.unit_id);
      if (deposit) db.prepare('UPDATE tenant_deposits SET refunded_amount = refunded_amount + ? WHERE id = ?').run(p.amount, deposit.id);
      let id = requestId;
      if (id) {
        db.prepare(`UPDATE deposit_refund_requests SET status = 'paid', payment_method = ?, bank_account_id = ?, vacate_reason = ?,
          paid_at = ? WHERE id = ?`).run(p.method, p.accountId, p.reason, stamp, id);
      } else {
        id = Number(db.prepare(`INSERT INTO deposit_refund_requests (agent_id, tenant_id, lease_id, deposit_id, requested_amount,
            approved_amount, status, source_type, payment_method, bank_account_id, vacate_reason, paid_at, created_at)
          VALUES (?, ?, ?, ?, ?, ?, 'paid', 'forced_vacation', ?, ?, ?, ?, ?)`).run(req.user.agent_id, lease.tenant_id, lease.id,
          deposit ? deposit.id : null, p.amount, p.amount, p.method, p.accountId, p.reason, stamp, stamp).lastInsertRowid);
      }
      db.prepare(`INSERT INTO tenant_account_entries (agent_id, tenant_id, entry_type, reference_type, reference_id, description, amount, created_at)
        VALUES (?, ?, 'refund', 'deposit_refund', ?, ?, ?, ?)`).run(req.user.agent_id, lease.tenant_id, String(id),
        `Deposit refund (${p.method})`, p.amount, stamp);
      rebuildBalances(db, lease.tenant_id);
      // The refund leaves the office cash box or the chosen account.
      const what = `Deposit refund - refund request #${id}`;
      if (p.method === 'cash') {
        postCash(db, { agentId: req.user.agent_id, type: 'debit', amount: p.amount, description: what, referenceType: 'deposit_refund',
          referenceId: id, tenantId: lease.tenant_id, propertyId: lease.property_id, unitId: lease.unit_id, userId: req.user.id, at: stamp });
      } else {
        const account = db.prepare('SELECT * FROM bank_accounts WHERE id = ?').get(p.accountId);
        postBankMovement(db, { agentId: req.user.agent_id, account, type: 'debit', amount: p.amount, description: what,
          referenceType: 'expense', referenceId: id, userId: req.user.id });
      }
      const stillActive = db.prepare("SELECT 1 FROM leases WHERE tenant_id = ? AND status = 'active'").get(lease.tenant_id);
      if (!stillActive) db.prepare("UPDATE tenants SET status = 'vacated', updated_at = ? WHERE id = ?").run(stamp, lease.tenant_id);
      return { refund_request_id: id, lease_id: lease.id, unit_id: lease.unit_id, approved_amount: p.amount, payment_method: p.method };
    })();
  };

  r.post('/refund-process', route(async (req, res) => {
    const body = v.body(req);
    const tenantId = v.requiredInt(body, 'tenant_id', 'tenant_id');
    const leaseId = v.requiredInt(body, 'lease_id', 'lease_id');
    const p = payout(req, body);
    const tenant = db.prepare('SELECT id FROM tenants WHERE id = ? AND agent_id = ?').get(tenantId, req.user.agent_id);
    if (!tenant) throw new HttpError(404, 'Tenant not found');
    const lease = db.prepare('SELECT * FROM leases WHERE id = ? AND agent_id = ?').get(leaseId, req.user.agent_id);
    if (!lease || lease.tenant_id !== tenantId) throw new HttpError(422, 'The lease is not one of this tenant\'s leases');
    if (lease.status !== 'active') throw new HttpError(422, 'The lease is no longer active');
    return ok(res, settle(req, lease, p, null), 'Forced vacation refund processed successfully');
  }));

  r.post('/refund-requests/:id/mark-paid', route(async (req, res) => {
    const id = v.pathId(req.params.id, 'Refund request ID');
    const request = db.prepare('SELECT * FROM deposit_refund_requests WHERE id = ? AND agent_id = ?').get(id, req.user.agent_id);
    if (!request) throw new HttpError(404, 'Refund request not found');
    if (request.status !== 'approved') throw new HttpError(422, 'Only approved refund requests can be paid');
    const p = payout(req, v.body(req));
    if (Math.abs(p.amount - request.approved_amount) > 0.005) throw new HttpError(422, 'The amount must equal the approved amount');
    const lease = db.prepare('SELECT * FROM leases WHERE id = ?').get(request.lease_id);
    if (!lease || lease.status !== 'active') throw new HttpError(422, 'The lease is no longer active');
    return ok(res, settle(req, lease, p, id), 'Refund processed and tenant vacated successfully');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/deposits', depositsRouter));
