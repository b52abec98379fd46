'use strict';

const { ok, route } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { readPaging, sqlPage, nested, Where, textParam, choiceParam } = require('../lib/paging');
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
    const where = new Where()
      .eq('l.agent_id', req.user.agent_id)
      .eq('l.status', choiceParam(req.query, 'status', ['active', 'inactive', 'archived']))
      .search(['l.company_name', 'l.contact_name', 'l.email', 'l.phone', 'l.landlord_code'], textParam(req.query, 'search'));
    const paging = v.queryFlag(req.query.forDropdowns) ? 'all' : readPaging(req.query, { defaultLimit: 10 });
    const result = sqlPage(ctx.db, {
      select: LANDLORD_COLUMNS, from: 'landlords l', where, orderBy: 'COALESCE(l.company_name, l.contact_name) COLLATE NOCASE',
    }, paging);
    return ok(res, nested(result), 'Landlords loaded');
  }));

  return r;
};
