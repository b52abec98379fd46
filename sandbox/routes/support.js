'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, created, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, guardedRouter } = require('../lib/session');
const { createNotification } = require('../lib/notify');
const { ticketNumber } = require('../seed');

const PRIORITIES = ['low', 'medium', 'high', 'urgent'];

const contactJson = (c) => ({ id: c.id, department: c.department, description: c.description, contact_email: c.contact_email });
const ticketJson = (t) => ({
  id: t.id, ticket_number: t.ticket_number, subject: t.subject, description: t.description,
  department: t.department, priority: t.priority, status: t.status, created_at: t.created_at, updated_at: t.updated_at,
});

function agencyContacts(db, agentId) {
  return db.prepare('SELECT * FROM support_contacts WHERE agent_id = ? ORDER BY sort_order, id').all(agentId);
}

// The help desk is open to every signed-in account, whatever its portal.
function helpdeskRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx));

  r.get('/data', route(async (req, res) => {
    const tickets = ctx.db.prepare('SELECT * FROM helpdesk_tickets WHERE user_id = ? ORDER BY created_at DESC, id DESC').all(req.user.id);
    return ok(res, {
      contacts: agencyContacts(ctx.db, req.user.agent_id).map(contactJson),
      tickets: tickets.map(ticketJson),
    }, 'Support data loaded');
  }));

  r.post('/tickets', route(async (req, res) => {
    const body = v.body(req);
    const subject = v.requiredText(body, 'subject', 'Subject', { max: 190 });
    const description = v.requiredText(body, 'description', 'Description', { max: 5000 });
    if (description.length < 10) throw new HttpError(422, 'Description must be at least 10 characters');
    const priority = v.oneOf(body.priority === undefined ? 'medium' : body.priority, PRIORITIES, 'priority');
    const department = v.optionalText(body, 'department', 'Department', { max: 100 });
    if (department !== null && !agencyContacts(ctx.db, req.user.agent_id).some((c) => c.department === department)) {
      throw new HttpError(422, 'Unknown department');
    }

    const now = new Date();
    const ticket = ctx.db.transaction(() => {
      const id = Number(ctx.db.prepare(`INSERT INTO helpdesk_tickets (agent_id, user_id, subject, description, department, priority, status, created_at, updated_at)
        VALUES (?, ?, ?, ?, ?, ?, 'open', ?, ?)`).run(req.user.agent_id, req.user.id, subject, description, department,
        priority, now.toISOString(), now.toISOString()).lastInsertRowid);
      ctx.db.prepare('UPDATE helpdesk_tickets SET ticket_number = ? WHERE id = ?').run(ticketNumber(id, now), id);
      return ctx.db.prepare('SELECT * FROM helpdesk_tickets WHERE id = ?').get(id);
    })();
    createNotification(ctx, req.user.id, {
      eventType: 'helpdesk_ticket_created',
      title: 'Support ticket received',
      body: `Your ticket ${ticket.ticket_number} "${ticket.subject}" has been received.`,
      data: { ticketNumber: ticket.ticket_number, helpdeskTicketId: ticket.id },
    });
    return created(res, ticketJson(ticket), 'Support ticket created successfully. We will get back to you soon.');
  }));

  return r;
}

function globalSupportRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx));
  r.get('/contacts', route(async (_req, res) => {
    const rows = ctx.db.prepare('SELECT * FROM support_contacts WHERE agent_id IS NULL ORDER BY sort_order, id').all();
    return ok(res, rows.map(contactJson), 'Support contacts loaded');
  }));
  return r;
}

module.exports = defineRoutes(mount('/api/agent/support', helpdeskRouter), mount('/api/global/support', globalSupportRouter));
