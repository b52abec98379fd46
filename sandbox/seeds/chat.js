'use strict';

const { defineSeed } = require('../lib/seed');
const { gradientPng, tinyPdf } = require('../lib/png');
const { hashPasswordSync } = require('../lib/secrets');

// Chat of the demo agency: direct conversations and groups between staff,
// landlords and tenants, read and unread, with stored attachments. Every
// person in chat is a users row; landlords and tenants who get one here are
// linked to it through their record's user_id.
const SCHEMA = `
CREATE TABLE chat_groups (
  id          INTEGER PRIMARY KEY,
  agent_id    INTEGER NOT NULL REFERENCES agencies(id),
  name        TEXT NOT NULL,
  created_by  INTEGER REFERENCES users(id),
  created_at  TEXT NOT NULL,
  deleted_at  TEXT
);
CREATE TABLE chat_group_members (
  group_id    INTEGER NOT NULL REFERENCES chat_groups(id),
  user_id     INTEGER NOT NULL REFERENCES users(id),
  is_admin    INTEGER NOT NULL DEFAULT 0,
  is_creator  INTEGER NOT NULL DEFAULT 0,
  joined_at   TEXT NOT NULL,
  PRIMARY KEY (group_id, user_id)
);
CREATE TABLE chat_messages (
  id            INTEGER PRIMARY KEY,
  agent_id      INTEGER NOT NULL REFERENCES agencies(id),
  chat_type     TEXT NOT NULL CHECK (chat_type IN ('direct', 'group')),
  group_id      INTEGER REFERENCES chat_groups(id),
  sender_id     INTEGER NOT NULL REFERENCES users(id),
  recipient_id  INTEGER REFERENCES users(id),
  message_text  TEXT NOT NULL,
  created_at    TEXT NOT NULL,
  edited_at     TEXT,
  deleted_at    TEXT
);
CREATE INDEX chat_messages_direct ON chat_messages (agent_id, chat_type, sender_id, recipient_id);
CREATE INDEX chat_messages_group ON chat_messages (group_id, id);
CREATE TABLE chat_attachments (
  id          INTEGER PRIMARY KEY,
  message_id  INTEGER NOT NULL REFERENCES chat_messages(id),
  object_key  TEXT NOT NULL,
  file_name   TEXT NOT NULL,
  file_type   TEXT NOT NULL,
  kind        TEXT NOT NULL,
  file_size   INTEGER NOT NULL
);
CREATE INDEX chat_attachments_by_message ON chat_attachments (message_id);
CREATE TABLE chat_reads (
  message_id  INTEGER NOT NULL REFERENCES chat_messages(id),
  user_id     INTEGER NOT NULL REFERENCES users(id),
  read_at     TEXT NOT NULL,
  PRIMARY KEY (message_id, user_id)
);
CREATE TABLE chat_blocks (
  blocker_id  INTEGER NOT NULL REFERENCES users(id),
  blocked_id  INTEGER NOT NULL REFERENCES users(id),
  created_at  TEXT NOT NULL,
  PRIMARY KEY (blocker_id, blocked_id)
);
CREATE TABLE chat_reports (
  id           INTEGER PRIMARY KEY,
  agent_id     INTEGER NOT NULL REFERENCES agencies(id),
  reporter_id  INTEGER NOT NULL REFERENCES users(id),
  reported_id  INTEGER NOT NULL REFERENCES users(id),
  reason       TEXT NOT NULL,
  created_at   TEXT NOT NULL
);
CREATE TABLE chat_uploads (
  upload_id   TEXT PRIMARY KEY REFERENCES uploads(id),
  agent_id    INTEGER NOT NULL REFERENCES agencies(id),
  kind        TEXT NOT NULL
);
`;

