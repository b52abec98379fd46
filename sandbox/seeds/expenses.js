'use strict';

const { defineSeed } = require('../lib/seed');
const { restateBankLedger } = require('../lib/bank_ledger');
const { cashBalance, restateCashLedger } = require('../lib/ledger');

// The agency's expense categories and fourteen months of general expenses:
// a third unpaid, a sixth paid in part, the rest paid in full from one of the
// active accounts (with the transfer's reference) or from the office cash box
// (with an M-Pesa or receipt code). Every payment has its row in the bank or
// cash ledger, and the cash box gets a float top-up so enough stays in hand.
// Beside them, for the overview and the details page: an expense on each of
// the last fourteen days, a few in each of the four years before this one
// (paid by bank transfer before the bank book was kept, one of them overpaid
// by KES 50), part-paid expenses paid in two steps (cash, then a bank
// account), expenses for maintenance requests, and edited ones.
const CATEGORIES = [
  ['Caretaker & Cleaning Wages', 'Monthly wages of the caretakers and cleaners on site.', 18000, 85000],
  ['Security Guards', 'Guard company invoices and night patrols.', 30000, 120000],
  ['Garbage Collection', null, 1200, 9000],
  ['Water Bowsers', 'Water deliveries while the county supply is cut.', 6000, 28000],
  ['Common-Area Electricity Tokens', 'Prepaid tokens for stairways, gates and security lights.', 1500, 12000],
  ['Borehole & Pump Repairs', 'Pump servicing, motor rewinds and borehole flushing.', 15000, 180000],
  ['Painting', null, 20000, 160000],
  ['County Land Rates', 'Annual land rates paid to the county governments.', 45000, 240000],
  ['Legal Fees', 'Advocates\' fees for leases, evictions and title work.', 25000, 150000],
  ['Listing Adverts', 'Property portal and newspaper listings (no longer used).', 2000, 15000, { is_active: 0 }],
  ['Bank Charges', null, 1200, 3500],
];
const WHAT = {
  'Caretaker & Cleaning Wages': ['Caretaker wages', 'Cleaners\' wages', 'Caretaker and cleaner wages'],
  'Security Guards': ['Security guard services', 'Night patrol services', 'Gate guards'],
  'Garbage Collection': ['Garbage collection', 'Skip hire and garbage removal'],
  'Water Bowsers': ['Water bowser delivery', 'Emergency water bowsers'],
  'Common-Area Electricity Tokens': ['Electricity tokens for common areas', 'Security lights tokens'],
  'Borehole & Pump Repairs': ['Borehole pump repair', 'Pump motor rewinding', 'Borehole flushing'],
  Painting: ['Repainting of stairways', 'Exterior repainting', 'Repainting of vacant units'],
  'County Land Rates': ['County land rates'],
  'Legal Fees': ['Lease drafting fees', 'Eviction proceedings', 'Title search and transfer'],
  'Listing Adverts': ['Listing adverts for vacant units'],
  'Bank Charges': ['Monthly bank charges', 'RTGS transfer charges'],
};
const PAID_ACCOUNTS = ['Makao Homes Collections', 'Makao Homes Operations', 'Makao Homes Petty Cash', 'Makao Homes Corporate'];
const COUNT = 64;
const CODE_LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ0123456789';
// An M-Pesa confirmation code: ten capitals and digits.
const mpesaCode = (kit) => `Q${kit.pick(['K', 'L', 'M'])}${Array.from({ length: 8 }, () => CODE_LETTERS[kit.int(0, CODE_LETTERS.length - 1)]).join('')}`;

