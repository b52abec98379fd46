'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const exp = require('../lib/export');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');

const DAY = /^\d{4}-\d{2}-\d{2}$/;
const COLUMNS = [
  { key: 'created_at', header: 'Date' }, { key: 'entry_type', header: 'Entry Type' },
  { key: 'reference', header: 'Reference' }, { key: 'description', header: 'Description' },
  { key: 'amount', header: 'Amount (KES)' }, { key: 'balance_after', header: 'Balance After (KES)' },
];

// The agent's reports: a tenant's statement as a file.
function reportsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));
  const { db } = ctx;

  r.get('/tenant-statement/:tenantId/export', route(async (req, res) => {
    const tenantId = v.pathId(req.params.tenantId, 'Tenant ID');
    const format = exp.formatParam(req.query);
    const day = (key) => {
      const value = req.query[key];
      if (value === undefined || value === '') return null;
      if (typeof value !== 'string' || !DAY.test(value)) throw new HttpError(422, `${key} must be a date (YYYY-MM-DD)`);
      return value;
    };
    const start = day('start_date');
    const end = day('end_date');
    const t = db.prepare('SELECT * FROM tenants WHERE id = ? AND agent_id = ?').get(tenantId, req.user.agent_id);
    if (!t) throw new HttpError(404, 'Tenant not found');
    const rows = db.prepare(`SELECT created_at, entry_type, reference_type, reference_id, description, amount, balance_after
      FROM tenant_account_entries WHERE tenant_id = ? AND (? IS NULL OR substr(created_at, 1, 10) >= ?)
        AND (? IS NULL OR substr(created_at, 1, 10) <= ?) ORDER BY created_at, id`).all(t.id, start, start, end, end)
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
