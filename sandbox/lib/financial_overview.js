'use strict';

// The financial overview of the agent's money desk: cash and bank balances,
// pending landlord settlements, the period's expenses (the general expenses
// recorded) and an income and expense trend. Dates are Nairobi's calendar days ("yyyy-MM-dd").

const { nairobiDate } = require('./clock');
const { expenseAmountsByDay } = require('./expenses');

const TYPES = ['daily', 'weekly', 'monthly', 'yearly'];
const DAY = 86_400_000;

const dayText = (d) => d.toISOString().slice(0, 10);
const utc = (y, m, d) => new Date(Date.UTC(y, m, d));
const addDays = (d, n) => new Date(d.getTime() + n * DAY);
const round = (x) => Math.round(x * 100) / 100;
const monthKey = (d) => d.toISOString().slice(0, 7);
const daysInMonth = (d) => utc(d.getUTCFullYear(), d.getUTCMonth() + 1, 0).getUTCDate();

// ISO week: the year that owns the week's Thursday, and its week number.
function isoWeek(d) {
  const thursday = addDays(d, 3 - ((d.getUTCDay() + 6) % 7));
  const year = thursday.getUTCFullYear();
  const week = 1 + Math.floor((thursday - utc(year, 0, 1)) / DAY / 7);
  return `${year}${String(week).padStart(2, '0')}`;
}

// The buckets of a period type, oldest first: label and first and last day.
function buckets(type, now) {
  const today = nairobiDate(now);
  const out = [];
  if (type === 'daily') {
    for (let i = 6; i >= 0; i -= 1) {
      const d = addDays(today, -i);
      out.push({ label: dayText(d), from: d, to: d });
    }
  } else if (type === 'weekly') {
    const monday = addDays(today, -((today.getUTCDay() + 6) % 7));
    for (let i = 7; i >= 0; i -= 1) {
      const from = addDays(monday, -7 * i);
      out.push({ label: isoWeek(from), from, to: addDays(from, 6) });
    }
  } else if (type === 'monthly') {
    for (let i = 11; i >= 0; i -= 1) {
      const from = utc(today.getUTCFullYear(), today.getUTCMonth() - i, 1);
      out.push({ label: monthKey(from), from, to: utc(from.getUTCFullYear(), from.getUTCMonth() + 1, 0) });
    }
  } else {
    for (let i = 4; i >= 0; i -= 1) {
      const y = today.getUTCFullYear() - i;
      out.push({ label: String(y), from: utc(y, 0, 1), to: utc(y, 11, 31) });
    }
  }
  return out;
}

function tableExists(db, name) {
  return Boolean(db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?").get(name));
}

// Income by day: the tenant payments the billing desk recorded.
function incomeByDay(db, agentId, from, to) {
  const byDay = new Map();
  if (!tableExists(db, 'bill_payments')) return byDay;
  const rows = db.prepare(`SELECT substr(paid_on, 1, 10) AS day, SUM(amount) AS total FROM bill_payments
    WHERE agent_id = ? AND substr(paid_on, 1, 10) BETWEEN ? AND ? GROUP BY substr(paid_on, 1, 10)`).all(agentId, dayText(from), dayText(to));
  for (const r of rows) byDay.set(String(r.day).slice(0, 10), r.total);
  return byDay;
}

// Pending settlements per month, spread evenly over the month's days.
function monthFigures(db, agentId) {
  const byMonth = new Map();
  if (!tableExists(db, 'financial_months')) return byMonth;
  for (const r of db.prepare('SELECT month, pending_settlements FROM financial_months WHERE agent_id = ?').all(agentId)) {
    byMonth.set(r.month, { pending: r.pending_settlements });
  }
  return byMonth;
}

function sumDays(from, to, perDay) {
  let total = 0;
  for (let d = from; d <= to; d = addDays(d, 1)) total += perDay(d);
  return total;
}

function cashFigures(db, agentId) {
  const bank = db.prepare(`SELECT COALESCE(SUM(current_balance), 0) AS balance, COUNT(*) AS n FROM bank_accounts
    WHERE agent_id = ? AND is_active = 1`).get(agentId);
  // Cash on hand is what the office cash box holds after its latest row.
  let physical = 0;
  if (tableExists(db, 'cash_transactions')) {
    const row = db.prepare('SELECT balance_after FROM cash_transactions WHERE agent_id = ? ORDER BY created_at DESC, id DESC LIMIT 1').get(agentId);
    physical = row ? row.balance_after : 0;
  }
  return {
    total: round(physical + bank.balance),
    physical_cash: round(physical),
    bank_balance: round(bank.balance),
    bank_accounts_count: bank.n,
  };
}

// The approved settlements still waiting for their payout, approved within the
// days from `from` to `to` (Nairobi's calendar); none without the ledger.
function pendingSettlements(db, agentId, from, to) {
  if (!tableExists(db, 'landlord_settlements')) return null;
  const OFFSET = 3 * 3600 * 1000;
  const nairobi = (iso) => new Date(Date.parse(iso) + OFFSET).toISOString().slice(0, 10);
  let total = 0;
  for (const r of db.prepare(`SELECT net_payable, approved_at FROM landlord_settlements
    WHERE agent_id = ? AND status = 'approved' AND paid_at IS NULL AND approved_at IS NOT NULL`).all(agentId)) {
    const day = nairobi(r.approved_at);
    if (day >= dayText(from) && day <= dayText(to)) total += r.net_payable;
  }
  return round(total);
}

function buildFinancialOverview(db, agentId, type, now = new Date()) {
  const list = buckets(type, now);
  const income = incomeByDay(db, agentId, list[0].from, list[list.length - 1].to);
  // Expenses are the general expenses recorded on each day.
  const expenses = expenseAmountsByDay(db, agentId, list[0].from, list[list.length - 1].to);
  const months = monthFigures(db, agentId);
  const share = (d, key) => {
    const m = months.get(monthKey(d));
    return m ? m[key] / daysInMonth(d) : 0;
  };
  const trend = list.map((b) => ({
    period_label: b.label,
    total_income: round(sumDays(b.from, b.to, (d) => income.get(dayText(d)) || 0)),
    total_expenses: round(sumDays(b.from, b.to, (d) => expenses.get(dayText(d)) || 0)),
  }));
  const current = list[list.length - 1];
  const settled = pendingSettlements(db, agentId, current.from, current.to);
  return {
    total_cash: cashFigures(db, agentId),
    pending_settlements: settled ?? round(sumDays(current.from, current.to, (d) => share(d, 'pending'))),
    period_expenses: trend[trend.length - 1].total_expenses,
    trend_chart: trend,
  };
}

module.exports = { TYPES, buildFinancialOverview, buckets, isoWeek, pendingSettlements };
