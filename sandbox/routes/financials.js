'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { TYPES, buildFinancialOverview } = require('../lib/financial_overview');

// The financials area's overview, under /api/agent/dashboard.
function financialsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));

  r.get('/financial-overview', route(async (req, res) => {
    const type = v.oneOf(req.query.type, TYPES, 'type');
    return ok(res, buildFinancialOverview(ctx.db, req.user.agent_id, type), 'Financial overview loaded');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/dashboard', financialsRouter));
