'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route, HttpError } = require('../lib/http');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, nested, Where, textParam, dateParam } = require('../lib/paging');

const COLUMNS = `id, agent_id AS company_id, entity_type, entity_id, user_id, user_name, severity AS severity_name,
  action, created_at`;

// The caller's agency's audit trail, newest first.
function systemLogsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));

  r.get('/get-system-logs', route(async (req, res) => {
    const paging = readPaging(req.query, { defaultLimit: 10, maxLimit: 100 });
    const start = dateParam(req.query, 'start_date');
    const end = dateParam(req.query, 'end_date');
    if (start && end && start > end) throw new HttpError(422, 'start_date must not be after end_date');
    const where = new Where()
      .eq('agent_id', req.user.agent_id)
      .search(['user_name', 'action'], textParam(req.query, 'username'))
      .dateRange('created_at', start, end)
      .eq('entity_type', textParam(req.query, 'entity_type'));
    const result = sqlPage(ctx.db, { select: COLUMNS, from: 'system_logs', where, orderBy: 'created_at DESC, id DESC' }, paging);
    return ok(res, nested(result), 'System logs fetched successfully');
  }));

  r.get('/get-distinct-entity-types-for-dropdown', route(async (req, res) => {
    const types = ctx.db.prepare('SELECT DISTINCT entity_type FROM system_logs WHERE agent_id = ? ORDER BY entity_type')
      .all(req.user.agent_id).map((row) => row.entity_type);
    return ok(res, { entity_types: types }, 'Entity types fetched successfully');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/system-logs', systemLogsRouter));
