'use strict';

const { defineSeed } = require('../lib/seed');

// The agency's support queue: 48 tickets from tenants and landlords of its
// Nairobi and Mombasa properties, in every status (a few legacy "closed" and
// "in_progress" ones, a few with a category but no request type), about half
// assigned to staff, some reassigned with their history, and threads of 0 to
// 12 messages. Grace Achieng's and Peter Kamau's tickets are among them.

const SCHEMA = `
CREATE TABLE support_requests (
  id                   INTEGER PRIMARY KEY,
  agent_id             INTEGER NOT NULL REFERENCES agencies(id),
  ticket_code          TEXT NOT NULL,
  requester_user_id    INTEGER REFERENCES users(id),
  user_type            TEXT NOT NULL CHECK (user_type IN ('tenant', 'landlord')),
  tenant_id            INTEGER REFERENCES tenants(id),
  landlord_id          INTEGER REFERENCES landlords(id),
  subject              TEXT NOT NULL,
  request_type         TEXT,
  category             TEXT,
  priority             TEXT NOT NULL DEFAULT 'medium',
  status               TEXT NOT NULL DEFAULT 'pending',
  description          TEXT,
  resolution_notes     TEXT,
  created_at           TEXT NOT NULL,
  updated_at           TEXT NOT NULL,
  resolved_at          TEXT,
  closed_at            TEXT,
  assigned_to_staff_id INTEGER REFERENCES users(id),
  assigned_by_staff_id INTEGER REFERENCES users(id),
  assigned_at          TEXT,
  assignment_notes     TEXT,
  last_replied_at      TEXT,
  metadata             TEXT
);
CREATE TABLE support_messages (
  id             INTEGER PRIMARY KEY,
  request_id     INTEGER NOT NULL REFERENCES support_requests(id),
  sender_type    TEXT NOT NULL,
  sender_user_id INTEGER REFERENCES users(id),
  sender_name    TEXT,
  message        TEXT NOT NULL,
  created_at     TEXT NOT NULL
);
CREATE TABLE support_assignments (
  id                   INTEGER PRIMARY KEY,
  request_id           INTEGER NOT NULL REFERENCES support_requests(id),
  agent_id             INTEGER NOT NULL REFERENCES agencies(id),
  from_staff_id        INTEGER REFERENCES users(id),
  to_staff_id          INTEGER NOT NULL REFERENCES users(id),
  assigned_by_staff_id INTEGER REFERENCES users(id),
  notes                TEXT,
  created_at           TEXT NOT NULL
);
`;

const STATUSES = ['pending', 'pending', 'in_review', 'in_review', 'resolved', 'rejected'];
const PRIORITIES = ['low', 'medium', 'medium', 'high', 'urgent'];

// [request type, subject, description, the requester's lines, the agency's lines]
const TENANT_TOPICS = [
  ['dispute', 'Deposit deduction dispute', 'KES 45,000 was deducted from my deposit for repainting. The walls were repainted when I moved in and I have the photos.',
    ['I have attached the move-in photos of the living room.', 'The inspection report does not mention any damage.', 'Can we meet at the office on Friday?'],
    ['We have received your photos and passed them to the inspection officer.', 'The landlord has agreed to review the KES 45,000 deduction.', 'Friday at 10 am works for us.']],
  ['relocation', 'Move from Westlands Court C7 to a two-bedroom unit', 'My family is growing and I would like to move from C7 to a two-bedroom unit in the same building when my lease renews.',
    ['Is there a two-bedroom unit free on a lower floor?', 'I can pay the difference in deposit in two instalments.'],
    ['Two two-bedroom units free up next month, B2 and D4.', 'The deposit difference can be paid in two instalments.']],
  ['dispute', 'Water bill query', 'My water bill for last month is three times the usual amount. I paid KES 2,350 by M-Pesa, code QK7H3X91LM, and it still shows as unpaid.',
    ['The M-Pesa code is QK7H3X91LM, paid on the 3rd.', 'The meter reading on the bill is higher than the meter shows.'],
    ['We found the M-Pesa payment QK7H3X91LM and matched it to your bill.', 'The caretaker will read the meter again tomorrow.']],
  ['other', 'Gate access card not working', 'The access card for the main gate stopped working on Monday.', ['I have to call the guard every evening.'], ['A new card is ready at the office.']],
  ['other', 'Noise from the unit above', 'There has been loud music from the unit above after midnight most weekends.', ['It happened again on Saturday.'], ['We have written to the tenant of the unit above.']],
  ['dispute', 'Late payment penalty charged in error', 'I was charged a late payment penalty although I paid rent on the 4th.', ['My bank statement shows the transfer on the 4th.'], ['The penalty has been reversed.']],
];
const LANDLORD_TOPICS = [
  ['other', 'Monthly statement missing an expense', 'The statement for last month does not show the plumbing repair paid for my property.', ['The repair was done on the 12th.'], ['The expense was posted late; the corrected statement is attached.']],
  ['dispute', 'Settlement amount lower than expected', 'The settlement paid this month is lower than the rent collected less commission.', ['Please send the breakdown.'], ['The breakdown is in your portal; one tenant paid after the cut-off date.']],
  ['other', 'Vacant units marketing', 'Two units have been vacant for six weeks. What is being done to let them?', ['Can we lower the rent for the first three months?'], ['We have listed both units and scheduled viewings this week.']],
  ['relocation', 'Tenant asks to move between my properties', 'A tenant wants to move to one of my other properties. Please advise on the deposit transfer.', ['The tenant is in good standing.'], ['We can transfer the deposit once the new lease is signed.']],
];
const CATEGORY_ONLY = ['billing', 'maintenance', 'relocation'];

