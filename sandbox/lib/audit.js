'use strict';

// The agency's audit trail. Times are written in Nairobi time with their
// offset ("+03:00"), so the first ten characters are the Nairobi calendar day
// that the log's date filters compare.

const NAIROBI_OFFSET_MINUTES = 3 * 60;

function nairobiIso(date = new Date()) {
  const local = new Date(date.getTime() + NAIROBI_OFFSET_MINUTES * 60_000);
  return `${local.toISOString().slice(0, 19)}+03:00`;
}

function displayName(user) {
  if (!user) return null;
  const name = [user.first_name, user.middle_name, user.last_name].filter((p) => p && String(p).trim()).join(' ');
  return name || user.company_name || user.contact_name || user.email || null;
}

// Appends one entry. `user` is the acting account (null for the system);
// the agency is the user's unless `agentId` names it.
function logAction(ctx, user, { entityType, entityId = null, severity = 'info', action, agentId, at = new Date() }) {
  const agency = agentId ?? (user ? user.agent_id : null);
  if (!agency) return null;
  const info = ctx.db.prepare(`INSERT INTO system_logs (agent_id, entity_type, entity_id, user_id, user_name, severity, action, created_at)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?)`).run(agency, entityType, entityId, user ? user.id : null, displayName(user), severity, action,
    nairobiIso(at));
  return Number(info.lastInsertRowid);
}

module.exports = { logAction, nairobiIso, displayName };
