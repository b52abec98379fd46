'use strict';

const { HttpError } = require('./http');

// Small readers for request bodies and queries: each either returns a clean
// value or throws an HttpError the error middleware turns into a 4xx.

function body(req) {
  const b = req.body;
  if (b === undefined || b === null) return {};
  if (typeof b !== 'object' || Array.isArray(b)) throw new HttpError(400, 'Request body must be a JSON object');
  return b;
}

function requiredText(obj, key, label, { max = 1000, trim = true } = {}) {
  const v = obj[key];
  if (v === undefined || v === null || (typeof v === 'string' && v.trim() === '')) {
    throw new HttpError(400, `${label} is required`);
  }
  if (typeof v !== 'string') throw new HttpError(422, `${label} must be text`);
  const out = trim ? v.trim() : v;
  if (out.length > max) throw new HttpError(422, `${label} must not exceed ${max} characters`);
  return out;
}

function optionalText(obj, key, label, { max = 1000 } = {}) {
  const v = obj[key];
  if (v === undefined || v === null) return null;
  if (typeof v !== 'string') throw new HttpError(422, `${label} must be text`);
  if (v.length > max) throw new HttpError(422, `${label} must not exceed ${max} characters`);
  return v;
}

// An e-mail address as the account and contact forms take it.
const EMAIL = /^[^\s@<>()[\]\\,;:"]+(\.[^\s@<>()[\]\\,;:"]+)*@([A-Za-z0-9-]+\.)+[A-Za-z]{2,}$/;

// Refuses a text that is not an e-mail address (422); answers it.
function email(text) {
  if (!EMAIL.test(text)) throw new HttpError(422, 'Please enter a valid email address');
  return text;
}

// Accepts a JSON integer or a text holding one, as the client's ids travel both ways.
function toInt(v) {
  if (typeof v === 'number' && Number.isInteger(v)) return v;
  if (typeof v === 'string' && /^\s*-?\d{1,15}\s*$/.test(v)) return Number.parseInt(v, 10);
  return null;
}

function requiredInt(obj, key, label) {
  const v = obj[key];
  if (v === undefined || v === null || v === '') throw new HttpError(400, `${label} is required`);
  const n = toInt(v);
  if (n === null) throw new HttpError(422, `${label} must be a whole number`);
  return n;
}

function pathId(value, label) {
  const n = toInt(value);
  if (n === null || n < 1) throw new HttpError(400, `${label} must be a positive whole number`);
  return n;
}

function oneOf(value, allowed, label) {
  if (!allowed.includes(value)) {
    throw new HttpError(422, `${label} must be one of: ${allowed.join(', ')}`);
  }
  return value;
}

// The first password of a new sign-in account, checked exactly as typed
// (blanks are part of a password).
function initialPassword(obj) {
  const password = obj.initial_password;
  if (typeof password !== 'string' || password === '') throw new HttpError(400, 'Initial password is required');
  if (password.length < 8) throw new HttpError(422, 'Password must be at least 8 characters');
  if (password.length > 128) throw new HttpError(422, 'Password must not exceed 128 characters');
  return password;
}

const AMOUNT_TEXT = /^\s*-?\d+(\.\d+)?\s*$/;

// The largest amount any money field takes: beyond it a double no longer
// holds every cent, and no ledger of an agency reaches it.
const MONEY_CAP = 1e12;

// Cents of a finite number, half away from zero, read by its shortest decimal
// form (1.005 is the 1.005 the sender wrote, not 1.00499...).
function centsOf(n) {
  const text = String(Math.abs(n));
  if (/e/i.test(text)) return Math.abs(n) < 1 ? 0 : Math.round(Math.abs(n) * 100) * Math.sign(n);
  const [whole, fraction = ''] = text.split('.');
  const digits = `${fraction}000`;
  let cents = Number(whole) * 100 + Number(digits.slice(0, 2));
  if (digits[2] >= '5') cents += 1;
  return n < 0 && cents !== 0 ? -cents : cents;
}

// A finite number rounded to cents.
const toMoney = (n) => centsOf(n) / 100;

// A money amount from a body, checked in one order for every money field:
// read (a JSON number, or a text holding one unless `text` says otherwise),
// refused unless finite, rounded to cents, then the sign rule and the cap.
// Absent (undefined, null or '') gives null unless `required`.
// `text: false` takes numbers only, `text: 'only'` texts only (of at most
// `places` decimals); `min` is 'positive' (above 0 once rounded) or 'zero'
// (0 or more); `max` (at most MONEY_CAP) bounds the size. `invalid` replaces
// every message about a bad value, for the forms that show one text for all.
function amount(obj, key, label, { required = false, text = true, min = null, max = MONEY_CAP, maxText = null, places = null,
  blankIsMissing = true, invalid = null } = {}) {
  const raw = obj[key];
  if (raw === undefined || raw === null || (blankIsMissing && raw === '')) {
    if (required) throw new HttpError(400, `${label} is required`);
    return null;
  }
  const bad = (message) => new HttpError(422, invalid || message);
  let n = NaN;
  if (typeof raw === 'number' && text !== 'only') n = raw;
  else if (typeof raw === 'string' && text && AMOUNT_TEXT.test(raw)) {
    const decimals = (raw.trim().split('.')[1] || '').length;
    if (places === null || decimals <= places) n = Number(raw);
  }
  if (!Number.isFinite(n)) throw bad(`${label} must be a number`);
  const bound = Math.min(max, MONEY_CAP);
  if (Math.abs(n) > bound * 10) throw bad(`${label} must not exceed ${maxText ?? bound}`);
  const money = toMoney(n);
  if (min === 'positive' && money <= 0) throw bad(`${label} must be greater than 0`);
  if (min === 'zero' && money < 0) throw bad(`${label} cannot be negative`);
  if (Math.abs(money) > bound) throw bad(`${label} must not exceed ${maxText ?? bound}`);
  return money === 0 ? 0 : money;
}

function queryFlag(value) {
  return typeof value === 'string' && value.toLowerCase() === 'true';
}

module.exports = { body, requiredText, optionalText, email, toInt, requiredInt, pathId, oneOf, queryFlag, initialPassword, amount, toMoney, MONEY_CAP };