const GRACE_LINES = [
  ['tenant', 'Hello, good morning. I wanted to ask about this month\'s rent for C7.'],
  ['admin', 'Good morning Grace. Your rent of KES 85,000 for Westlands Court C7 is due on the 5th.'],
  ['tenant', 'Thank you. I will pay through M-Pesa paybill 880100 today.'],
  ['tenant', 'Paid. The M-Pesa code is SJK4H7Q2LM.'],
  ['admin', 'Received, thank you. Your receipt will be in the portal shortly.'],
  ['tenant', 'I have a question about the water bill. It shows KES 2,450, which is higher than usual.'],
  ['admin', 'Let me check the meter reading with the caretaker and get back to you.'],
  ['admin', 'The caretaker read 18 units this month against 9 last month. Could there be a leak?'],
  ['tenant', 'The kitchen tap has been dripping. Can someone look at it?'],
  ['admin', 'I have raised a maintenance request. The plumber will come on Thursday morning.'],
  ['tenant', 'Here is a photo of the tap.'],
  ['admin', 'Thanks, that helps. We will waive half of the water charge this month.'],
  ['tenant', 'That is very kind, asante sana.'],
  ['admin', 'Reminder: the service charge of KES 3,500 is billed together with rent from next month.'],
  ['tenant', 'Noted. Will it appear as a separate line on the bill?'],
  ['admin', 'Yes, as "Service charge" under the same bill.'],
  ['tenant', 'I paid KES 88,500 for rent and the service charge. Code SKL9P3X1TB.'],
  ['admin', 'Confirmed, thank you Grace.'],
  ['tenant', 'Could you send me my lease agreement again? I cannot find my copy.'],
  ['admin', 'Here is the lease agreement for C7.'],
  ['tenant', 'Got it, thank you.'],
  ['admin', 'The parking sticker for your car is ready at the office.'],
  ['tenant', 'I will pick it up on Saturday.'],
  ['admin', 'Rent reminder: KES 85,000 is due in three days.'],
  ['tenant', 'Paid via M-Pesa, code SLM2K8D4QR.'],
  ['admin', 'Thank you, payment received.'],
  ['tenant', 'The corridor lights on the third floor are off.'],
  ['admin', 'Thanks for telling us. The electrician is on his way.'],
  ['tenant', 'They are working again, thanks.'],
  ['admin', 'Here is the statement for the last quarter.'],
];

const GROUP_NAMES = [
  'Kilimani Heights Tenants', 'Westlands Court Residents', 'Ruaka Gardens Community', 'Nyali Breeze Residents',
  'Kisumu Lakeview Tenants', 'Mombasa Landlords', 'Nairobi Landlords Forum', 'Maintenance Team', 'Accounts Team',
  'Lettings Desk', 'Customer Care', 'Caretakers', 'Management', 'Rent Collections', 'Water Billing Queries',
  'Security Updates', 'Parking Allocation', 'Move-in Coordination', 'Move-out Inspections', 'Kisumu Owners',
  'Nakuru Properties', 'Eldoret Properties', 'Service Charge Committee', 'Agency Announcements',
];

const GROUP_LINES = [
  'Good morning everyone.', 'Water will be off on Saturday from 9 am to 1 pm for tank cleaning.',
  'Please clear the parking bays for the painters on Monday.', 'Rent is due on the 5th; paybill 880100.',
  'The lift on block B is working again.', 'Reminder: the residents meeting is on Sunday at 4 pm.',
  'Garbage collection moves to Tuesday and Friday.', 'Settlements for last month went out today.',
  'Thank you all for your patience during the repairs.', 'Please report any leaks to the caretaker.',
];

const PERSON_LINES = [
  'Hello, are you available for a quick call?', 'Noted, thank you.', 'The documents are ready for signing.',
  'Can we meet at the office on Friday?', 'The payment has gone through.', 'Please confirm the unit number.',
  'I will send the details this afternoon.', 'Thank you for the update.', 'The inspection is booked for next week.',
  'Let me check and revert.',
];

