'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const express = require('express');
const { ok, route } = require('../lib/http');
const v = require('../lib/validate');

// Compares "1.4.2" style versions part by part, then the build numbers.
function compareVersions(a, ab, b, bb) {
  const pa = String(a).split('.').map((x) => Number.parseInt(x, 10) || 0);
  const pb = String(b).split('.').map((x) => Number.parseInt(x, 10) || 0);
  for (let i = 0; i < Math.max(pa.length, pb.length); i += 1) {
    const d = (pa[i] || 0) - (pb[i] || 0);
    if (d !== 0) return Math.sign(d);
  }
  return Math.sign((ab || 0) - (bb || 0));
}

function versionPolicy(row, version, build, now = Date.now()) {
  const latest = row && row.latest_version ? { version: row.latest_version, build: row.latest_build || 0 } : null;
  const policy = { status: 'ok', forceUpdate: false, allowLogin: true, showDialog: false, daysToExpiry: null, supportExpiresAt: null, message: 'You are using a supported version.' };
  if (row && row.min_version && compareVersions(version, build, row.min_version, row.min_build) < 0) {
    return { latest, policy: { ...policy, status: 'blocked', forceUpdate: true, allowLogin: false, showDialog: true, message: 'This version is no longer supported. Please update to continue.' } };
  }
  if (latest && compareVersions(version, build, latest.version, latest.build) < 0) {
    if (row.support_expires_at) {
      const expires = Date.parse(row.support_expires_at);
      const days = Math.ceil((expires - now) / 86_400_000);
      if (days <= 0) {
        return { latest, policy: { ...policy, status: 'expired', forceUpdate: true, allowLogin: false, showDialog: true, daysToExpiry: 0, supportExpiresAt: row.support_expires_at, message: row.message || 'Support for this version has ended.' } };
      }
      return { latest, policy: { ...policy, status: 'warning', showDialog: true, daysToExpiry: days, supportExpiresAt: row.support_expires_at, message: row.message || 'Support for this version ends soon. Please update.' } };
    }
    return { latest, policy: { ...policy, status: 'update_available', showDialog: true, message: row.message || 'A newer version is available.' } };
  }
  return { latest, policy };
}

function publicRouter(ctx) {
  const r = express.Router();

  r.get('/app-version', route(async (req, res) => {
    const platform = v.requiredText(req.query, 'platform', 'platform', { max: 32 });
    const version = v.requiredText(req.query, 'version', 'version', { max: 32 });
    if (!/^\d+(\.\d+){0,3}$/.test(version)) return res.status(422).json({ success: false, message: 'version must look like 1.2.3' });
    const build = req.query.build === undefined || req.query.build === '' ? 0 : v.toInt(req.query.build);
    if (build === null || build < 0) return res.status(422).json({ success: false, message: 'build must be a whole number' });

    const row = ctx.db.prepare('SELECT * FROM app_version_policy WHERE platform = ?').get(platform);
    const { latest, policy } = versionPolicy(row, version, build);
    return ok(res, {
      platform,
      current: { version, build },
      latestVersion: latest,
      policy,
      downloadUrl: row && row.download_url ? row.download_url : null,
    }, 'App version policy');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/public', publicRouter));
module.exports.versionPolicy = versionPolicy;
