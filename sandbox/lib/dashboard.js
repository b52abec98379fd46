'use strict';

// Builds the agent dashboard record from the portfolio tables. Dates are UTC
// calendar days ("yyyy-MM-dd").

const CHART_RANGES = ['weekly', 'this_month', 'last_month', 'this_year', 'last_year', 'last_5_years'];
const TOP_RANGES = ['month', 'quarter', 'year'];
const ACTIVITY_RANGES = ['today', '7d', '30d'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
const MAX_DAILY = 92;
const MAX_WEEKLY = 60;

const dayText = (d) => d.toISOString().slice(0, 10);
const utc = (y, m, d) => new Date(Date.UTC(y, m, d));
const addDays = (d, n) => new Date(d.getTime() + n * 86_400_000);
const round = (x, places = 2) => Math.round(x * 10 ** places) / 10 ** places;

function chartSpan(range, now) {
  const y = now.getUTCFullYear();
  const m = now.getUTCMonth();
  const today = utc(y, m, now.getUTCDate());
  switch (range) {
    case 'weekly': return [addDays(today, -6), today];
    case 'this_month': return [utc(y, m, 1), today];
    case 'last_month': return [utc(y, m - 1, 1), utc(y, m, 0)];
    case 'last_year': return [utc(y - 1, 0, 1), utc(y - 1, 11, 31)];
    case 'last_5_years': return [utc(y - 4, 0, 1), today];
    default: return [utc(y, 0, 1), today];
  }
}

function totalsByDay(db, agentId, from, to) {
  const rows = db.prepare(`SELECT paid_on, kind, SUM(amount) AS total FROM collections
    WHERE agent_id = ? AND paid_on BETWEEN ? AND ? GROUP BY paid_on, kind`).all(agentId, dayText(from), dayText(to));
  const byDay = new Map();
  for (const r of rows) {
    const entry = byDay.get(r.paid_on) || { rent: 0, deposit: 0 };
    entry[r.kind] += r.total;
    byDay.set(r.paid_on, entry);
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

function series(db, agentId, range, now) {
  const [from, to] = chartSpan(range, now);
  const byDay = totalsByDay(db, agentId, from, to);
  const dailyFrom = addDays(to, -(MAX_DAILY - 1)) > from ? addDays(to, -(MAX_DAILY - 1)) : from;
  const dayLabel = (d) => `${d.getUTCDate()} ${MONTHS[d.getUTCMonth()]}`;
  const daily = bucketed(byDay, dailyFrom, to, (d) => d, dayLabel);
  const monday = (d) => addDays(d, -((d.getUTCDay() + 6) % 7));
  const weekly = bucketed(byDay, from, to, monday, (d) => `Week of ${dayLabel(d)}`).slice(-MAX_WEEKLY);
  const monthly = bucketed(byDay, from, to, (d) => utc(d.getUTCFullYear(), d.getUTCMonth(), 1),
    (d) => `${MONTHS[d.getUTCMonth()]} ${d.getUTCFullYear()}`);
  return { daily, weekly, monthly };
}

function topProperties(db, agentId, range, now) {
  const y = now.getUTCFullYear();
  const m = now.getUTCMonth();
  const from = range === 'year' ? utc(y, 0, 1) : range === 'quarter' ? utc(y, m - 2, 1) : utc(y, m, 1);
  return db.prepare(`SELECT p.id AS property_id, p.name AS property_name, COALESCE(SUM(c.amount), 0) AS total_collected
    FROM properties p LEFT JOIN collections c ON c.property_id = p.id AND c.paid_on BETWEEN ? AND ?
    WHERE p.agent_id = ? GROUP BY p.id ORDER BY total_collected DESC, p.id LIMIT 5`)
    .all(dayText(from), dayText(now), agentId);
}

function recentActivities(db, agentId, range, now) {
  const since = range === 'today'
    ? utc(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate())
    : new Date(now.getTime() - (range === '7d' ? 7 : 30) * 86_400_000);
  return db.prepare(`SELECT type, description, occurred_at AS timestamp, property_name FROM activities
    WHERE agent_id = ? AND occurred_at >= ? AND occurred_at <= ? ORDER BY occurred_at DESC LIMIT 10`)
    .all(agentId, since.toISOString(), now.toISOString());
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
  const monthStart = dayText(utc(now.getUTCFullYear(), now.getUTCMonth(), 1));
  const collectedMonth = db.prepare(`SELECT COALESCE(SUM(amount), 0) AS total FROM collections
    WHERE agent_id = ? AND paid_on BETWEEN ? AND ?`).get(agentId, monthStart, dayText(now)).total;
  const share = (n) => (units.total ? round((n / units.total) * 100, 1) : 0);
  const occupancy = share(units.occupied);

  const revenue = series(db, agentId, ranges.revenue_range, now);
  const sum = (kind) => round(seriesTotal(db, agentId, ranges.revenue_range, now, kind));

  return {
    summary: {
      total_properties: units.properties,
      total_units: units.total,
      occupied_units: units.occupied,
      vacant_units: vacant,
      total_tenants: extras.total_tenants ?? units.occupied,
      total_collected_month: round(collectedMonth),
      outstanding_balance: extras.outstanding_balance ?? 0,
      pending_maintenance: extras.pending_maintenance ?? 0,
      maintenance_metrics: extras.maintenance_metrics ?? null,
    },
    top_properties: topProperties(db, agentId, ranges.top_properties_range, now),
    recent_activities: recentActivities(db, agentId, ranges.activities_range, now),
    collection_trend: series(db, agentId, ranges.collection_range, now),
    revenue_updates: {
      total_rent: sum('rent'),
      total_deposits: sum('deposit'),
      total_collected: sum('all'),
      daily: revenue.daily,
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

// Range totals over the whole span, not only the days the daily series shows.
function seriesTotal(db, agentId, range, now, kind) {
  const [from, to] = chartSpan(range, now);
  const row = db.prepare(`SELECT COALESCE(SUM(amount), 0) AS total FROM collections
    WHERE agent_id = ? AND paid_on BETWEEN ? AND ? AND (? = 'all' OR kind = ?)`).get(agentId, dayText(from), dayText(to), kind, kind);
  return row.total;
}

module.exports = { buildDashboard, CHART_RANGES, TOP_RANGES, ACTIVITY_RANGES };
