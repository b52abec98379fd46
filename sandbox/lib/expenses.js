'use strict';

// The agency's general expenses: the row as the client reads it, and the
// totals of a span of days that the expense reports and the financial
// overview both sum from `general_expenses` (Nairobi calendar days).

const { nairobiDate } = require('./clock');

const DAY = 86_400_000;
const dayText = (d) => d.toISOString().slice(0, 10);
const utc = (y, m, d) => new Date(Date.UTC(y, m, d));
const addDays = (d, n) => new Date(d.getTime() + n * DAY);
const round2 = (n) => Math.round(n * 100) / 100;

const EXPENSE_FROM = `general_expenses e
  JOIN expense_categories c ON c.id = e.category_id
  LEFT JOIN agencies a ON a.id = e.agent_id
  LEFT JOIN bank_accounts ba ON ba.id = e.bank_account_id
  LEFT JOIN banks b ON b.id = ba.bank_id
  LEFT JOIN users cu ON cu.id = e.created_by
  LEFT JOIN users uu ON uu.id = e.updated_by
  LEFT JOIN properties p ON e.reference_type = 'property' AND p.id = e.reference_id
  LEFT JOIN maintenance_requests m ON e.reference_type = 'maintenance_request' AND m.id = e.reference_id`;
const EXPENSE_COLUMNS = `e.*, c.name AS category_name, a.name AS agent_name, ba.account_name AS bank_account_name,
  ba.account_number AS bank_account_number, b.name AS bank_name,
  TRIM(COALESCE(cu.first_name, '') || ' ' || COALESCE(cu.last_name, '')) AS created_by_name,
  TRIM(COALESCE(uu.first_name, '') || ' ' || COALESCE(uu.last_name, '')) AS updated_by_name,
  COALESCE(p.name, m.title) AS reference_display_name`;
const EXPENSE_ORDER = 'e.expense_date DESC, e.id DESC';

const orNull = (v) => (v === undefined || v === '' ? null : v);

function expenseRow(e) {
  return {
    id: e.id, agent_id: e.agent_id, category_id: e.category_id, amount: e.amount, description: e.description,
    expense_date: e.expense_date, receipt_number: e.receipt_number, payment_method: e.payment_method,
    reference_type: e.reference_type, reference_id: e.reference_id, paid: Boolean(e.paid), paid_date: e.paid_date,
    paid_amount: e.paid_amount, pending_amount: round2(e.amount - e.paid_amount), bank_account_id: e.bank_account_id,
    payment_reference: e.payment_reference, notes: e.notes, created_at: e.created_at, updated_at: e.updated_at,
    deleted_at: e.deleted_at, created_by: e.created_by, updated_by: e.updated_by, agent_name: e.agent_name,
    created_by_name: orNull(e.created_by_name), updated_by_name: orNull(e.updated_by_name),
    reference_display_name: e.reference_display_name, category_name: e.category_name,
    bank_account_name: e.bank_account_name, bank_account_number: e.bank_account_number, bank_name: e.bank_name,
  };
}

