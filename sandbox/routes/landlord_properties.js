'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { HttpError, ok, route } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, keyed, Where, textParam } = require('../lib/paging');
const { OFFSET_MS, nairobiDay, nairobiMidnight, addDays } = require('../lib/clock');
const { fullProperty, fileOf, fileUnitFilter, LIST_COLUMNS } = require('./properties');
const { periodDays } = require('./landlord_portal');

// The signed-in landlord's dashboard and own properties: every query is
// scoped to the caller's landlord record.

const PERIODS = ['this_month', 'last_month', 'last_4_months', 'last_6_months', 'this_year', 'last_year', 'last_5_years',
  'all_time'];
const SETTLEMENT_STATUSES = ['all', 'pending', 'paid', 'draft', 'approved', 'calculated', 'cancelled'];
const MAINTENANCE_STATUSES = ['all', 'pending', 'in_progress', 'completed', 'cancelled'];
const LIST_STATUSES = ['active', 'inactive', 'archived'];
const TYPES = ['residential', 'commercial', 'mixed_use', 'land', 'other'];
const OPEN_MAINTENANCE = ['pending', 'in_progress'];
const HOUR_MS = 3600 * 1000;

function ownLandlord(db, req) {
  const l = db.prepare('SELECT * FROM landlords WHERE user_id = ? ORDER BY id LIMIT 1').get(req.user.id);
  if (!l) throw new HttpError(404, 'Landlord record not found');
  return l;
}

function ownProperty(db, landlord, rawId) {
  const id = v.pathId(rawId, 'Property ID');
  const p = db.prepare('SELECT * FROM properties WHERE id = ? AND landlord_id = ?').get(id, landlord.id);
  if (!p) throw new HttpError(404, 'Property not found');
  return p;
}

// A filter the dashboard always sends: absent counts as its "all" value, an unknown one is refused.
function filterParam(query, key, allowed, fallback) {
  const raw = query[key];
  if (raw === undefined || raw === '') return fallback;
  if (typeof raw !== 'string' || !allowed.includes(raw)) {
    throw new HttpError(422, `${key} must be one of: ${allowed.join(', ')}`);
  }
  return raw;
}

// [from, to) of a period as Nairobi days ("yyyy-MM-dd", the end exclusive) and
// as the instants those days begin; none for all time.
function periodRange(period, now = new Date()) {
  if (period === 'all_time') return null;
  const local = new Date(now.getTime() + OFFSET_MS);
  const y = local.getUTCFullYear();
  const m = local.getUTCMonth();
  const first = (year, month) => new Date(Date.UTC(year, month, 1)).toISOString().slice(0, 10);
  const tomorrow = addDays(nairobiDay(now), 1);
  const days = {
    this_month: [first(y, m), tomorrow], last_month: [first(y, m - 1), first(y, m)],
    last_4_months: [first(y, m - 3), tomorrow], last_6_months: [first(y, m - 5), tomorrow],
    this_year: [first(y, 0), tomorrow], last_year: [first(y - 1, 0), first(y, 0)],
    last_5_years: [first(y - 4, 0), tomorrow],
  }[period];
  if (!days) return null;
  return { fromDay: days[0], toDay: days[1], from: nairobiMidnight(days[0]).toISOString(),
    to: nairobiMidnight(days[1]).toISOString() };
}

const num = (x) => (typeof x === 'number' && Number.isFinite(x) ? x : 0);
const round2 = (x) => Math.round(x * 100) / 100;
const iso = (text) => (text ? new Date(text.includes('T') ? text : `${text}T00:00:00Z`).toISOString() : null);

// Every figure of the dashboard counts the same properties: the landlord's own
// that are not archived (`alias` names the properties table of a query).
const liveProperty = (alias) => `${alias}.archived_at IS NULL`;
const LIVE_SETTLEMENT = `EXISTS (SELECT 1 FROM properties lp WHERE lp.id = s.property_id AND ${liveProperty('lp')})`;