module.exports = defineSeed({
  name: 'expenses',
  after: ['bank-accounts', 'bank-transactions', 'cash-ledger', 'properties', 'staff', 'maintenance'],
  schema: `
    CREATE TABLE expense_categories (
      id          INTEGER PRIMARY KEY,
      agent_id    INTEGER NOT NULL REFERENCES agencies(id),
      name        TEXT NOT NULL,
      description TEXT,
      is_active   INTEGER NOT NULL DEFAULT 1,
      created_at  TEXT NOT NULL,
      updated_at  TEXT,
      deleted_at  TEXT
    );
    CREATE TABLE general_expenses (
      id                INTEGER PRIMARY KEY,
      agent_id          INTEGER NOT NULL REFERENCES agencies(id),
      category_id       INTEGER NOT NULL REFERENCES expense_categories(id),
      amount            REAL NOT NULL,
      description       TEXT NOT NULL,
      expense_date      TEXT NOT NULL,
      receipt_number    TEXT,
      payment_method    TEXT,
      reference_type    TEXT,
      reference_id      INTEGER,
      paid              INTEGER NOT NULL DEFAULT 0,
      paid_date         TEXT,
      paid_amount       REAL NOT NULL DEFAULT 0,
      bank_account_id   INTEGER REFERENCES bank_accounts(id),
      payment_reference TEXT,
      notes             TEXT,
      created_by        INTEGER REFERENCES users(id),
      updated_by        INTEGER REFERENCES users(id),
      created_at        TEXT NOT NULL,
      updated_at        TEXT,
      deleted_at        TEXT
    );
    CREATE INDEX general_expenses_by_date ON general_expenses (agent_id, expense_date);
  `,
  run({ db, insert, kit, demo, now }) {
    const agentId = demo.agentId;
    if (!agentId) return;
    const stamp = kit.at(-60 * 24 * 430);
    const categoryIds = insert('expense_categories', CATEGORIES.map(([name, description, , , extra]) => ({
      agent_id: agentId, name, description, is_active: 1, created_at: stamp, updated_at: stamp, ...(extra || {}),
    })));
    const categories = CATEGORIES.map(([name, , min, max], i) => ({ id: categoryIds[i], name, min, max }));
    const properties = db.prepare("SELECT id, name FROM properties WHERE agent_id = ? ORDER BY id LIMIT 12").all(agentId);
    const accounts = PAID_ACCOUNTS.map((name) => db.prepare('SELECT * FROM bank_accounts WHERE agent_id = ? AND account_name = ? AND is_active = 1')
      .get(agentId, name)).filter(Boolean);
    // Amina, Brian and an accountant of the staff seed (Kibet Nyaga when there is one).
    const third = db.prepare(`SELECT u.id FROM users u WHERE u.agent_id = ? AND u.first_name = 'Kibet' AND u.last_name = 'Nyaga'`).get(agentId)
      || db.prepare(`SELECT u.id FROM users u JOIN staff_roles sr ON sr.user_id = u.id JOIN roles r ON r.id = sr.role_id
        WHERE u.agent_id = ? AND r.role_name = 'Accountant' AND u.status = 'active' ORDER BY u.id LIMIT 1`).get(agentId);
    const creators = [demo.users.admin, demo.users.staff, third && third.id].filter(Boolean);
    // The oldest cash row: cash payments stay within the cash box's own book.
    const firstCash = db.prepare('SELECT MIN(created_at) AS at FROM cash_transactions WHERE agent_id = ?').get(agentId).at;
    const cashFrom = firstCash ? firstCash.slice(0, 10) : kit.day(-90);

    // A third unpaid, a sixth part-paid, the rest paid.
    const states = kit.shuffle([
      ...Array(Math.round(COUNT / 3)).fill('unpaid'),
      ...Array(Math.round(COUNT / 6)).fill('part'),
      ...Array(COUNT - Math.round(COUNT / 3) - Math.round(COUNT / 6)).fill('paid'),
    ]);
    const rows = [];
    const remaining = new Map(accounts.map((a) => [a.id, a.current_balance]));
    for (let i = 0; i < COUNT; i += 1) {
      // Spread over fourteen months, the newest today.
      const offset = -Math.round((i * 425) / (COUNT - 1));
      const category = categories[i % categories.length];
      const property = properties.length ? properties[i % properties.length] : null;
      const amount = kit.kes(category.min, category.max, category.max > 20000 ? 500 : 50);
      const expenseDate = kit.day(offset);
      const state = states[i];
      const byCash = state !== 'unpaid' && expenseDate >= cashFrom && amount <= 15000 && kit.chance(0.5);
      const paidAmount = state === 'paid' ? amount : state === 'part' ? Math.round((amount * kit.int(30, 70)) / 100 / 100) * 100 : 0;
      let account = null;
      if (state !== 'unpaid' && !byCash && accounts.length) {
        // An account that keeps at least half of what it held (the landlords'
        // payouts come out of Operations too); the petty cash account only the small ones.
        const choices = accounts.filter((a) => remaining.get(a.id) - paidAmount >= Math.max(20000, a.current_balance / 2)
          && (a.account_name !== 'Makao Homes Petty Cash' || paidAmount <= 5000));
        account = choices.length ? kit.pick(choices) : accounts[0];
        remaining.set(account.id, remaining.get(account.id) - paidAmount);
      }
      const paidDate = state === 'unpaid' ? null : kit.day(Math.min(0, offset + kit.int(0, 5)));
      const reference = byCash
        ? (kit.chance(0.6) ? mpesaCode(kit) : kit.code('RCT', 4000 + i))
        : account ? `FT${expenseDate.replace(/-/g, '').slice(2)}${kit.int(1000, 9999)}` : null;
      const what = kit.pick(WHAT[category.name]);
      rows.push({
        agent_id: agentId, category_id: category.id, amount,
        description: property && category.name !== 'Bank Charges' ? `${what} - ${property.name}` : what,
        expense_date: expenseDate, receipt_number: kit.chance(0.8) ? kit.code('EXP', 1000 + i, 5) : null,
        payment_method: state === 'unpaid' ? null : byCash ? 'cash' : 'bank',
        reference_type: property && category.name !== 'Bank Charges' ? 'property' : null,
        reference_id: property && category.name !== 'Bank Charges' ? property.id : null,
        paid: state === 'paid' ? 1 : 0, paid_date: paidDate, paid_amount: paidAmount,
        bank_account_id: account ? account.id : null, payment_reference: state === 'unpaid' ? null : reference,
        created_by: creators[i % creators.length] || null,
        created_at: `${expenseDate}T0${kit.int(6, 9)}:${String(kit.int(10, 59))}:00.000Z`,
        updated_at: `${paidDate || expenseDate}T10:00:00.000Z`,
      });
    }
    // One expense on each of the last fourteen days that has none yet: small
    // ones, every other one unpaid, the rest paid from the cash box.
    const kinds = categories.filter((c) => c.name !== 'Listing Adverts' && c.max <= 30000);
    const days = new Set(rows.map((r) => r.expense_date));
    for (let d = 0; d < 14; d += 1) {
      const expenseDate = kit.day(-d);
      if (days.has(expenseDate)) continue;
      const category = kinds[d % kinds.length];
      const amount = kit.kes(category.min, Math.min(category.max, 8000), 50);
      const paid = d % 2 === 1 && expenseDate >= cashFrom;
      const n = rows.length;
      rows.push({
        agent_id: agentId, category_id: category.id, amount, description: kit.pick(WHAT[category.name]), expense_date: expenseDate,
        receipt_number: kit.code('EXP', 1000 + n, 5), payment_method: paid ? 'cash' : null, paid: paid ? 1 : 0,
        paid_date: paid ? expenseDate : null, paid_amount: paid ? amount : 0, payment_reference: paid ? mpesaCode(kit) : null,
        created_by: creators[n % creators.length] || null,
        created_at: `${expenseDate}T07:${String(kit.int(10, 59))}:00.000Z`, updated_at: `${expenseDate}T10:00:00.000Z`,
      });
    }
    // The four years before this one: land rates and legal fees, paid by bank
    // transfer before the bank book was kept (no account, no ledger row), and
    // some still owed. The oldest rates were overpaid by KES 50.
    const thisYear = Number(kit.day(0).slice(0, 4));
    const legacy = categories.filter((c) => ['County Land Rates', 'Legal Fees', 'Painting'].includes(c.name));
    for (let back = 1; back <= 4; back += 1) {
      [3, 9].forEach((month, k) => {
        const category = legacy[(back + k) % legacy.length];
        const expenseDate = `${thisYear - back}-${String(month).padStart(2, '0')}-${String(10 + back).padStart(2, '0')}`;
        const amount = kit.kes(category.min, category.max, 500);
        const owed = k === 1 && back <= 2;
        const overpaid = back === 4 && k === 0;
        const paidAmount = owed ? 0 : amount + (overpaid ? 50 : 0);
        const n = rows.length;
        rows.push({
          agent_id: agentId, category_id: category.id, amount, description: kit.pick(WHAT[category.name]), expense_date: expenseDate,
          receipt_number: kit.code('EXP', 1000 + n, 5), payment_method: owed ? null : 'bank_transfer', paid: owed ? 0 : 1,
          paid_date: owed ? null : expenseDate, paid_amount: paidAmount,
          payment_reference: owed ? null : `FT${expenseDate.replace(/-/g, '').slice(2)}${kit.int(1000, 9999)}`,
          notes: overpaid ? 'Paid KES 50 over the invoice; the county keeps it as a credit.' : null,
          created_by: creators[0] || null, created_at: `${expenseDate}T08:00:00.000Z`, updated_at: `${expenseDate}T12:00:00.000Z`,
        });
      });
    }

    // Repairs asked for through maintenance requests.
    const requests = db.prepare(`SELECT id, title, requested_at FROM maintenance_requests WHERE agent_id = ?
      AND requested_at <= ? ORDER BY requested_at DESC LIMIT 2`).all(agentId, now.toISOString());
    const repairs = categories.find((c) => c.name === 'Borehole & Pump Repairs') || categories[0];
    requests.forEach((request, k) => {
      const expenseDate = request.requested_at.slice(0, 10);
      const n = rows.length;
      rows.push({
        agent_id: agentId, category_id: repairs.id, amount: kit.kes(6000, 24000, 500), description: `Repair: ${request.title}`,
        expense_date: expenseDate, receipt_number: kit.code('EXP', 1000 + n, 5), reference_type: 'maintenance_request',
        reference_id: request.id, paid: 0, paid_amount: 0, created_by: creators[k % creators.length] || null,
        created_at: `${expenseDate}T09:30:00.000Z`, updated_at: `${expenseDate}T09:30:00.000Z`,
      });
    });

    // Part-paid ones paid in two steps: from the cash box first, then from a
    // bank account (the record keeps the latest payment's method and account).
    const steps = new Map();
    const twoStep = rows.map((r, i) => i).filter((i) => {
      const r = rows[i];
      return !r.paid && r.paid_amount > 0 && r.payment_method === 'bank' && r.paid_amount >= 1000
        && r.expense_date >= cashFrom && r.paid_date < kit.day(0);
    }).slice(0, 2);
    for (const i of twoStep) {
      const r = rows[i];
      const cash = Math.round(r.paid_amount / 2 / 100) * 100;
      steps.set(i, [
        { method: 'cash', amount: cash, day: r.expense_date, reference: mpesaCode(kit) },
        { method: 'bank', amount: r.paid_amount - cash, day: r.paid_date, account: r.bank_account_id },
      ]);
    }
    // Edited after they were recorded, by someone else than their author.
    rows.forEach((r, i) => {
      if (!r.paid_amount && i % 5 === 2 && creators.length > 1) {
        r.updated_by = creators[(creators.indexOf(r.created_by) + 1) % creators.length];
        r.updated_at = `${r.expense_date}T15:20:00.000Z`;
      }
    });
    const ids = insert('general_expenses', rows);

    // Each payment's ledger row, on its day.
    const nowIso = now.toISOString();
    const at = (day, hour) => {
      const iso = `${day}T${String(hour).padStart(2, '0')}:15:00.000Z`;
      return iso < nowIso ? iso : new Date(now.getTime() - 5 * 60_000).toISOString();
    };
    const touched = new Map();
    const cashRows = [];
    rows.forEach((e, i) => {
      // Paid before the books were kept: no ledger row.
      if (!e.paid_amount || e.payment_method === 'bank_transfer') return;
      const text = `Expense: ${e.description}`;
      const payments = steps.get(i)
        || [{ method: e.payment_method, amount: e.paid_amount, day: e.paid_date, account: e.bank_account_id }];
      for (const pay of payments) {
        if (pay.method === 'bank') {
          const account = accounts.find((a) => a.id === pay.account);
          touched.set(account.id, (touched.get(account.id) || 0) + pay.amount);
          insert('bank_transactions', [{ agent_id: agentId, bank_account_id: account.id, transaction_type: 'debit', amount: pay.amount,
            running_balance: 0, description: text, reference_type: 'expense', reference_id: ids[i],
            transaction_date: at(pay.day, 9), created_by: e.created_by, created_at: at(pay.day, 9) }]);
        } else {
          cashRows.push({ agent_id: agentId, transaction_type: 'debit', amount: pay.amount, balance_after: 0, description: text,
            reference_type: 'expense', reference_id: String(ids[i]), recorded_by: e.created_by, created_at: at(pay.day, 11) });
        }
      }
    });
    for (const [accountId, spent] of touched) {
      db.prepare('UPDATE bank_accounts SET current_balance = ROUND(current_balance - ?, 2) WHERE id = ?').run(spent, accountId);
      restateBankLedger(db, accountId);
    }
    if (cashRows.length) {
      // A float top-up before the first cash payment covers them all, so the
      // box never dips below what it held, and leaves at least KES 25,000 in hand.
      const spent = cashRows.reduce((s, r) => s + r.amount, 0);
      const inHand = cashBalance(db, agentId);
      const topUp = Math.ceil((spent + Math.max(0, 25500 - inHand)) / 1000) * 1000;
      const first = cashRows.map((r) => r.created_at).sort()[0];
      const before = new Date(Date.parse(first) - 60 * 60_000).toISOString();
      if (topUp > 0) {
        cashRows.push({ agent_id: agentId, transaction_type: 'adjustment', amount: topUp, balance_after: 0,
          description: 'Float top-up from the main account for expenses', reference_type: 'adjustment',
          recorded_by: demo.users.admin || null, created_at: before });
      }
      insert('cash_transactions', cashRows);
      restateCashLedger(db, agentId);
    }
  },
});
