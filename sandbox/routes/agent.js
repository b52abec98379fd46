'use strict';

const { ok, route } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { likePattern } = require('../lib/agency');
const { buildDashboard, CHART_RANGES, TOP_RANGES, ACTIVITY_RANGES } = require('../lib/dashboard');

const LANDLORD_COLUMNS = `l.id, l.landlord_code, l.company_name, l.contact_name, l.email, l.phone, l.alternate_phone,
  l.identification_number, l.preferred_contact_mode, l.status,
  (SELECT COUNT(*) FROM properties p WHERE p.landlord_id = l.id) AS properties_count, l.created_at, l.updated_at`;

function rangeParam(query, key, allowed, fallback) {
  if (query[key] === undefined || query[key] === '') return fallback;
  return v.oneOf(query[key], allowed, key);
}

module.exports = function agentRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));

  r.get('/dashboard/agent', route(async (req, res) => {
    const ranges = {
      collection_range: rangeParam(req.query, 'collection_range', CHART_RANGES, 'this_year'),
      revenue_range: rangeParam(req.query, 'revenue_range', CHART_RANGES, 'this_year'),
      top_properties_range: rangeParam(req.query, 'top_properties_range', TOP_RANGES, 'month'),
      activities_range: rangeParam(req.query, 'activities_range', ACTIVITY_RANGES, 'today'),
    };
    return ok(res, buildDashboard(ctx.db, req.user.agent_id, ranges), 'Dashboard loaded', { meta: { ranges } });
  }));

  // The pick-list form (forDropdowns=true) returns every match on one page.
  r.get('/landlords', route(async (req, res) => {
    const where = ['l.agent_id = ?'];
    const args = [req.user.agent_id];
    if (req.query.status !== undefined && req.query.status !== '') {
      where.push('l.status = ?');
      args.push(v.oneOf(req.query.status, ['active', 'inactive', 'archived'], 'status'));
    }
    const search = typeof req.query.search === 'string' ? req.query.search.trim() : '';
    if (search) {
      const like = likePattern(search);
      where.push(`(l.company_name LIKE ? ESCAPE '\\' OR l.contact_name LIKE ? ESCAPE '\\' OR l.email LIKE ? ESCAPE '\\'
        OR l.phone LIKE ? ESCAPE '\\' OR l.landlord_code LIKE ? ESCAPE '\\')`);
      args.push(like, like, like, like, like);
    }
    const filter = where.join(' AND ');
    const total = ctx.db.prepare(`SELECT COUNT(*) AS n FROM landlords l WHERE ${filter}`).get(...args).n;
    const dropdown = v.queryFlag(req.query.forDropdowns);
    const { page, limit, offset } = dropdown ? { page: 1, limit: Math.max(total, 1), offset: 0 } : v.paging(req.query, { defaultLimit: 10 });
    const rows = ctx.db.prepare(`SELECT ${LANDLORD_COLUMNS} FROM landlords l WHERE ${filter}
      ORDER BY COALESCE(l.company_name, l.contact_name) COLLATE NOCASE LIMIT ? OFFSET ?`).all(...args, limit, offset);
    return ok(res, {
      data: rows,
      pagination: { page, limit, total, totalPages: Math.max(1, Math.ceil(total / limit)) },
    }, 'Landlords loaded');
  }));

  return r;
};
