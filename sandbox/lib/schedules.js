'use strict';

const { addDays, nairobiDay } = require('./clock');

// When a billing schedule runs next, from its rule: a monthly one on its day
// of each month, a quarterly one on that day of January, April, July and
// October, a yearly one on that day of January (a day past a month's end runs
// on its last day), and a weekly one seven days after its last run. The next
// run is the first such day from today on that the schedule has not run on
// yet; a schedule that is not active has none.
function nextRunDate(schedule, today) {
  if (schedule.status !== 'active') return null;
  const day = Number.parseInt(schedule.day_of_month, 10);
  const lastRun = schedule.last_run_at ? nairobiDay(new Date(schedule.last_run_at)) : null;
  const type = schedule.schedule_type || 'monthly';
  if (type === 'weekly') {
    const from = lastRun ? addDays(lastRun, 7) : today;
    return from < today ? today : from;
  }
  if (!Number.isInteger(day) || day < 1) return null;
  const step = type === 'quarterly' ? 3 : type === 'yearly' ? 12 : 1;
  let y = Number(today.slice(0, 4));
  let m = Number(today.slice(5, 7)) - 1;
  if (step > 1) m -= m % step;
  for (let i = 0; i < 30; i += 1) {
    const last = new Date(Date.UTC(y, m + 1, 0)).getUTCDate();
    const candidate = new Date(Date.UTC(y, m, Math.min(day, last))).toISOString().slice(0, 10);
    if (candidate >= today && candidate !== lastRun) return candidate;
    m += step;
    if (m > 11) { y += Math.floor(m / 12); m %= 12; }
  }
  return null;
}

module.exports = { nextRunDate };
