'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { route, ok, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const exp = require('../lib/export');
const reports = require('../lib/reports');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');

const DAY = /^\d{4}-\d{2}-\d{2}$/;
const COLUMNS = [
  { key: 'created_at', header: 'Date' }, { key: 'entry_type', header: 'Entry Type' },
  { key: 'reference', header: 'Reference' }, { key: 'description', header: 'Description' },
  { key: 'amount', header: 'Amount (KES)' }, { key: 'balance_after', header: 'Balance After (KES)' },
];

// A "yyyy-MM-dd" query day that exists on the calendar, or none when absent or empty.
function dayParam(query, key) {
  const value = query[key];
  if (value === undefined || value === '') return null;
  const at = typeof value === 'string' && DAY.test(value) ? new Date(`${value}T00:00:00Z`) : null;
  if (!at || Number.isNaN(at.getTime()) || at.toISOString().slice(0, 10) !== value) {
    throw new HttpError(422, `${key} must be a date (YYYY-MM-DD)`);
  }
  return value;
}

function dayRange(query) {
  const start = dayParam(query, 'start_date');
  const end = dayParam(query, 'end_date');
  if (start && end && start > end) throw new HttpError(422, 'start_date must not be after end_date');
  return { start, end };
}

// The agent's reports: the consolidated month-to-date figures, a tenant's statement and its file.
function reportsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  const tenantOf = (req) => {
    const tenantId = v.pathId(req.params.tenantId, 'Tenant ID');
    const t = db.prepare('SELECT * FROM tenants WHERE id = ? AND agent_id = ?').get(tenantId, req.user.agent_id);
    if (!t) throw new HttpError(404, 'Tenant not found');
    return t;
  };

  r.get('/consolidated', route(async (req, res) => {
    const raw = req.query.sections;
    if (raw !== undefined && typeof raw !== 'string') throw new HttpError(422, 'sections must be a comma-separated list');
    const sections = raw ? raw.split(',').map((s) => s.trim()).filter(Boolean) : [];
    const known = new Set([...reports.ASKABLE, ...reports.ALWAYS]);
    const unknown = sections.filter((s) => !known.has(s));
    if (unknown.length) throw new HttpError(422, `Unknown report section: ${unknown.join(', ')}`);
    const asked = dayRange(req.query);
    const month = reports.monthToDate();
    const range = { start: asked.start || month.start, end: asked.end || month.end };
    if (range.start > range.end) throw new HttpError(422, 'start_date must not be after end_date');
    const summaryOnly = req.query.summary_only === 'true';
    const data = reports.consolidated(db, req.user.agent_id, { sections, ...range, summaryOnly });
    return ok(res, { period: range, data }, 'Consolidated reports retrieved');
  }));

  r.get('/tenant-statement/:tenantId', route(async (req, res) => {
    const t = tenantOf(req);
    const range = dayRange(req.query);
    return ok(res, reports.tenantStatement(db, t, range), 'Tenant statement retrieved');
  }));

  r.get('/tenant-statement/:tenantId/export', route(async (req, res) => {
    const t = tenantOf(req);
    const format = exp.formatParam(req.query);
    const { start, end } = dayRange(req.query);
    const rows = reports.tenantStatement(db, t, { start, end }).ledger
      .map((e) => ({ ...e, created_at: e.created_at.slice(0, 10), reference: [e.reference_type, e.reference_id].filter(Boolean).join(' / ') }));
    const name = [t.first_name, t.middle_name, t.last_name].filter(Boolean).join(' ');
    return exp.sendExport(res, format, {
      baseName: `tenant-statement-${t.id}`, title: `Tenant Statement - ${name}`,
      subtitle: start || end ? `Period: ${start || '...'} to ${end || '...'}` : 'All entries', columns: COLUMNS, rows,
    });
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/reports', reportsRouter));
