'use strict';

// The dashboard's five properties, whose names and unit counts the seed keeps.
const KNOWN_PROPERTIES = ['Kilimani Heights', 'Westlands Court', 'Ruaka Gardens', 'Nyali Breeze Apartments', 'Kisumu Lakeview'];

// The ids of the agency's landlord or tenant records whose portal account is
// in a direct chat, in id order, leaving out the one linked to `exceptUserId`.
function chatPartnerRecords(db, table, agentId, exceptUserId) {
  if (table !== 'landlords' && table !== 'tenants') throw new Error(`chat partners: no records in ${table}`);
  return db.prepare(`SELECT x.id FROM ${table} x WHERE x.agent_id = ? AND x.user_id IS NOT NULL AND x.user_id <> ?
    AND EXISTS (SELECT 1 FROM chat_messages m WHERE m.chat_type = 'direct' AND (m.sender_id = x.user_id OR m.recipient_id = x.user_id))
    ORDER BY x.id`).all(agentId, exceptUserId ?? -1).map((r) => r.id);
}

module.exports = { KNOWN_PROPERTIES, chatPartnerRecords };