function dashboard(db, landlord, filters) {
  // A unit that is not let (vacant, under maintenance or reserved) counts as vacant, so the two add up to the total.
  const counts = db.prepare(`SELECT COUNT(DISTINCT p.id) AS properties,
      COUNT(u.id) AS units, COALESCE(SUM(u.status = 'occupied'), 0) AS occupied
    FROM properties p LEFT JOIN units u ON u.property_id = p.id AND u.archived_at IS NULL
    WHERE p.landlord_id = ? AND ${liveProperty('p')}`).get(landlord.id);

  const settlements = new Where().eq('s.landlord_id', landlord.id).raw(LIVE_SETTLEMENT);
  if (filters.settlementStatus !== 'all') settlements.eq('s.status', filters.settlementStatus);
  const sRange = periodRange(filters.settlementPeriod);
  if (sRange) settlements.raw('s.period_start >= ? AND s.period_start < ?', sRange.fromDay, sRange.toDay);
  const owed = db.prepare(`SELECT COALESCE(SUM(CASE WHEN s.status NOT IN ('paid', 'cancelled') THEN s.net_payable ELSE 0 END), 0)
      AS outstanding FROM landlord_settlements s ${settlements.sql()}`).get(...settlements.args);
  // "This month" is the current month whatever period is chosen: the settlements whose period overlaps it, as
  // the landlord's settlements list picks them, of the chosen status; a cancelled one collected nothing.
  const [monthFirst, monthLast] = periodDays('this_month');
  const month = new Where().eq('s.landlord_id', landlord.id).raw(LIVE_SETTLEMENT).raw("s.status <> 'cancelled'")
    .raw('s.period_start <= ? AND s.period_end >= ?', monthLast, monthFirst);
  if (filters.settlementStatus !== 'all') month.eq('s.status', filters.settlementStatus);
  const collected = db.prepare(`SELECT COALESCE(SUM(s.total_collected), 0) AS total FROM landlord_settlements s ${month.sql()}`)
    .get(...month.args).total;

  const topRange = periodRange(filters.topPropertiesPeriod);
  const topArgs = topRange ? [topRange.fromDay, topRange.toDay] : [];
  const top = db.prepare(`SELECT p.id AS property_id, p.name AS property_name, p.property_code,
      COALESCE((SELECT SUM(s.total_collected) FROM landlord_settlements s WHERE s.property_id = p.id
        AND s.landlord_id = p.landlord_id AND s.status != 'cancelled'
        ${topRange ? 'AND s.period_start >= ? AND s.period_start < ?' : ''}), 0) AS total_collected
    FROM properties p WHERE p.landlord_id = ? AND ${liveProperty('p')}
    ORDER BY total_collected DESC, p.name`).all(...topArgs, landlord.id);

  // The requests of the landlord's maintenance list: those on his properties, deleted ones left out.
  const requests = new Where().eq('p.landlord_id', landlord.id).raw(liveProperty('p')).raw('m.deleted_at IS NULL');
  if (filters.maintenanceStatus !== 'all') requests.eq('m.status', filters.maintenanceStatus);
  const mRange = periodRange(filters.maintenancePeriod);
  if (mRange) requests.raw('m.requested_at >= ? AND m.requested_at < ?', mRange.from, mRange.to);
  const rows = db.prepare(`SELECT m.status, m.requested_at, m.completed_at, m.sla_due_at, m.sla_breached_at
    FROM maintenance_requests m JOIN properties p ON p.id = m.property_id ${requests.sql()}`).all(...requests.args);
  const now = Date.now();
  const open = rows.filter((r) => OPEN_MAINTENANCE.includes(r.status));
  // The card reads "Open requests": what is still open among the chosen ones (none when completed or cancelled).
  const pending = open.length;
  const breaches = open.filter((r) => r.sla_breached_at || (r.sla_due_at && Date.parse(r.sla_due_at) < now)).length;
  const done = rows.filter((r) => r.status === 'completed' && r.completed_at && r.requested_at);
  const average = done.length
    ? round2(done.reduce((sum, r) => sum + (Date.parse(r.completed_at) - Date.parse(r.requested_at)) / HOUR_MS, 0) / done.length)
    : null;

  return {
    summary: {
      total_properties: num(counts.properties), total_units: num(counts.units), occupied_units: num(counts.occupied),
      vacant_units: num(counts.units) - num(counts.occupied), total_collected_month: round2(num(collected)),
      outstanding_balance: round2(num(owed.outstanding)), pending_maintenance: pending,
      maintenance_metrics: { open_sla_breaches: breaches, average_completion_hours: average },
    },
    top_properties: top.map((t) => ({ ...t, total_collected: round2(num(t.total_collected)) })),
    recent_activities: recentActivities(db, landlord),
  };
}

// The ten latest events on the landlord's properties (the dashboard's own).
function recentActivities(db, landlord) {
  const events = [];
  for (const s of db.prepare(`SELECT s.id, s.approved_at, s.paid_at, s.status, p.name AS property_name
      FROM landlord_settlements s JOIN properties p ON p.id = s.property_id
      WHERE s.landlord_id = ? AND ${liveProperty('p')} AND (s.approved_at IS NOT NULL OR s.paid_at IS NOT NULL)`).all(landlord.id)) {
    if (s.approved_at) events.push({ type: 'settlement_approved', description: `Settlement approved for ${s.property_name}`,
      property_name: s.property_name, timestamp: iso(s.approved_at) });
    if (s.paid_at) events.push({ type: 'settlement_paid', description: `Settlement paid for ${s.property_name}`,
      property_name: s.property_name, timestamp: iso(s.paid_at) });
  }
  for (const m of db.prepare(`SELECT m.title, m.status, m.updated_at, p.name AS property_name
      FROM maintenance_requests m JOIN properties p ON p.id = m.property_id
      WHERE m.landlord_id = ? AND ${liveProperty('p')} AND m.deleted_at IS NULL`).all(landlord.id)) {
    events.push({ type: 'maintenance_update', description: `Maintenance ${m.status.replace('_', ' ')}: ${m.title}`,
      property_name: m.property_name, timestamp: iso(m.updated_at) });
  }
  for (const l of db.prepare(`SELECT le.created_at, u.unit_label, p.name AS property_name,
        TRIM(t.first_name || ' ' || COALESCE(t.last_name, '')) AS tenant_name
      FROM leases le JOIN properties p ON p.id = le.property_id JOIN units u ON u.id = le.unit_id
      JOIN tenants t ON t.id = le.tenant_id WHERE p.landlord_id = ? AND ${liveProperty('p')}`).all(landlord.id)) {
    events.push({ type: 'tenant_allocated', description: `${l.tenant_name} allocated to ${l.property_name} ${l.unit_label}`,
      property_name: l.property_name, timestamp: iso(l.created_at) });
  }
  return events.filter((e) => e.timestamp).sort((a, b) => (a.timestamp < b.timestamp ? 1 : a.timestamp > b.timestamp ? -1 : 0))
    .slice(0, 10);
}

