'use strict';

// The agency works on Nairobi's calendar (UTC+3 all year, no daylight saving):
// "today", the month to date and the overdue test all count Nairobi's days.
const OFFSET_MS = 3 * 3600 * 1000;
const DAY_MS = 86_400_000;

// "yyyy-MM-dd" of the Nairobi day that holds the instant.
function nairobiDay(at = new Date()) {
  return new Date(at.getTime() + OFFSET_MS).toISOString().slice(0, 10);
}

// The Nairobi calendar day of the instant as a UTC-midnight Date, for day arithmetic.
function nairobiDate(at = new Date()) {
  return new Date(`${nairobiDay(at)}T00:00:00Z`);
}

// The instant Nairobi's day `day` ("yyyy-MM-dd") begins.
function nairobiMidnight(day) {
  return new Date(Date.parse(`${day}T00:00:00Z`) - OFFSET_MS);
}

const addDays = (day, n) => new Date(Date.parse(`${day}T00:00:00Z`) + n * DAY_MS).toISOString().slice(0, 10);

module.exports = { nairobiDay, nairobiDate, nairobiMidnight, addDays, OFFSET_MS, DAY_MS };
