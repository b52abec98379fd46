'use strict';

const { nairobiDate, nairobiMidnight, nairobiDay } = require('./clock');
const { owedOnBills } = require('./ledger');

// Builds the agent dashboard record from the tables the lists read: the
// tenant register, the bills and their payments, the maintenance requests and
// the unit catalogue. Collections are the recorded payments; those against a
// deposit bill count as deposits, the rest as rent. Days are Nairobi's
// calendar days ("yyyy-MM-dd").

const CHART_RANGES = ['weekly', 'this_month', 'last_month', 'this_year', 'last_year', 'last_5_years'];
const TOP_RANGES = ['month', 'quarter', 'year'];
const ACTIVITY_RANGES = ['today', '7d', '30d'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const MAX_DAILY = 92;
const WEEKS = 7;

const dayText = (d) => d.toISOString().slice(0, 10);
const utc = (y, m, d) => new Date(Date.UTC(y, m, d));
const addDays = (d, n) => new Date(d.getTime() + n * 86_400_000);
const round = (x, places = 2) => Math.round(x * 10 ** places) / 10 ** places;
const monday = (d) => addDays(d, -((d.getUTCDay() + 6) % 7));
const hasTable = (db, name) => Boolean(db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?").get(name));

// First and last day of a range, ending today at the latest.
function chartSpan(range, now) {
  const today = nairobiDate(now);
  const y = today.getUTCFullYear();
  const m = today.getUTCMonth();
  switch (range) {
    case 'weekly': return [addDays(monday(today), -7 * (WEEKS - 1)), today];
    case 'this_month': return [utc(y, m, 1), today];
    case 'last_month': return [utc(y, m - 1, 1), utc(y, m, 0)];
    case 'last_year': return [utc(y - 1, 0, 1), utc(y - 1, 11, 31)];
    case 'last_5_years': return [utc(y - 4, 0, 1), today];
    default: return [utc(y, 0, 1), today];
  }
}

// Rent and deposits collected per day from `from` to `to`.
function totalsByDay(db, agentId, from, to) {
  const byDay = new Map();
  if (!hasTable(db, 'bill_payments')) return byDay;
  const rows = db.prepare(`SELECT substr(pm.paid_on, 1, 10) AS day, COALESCE(b.bill_type = 'deposit', 0) AS deposit, SUM(pm.amount) AS total
    FROM bill_payments pm LEFT JOIN bills b ON b.id = pm.bill_id
    WHERE pm.agent_id = ? AND substr(pm.paid_on, 1, 10) BETWEEN ? AND ? GROUP BY day, deposit`).all(agentId, dayText(from), dayText(to));
  for (const r of rows) {
    const entry = byDay.get(r.day) || { rent: 0, deposit: 0 };
    entry[r.deposit ? 'deposit' : 'rent'] += r.total;
    byDay.set(r.day, entry);
  }
  return byDay;
}

function point(date, label, rent, deposit) {
  return { date, label, amount: round(rent + deposit), rent_amount: round(rent), deposit_amount: round(deposit), total_amount: round(rent + deposit) };
}

// Sums the days from `from` to `to` into buckets whose start `bucketOf` names.
function bucketed(byDay, from, to, bucketOf, labelOf) {
  const buckets = new Map();
  for (let d = from; d <= to; d = addDays(d, 1)) {
    const key = dayText(bucketOf(d) < from ? from : bucketOf(d));
    const sums = buckets.get(key) || { rent: 0, deposit: 0 };
    const entry = byDay.get(dayText(d));
    if (entry) { sums.rent += entry.rent; sums.deposit += entry.deposit; }
    buckets.set(key, sums);
  }
  return [...buckets].map(([key, s]) => point(key, labelOf(new Date(`${key}T00:00:00Z`)), s.rent, s.deposit));
}

const dayLabel = (d) => `${d.getUTCDate()} ${MONTHS[d.getUTCMonth()]}`;
const monthOf = (d) => utc(d.getUTCFullYear(), d.getUTCMonth(), 1);
const monthLabel = (d) => `${MONTHS[d.getUTCMonth()]} ${d.getUTCFullYear()}`;

// The series a range is drawn with: days for a month, weeks for "weekly",
// months for a year and years for five years.
function rangeSeries(byDay, range, from, to) {
  if (range === 'this_month' || range === 'last_month') return bucketed(byDay, from, to, (d) => d, dayLabel);
  if (range === 'weekly') return bucketed(byDay, from, to, monday, (d) => `Week of ${dayLabel(d)}`);
  if (range === 'last_5_years') return bucketed(byDay, from, to, (d) => utc(d.getUTCFullYear(), 0, 1), (d) => String(d.getUTCFullYear()));
  return bucketed(byDay, from, to, monthOf, (d) => MONTHS[d.getUTCMonth()]);
}

function series(db, agentId, range, now) {
  const [from, to] = chartSpan(range, now);
  const byDay = totalsByDay(db, agentId, from, to);
  const dailyFrom = addDays(to, -(MAX_DAILY - 1)) > from ? addDays(to, -(MAX_DAILY - 1)) : from;
  return {
    daily: bucketed(byDay, dailyFrom, to, (d) => d, dayLabel),
    // The client draws this list: the range's own series.
    weekly: rangeSeries(byDay, range, from, to),
    monthly: bucketed(byDay, from, to, monthOf, monthLabel),
    total: [...byDay.entries()].reduce((t, [, e]) => ({ rent: t.rent + e.rent, deposit: t.deposit + e.deposit }), { rent: 0, deposit: 0 }),
  };
}

function topProperties(db, agentId, range, now) {
  const today = nairobiDate(now);
  const y = today.getUTCFullYear();
  const m = today.getUTCMonth();
  const from = range === 'year' ? utc(y, 0, 1) : range === 'quarter' ? utc(y, m - 2, 1) : utc(y, m, 1);
  if (!hasTable(db, 'bill_payments')) {
    return db.prepare(`SELECT id AS property_id, name AS property_name, 0 AS total_collected FROM properties
      WHERE agent_id = ? ORDER BY id LIMIT 5`).all(agentId);
  }
  return db.prepare(`SELECT p.id AS property_id, p.name AS property_name, ROUND(COALESCE(SUM(c.amount), 0), 2) AS total_collected
    FROM properties p LEFT JOIN (SELECT b.property_id, pm.amount FROM bill_payments pm JOIN bills b ON b.id = pm.bill_id
      WHERE pm.agent_id = ? AND substr(pm.paid_on, 1, 10) BETWEEN ? AND ?) c ON c.property_id = p.id
    WHERE p.agent_id = ? AND p.archived_at IS NULL GROUP BY p.id ORDER BY total_collected DESC, p.id LIMIT 5`)
    .all(agentId, dayText(from), dayText(today), agentId);
}

function recentActivities(db, agentId, range, now) {
  const since = range === 'today'
    ? nairobiMidnight(nairobiDay(now))
    : new Date(now.getTime() - (range === '7d' ? 7 : 30) * 86_400_000);
  return db.prepare(`SELECT type, description, occurred_at AS timestamp, property_name FROM activities
    WHERE agent_id = ? AND occurred_at >= ? AND occurred_at <= ? ORDER BY occurred_at DESC LIMIT 10`)
    .all(agentId, since.toISOString(), now.toISOString());
}

// What the tenants owe: every live bill's unpaid part (drafts, voided and
// cancelled bills owe nothing), as the billing overview sums it.
const outstandingBalance = (db, agentId) => owedOnBills(db, { agentId });

// The card reads "Active tenants": the tenant register filtered to the active ones.
function tenantCount(db, agentId) {
  if (!hasTable(db, 'tenants')) return 0;
  return db.prepare("SELECT COUNT(*) AS n FROM tenants WHERE agent_id = ? AND status = 'active'").get(agentId).n;
}

function pendingMaintenance(db, agentId) {
  if (!hasTable(db, 'maintenance_requests')) return 0;
  return db.prepare("SELECT COUNT(*) AS n FROM maintenance_requests WHERE agent_id = ? AND status = 'pending'").get(agentId).n;
}

// The month's collections: the payments recorded from the 1st to today.
function collectedThisMonth(db, agentId, now) {
  if (!hasTable(db, 'bill_payments')) return 0;
  const today = nairobiDay(now);
  return round(db.prepare(`SELECT COALESCE(SUM(amount), 0) AS total FROM bill_payments
    WHERE agent_id = ? AND substr(paid_on, 1, 10) BETWEEN ? AND ?`).get(agentId, `${today.slice(0, 8)}01`, today).total);
}

function buildDashboard(db, agentId, ranges, now = new Date()) {
  const extras = JSON.parse((db.prepare('SELECT record FROM dashboard_extras WHERE agent_id = ?').get(agentId) || { record: '{}' }).record);
  // Units of the catalogue by status; archived properties and units are left out.
  const units = db.prepare(`SELECT
      (SELECT COUNT(*) FROM properties WHERE agent_id = ? AND archived_at IS NULL) AS properties,
      COUNT(u.id) AS total,
      COALESCE(SUM(u.status = 'occupied'), 0) AS occupied, COALESCE(SUM(u.status = 'maintenance'), 0) AS maintenance,
      COALESCE(SUM(u.status = 'reserved'), 0) AS reserved
    FROM units u JOIN properties p ON p.id = u.property_id
    WHERE u.agent_id = ? AND u.archived_at IS NULL AND p.archived_at IS NULL`).get(agentId, agentId);
  const vacant = units.total - units.occupied - units.maintenance - units.reserved;
  const share = (n) => (units.total ? round((n / units.total) * 100, 1) : 0);
  const occupancy = share(units.occupied);

  const collections = series(db, agentId, ranges.collection_range, now);
  const revenue = series(db, agentId, ranges.revenue_range, now);

  return {
    summary: {
      total_properties: units.properties,
      total_units: units.total,
      occupied_units: units.occupied,
      vacant_units: vacant,
      total_tenants: tenantCount(db, agentId),
      total_collected_month: collectedThisMonth(db, agentId, now),
      outstanding_balance: outstandingBalance(db, agentId),
      pending_maintenance: pendingMaintenance(db, agentId),
      maintenance_metrics: extras.maintenance_metrics ?? null,
    },
    top_properties: topProperties(db, agentId, ranges.top_properties_range, now),
    recent_activities: recentActivities(db, agentId, ranges.activities_range, now),
    collection_trend: { daily: collections.daily, weekly: collections.weekly, monthly: collections.monthly },
    revenue_updates: {
      total_rent: round(revenue.total.rent),
      total_deposits: round(revenue.total.deposit),
      total_collected: round(round(revenue.total.rent) + round(revenue.total.deposit)),
      daily: revenue.weekly,
    },
    unit_status_overview: {
      total_units: units.total,
      rows: [
        { label: 'Occupied', status: 'occupied', count: units.occupied, percentage: occupancy },
        { label: 'Vacant', status: 'vacant', count: vacant, percentage: share(vacant) },
        { label: 'Under maintenance', status: 'maintenance', count: units.maintenance, percentage: share(units.maintenance) },
        { label: 'Reserved', status: 'reserved', count: units.reserved, percentage: share(units.reserved) },
      ],
    },
    occupancy_trend: {
      current_occupancy_rate: occupancy,
      monthly: (extras.occupancy_monthly || []).map((p, i, all) => (i === all.length - 1 ? { ...p, occupancy_rate: occupancy } : p)),
    },
  };
}

module.exports = { buildDashboard, chartSpan, outstandingBalance, CHART_RANGES, TOP_RANGES, ACTIVITY_RANGES };