function unitOf(u) {
  return {
    id: u.id, property_id: u.property_id, unit_label: u.unit_label, unit_code: u.unit_code, unit_type: u.unit_type,
    status: u.status, bedrooms: u.bedrooms, bathrooms: u.bathrooms, rent_amount: u.rent_amount,
    deposit_amount: u.deposit_amount, floor: u.floor_label, area_sq_ft: u.square_feet, description: u.notes,
  };
}

function dashboardRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('landlord'));
  const { db } = ctx;
  r.get('/', route(async (req, res) => {
    const landlord = ownLandlord(db, req);
    const filters = {
      settlementStatus: filterParam(req.query, 'settlement_status', SETTLEMENT_STATUSES, 'all'),
      settlementPeriod: filterParam(req.query, 'settlement_period', PERIODS, 'all_time'),
      topPropertiesPeriod: filterParam(req.query, 'top_properties_period', PERIODS, 'all_time'),
      maintenanceStatus: filterParam(req.query, 'maintenance_status', MAINTENANCE_STATUSES, 'all'),
      maintenancePeriod: filterParam(req.query, 'maintenance_period', PERIODS, 'all_time'),
    };
    return ok(res, dashboard(db, landlord, filters), 'Dashboard loaded');
  }));
  return r;
}

function propertiesRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('landlord'));
  const { db } = ctx;

  r.get('/', route(async (req, res) => {
    const landlord = ownLandlord(db, req);
    const paging = readPaging(req.query, { defaultLimit: 5 });
    const where = new Where().eq('p.landlord_id', landlord.id);
    const status = req.query.status;
    if (status !== undefined && status !== '') {
      v.oneOf(status, LIST_STATUSES, 'status');
      if (status === 'archived') where.raw('p.archived_at IS NOT NULL');
      else where.raw('p.archived_at IS NULL').eq('p.status', status);
    }
    const type = req.query.property_type;
    if (type !== undefined && type !== '') where.eq('p.property_type', v.oneOf(type, TYPES, 'property_type'));
    where.search(['p.name', 'p.property_code', 'p.city', 'p.county'], textParam(req.query, 'search'));
    const result = sqlPage(db, { select: LIST_COLUMNS, from: 'properties p', where, orderBy: 'p.name COLLATE NOCASE, p.id' },
      paging);
    return ok(res, keyed('properties', result), 'Properties loaded');
  }));

  r.get('/:id', route(async (req, res) => {
    const p = ownProperty(db, ownLandlord(db, req), req.params.id);
    return ok(res, fullProperty(db, p.id), 'Property loaded');
  }));

  r.get('/:id/units', route(async (req, res) => {
    const p = ownProperty(db, ownLandlord(db, req), req.params.id);
    const units = db.prepare(`SELECT * FROM units WHERE property_id = ? AND archived_at IS NULL ORDER BY unit_code`).all(p.id);
    return ok(res, { units: units.map(unitOf) }, 'Units loaded');
  }));

  r.get('/:id/files', route(async (req, res) => {
    const p = ownProperty(db, ownLandlord(db, req), req.params.id);
    const unit = fileUnitFilter(req.query);
    const rows = db.prepare(`SELECT f.*, p.name AS property_name, u.unit_label,
        TRIM(COALESCE(us.first_name, '') || ' ' || COALESCE(us.last_name, '')) AS uploaded_by_name
      FROM property_files f JOIN properties p ON p.id = f.property_id LEFT JOIN units u ON u.id = f.unit_id
      LEFT JOIN users us ON us.id = f.uploaded_by
      WHERE f.property_id = ? AND f.deleted_at IS NULL ${unit.sql} ORDER BY f.id`).all(p.id, ...unit.args);
    const files = rows.map((row) => fileOf(ctx, row));
    return res.status(200).json({ success: true, message: 'Files loaded', count: files.length, data: files });
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/landlord/dashboard', dashboardRouter),
  mount('/api/landlord/properties', propertiesRouter));
