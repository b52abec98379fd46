'use strict';

const { nairobiDay } = require('./clock');
const { currentBalance } = require('./tenant_ledger');

// The consolidated report: one summary per section over a range of Nairobi
// days, summed from the same rows the other pages read, and the detail rows
// of the first three sections.

const ASKABLE = ['rent_collection', 'outstanding_rent', 'maintenance_costs', 'bills'];
const ALWAYS = ['staff', 'properties', 'tenants', 'landlords', 'maintenance_vendors'];

const round = (x, places = 2) => Math.round(x * 10 ** places) / 10 ** places;
const share = (n, all) => (all ? round((n / all) * 100, 1) : 0);
const growth = (now, before) => (before ? round(((now - before) / before) * 100, 1) : now ? 100 : 0);
const hasTable = (db, name) => Boolean(db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?").get(name));

// The same span of days in the month before: 1-15 March gives 1-15 February.
function monthBefore(start, end) {
  const shift = (day) => {
    const [y, m, d] = day.split('-').map(Number);
    const first = new Date(Date.UTC(y, m - 2, 1));
    const last = new Date(Date.UTC(y, m - 1, 0)).getUTCDate();
    return `${first.toISOString().slice(0, 8)}${String(Math.min(d, last)).padStart(2, '0')}`;
  };
  return { start: shift(start), end: shift(end) };
}

// Rows created within the days (created_at holds an ISO instant or a day).
function createdWithin(db, table, where, agentId, start, end) {
  return db.prepare(`SELECT COUNT(*) AS n FROM ${table} WHERE agent_id = ? AND ${where}
    AND substr(created_at, 1, 10) BETWEEN ? AND ?`).get(agentId, start, end).n;
}

const paidOf = `COALESCE((SELECT SUM(pm.amount) FROM bill_payments pm WHERE pm.bill_id = b.id), 0)`;

// The rent sections count rent bills only, as their names say; the other bills
// are the bills section's and the billing overview's.
function rentCollection(db, agentId, { start, end }, rows) {
  const sum = db.prepare(`SELECT COALESCE(SUM(pm.amount), 0) AS total, COUNT(*) AS n FROM bill_payments pm
    JOIN bills b ON b.id = pm.bill_id
    WHERE pm.agent_id = ? AND b.bill_type = 'rent' AND substr(pm.paid_on, 1, 10) BETWEEN ? AND ?`).get(agentId, start, end);
  const summary = { total_amount: round(sum.total), payment_count: sum.n };
  if (!rows) return { summary };
  const data = db.prepare(`SELECT b.id, b.property_id, p.name AS property_name, b.tenant_id,
      TRIM(t.first_name || ' ' || COALESCE(t.last_name, '')) AS tenant_name, b.bill_code, b.billing_period_start,
      b.billing_period_end, b.amount, b.status, b.due_date,
      (SELECT COALESCE(SUM(pm.amount), 0) FROM bill_payments pm WHERE pm.bill_id = b.id AND substr(pm.paid_on, 1, 10) BETWEEN ? AND ?) AS collected,
      ${paidOf} AS paid_all, (SELECT MAX(pm.paid_on) FROM bill_payments pm WHERE pm.bill_id = b.id) AS paid_date
    FROM bills b JOIN properties p ON p.id = b.property_id JOIN tenants t ON t.id = b.tenant_id
    WHERE b.agent_id = ? AND b.bill_type = 'rent' AND b.id IN (SELECT bill_id FROM bill_payments WHERE agent_id = ? AND bill_id IS NOT NULL
      AND substr(paid_on, 1, 10) BETWEEN ? AND ?) ORDER BY b.id`).all(start, end, agentId, agentId, start, end)
    .map((b) => ({
      property_id: b.property_id, property_name: b.property_name, tenant_id: b.tenant_id, tenant_name: b.tenant_name,
      bill_code: b.bill_code, billing_period_start: b.billing_period_start, billing_period_end: b.billing_period_end,
      amount: b.amount, collected_amount: round(b.collected), outstanding_amount: round(Math.max(0, b.amount - b.paid_all)),
      status: b.status, due_date: b.due_date, paid_date: b.paid_date ? b.paid_date.slice(0, 10) : null,
    }));
  return { summary, data };
}

// Live rent bills due by the end day with something left to pay.
function owedBills(db, agentId, end) {
  return db.prepare(`SELECT b.*, ${paidOf} AS paid, p.name AS property_name, u.unit_label,
      TRIM(t.first_name || ' ' || COALESCE(t.last_name, '')) AS tenant_name
    FROM bills b JOIN properties p ON p.id = b.property_id JOIN tenants t ON t.id = b.tenant_id LEFT JOIN units u ON u.id = b.unit_id
    WHERE b.agent_id = ? AND b.bill_type = 'rent' AND b.archived_at IS NULL AND b.status NOT IN ('draft', 'voided', 'cancelled')
      AND b.due_date IS NOT NULL AND b.due_date <= ? ORDER BY b.tenant_id, b.due_date, b.id`).all(agentId, end)
    .map((b) => ({ ...b, owed: round(Math.max(0, b.amount - b.paid)) }))
    .filter((b) => b.owed > 0.004);
}

function outstandingRent(db, agentId, { end }, rows) {
  const owed = owedBills(db, agentId, end);
  const today = nairobiDay();
  const summary = {
    total_outstanding: round(owed.reduce((s, b) => s + b.owed, 0)),
    total_bills: owed.length,
    overdue_bills: owed.filter((b) => b.due_date < today).length,
  };
  if (!rows) return { summary };
  const days = (due) => Math.max(0, Math.round((Date.parse(`${end}T00:00:00Z`) - Date.parse(`${due}T00:00:00Z`)) / 86_400_000));
  const byTenant = new Map();
  for (const b of owed) {
    if (!byTenant.has(b.tenant_id)) byTenant.set(b.tenant_id, []);
    byTenant.get(b.tenant_id).push(b);
  }
  const data = [...byTenant.values()].map((bills) => ({
    tenant_id: bills[0].tenant_id, tenant_name: bills[0].tenant_name, property_id: bills[0].property_id,
    property_name: bills[0].property_name, unit_label: bills[0].unit_label, days_overdue: days(bills[0].due_date),
    total_outstanding: round(bills.reduce((s, b) => s + b.owed, 0)), number_of_bills: bills.length,
    bills: bills.map((b) => ({ bill_code: b.bill_code, amount: b.amount, outstanding_amount: b.owed, due_date: b.due_date,
      days_overdue: days(b.due_date), status: b.status })),
  }));
  return { summary, data };
}

function maintenanceCosts(db, agentId, { start, end }, rows) {
  if (!hasTable(db, 'maintenance_requests')) return { summary: { total_requests: 0, total_cost: 0 }, ...(rows ? { data: [] } : {}) };
  const within = `agent_id = ? AND substr(requested_at, 1, 10) BETWEEN ? AND ?`;
  const cost = 'COALESCE(actual_cost, cost_estimate, 0)';
  const sum = db.prepare(`SELECT COUNT(*) AS n, COALESCE(SUM(${cost}), 0) AS total FROM maintenance_requests WHERE ${within}`)
    .get(agentId, start, end);
  const summary = { total_requests: sum.n, total_cost: round(sum.total) };
  if (!rows) return { summary };
  const data = db.prepare(`SELECT m.property_id, p.name AS property_name, COALESCE(m.cost_catered_by, 'landlord') AS cost_catered_by,
      COUNT(*) AS request_count, COALESCE(SUM(COALESCE(m.actual_cost, m.cost_estimate, 0)), 0) AS total_cost
    FROM maintenance_requests m JOIN properties p ON p.id = m.property_id
    WHERE m.agent_id = ? AND substr(m.requested_at, 1, 10) BETWEEN ? AND ?
    GROUP BY m.property_id, COALESCE(m.cost_catered_by, 'landlord') ORDER BY m.property_id`).all(agentId, start, end)
    .map((r) => ({ ...r, total_cost: round(r.total_cost) }));
  return { summary, data };
}

function bills(db, agentId, { start, end }) {
  const issued = `agent_id = ? AND archived_at IS NULL AND substr(COALESCE(issue_date, created_at), 1, 10) BETWEEN ? AND ?`;
  const rows = db.prepare(`SELECT b.status, b.amount, ${paidOf} AS paid FROM bills b WHERE b.agent_id = ? AND b.archived_at IS NULL
      AND substr(COALESCE(b.issue_date, b.created_at), 1, 10) BETWEEN ? AND ?`).all(agentId, start, end);
  const count = (...statuses) => rows.filter((b) => statuses.includes(b.status)).length;
  const live = rows.filter((b) => !['draft', 'voided', 'cancelled'].includes(b.status));
  const total = rows.length;
  const paid = count('paid');
  const pending = count('issued', 'pending');
  const partial = count('partially_paid');
  const before = monthBefore(start, end);
  const earlier = db.prepare(`SELECT COUNT(*) AS n FROM bills WHERE ${issued}`).get(agentId, before.start, before.end).n;
  return {
    summary: {
      total_bills: total, total_amount: round(rows.reduce((s, b) => s + b.amount, 0)),
      paid_bills: paid, pending_bills: pending, partial_bills: partial, overdue_bills: count('overdue'),
      paid_amount: round(live.reduce((s, b) => s + Math.min(b.amount, b.paid), 0)),
      outstanding_amount: round(live.reduce((s, b) => s + Math.max(0, b.amount - b.paid), 0)),
      paid_percentage: share(paid, total), pending_percentage: share(pending, total), partial_percentage: share(partial, total),
      bills_growth_percentage: growth(total, earlier),
    },
  };
}

function staff(db, agentId, range) {
  const rows = db.prepare(`SELECT status FROM users WHERE agent_id = ? AND user_type = 'agent_staff' AND deleted_at IS NULL`).all(agentId);
  const count = (s) => rows.filter((r) => r.status === s).length;
  const active = count('active');
  const inactive = count('inactive');
  const before = monthBefore(range.start, range.end);
  const where = "user_type = 'agent_staff' AND deleted_at IS NULL";
  return {
    summary: {
      total_staff: rows.length, active_staff: active, inactive_staff: inactive, invited_staff: count('invited'),
      suspended_staff: count('suspended'), active_percentage: share(active, rows.length), inactive_percentage: share(inactive, rows.length),
      staff_growth_percentage: growth(createdWithin(db, 'users', where, agentId, range.start, range.end),
        createdWithin(db, 'users', where, agentId, before.start, before.end)),
    },
  };
}

function properties(db, agentId, range) {
  const p = db.prepare(`SELECT COUNT(*) AS total, COALESCE(SUM(status = 'active'), 0) AS active
    FROM properties WHERE agent_id = ? AND archived_at IS NULL`).get(agentId);
  const u = db.prepare(`SELECT COUNT(u.id) AS total, COALESCE(SUM(u.status = 'occupied'), 0) AS occupied
    FROM units u JOIN properties p ON p.id = u.property_id
    WHERE u.agent_id = ? AND u.archived_at IS NULL AND p.archived_at IS NULL`).get(agentId);
  const before = monthBefore(range.start, range.end);
  return {
    summary: {
      total_properties: p.total, active_properties: p.active, inactive_properties: p.total - p.active,
      total_units: u.total, occupied_units: u.occupied, unoccupied_units: u.total - u.occupied,
      properties_growth_percentage: growth(createdWithin(db, 'properties', 'archived_at IS NULL', agentId, range.start, range.end),
        createdWithin(db, 'properties', 'archived_at IS NULL', agentId, before.start, before.end)),
      units_growth_percentage: growth(createdWithin(db, 'units', 'archived_at IS NULL', agentId, range.start, range.end),
        createdWithin(db, 'units', 'archived_at IS NULL', agentId, before.start, before.end)),
    },
  };
}

function tenants(db, agentId, range) {
  const rows = db.prepare("SELECT status FROM tenants WHERE agent_id = ? AND status <> 'archived'").all(agentId);
  const count = (s) => rows.filter((r) => r.status === s).length;
  const before = monthBefore(range.start, range.end);
  const where = "status <> 'archived'";
  return {
    summary: {
      total_tenants: rows.length, active_tenants: count('active'), inactive_tenants: count('inactive'),
      prospect_tenants: count('prospect'), vacated_tenants: count('vacated'),
      tenants_growth_percentage: growth(createdWithin(db, 'tenants', where, agentId, range.start, range.end),
        createdWithin(db, 'tenants', where, agentId, before.start, before.end)),
    },
  };
}

function landlords(db, agentId, range) {
  const rows = db.prepare('SELECT status FROM landlords WHERE agent_id = ? AND archived_at IS NULL').all(agentId);
  const active = rows.filter((r) => r.status === 'active').length;
  const before = monthBefore(range.start, range.end);
  return {
    summary: {
      total_landlords: rows.length, active_landlords: active, inactive_landlords: rows.length - active,
      landlords_growth_percentage: growth(createdWithin(db, 'landlords', 'archived_at IS NULL', agentId, range.start, range.end),
        createdWithin(db, 'landlords', 'archived_at IS NULL', agentId, before.start, before.end)),
    },
  };
}

function vendors(db, agentId, range) {
  if (!hasTable(db, 'maintenance_vendors')) return { summary: { total_vendors: 0, active_vendors: 0, inactive_vendors: 0 } };
  const rows = db.prepare("SELECT lower(status) AS status FROM maintenance_vendors WHERE agent_id = ? AND archived_at IS NULL").all(agentId);
  const count = (s) => rows.filter((r) => r.status === s).length;
  const jobs = db.prepare(`SELECT COUNT(*) AS total, COALESCE(SUM(lower(status) IN ('completed', 'closed')), 0) AS completed,
      COALESCE(SUM(lower(status) = 'cancelled'), 0) AS cancelled
    FROM maintenance_requests WHERE agent_id = ? AND assigned_vendor_id IS NOT NULL`).get(agentId);
  const before = monthBefore(range.start, range.end);
  const active = count('active');
  const inactive = count('inactive');
  const blacklisted = count('blacklisted');
  return {
    summary: {
      total_vendors: rows.length, active_vendors: active, inactive_vendors: inactive, blacklisted_vendors: blacklisted,
      active_percentage: share(active, rows.length), inactive_percentage: share(inactive, rows.length),
      blacklisted_percentage: share(blacklisted, rows.length),
      vendors_growth_percentage: growth(createdWithin(db, 'maintenance_vendors', 'archived_at IS NULL', agentId, range.start, range.end),
        createdWithin(db, 'maintenance_vendors', 'archived_at IS NULL', agentId, before.start, before.end)),
      total_jobs: jobs.total, completed_jobs: jobs.completed, cancelled_jobs: jobs.cancelled,
    },
  };
}

const BUILDERS = {
  rent_collection: rentCollection, outstanding_rent: outstandingRent, maintenance_costs: maintenanceCosts, bills,
  staff, properties, tenants, landlords, maintenance_vendors: vendors,
};

// `sections` the asked ones (the four when none are named), plus every one of ALWAYS.
function consolidated(db, agentId, { sections, start, end, summaryOnly }) {
  const wanted = [...new Set([...(sections.length ? sections : ASKABLE), ...ALWAYS])];
  const out = {};
  for (const key of wanted) out[key] = BUILDERS[key](db, agentId, { start, end }, !summaryOnly);
  return out;
}

// The month to date in Nairobi days.
function monthToDate(now = new Date()) {
  const today = nairobiDay(now);
  return { start: `${today.slice(0, 8)}01`, end: today };
}

// A tenant's statement over the days (either may be none), in date order.
function tenantStatement(db, tenant, { start, end }) {
  const ledger = db.prepare(`SELECT id, entry_type, amount, balance_after, description, reference_type, reference_id, created_at
    FROM tenant_account_entries WHERE tenant_id = ? AND (? IS NULL OR substr(created_at, 1, 10) >= ?)
      AND (? IS NULL OR substr(created_at, 1, 10) <= ?) ORDER BY created_at, id`).all(tenant.id, start, start, end, end);
  return {
    tenant: { id: tenant.id, first_name: tenant.first_name, last_name: tenant.last_name, email: tenant.email, phone: tenant.phone },
    statement_period: { start, end },
    current_balance: currentBalance(db, tenant.id),
    ledger,
  };
}

module.exports = { consolidated, monthToDate, monthBefore, tenantStatement, ASKABLE, ALWAYS };