module.exports = defineSeed({
  name: 'chat',
  after: ['staff', 'landlords', 'tenants'],
  schema: SCHEMA,
  run({ db, insert, demo, now }) {
    const agentId = demo.agentId;
    const admin = demo.users.admin;
    if (!agentId || !admin) return;
    const stamp = now.toISOString();
    const minutesAgo = (m) => new Date(now.getTime() - m * 60_000).toISOString();

    // Portal accounts for some landlords and tenants who have none yet.
    const hash = hashPasswordSync('Makao#Portal2025');
    const taken = db.prepare('SELECT 1 FROM users WHERE email = ? COLLATE NOCASE');
    const account = (type, record, names) => {
      if (!record.email || taken.get(record.email)) return null;
      const [id] = insert('users', [{
        agent_id: agentId, user_type: type, email: record.email, phone: record.phone, status: 'active', password_hash: hash,
        mfa_enabled: 0, first_name: names.first, last_name: names.last, contact_name: names.contact || null,
        company_name: names.company || null, landlord_code: type === 'landlord' ? record.landlord_code : null,
        tenant_code: type === 'tenant' ? record.tenant_code : null, identification_number: record.identification_number,
        email_verified: 1, created_at: stamp, updated_at: stamp,
      }]);
      db.prepare(`UPDATE ${type === 'landlord' ? 'landlords' : 'tenants'} SET user_id = ? WHERE id = ?`).run(id, record.id);
      return id;
    };
    const landlordUsers = [];
    for (const l of db.prepare(`SELECT * FROM landlords WHERE agent_id = ? AND user_id IS NULL AND status = 'active'
      ORDER BY id LIMIT 16`).all(agentId)) {
      const [first, ...rest] = String(l.contact_name || '').split(' ');
      const id = account('landlord', l, { first, last: rest.join(' ') || null, contact: l.contact_name, company: l.company_name });
      if (id) landlordUsers.push(id);
    }
    const tenantUsers = [];
    for (const t of db.prepare(`SELECT * FROM tenants WHERE agent_id = ? AND user_id IS NULL AND status = 'active'
      ORDER BY id LIMIT 20`).all(agentId)) {
      const id = account('tenant', t, { first: t.first_name, last: t.last_name });
      if (id) tenantUsers.push(id);
    }
    const staffUsers = db.prepare(`SELECT id FROM users WHERE agent_id = ? AND user_type = 'agent_staff' AND status = 'active'
      AND id NOT IN (?, ?) AND first_name IS NOT NULL ORDER BY id`).all(agentId, admin, demo.users.staff ?? -1).map((r) => r.id);

    // Messages in time order, so ids follow time.
    const messages = [];
    const say = (m) => messages.push({ attachment: null, reads: [], ...m });
    const direct = (from, to, text, at, read, attachment = null) => say({
      chat_type: 'direct', sender_id: from, recipient_id: to, message_text: text, created_at: at, attachment,
      reads: read ? [{ user_id: to, read_at: new Date(Date.parse(at) + 5 * 60_000).toISOString() }] : [],
    });

    // Grace Achieng and the administrator: 70 messages, 18 with attachments, the last ones unread by the admin.
    const grace = demo.users.tenant;
    if (grace) {
      const files = [];
      for (let i = 0; i < 18; i += 1) {
        const pdf = i % 3 === 2;
        files.push(pdf
          ? { name: `statement-${i + 1}.pdf`, type: 'application/pdf', kind: 'document', bytes: tinyPdf(`Statement ${i + 1} for Westlands Court C7`) }
          : { name: `photo-${i + 1}.png`, type: 'image/png', kind: 'image', bytes: gradientPng(96, 72, [0, 137, 123], [200 - i * 5, 230, 201]) });
      }
      for (let i = 0; i < 70; i += 1) {
        const [who, line] = GRACE_LINES[i % GRACE_LINES.length];
        const from = who === 'tenant' ? grace : admin;
        const to = from === grace ? admin : grace;
        const at = minutesAgo((70 - i) * 180 + 30);
        // The admin has read all but Grace's last four; Grace read everything up to the last day.
        const read = from === grace ? i < 64 : i < 66;
        const attachment = i % 4 === 1 && files.length ? files.shift() : null;
        direct(from, to, line, at, read, attachment);
      }
    }

    // The administrator's other direct conversations: staff, landlords and tenants, 45 in all with Grace's.
    const partners = [
      ...(demo.users.staff ? [demo.users.staff] : []), ...(demo.users.landlord ? [demo.users.landlord] : []),
      ...staffUsers.slice(0, 14), ...landlordUsers.slice(0, 12), ...tenantUsers.slice(0, 16),
    ].slice(0, 44);
    partners.forEach((partner, p) => {
      const count = 2 + (p % 5);
      for (let k = 0; k < count; k += 1) {
        const fromAdmin = (k + p) % 2 === 0;
        const at = minutesAgo(60 * 24 * (p + 1) + (count - k) * 37);
        const last = k === count - 1;
        direct(fromAdmin ? admin : partner, fromAdmin ? partner : admin, PERSON_LINES[(p + k) % PERSON_LINES.length], at,
          !(last && !fromAdmin && p % 3 === 0));
      }
    });

    // The landlord and the manager have conversations of their own.
    if (demo.users.landlord && demo.users.staff) {
      const peter = demo.users.landlord;
      const brian = demo.users.staff;
      ['Peter, the Westlands Court settlement is ready.', 'Thank you Brian, when will it reach my account?',
        'By Friday through KCB.', 'Perfect.'].forEach((text, k) => {
        direct(k % 2 ? peter : brian, k % 2 ? brian : peter, text, minutesAgo(60 * 30 - k * 20), k < 3);
      });
      tenantUsers.slice(16, 20).forEach((t, k) => {
        direct(t, brian, 'Hello, I have a question about my deposit.', minutesAgo(60 * (10 + k)), false);
        direct(brian, t, 'Sure, what would you like to know?', minutesAgo(60 * (10 + k) - 15), true);
      });
    }

    // 24 groups of the administrator; "Agency Announcements" holds 45 members.
    const everyone = [admin, ...(grace ? [grace] : []), ...partners];
    const groupIds = insert('chat_groups', GROUP_NAMES.map((name, g) => ({
      agent_id: agentId, name, created_by: admin, created_at: minutesAgo(60 * 24 * (60 - g)),
    })));
    const members = [];
    const groupMembers = new Map();
    const announcements = groupIds[GROUP_NAMES.indexOf('Agency Announcements')];
    // In this one the administrator is a plain member; the manager created it.
    const committee = demo.users.staff ? groupIds[GROUP_NAMES.indexOf('Service Charge Committee')] : null;
    groupIds.forEach((groupId, g) => {
      const size = groupId === announcements ? 45 : 3 + (g % 6);
      const chosen = [admin, ...partners.slice(g % 20, g % 20 + size - 1)];
      for (const extra of everyone) {
        if (chosen.length >= size) break;
        if (!chosen.includes(extra)) chosen.push(extra);
      }
      if (groupId === committee && !chosen.includes(demo.users.staff)) chosen[chosen.length - 1] = demo.users.staff;
      groupMembers.set(groupId, chosen);
      const creator = groupId === committee ? demo.users.staff : admin;
      // The announcements have two admins besides their creator, so both badges show as the members page.
      const admins = groupId === announcements ? [1, 2] : [1];
      chosen.forEach((id, k) => members.push({
        group_id: groupId, user_id: id, is_admin: id === creator || admins.includes(k) ? 1 : 0,
        is_creator: id === creator ? 1 : 0, joined_at: minutesAgo(60 * 24 * (60 - g)),
      }));
    });
    if (committee) db.prepare('UPDATE chat_groups SET created_by = ? WHERE id = ?').run(demo.users.staff, committee);
    // The landlord's and the manager's own group.
    if (demo.users.landlord && demo.users.staff) {
      const [ownersGroup] = insert('chat_groups', [{ agent_id: agentId, name: 'Kamau Holdings Owners', created_by: demo.users.staff, created_at: minutesAgo(60 * 24 * 5) }]);
      const chosen = [demo.users.staff, demo.users.landlord, ...tenantUsers.slice(16, 18)];
      groupMembers.set(ownersGroup, chosen);
      chosen.forEach((id, k) => members.push({ group_id: ownersGroup, user_id: id, is_admin: k === 0 ? 1 : 0, is_creator: k === 0 ? 1 : 0, joined_at: minutesAgo(60 * 24 * 5) }));
    }
    insert('chat_group_members', members);
    for (const [groupId, chosen] of groupMembers) {
      const lines = 2 + (groupId % 4);
      for (let k = 0; k < lines; k += 1) {
        const sender = chosen[(k + groupId) % chosen.length];
        const at = minutesAgo(60 * (groupId % 24) * 3 + (lines - k) * 11 + 5);
        let readers = chosen.filter((id) => id !== sender && (k < lines - 1 || id !== admin || groupId % 2 === 0));
        // The announcements' latest line: read by 16 so far.
        if (groupId === announcements && k === lines - 1) readers = readers.slice(0, 16);
        say({ chat_type: 'group', group_id: groupId, sender_id: sender, message_text: GROUP_LINES[(groupId + k) % GROUP_LINES.length],
          created_at: at, reads: readers.map((id) => ({ user_id: id, read_at: new Date(Date.parse(at) + 60_000).toISOString() })) });
      }
    }

    messages.sort((a, b) => (a.created_at < b.created_at ? -1 : a.created_at > b.created_at ? 1 : 0));
    const objects = db.prepare('INSERT INTO objects (key, content_type, bytes, created_at) VALUES (?, ?, ?, ?)');
    let fileNo = 0;
    for (const m of messages) {
      const [id] = insert('chat_messages', [{
        agent_id: agentId, chat_type: m.chat_type, group_id: m.group_id ?? null, sender_id: m.sender_id,
        recipient_id: m.recipient_id ?? null, message_text: m.message_text, created_at: m.created_at,
      }]);
      if (m.reads.length) insert('chat_reads', m.reads.map((r) => ({ message_id: id, ...r })));
      if (m.attachment) {
        fileNo += 1;
        const key = `chat/${agentId}/seed/${String(fileNo).padStart(4, '0')}-${m.attachment.name}`;
        objects.run(key, m.attachment.type, m.attachment.bytes, m.created_at);
        insert('chat_attachments', [{ message_id: id, object_key: key, file_name: m.attachment.name, file_type: m.attachment.type,
          kind: m.attachment.kind, file_size: m.attachment.bytes.length }]);
      }
    }

    // One partner blocked the administrator; the administrator blocked another.
    const blockers = landlordUsers.slice(10, 12);
    if (blockers.length === 2) {
      insert('chat_blocks', [
        { blocker_id: blockers[0], blocked_id: admin, created_at: minutesAgo(60 * 24 * 3) },
        { blocker_id: admin, blocked_id: blockers[1], created_at: minutesAgo(60 * 24 * 2) },
      ]);
    }
  },
});
