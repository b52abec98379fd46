'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { buildDashboard, CHART_RANGES, TOP_RANGES, ACTIVITY_RANGES } = require('../lib/dashboard');

function rangeParam(query, key, allowed, fallback) {
  if (query[key] === undefined || query[key] === '') return fallback;
  return v.oneOf(query[key], allowed, key);
}

function agentRouter(ctx) {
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

  return r;
}

module.exports = defineRoutes(mount('/api/agent', agentRouter));
