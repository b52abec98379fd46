'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { notificationJson } = require('../lib/notify');
const { readPaging, sqlPage, items, Where } = require('../lib/paging');
const { CHANNELS, categoriesFor } = require('../lib/categories');

function preferencesOf(db, user, channel) {
  const stored = db.prepare('SELECT category, enabled FROM notification_preferences WHERE user_id = ? AND channel = ?')
    .all(user.id, channel);
  const byKey = new Map(stored.map((r) => [r.category, Boolean(r.enabled)]));
  // A category never switched is on.
  return Object.fromEntries(categoriesFor(user.user_type).map((k) => [k, byKey.has(k) ? byKey.get(k) : true]));
}

// The same inbox serves every portal; each base path admits one account type.
function notificationsRouter(ctx, userType) {
  const r = guardedRouter(requireAuth(ctx), requireUserType(userType));

  r.get('/', route(async (req, res) => {
    const paging = readPaging(req.query, { defaultLimit: 5 });
    const where = new Where().eq('user_id', req.user.id);
    if (v.queryFlag(req.query.unreadOnly)) where.raw('read_at IS NULL');
    const result = sqlPage(ctx.db, { from: 'notifications', where, orderBy: 'created_at DESC, id DESC' }, paging);
    const unread = ctx.db.prepare('SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND read_at IS NULL').get(req.user.id).n;
    return ok(res, items({ ...result, rows: result.rows.map(notificationJson) }, { metadata: { unreadCount: unread } }), 'Notifications loaded');
  }));

  r.patch('/read-all', route(async (req, res) => {
    const updated = ctx.db.prepare('UPDATE notifications SET read_at = ? WHERE user_id = ? AND read_at IS NULL')
      .run(new Date().toISOString(), req.user.id).changes;
    return ok(res, { updated }, 'All notifications marked as read');
  }));

  r.patch('/:id/read', route(async (req, res) => {
    const id = v.pathId(req.params.id, 'Notification id');
    const row = ctx.db.prepare('SELECT * FROM notifications WHERE id = ? AND user_id = ?').get(id, req.user.id);
    if (!row) throw new HttpError(404, 'Notification not found');
    if (!row.read_at) ctx.db.prepare('UPDATE notifications SET read_at = ? WHERE id = ?').run(new Date().toISOString(), id);
    return ok(res, notificationJson(ctx.db.prepare('SELECT * FROM notifications WHERE id = ?').get(id)), 'Notification marked as read');
  }));

  r.get('/preferences', route(async (req, res) => {
    const channel = v.oneOf(req.query.channel, CHANNELS, 'channel');
    return ok(res, { channel, preferences: preferencesOf(ctx.db, req.user, channel) }, 'Notification preferences loaded');
  }));

  r.put('/preferences', route(async (req, res) => {
    const body = v.body(req);
    const channel = v.oneOf(body.channel, CHANNELS, 'channel');
    const prefs = body.preferences;
    if (!prefs || typeof prefs !== 'object' || Array.isArray(prefs)) throw new HttpError(400, 'preferences must be an object');
    const known = categoriesFor(req.user.user_type);
    for (const [key, value] of Object.entries(prefs)) {
      if (!known.includes(key)) throw new HttpError(422, `Unknown notification category: ${key}`);
      if (typeof value !== 'boolean') throw new HttpError(422, `Preference ${key} must be true or false`);
    }
    const upsert = ctx.db.prepare(`INSERT INTO notification_preferences (user_id, channel, category, enabled) VALUES (?, ?, ?, ?)
      ON CONFLICT (user_id, channel, category) DO UPDATE SET enabled = excluded.enabled`);
    ctx.db.transaction(() => {
      for (const [key, value] of Object.entries(prefs)) upsert.run(req.user.id, channel, key, value ? 1 : 0);
    })();
    return ok(res, { channel, preferences: preferencesOf(ctx.db, req.user, channel) }, 'Notification preferences updated');
  }));

  r.delete('/tokens/:token', route(async (req, res) => {
    const removed = ctx.db.prepare('DELETE FROM device_tokens WHERE user_id = ? AND token = ?').run(req.user.id, req.params.token).changes;
    if (!removed) throw new HttpError(404, 'Device token not found');
    return ok(res, null, 'Device token removed');
  }));

  return r;
}

module.exports = defineRoutes(
  mount('/api/agent/notifications', (ctx) => notificationsRouter(ctx, 'agent_staff')),
  mount('/api/landlord/notifications', (ctx) => notificationsRouter(ctx, 'landlord')),
  mount('/api/tenant/notifications', (ctx) => notificationsRouter(ctx, 'tenant')),
);
