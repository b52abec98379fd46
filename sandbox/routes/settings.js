'use strict';

const { defineRoutes, mount } = require('../lib/routes');
const { ok, created, route, HttpError } = require('../lib/http');
const v = require('../lib/validate');
const { requireAuth, requireUserType, guardedRouter } = require('../lib/session');
const { requirePrimaryAdmin } = require('../lib/agency');

const CHANNEL_SQL = `SELECT c.*, a.account_name, a.account_number, b.id AS bank_id, b.name AS bank_name
  FROM payment_channels c JOIN bank_accounts a ON a.id = c.bank_account_id JOIN banks b ON b.id = a.bank_id
  WHERE c.agent_id = ?`;

function channelJson(c) {
  return {
    id: c.id, agent_id: c.agent_id, channel_type: c.channel_type, provider: c.provider,
    identifier: c.identifier, is_active: Boolean(c.is_active), bank_account_id: c.bank_account_id,
    bank: { id: c.bank_id, name: c.bank_name },
    bank_account: { id: c.bank_account_id, account_name: c.account_name, account_number: c.account_number },
    created_at: c.created_at, updated_at: c.updated_at,
  };
}

// Reads a create or update body; the account decides the bank.
function channelBody(ctx, req) {
  const body = v.body(req);
  const type = v.requiredText(body, 'channel_type', 'Channel type', { max: 32 });
  if (type !== 'bank') throw new HttpError(422, 'Only bank channel type currently supported');
  const provider = v.optionalText(body, 'provider', 'Provider', { max: 100 });
  const identifier = v.requiredText(body, 'identifier', 'Identifier', { max: 20 });
  if (!/^[A-Za-z0-9]{2,20}$/.test(identifier)) {
    throw new HttpError(422, 'Identifier may hold only letters and digits (2 to 20)');
  }
  const accountId = v.requiredInt(body, 'bank_account_id', 'Bank account');
  const account = ctx.db.prepare('SELECT * FROM bank_accounts WHERE id = ? AND agent_id = ? AND is_active = 1')
    .get(accountId, req.user.agent_id);
  if (!account) throw new HttpError(422, 'Bank account not found');
  if (body.is_active !== undefined && typeof body.is_active !== 'boolean') throw new HttpError(422, 'is_active must be true or false');
  return {
    channel_type: type,
    provider: provider && provider.trim() ? provider.trim() : null,
    identifier,
    bank_account_id: accountId,
    is_active: body.is_active === false ? 0 : 1,
  };
}

function settingsRouter(ctx) {
  const r = guardedRouter(requireAuth(ctx), requireUserType('agent_staff'));

  const findChannel = (req) => {
    const id = v.pathId(req.params.channelId, 'Payment channel id');
    const row = ctx.db.prepare(`${CHANNEL_SQL} AND c.id = ?`).get(req.user.agent_id, id);
    if (!row) throw new HttpError(404, 'Payment channel not found');
    return row;
  };
  const identifierTaken = (identifier, exceptId = 0) => Boolean(
    ctx.db.prepare('SELECT 1 FROM payment_channels WHERE identifier = ? AND id <> ?').get(identifier, exceptId),
  );
  const load = (req, id) => channelJson(ctx.db.prepare(`${CHANNEL_SQL} AND c.id = ?`).get(req.user.agent_id, id));

  r.get('/portal', route(async (req, res) => {
    const agency = ctx.db.prepare('SELECT * FROM agencies WHERE id = ?').get(req.user.agent_id);
    if (!agency) throw new HttpError(404, 'Agency not found');
    const channels = ctx.db.prepare('SELECT COUNT(*) AS n FROM payment_channels WHERE agent_id = ?').get(agency.id).n;
    return ok(res, {
      agent_id: agency.id,
      portal_name: agency.portal_name,
      currency: agency.currency,
      payment_integration_enabled: Boolean(agency.payment_integration_enabled),
      payment_channels_count: channels,
    }, 'Portal settings loaded');
  }));

  r.get('/portal/payment-channels', route(async (req, res) => {
    const rows = ctx.db.prepare(`${CHANNEL_SQL} ORDER BY c.id`).all(req.user.agent_id);
    return ok(res, rows.map(channelJson), 'Payment channels loaded');
  }));

  r.post('/portal/payment-channels', requirePrimaryAdmin, route(async (req, res) => {
    const c = channelBody(ctx, req);
    if (identifierTaken(c.identifier)) throw new HttpError(409, 'Identifier is already in use');
    const stamp = new Date().toISOString();
    const id = Number(ctx.db.prepare(`INSERT INTO payment_channels
      (agent_id, channel_type, provider, identifier, bank_account_id, is_active, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?)`).run(req.user.agent_id, c.channel_type, c.provider, c.identifier,
      c.bank_account_id, c.is_active, stamp, stamp).lastInsertRowid);
    return created(res, load(req, id), 'Payment channel created');
  }));

  r.put('/portal/payment-channels/:channelId', requirePrimaryAdmin, route(async (req, res) => {
    const existing = findChannel(req);
    const c = channelBody(ctx, req);
    if (identifierTaken(c.identifier, existing.id)) throw new HttpError(409, 'Identifier is already in use');
    ctx.db.prepare(`UPDATE payment_channels SET channel_type = ?, provider = ?, identifier = ?, bank_account_id = ?,
      is_active = ?, updated_at = ? WHERE id = ?`).run(c.channel_type, c.provider, c.identifier, c.bank_account_id,
      c.is_active, new Date().toISOString(), existing.id);
    return ok(res, load(req, existing.id), 'Payment channel updated');
  }));

  r.delete('/portal/payment-channels/:channelId', requirePrimaryAdmin, route(async (req, res) => {
    const existing = findChannel(req);
    ctx.db.prepare('DELETE FROM payment_channels WHERE id = ?').run(existing.id);
    return ok(res, { id: existing.id }, 'Payment channel deleted');
  }));

  return r;
}

module.exports = defineRoutes(mount('/api/agent/agent-settings', settingsRouter));
