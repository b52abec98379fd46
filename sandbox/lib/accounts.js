'use strict';

const { HttpError } = require('./http');
const { hashPassword } = require('./secrets');

// Sign-in accounts and the agency records they belong to (landlords, tenants).

const RECORDS = ['landlords', 'tenants'];
const IDENT = /^[a-z_]+$/;

// Whether an e-mail is held by a sign-in account (but `exceptUser`) or by a
// record of the `records` table (but `exceptRecord`). Letter case does not count.
function emailTaken(db, email, { records = null, exceptUser = null, exceptRecord = null } = {}) {
  if (records !== null && !RECORDS.includes(records)) throw new Error(`emailTaken: unknown records ${records}`);
  if (db.prepare('SELECT 1 FROM users WHERE email = ? COLLATE NOCASE AND id IS NOT ?').get(email, exceptUser)) return true;
  return records !== null
    && Boolean(db.prepare(`SELECT 1 FROM ${records} WHERE email = ? COLLATE NOCASE AND id IS NOT ?`).get(email, exceptRecord));
}

// Phone numbers are stored in the "254..." form; "07..." and "+254..." sign in too.
function kenyanPhone(text) {
  const digits = text.replace(/[\s-]/g, '');
  if (/^0[17]\d{8}$/.test(digits)) return `254${digits.slice(1)}`;
  if (/^\+254\d{9}$/.test(digits)) return digits.slice(1);
  return digits;
}

// Whether a phone number, in any of its forms, is held by a sign-in account
// other than `exceptUser`: a phone signs in to one account only.
function phoneTaken(db, phone, { exceptUser = null } = {}) {
  if (typeof phone !== 'string' || phone.trim() === '') return false;
  const wanted = kenyanPhone(phone);
  return db.prepare('SELECT phone FROM users WHERE phone IS NOT NULL AND id IS NOT ?').all(exceptUser)
    .some((u) => kenyanPhone(String(u.phone)) === wanted);
}

// Refuses a phone number another sign-in account holds (409).
function refuseTakenPhone(db, phone, options) {
  if (phoneTaken(db, phone, options)) throw new HttpError(409, 'A user with this phone number already exists');
}

// The agency's next code of a kind, one above its highest: "TNT-0043", "LL-0006", "PRP-0046".
function nextCode(db, { table, column, prefix, agentId, width = 4 }) {
  if (!IDENT.test(table) || !IDENT.test(column)) throw new Error('nextCode: bad table or column');
  const rows = db.prepare(`SELECT ${column} AS code FROM ${table} WHERE agent_id = ? AND ${column} LIKE ?`).all(agentId, `${prefix}-%`);
  const top = rows.reduce((m, r) => Math.max(m, Number.parseInt(r.code.slice(prefix.length + 1), 10) || 0), 0);
  return `${prefix}-${String(top + 1).padStart(width, '0')}`;
}

// Creates a sign-in account with the record it belongs to, in one transaction:
// the e-mail must be free (checked again inside, against a create running at
// the same time), the record gets the next code, and `user(code)` gives the
// account's own columns. `record(userId, code, stamp)` inserts the record and
// answers its id. Refuses a taken e-mail or phone number with 409.
async function createUserAccount(db, { agentId, userType, email, phone, password, records, code, user, record }) {
  const taken = () => {
    if (emailTaken(db, email, { records })) throw new HttpError(409, 'A user with this email already exists');
    refuseTakenPhone(db, phone);
  };
  taken();
  const hash = await hashPassword(password);
  const stamp = new Date().toISOString();
  return db.transaction(() => {
    taken();
    const next = nextCode(db, { ...code, agentId });
    const row = { agent_id: agentId, user_type: userType, email, phone, status: 'active', password_hash: hash, ...user(next),
      created_at: stamp, updated_at: stamp };
    const cols = Object.keys(row);
    if (!cols.every((c) => IDENT.test(c))) throw new Error('createUserAccount: bad column');
    const userId = Number(db.prepare(`INSERT INTO users (${cols.join(', ')}) VALUES (${cols.map(() => '?').join(', ')})`)
      .run(...cols.map((c) => (row[c] === undefined ? null : row[c]))).lastInsertRowid);
    return record(userId, next, stamp);
  })();
}

module.exports = { emailTaken, kenyanPhone, phoneTaken, refuseTakenPhone, nextCode, createUserAccount };
