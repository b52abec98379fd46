'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const express = require('express');
const { ok, created, fail, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { loopbackOnly } = require('../lib/net');
const { createNotification } = require('../lib/notify');
const chat = require('../lib/chat');
const { kenyanMobile } = require('./listings');

// Development aids for people and end-to-end tests on this machine. They
// stand in for the e-mail inbox and for events the client cannot cause itself.
function devRouter(ctx) {
  const r = express.Router();
  r.use(loopbackOnly);

  // ?email= or, for codes sent by text message, ?phone= (any Kenyan form).
  r.get('/last-code', route(async (req, res) => {
    let key;
    if (req.query.phone !== undefined && req.query.email === undefined) {
      const phone = v.requiredText(req.query, 'phone', 'phone', { max: 32 });
      key = kenyanMobile(phone) || phone.replace(/[\s-]/g, '');
    } else {
      key = v.requiredText(req.query, 'email', 'email', { max: 254 }).toLowerCase();
    }
    const entry = ctx.lastCodes.get(key);
    if (!entry) throw new HttpError(404, 'No code has been sent to this address');
    return ok(res, entry, 'Last code');
  }));

  r.post('/notify', route(async (req, res) => {
    const body = v.body(req);
    let user;
    if (body.userId !== undefined) {
      user = ctx.db.prepare('SELECT * FROM users WHERE id = ?').get(v.requiredInt(body, 'userId', 'userId'));
    } else {
      user = ctx.db.prepare('SELECT * FROM users WHERE email = ?').get(v.requiredText(body, 'email', 'email or userId', { max: 254 }));
    }
    if (!user) throw new HttpError(404, 'User not found');
    const data = body.data === undefined ? {} : body.data;
    if (!data || typeof data !== 'object' || Array.isArray(data)) throw new HttpError(422, 'data must be an object');
    const payload = createNotification(ctx, user.id, {
      eventType: v.optionalText(body, 'eventType', 'eventType', { max: 64 }) || 'system_message',
      title: v.optionalText(body, 'title', 'title', { max: 200 }) || 'Notification',
      body: v.optionalText(body, 'body', 'body', { max: 2000 }) || '',
      data,
    });
    return created(res, payload, 'Notification sent');
  }));

  // Chat as another person would write it: `fromEmail` sends to `to`
  // ({type, id}: user type and users.id) or to `groupId`, pushed like a real send.
  const chatSender = (body, key = 'fromEmail') => {
    const sender = ctx.db.prepare('SELECT * FROM users WHERE email = ?').get(v.requiredText(body, key, key, { max: 254 }));
    if (!sender) throw new HttpError(404, 'User not found');
    return sender;
  };
  const chatTarget = (body, sender) => {
    if (body.groupId !== undefined) {
      return { chatType: 'group', group: chat.requireMembership(ctx.db, sender.agent_id, v.toInt(body.groupId), sender.id) };
    }
    const to = body.to && typeof body.to === 'object' ? body.to : {};
    return { chatType: 'direct', recipient: chat.requirePerson(ctx.db, sender.agent_id, to.type, v.toInt(to.id)) };
  };

  r.post('/chat/send', route(async (req, res) => {
    const body = v.body(req);
    const sender = chatSender(body);
    const target = chatTarget(body, sender);
    const messageId = chat.storeMessage(ctx, {
      agentId: sender.agent_id, sender, chatType: target.chatType, groupId: target.group ? target.group.id : null,
      recipient: target.recipient || null, text: chat.messageText(body.text),
    });
    return created(res, { messageId }, 'Message sent');
  }));

  r.post('/chat/typing', route(async (req, res) => {
    const body = v.body(req);
    const sender = chatSender(body);
    const target = chatTarget(body, sender);
    chat.relayTyping(ctx, sender, {
      chatType: target.chatType, groupId: target.group ? target.group.id : null,
      recipientType: target.recipient ? target.recipient.user_type : null, recipientId: target.recipient ? target.recipient.id : null,
      isTyping: body.isTyping !== false,
    });
    return ok(res, null, 'Typing relayed');
  }));

  // Announces a person online or offline to their agency, as their sockets would.
  r.post('/chat/presence', route(async (req, res) => {
    const body = v.body(req);
    const person = chatSender(body, 'email');
    const status = v.oneOf(body.status === undefined ? 'online' : body.status, ['online', 'offline'], 'status');
    const lastSeen = status === 'online' ? null : new Date().toISOString();
    chat.announcePresence(ctx, person, status, lastSeen);
    return ok(res, { userId: person.id, userType: person.user_type, status, lastSeen }, 'Presence announced');
  }));

  // A reply on a support ticket reaching its owner: a "support_ticket_message:new"
  // event, or with asNotification a "support_ticket_reply" notification.
  r.post('/support-reply', route(async (req, res) => {
    const body = v.body(req);
    const user = chatSender(body, 'email');
    const ticketId = v.requiredInt(body, 'ticketId', 'ticketId');
    const senderName = v.optionalText(body, 'senderName', 'senderName', { max: 200 }) || 'Support';
    const senderType = v.optionalText(body, 'senderType', 'senderType', { max: 64 }) || 'agent_staff';
    const message = v.requiredText(body, 'message', 'message', { max: 2000 });
    if (body.asNotification === true) {
      const payload = createNotification(ctx, user.id, {
        eventType: 'support_ticket_reply', title: `New reply on ticket #${ticketId}`, body: message,
        data: { ticketId, senderName, senderType, message },
      });
      return created(res, payload, 'Support reply notified');
    }
    const payload = {
      ticketId, eventType: 'support_ticket_reply', createdAt: new Date().toISOString(),
      message: { id: Date.now(), sender_name: senderName, sender_type: senderType, message },
    };
    if (ctx.io) ctx.io.to(`user:${user.id}`).emit('support_ticket_message:new', payload);
    return created(res, payload, 'Support reply pushed');
  }));

  // A reply from a support ticket's requester, as the portals send one: stored
  // on the ticket and pushed to every staff user of its agency.
  r.post('/support/requester-reply', route(async (req, res) => {
    const body = v.body(req);
    const ticketId = v.requiredInt(body, 'ticketId', 'ticketId');
    const message = v.requiredText(body, 'message', 'message', { max: 5000 });
    const ticket = ctx.db.prepare(`SELECT r.id, r.agent_id, r.user_type, r.requester_user_id,
        COALESCE(TRIM(t.first_name || COALESCE(' ' || t.last_name, '')), l.contact_name, l.company_name) AS name
      FROM support_requests r LEFT JOIN tenants t ON t.id = r.tenant_id LEFT JOIN landlords l ON l.id = r.landlord_id
      WHERE r.id = ?`).get(ticketId);
    if (!ticket) throw new HttpError(404, 'Support request not found');
    const at = new Date().toISOString();
    const id = Number(ctx.db.prepare(`INSERT INTO support_messages (request_id, sender_type, sender_user_id, sender_name, message, created_at)
      VALUES (?, ?, ?, ?, ?, ?)`).run(ticket.id, ticket.user_type, ticket.requester_user_id, ticket.name, message, at).lastInsertRowid);
    const payload = { ticketId: ticket.id, message: { id, sender_type: ticket.user_type, sender_name: ticket.name, message, created_at: at } };
    const staff = ctx.db.prepare("SELECT id FROM users WHERE agent_id = ? AND user_type = 'agent_staff'").all(ticket.agent_id);
    if (ctx.io) for (const s of staff) ctx.io.to(`user:${s.id}`).emit('support_ticket_message:new', payload);
    return created(res, payload, 'Requester reply stored');
  }));

  // Sets the version policy of a platform, for trying the update screens.
  r.put('/app-version', route(async (req, res) => {
    const body = v.body(req);
    const platform = v.optionalText(body, 'platform', 'platform', { max: 32 }) || 'windows';
    const intOrNull = (key) => (body[key] === undefined || body[key] === null ? null : v.requiredInt(body, key, key));
    const row = {
      platform,
      latest_version: v.optionalText(body, 'latestVersion', 'latestVersion', { max: 32 }),
      latest_build: intOrNull('latestBuild'),
      min_version: v.optionalText(body, 'minVersion', 'minVersion', { max: 32 }),
      min_build: intOrNull('minBuild'),
      support_expires_at: v.optionalText(body, 'supportExpiresAt', 'supportExpiresAt', { max: 40 }),
      download_url: v.optionalText(body, 'downloadUrl', 'downloadUrl', { max: 500 }),
      message: v.optionalText(body, 'message', 'message', { max: 500 }),
    };
    if (row.support_expires_at && Number.isNaN(Date.parse(row.support_expires_at))) {
      throw new HttpError(422, 'supportExpiresAt must be an ISO-8601 date');
    }
    ctx.db.prepare(`INSERT INTO app_version_policy (platform, latest_version, latest_build, min_version, min_build, support_expires_at, download_url, message)
      VALUES (@platform, @latest_version, @latest_build, @min_version, @min_build, @support_expires_at, @download_url, @message)
      ON CONFLICT (platform) DO UPDATE SET latest_version = excluded.latest_version, latest_build = excluded.latest_build,
      min_version = excluded.min_version, min_build = excluded.min_build, support_expires_at = excluded.support_expires_at,
      download_url = excluded.download_url, message = excluded.message`).run(row);
    return ok(res, row, 'App version policy set');
  }));

  // A payment the bank's notification would have put in the channel inbox
  // of an agency (the demo agency when none is named), waiting to be mapped.
  r.post('/unmapped-payments', route(async (req, res) => {
    const body = v.body(req);
    const db = ctx.db;
    const agentId = body.agent_id === undefined
      ? (db.prepare('SELECT id FROM agencies ORDER BY id LIMIT 1').get() || {}).id
      : v.requiredInt(body, 'agent_id', 'agent_id');
    if (!agentId || !db.prepare('SELECT 1 FROM agencies WHERE id = ?').get(agentId)) throw new HttpError(404, 'Agency not found');
    const amount = Number(body.transaction_amount);
    if (!Number.isFinite(amount) || amount <= 0) throw new HttpError(422, 'transaction_amount must be a positive number');
    const text = (key, max) => v.optionalText(body, key, key, { max }) || null;
    const stamp = new Date().toISOString();
    const account = body.bank_account_id === undefined ? null
      : db.prepare('SELECT ba.id, ba.account_name, ba.account_number, b.id AS bank_id, b.name AS bank_name FROM bank_accounts ba '
        + 'JOIN banks b ON b.id = ba.bank_id WHERE ba.id = ? AND ba.agent_id = ?').get(v.requiredInt(body, 'bank_account_id', 'bank_account_id'), agentId);
    if (body.bank_account_id !== undefined && !account) throw new HttpError(404, 'Bank account not found');
    const next = (db.prepare('SELECT COALESCE(MAX(inbox_payment_id), 0) + 1 AS n FROM unmapped_payments').get() || { n: 1 }).n;
    const row = {
      agent_id: agentId, inbox_payment_id: next, bank_id: account ? account.bank_id : null,
      bank_account_id: account ? account.id : null, reason_code: text('reason_code', 64) || 'NO_ACCOUNT_MATCH',
      reason_details: text('reason_details', 500), queue_status: 'unmapped',
      provider_transaction_code: text('provider_transaction_code', 64), transaction_amount: amount,
      customer_name: text('customer_name', 200), customer_mobile_number: text('customer_mobile_number', 32),
      customer_reference: text('customer_reference', 100), narration: text('narration', 500),
      provider_name: text('provider_name', 100) || 'M-Pesa Paybill',
      transaction_timestamp: text('transaction_timestamp', 40) || stamp,
      bank_name: account ? account.bank_name : null, bank_account_name: account ? account.account_name : null,
      bank_account_number: account ? account.account_number : null, created_at: stamp,
    };
    if (Number.isNaN(Date.parse(row.transaction_timestamp))) throw new HttpError(422, 'transaction_timestamp must be an ISO-8601 date');
    const keys = Object.keys(row);
    db.prepare(`INSERT INTO unmapped_payments (${keys.join(', ')}) VALUES (${keys.map((k) => `@${k}`).join(', ')})`).run(row);
    return created(res, row, 'Unmapped payment added');
  }));

  // The service failing on writes, for trying how the client shows it: the
  // next POST, PUT, PATCH and DELETE requests (under `pathPrefix` when given)
  // answer 500 until DELETE clears it. Reads and these routes stay served.
  // GET says how many writes it has answered so far.
  r.put('/write-fault', route(async (req, res) => {
    const body = v.body(req);
    const pathPrefix = v.optionalText(body, 'pathPrefix', 'pathPrefix', { max: 200 }) || '/';
    if (!pathPrefix.startsWith('/')) throw new HttpError(422, 'pathPrefix must start with /');
    const message = v.optionalText(body, 'message', 'message', { max: 500 }) || 'Service temporarily unavailable';
    ctx.writeFault = { pathPrefix, message, answered: 0 };
    return ok(res, ctx.writeFault, 'Write fault set');
  }));
  r.get('/write-fault', route(async (_req, res) => ok(res, ctx.writeFault, ctx.writeFault ? 'Write fault set' : 'No write fault')));
  r.delete('/write-fault', route(async (_req, res) => {
    ctx.writeFault = null;
    return ok(res, null, 'Write fault cleared');
  }));

  return r;
}

const WRITES = new Set(['POST', 'PUT', 'PATCH', 'DELETE']);

// Ahead of every router: answers a write with the fault set by PUT /__sandbox/write-fault.
function writeFaultGate(ctx) {
  return (req, res, next) => {
    const fault = ctx.writeFault;
    if (!fault || !WRITES.has(req.method) || req.path.startsWith('/__sandbox/') || !req.path.startsWith(fault.pathPrefix)) {
      return next();
    }
    fault.answered += 1;
    return fail(res, 500, fault.message);
  };
}

module.exports = { ...defineRoutes(mount('/__sandbox', devRouter)), writeFaultGate };