module.exports = defineSeed({
  name: 'support-tickets',
  after: ['unit-occupancy', 'staff', 'landlords', 'properties', 'tenants'],
  schema: SCHEMA,
  run({ db, insert, kit, demo }) {
    if (!demo.agentId) return;
    const agentId = demo.agentId;
    const tenants = db.prepare(`SELECT t.id, t.user_id, t.first_name || COALESCE(' ' || t.last_name, '') AS name, p.name AS property, u.unit_label
        FROM tenants t JOIN leases l ON l.tenant_id = t.id AND l.status = 'active'
        JOIN properties p ON p.id = l.property_id JOIN units u ON u.id = l.unit_id
        WHERE t.agent_id = ? AND p.town IN ('Nairobi', 'Mombasa') ORDER BY t.id`).all(agentId);
    const landlords = db.prepare(`SELECT DISTINCT ll.id, ll.user_id, COALESCE(ll.contact_name, ll.company_name) AS name
        FROM landlords ll JOIN properties p ON p.landlord_id = ll.id
        WHERE ll.agent_id = ? AND p.town IN ('Nairobi', 'Mombasa') ORDER BY ll.id`).all(agentId);
    const staffOf = (id) => db.prepare(`SELECT id, first_name || ' ' || last_name AS name FROM users WHERE id = ?`).get(id);
    const admin = demo.users.admin ? staffOf(demo.users.admin) : null;
    const brian = demo.users.staff ? staffOf(demo.users.staff) : null;
    const others = db.prepare(`SELECT id, first_name || ' ' || last_name AS name FROM users
        WHERE agent_id = ? AND user_type = 'agent_staff' AND status = 'active' AND first_name IS NOT NULL AND last_name IS NOT NULL
        AND id NOT IN (?, ?) ORDER BY id LIMIT 3`).all(agentId, demo.users.admin ?? -1, demo.users.staff ?? -1);
    const staff = [admin, brian, ...others].filter(Boolean);
    if (!tenants.length || !landlords.length || !staff.length) return;

    const grace = tenants.find((t) => t.user_id && t.user_id === demo.users.tenant);
    const peter = landlords.find((l) => l.user_id && l.user_id === demo.users.landlord);
    const minute = 60_000;
    const now = Date.parse(kit.at(0));
    const iso = (ms) => new Date(ms).toISOString();

    for (let i = 0; i < 48; i += 1) {
      const fromLandlord = i % 4 === 3;
      // Grace raises the first three tenant topics, Peter the first two landlord ones.
      const tenant = !fromLandlord ? (i < 6 && grace ? grace : tenants[(i * 7) % tenants.length]) : null;
      const landlord = fromLandlord ? (i < 8 && peter ? peter : landlords[i % landlords.length]) : null;
      const topics = fromLandlord ? LANDLORD_TOPICS : TENANT_TOPICS;
      const [type, subjectBase, description, theirs, ours] = fromLandlord
        ? topics[Math.floor(i / 4) % topics.length]
        : topics[(i - Math.floor(i / 4)) % topics.length];
      let subject = subjectBase;
      if (peter && landlord === peter && i === 3) subject = 'Kilimani Heights service charge statement';
      if (peter && landlord === peter && i === 7) subject = 'Westlands Court unit C7 repainting cost';
      let status = STATUSES[i % STATUSES.length];
      if (i === 17 || i === 41) status = 'closed';
      if (i === 22 || i === 33) status = 'in_progress';
      const categoryOnly = i === 9 || i === 26 || i === 38;
      const createdMs = now - (48 - i) * 36 * 60 * minute - kit.int(0, 600) * minute;
      const assigned = i % 2 === 0 && status !== 'pending' ? true : i % 5 === 0;
      const first = staff[i % staff.length];
      const reassigned = assigned && staff.length > 1 && i % 6 === 0;
      const second = reassigned ? staff[(i + 1) % staff.length] : null;
      const holder = second || (assigned ? first : null);
      const code = kit.code('SUP', 1001 + i);
      const messageCount = i % 13;
      const requesterName = tenant ? tenant.name : landlord.name;
      const requesterUser = tenant ? tenant.user_id : landlord.user_id;
      const resolved = status === 'resolved' || status === 'closed';

      const [requestId] = insert('support_requests', [{
        agent_id: agentId, ticket_code: code, requester_user_id: requesterUser ?? null, user_type: tenant ? 'tenant' : 'landlord',
        tenant_id: tenant ? tenant.id : null, landlord_id: landlord ? landlord.id : null,
        subject: tenant && subject.includes('Westlands Court C7') && tenant !== grace ? `Move from ${tenant.property} ${tenant.unit_label} to a two-bedroom unit` : subject,
        request_type: categoryOnly ? null : type, category: categoryOnly ? CATEGORY_ONLY[i % CATEGORY_ONLY.length] : null,
        priority: PRIORITIES[i % PRIORITIES.length], status, description,
        resolution_notes: resolved ? 'Resolved with the requester; see the thread.' : status === 'rejected' ? 'Outside the lease terms.' : null,
        created_at: iso(createdMs), updated_at: iso(createdMs + 90 * minute),
        resolved_at: resolved ? iso(createdMs + 30 * 60 * minute) : null, closed_at: status === 'closed' ? iso(createdMs + 31 * 60 * minute) : null,
        assigned_to_staff_id: holder ? holder.id : null, assigned_by_staff_id: holder && admin ? admin.id : null,
        assigned_at: holder ? iso(createdMs + (reassigned ? 240 : 60) * minute) : null,
        assignment_notes: holder ? (reassigned ? 'Moved to the officer of the property.' : 'Please follow up with the requester.') : null,
        last_replied_at: null,
      }]);
      if (assigned) {
        insert('support_assignments', [{ request_id: requestId, agent_id: agentId, from_staff_id: null, to_staff_id: first.id,
          assigned_by_staff_id: admin ? admin.id : null, notes: 'Please follow up with the requester.', created_at: iso(createdMs + 60 * minute) }]);
      }
      if (reassigned) {
        insert('support_assignments', [{ request_id: requestId, agent_id: agentId, from_staff_id: first.id, to_staff_id: second.id,
          assigned_by_staff_id: admin ? admin.id : null, notes: 'Moved to the officer of the property.', created_at: iso(createdMs + 240 * minute) }]);
      }
      let at = createdMs + 20 * minute;
      let lastStaffReply = null;
      const responder = holder || staff[0];
      for (let m = 0; m < messageCount; m += 1) {
        const fromStaff = m % 2 === 1;
        const lines = fromStaff ? ours : theirs;
        at += kit.int(15, 400) * minute;
        if (at > now) at = now - (messageCount - m) * minute;
        insert('support_messages', [{ request_id: requestId, sender_type: fromStaff ? 'staff' : (tenant ? 'tenant' : 'landlord'),
          sender_user_id: fromStaff ? responder.id : requesterUser ?? null, sender_name: fromStaff ? responder.name : requesterName,
          message: lines[Math.floor(m / 2) % lines.length], created_at: iso(at) }]);
        if (fromStaff) lastStaffReply = iso(at);
      }
      if (lastStaffReply) db.prepare('UPDATE support_requests SET last_replied_at = ? WHERE id = ?').run(lastStaffReply, requestId);
    }

    // The demo tenant's and landlord's own desks: 14 tickets each (three pages
    // of five), in every status, with threads of their own.
    let code = 1049;
    const own = (who, side, list) => list.forEach(([type, subject, description, status, priority, thread, extra = {}], n) => {
      const createdMs = now - (list.length - n) * 29 * 60 * minute;
      const holder = status === 'pending' ? null : staff[n % staff.length];
      const resolved = status === 'resolved' || status === 'closed';
      const [requestId] = insert('support_requests', [{
        agent_id: agentId, ticket_code: kit.code('SUP', code++), requester_user_id: who.user_id, user_type: side,
        tenant_id: side === 'tenant' ? who.id : null, landlord_id: side === 'landlord' ? who.id : null,
        subject, request_type: extra.category ? null : type, category: extra.category || null, priority, status, description,
        resolution_notes: resolved ? 'Resolved with the requester; see the thread.' : status === 'rejected' ? 'Outside the lease terms.' : null,
        created_at: iso(createdMs), updated_at: iso(createdMs + 45 * minute),
        resolved_at: resolved ? iso(createdMs + 20 * 60 * minute) : null, closed_at: status === 'closed' ? iso(createdMs + 21 * 60 * minute) : null,
        assigned_to_staff_id: holder ? holder.id : null, assigned_by_staff_id: holder && admin ? admin.id : null,
        assigned_at: holder ? iso(createdMs + 30 * minute) : null, assignment_notes: holder ? 'Please follow up with the requester.' : null,
        last_replied_at: null, metadata: null,
      }]);
      if (holder) {
        // Every third one was moved from another officer first.
        const before = n % 3 === 0 && staff.length > 1 ? staff[(n + 1) % staff.length] : null;
        if (before) {
          insert('support_assignments', [{ request_id: requestId, agent_id: agentId, from_staff_id: null, to_staff_id: before.id,
            assigned_by_staff_id: admin ? admin.id : null, notes: 'Please follow up with the requester.', created_at: iso(createdMs + 10 * minute) }]);
        }
        insert('support_assignments', [{ request_id: requestId, agent_id: agentId, from_staff_id: before ? before.id : null, to_staff_id: holder.id,
          assigned_by_staff_id: admin ? admin.id : null, notes: before ? 'Moved to the officer of the property.' : 'Please follow up with the requester.',
          created_at: iso(createdMs + 30 * minute) }]);
      }
      const responder = holder || staff[0];
      const rows = thread.map((line, m) => {
        const fromStaff = m % 2 === 1;
        return { id: m + 1, sender_type: fromStaff ? 'staff' : side, sender_name: fromStaff ? responder.name : who.name, message: line,
          created_at: iso(createdMs + (m + 1) * 37 * minute) };
      });
      if (extra.legacy) {
        db.prepare('UPDATE support_requests SET metadata = ? WHERE id = ?').run(JSON.stringify({ messages: rows }), requestId);
        return;
      }
      let lastStaffReply = null;
      for (const m of rows) {
        insert('support_messages', [{ request_id: requestId, sender_type: m.sender_type, sender_user_id: m.sender_type === 'staff' ? responder.id : who.user_id,
          sender_name: m.sender_name, message: m.message, created_at: m.created_at }]);
        if (m.sender_type === 'staff') lastStaffReply = m.created_at;
      }
      if (lastStaffReply) db.prepare('UPDATE support_requests SET last_replied_at = ? WHERE id = ?').run(lastStaffReply, requestId);
    });
    const ask = 'Any update on this?';
    const reply = 'We are on it and will get back to you this week.';
    if (grace && grace.user_id) {
      own(grace, 'tenant', [
        ['other', 'Kitchen tap leaking', 'The kitchen tap has been dripping since the weekend.', 'pending', 'medium', []],
        ['relocation', 'Relocation from Westlands Court C7 to a larger unit', 'I would like to relocate from Westlands Court C7 to a two-bedroom unit before my lease renews in March.', 'in_review', 'high',
          ['I would like to relocate from C7 to a two-bedroom unit.', 'Thank you. Which floor would you prefer?', 'A lower floor, please; I have a young child.',
            'B2 on the first floor frees up on the 1st.', 'Can I view B2 this Saturday?', 'Saturday at 11 am is booked for you.', 'B2 is perfect. What happens to my deposit?',
            'The deposit moves to the new lease; you pay only the difference of KES 12,000.', 'Can I pay the KES 12,000 in two instalments?',
            'Yes, two instalments of KES 6,000 are fine.', 'When do I sign the new lease?', 'The new lease is ready for signing at the office on Monday.']],
        ['dispute', 'Service charge billed twice', 'The service charge of KES 3,500 appears twice on my December bill.', 'rejected', 'medium',
          ['Both charges are on the same bill.', 'The second line is the arrears from November, which was unpaid.']],
        ['other', 'Parking slot allocation', 'I have not been given a parking slot although my lease includes one.', 'resolved', 'low', ['Which slot is mine?', 'Slot 14 in the basement is yours.']],
        ['other', 'Broken window latch in the bedroom', 'The bedroom window latch is broken and the window does not close.', 'closed', 'high', ['The latch broke on Tuesday.', 'The caretaker replaced it on Wednesday.']],
        ['dispute', 'Garbage collection fee', 'I am charged a garbage fee although the county collects it.', 'in_progress', 'low', [ask, reply]],
        ['other', 'Intercom not working', 'The intercom to the gate does not ring in my unit.', 'pending', 'urgent', [ask]],
        ['other', 'Old request about the lift', 'The lift stopped between floors last year.', 'resolved', 'medium', ['The lift stopped again.', 'The lift company serviced it.'], { legacy: true }],
        ['other', 'Borehole water colour', 'The water from the borehole has been brown this week.', 'in_review', 'high', [ask, reply, 'It is still brown today.'], { category: 'maintenance' }],
      ]);
    }
    if (peter && peter.user_id) {
      own(peter, 'landlord', [
        ['dispute', 'Late landlord settlement of KES 1,245,000', 'The November settlement of KES 1,245,000 for Kilimani Heights has not reached my account.', 'in_review', 'urgent',
          ['The settlement was due on the 5th.', 'The bank transfer was sent on the 7th; the reference is on its way.', 'It has still not arrived.']],
        ['other', 'Leaking roof at Kilimani Heights', 'Tenants on the top floor of Kilimani Heights report a leaking roof after the rains.', 'pending', 'high', ['Three units are affected.']],
        ['other', 'Westlands Court security guard schedule', 'I would like the night guard schedule for Westlands Court.', 'resolved', 'low', ['Please share the roster.', 'The roster is attached to your statement.']],
        ['dispute', 'Commission charged on unpaid rent', 'Commission was charged on rent that the tenant of Kilimani Heights A3 did not pay.', 'rejected', 'medium',
          ['The tenant of A3 paid nothing in October.', 'The commission is on the rent invoiced, as the management agreement says.']],
        ['other', 'Westlands Court repainting quote', 'Please send the repainting quote for the Westlands Court stairwell.', 'pending', 'medium', []],
        ['relocation', 'Tenant move between Kilimani Heights and Westlands Court', 'A tenant of Kilimani Heights wants a unit at Westlands Court.', 'in_progress', 'medium', [ask, reply]],
        ['other', 'Kilimani Heights borehole pump', 'The borehole pump at Kilimani Heights needs servicing.', 'closed', 'high', ['The pump is noisy.', 'The pump was serviced on Friday.']],
        ['other', 'Annual property inspection', 'When is the annual inspection of Westlands Court?', 'in_review', 'low', [ask, reply, 'Thank you.']],
        ['dispute', 'Deposit refund withheld from Westlands Court C2', 'The deposit of the C2 tenant who left was refunded in full despite damage.', 'pending', 'urgent', ['There are photos of the damage.']],
        ['other', 'Statement in PDF', 'I would like my monthly statements as PDF by e-mail.', 'resolved', 'low', ['Can you e-mail them?', 'They now go to your e-mail each month.']],
        ['other', 'Kilimani Heights water tank cleaning', 'The water tanks at Kilimani Heights are due for cleaning.', 'in_review', 'medium', [ask]],
        ['other', 'New caretaker for Westlands Court', 'The caretaker of Westlands Court is leaving at the end of the month.', 'pending', 'medium', [ask, reply], { category: 'staffing' }],
      ]);
    }
  },
});