function tableExists(db, name) {
  return Boolean(db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?").get(name));
}

// The figures of the expenses dated from `from` to `to` ("yyyy-MM-dd", both
// inclusive; none for either end: open). Pending is what remains unpaid of
// each expense (an overpaid one counts 0).
function expenseTotals(db, agentId, from = null, to = null) {
  const empty = { count: 0, total_amount: 0, total_paid: 0, total_pending: 0, fully_paid_count: 0, partially_paid_count: 0, unpaid_count: 0 };
  if (!tableExists(db, 'general_expenses')) return empty;
  const row = db.prepare(`SELECT COUNT(*) AS count, COALESCE(SUM(amount), 0) AS total_amount,
      COALESCE(SUM(paid_amount), 0) AS total_paid,
      COALESCE(SUM(MAX(amount - paid_amount, 0)), 0) AS total_pending,
      COALESCE(SUM(paid_amount > 0 AND paid_amount >= amount), 0) AS fully_paid_count,
      COALESCE(SUM(paid_amount > 0 AND paid_amount < amount), 0) AS partially_paid_count,
      COALESCE(SUM(paid_amount <= 0), 0) AS unpaid_count
    FROM general_expenses WHERE agent_id = ? AND deleted_at IS NULL
      AND (? IS NULL OR expense_date >= ?) AND (? IS NULL OR expense_date <= ?)`).get(agentId, from, from, to, to);
  return {
    count: row.count, total_amount: round2(row.total_amount), total_paid: round2(row.total_paid),
    total_pending: round2(row.total_pending), fully_paid_count: row.fully_paid_count,
    partially_paid_count: row.partially_paid_count, unpaid_count: row.unpaid_count,
  };
}

// Expense amounts per day from `from` to `to` (Date values at UTC midnight).
function expenseAmountsByDay(db, agentId, from, to) {
  const byDay = new Map();
  if (!tableExists(db, 'general_expenses')) return byDay;
  const rows = db.prepare(`SELECT expense_date AS day, SUM(amount) AS total FROM general_expenses
    WHERE agent_id = ? AND deleted_at IS NULL AND expense_date BETWEEN ? AND ? GROUP BY expense_date`)
    .all(agentId, dayText(from), dayText(to));
  for (const r of rows) byDay.set(r.day, r.total);
  return byDay;
}

const PERIODS = ['today', 'week', 'month', 'year', 'all'];
const TREND_TYPES = ['daily', 'weekly', 'monthly', 'yearly'];

// Monday of the ISO week holding `d`.
const mondayOf = (d) => addDays(d, -((d.getUTCDay() + 6) % 7));

// ISO week-year and week number of `d`.
function isoWeekOf(d) {
  const thursday = addDays(d, 3 - ((d.getUTCDay() + 6) % 7));
  const year = thursday.getUTCFullYear();
  return { year, week: 1 + Math.floor((thursday - utc(year, 0, 1)) / DAY / 7) };
}

// The days of a summary period: [from, to] as "yyyy-MM-dd", none for "all".
function periodSpan(period, now = new Date()) {
  const today = nairobiDate(now);
  if (period === 'today') return [dayText(today), dayText(today)];
  if (period === 'week') {
    const monday = mondayOf(today);
    return [dayText(monday), dayText(addDays(monday, 6))];
  }
  if (period === 'month') {
    return [dayText(utc(today.getUTCFullYear(), today.getUTCMonth(), 1)),
      dayText(utc(today.getUTCFullYear(), today.getUTCMonth() + 1, 0))];
  }
  if (period === 'year') return [`${today.getUTCFullYear()}-01-01`, `${today.getUTCFullYear()}-12-31`];
  return [null, null];
}

// The periods of a trend, newest first: the last 14 days ("yyyy-MM-dd"),
// the weeks of `year` up to this one ("yyyy-Www"), its months up to this one
// ("yyyy-MM"), or the last 5 years ("yyyy").
function trendBuckets(type, year, now = new Date()) {
  const today = nairobiDate(now);
  const out = [];
  if (type === 'daily') {
    for (let i = 0; i < 14; i += 1) {
      const d = addDays(today, -i);
      out.push({ label: dayText(d), from: dayText(d), to: dayText(d) });
    }
  } else if (type === 'weekly') {
    // Weeks whose ISO year is `year`, from its first Monday, none after this week.
    let monday = mondayOf(utc(year, 0, 4));
    const lastMonday = mondayOf(today);
    while (isoWeekOf(monday).year === year && monday <= lastMonday) {
      const { week } = isoWeekOf(monday);
      out.push({ label: `${year}-W${String(week).padStart(2, '0')}`, from: dayText(monday), to: dayText(addDays(monday, 6)) });
      monday = addDays(monday, 7);
    }
    out.reverse();
  } else if (type === 'monthly') {
    const last = year < today.getUTCFullYear() ? 11 : year > today.getUTCFullYear() ? -1 : today.getUTCMonth();
    for (let m = last; m >= 0; m -= 1) {
      out.push({ label: `${year}-${String(m + 1).padStart(2, '0')}`, from: dayText(utc(year, m, 1)), to: dayText(utc(year, m + 1, 0)) });
    }
  } else {
    for (let i = 0; i < 5; i += 1) {
      const y = today.getUTCFullYear() - i;
      out.push({ label: String(y), from: `${y}-01-01`, to: `${y}-12-31` });
    }
  }
  return out;
}

function trend(db, agentId, type, year, now = new Date()) {
  return trendBuckets(type, year, now).map((b) => {
    const t = expenseTotals(db, agentId, b.from, b.to);
    return { period_label: b.label, count: t.count, total_amount: t.total_amount, total_paid: t.total_paid, total_pending: t.total_pending };
  });
}

module.exports = {
  EXPENSE_FROM, EXPENSE_COLUMNS, EXPENSE_ORDER, expenseRow, expenseTotals, expenseAmountsByDay,
  PERIODS, TREND_TYPES, periodSpan, trendBuckets, trend, isoWeekOf,
};
