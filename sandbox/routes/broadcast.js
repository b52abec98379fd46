'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { createNotification } = require('../lib/notify');

const CHANNELS = ['sms', 'email', 'fcm'];
const TARGETS = ['allTenants', 'allStaff', 'allLandlords', 'propertyTenants', 'specific'];
const ROLES = ['tenant', 'landlord', 'agent_staff'];

// Who a target reaches: { type, id, userId } per person, active ones only.
function recipientsOf(db, agentId, recipients) {
  const tenants = (extra = '', ...args) => db.prepare(`SELECT t.id, t.user_id FROM tenants t
    WHERE t.agent_id = ? AND t.status = 'active' ${extra} ORDER BY t.id`).all(agentId, ...args)
    .map((t) => ({ type: 'tenant', id: t.id, userId: t.user_id }));
  switch (recipients.type) {
    case 'allTenants':
      return tenants();
    case 'allStaff':
      return db.prepare(`SELECT id FROM users WHERE agent_id = ? AND user_type = 'agent_staff' AND status = 'active'
        AND deleted_at IS NULL ORDER BY id`).all(agentId).map((u) => ({ type: 'agent_staff', id: u.id, userId: u.id }));
    case 'allLandlords':
      return db.prepare("SELECT id, user_id FROM landlords WHERE agent_id = ? AND status = 'active' ORDER BY id").all(agentId)
        .map((l) => ({ type: 'landlord', id: l.id, userId: l.user_id }));
    case 'propertyTenants': {
      const propertyId = v.requiredInt(recipients, 'propertyId', 'recipients.propertyId');
      const property = db.prepare('SELECT id FROM properties WHERE id = ? AND agent_id = ?').get(propertyId, agentId);
      if (!property) throw new HttpError(404, 'Property not found');
      return tenants(`AND EXISTS (SELECT 1 FROM leases le WHERE le.tenant_id = t.id AND le.property_id = ? AND le.status = 'active')`,
        propertyId);
    }
    default: {
      const user = recipients.specificUser;
      if (!user || typeof user !== 'object' || Array.isArray(user)) throw new HttpError(422, 'recipients.specificUser is required');
      const role = v.oneOf(user.role, ROLES, 'recipients.specificUser.role');
      const id = v.requiredInt(user, 'id', 'recipients.specificUser.id');
      let person;
      if (role === 'tenant') {
        person = db.prepare("SELECT id, user_id AS userId FROM tenants WHERE id = ? AND agent_id = ? AND status <> 'archived'").get(id, agentId);
      } else if (role === 'landlord') {
        person = db.prepare("SELECT id, user_id AS userId FROM landlords WHERE id = ? AND agent_id = ? AND status <> 'archived'").get(id, agentId);
      } else {
        person = db.prepare(`SELECT id, id AS userId FROM users WHERE id = ? AND agent_id = ? AND user_type = 'agent_staff'
          AND deleted_at IS NULL`).get(id, agentId);
      }
      if (!person) throw new HttpError(404, 'Recipient not found');
      return [{ type: role, id: person.id, userId: person.userId }];
    }
  }
}

// The agency's broadcasts: checked, stored with whom they reach, pushed to the
// inbox of each recipient with a sign-in for "fcm"; "sms" and "email" are
// only counted in the log (no numbers or addresses), nothing leaves the sandbox.
function broadcastRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));

  r.post('/broadcast', route(async (req, res) => {
    const body = v.body(req);
    const message = body.message;
    if (typeof message !== 'string' || message.trim() === '') throw new HttpError(422, 'message is required');
    const via = body.broadcastVia;
    if (!Array.isArray(via) || via.length === 0) throw new HttpError(422, 'broadcastVia must name at least one channel');
    for (const c of via) v.oneOf(c, CHANNELS, 'broadcastVia');
    const channels = [...new Set(via)];
    const limit = channels.includes('sms') ? 200 : 255;
    if (message.length > limit) throw new HttpError(422, `message must not exceed ${limit} characters for the chosen channels`);
    const recipients = body.recipients;
    if (!recipients || typeof recipients !== 'object' || Array.isArray(recipients)) throw new HttpError(422, 'recipients is required');
    v.oneOf(recipients.type, TARGETS, 'recipients.type');

    const db = ctx.db;
    const agentId = req.user.agent_id;
    const people = recipientsOf(db, agentId, recipients);
    if (people.length === 0) return res.json({ success: false, message: 'No active recipients for the selected target' });

    const agency = db.prepare('SELECT name FROM agencies WHERE id = ?').get(agentId);
    const stamp = new Date().toISOString();
    const broadcastId = db.transaction(() => {
      const id = Number(db.prepare(`INSERT INTO broadcasts (agent_id, sent_by, message, channels, target_type, target_id, target_role,
        recipient_count, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`).run(agentId, req.user.id, message, channels.join(','),
        recipients.type, recipients.propertyId ?? recipients.specificUser?.id ?? null, recipients.specificUser?.role ?? null,
        people.length, stamp).lastInsertRowid);
      const add = db.prepare('INSERT INTO broadcast_recipients (broadcast_id, recipient_type, recipient_id, user_id) VALUES (?, ?, ?, ?)');
      for (const p of people) add.run(id, p.type, p.id, p.userId ?? null);
      return id;
    })();

    if (channels.includes('fcm')) {
      for (const p of people) {
        if (!p.userId) continue;
        createNotification(ctx, p.userId, {
          eventType: 'system_broadcast',
          title: `Broadcast from ${agency ? agency.name : 'your agency'}`,
          body: message,
          data: { broadcastId },
        });
      }
    }
    for (const c of channels.filter((x) => x !== 'fcm')) {
      ctx.log?.(`[sandbox] broadcast ${broadcastId}: ${c} to ${people.length} recipients (not sent)`);
    }
    return ok(res, { broadcastId, recipientCount: people.length, channels }, `Broadcast queued for ${people.length} recipients`);
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/communications', broadcastRouter));
