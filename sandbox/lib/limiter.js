'use strict';

// Sliding-window counter of failures per key (an account's sign-in, say).
// Kept in memory: a restart of the sandbox forgets it, which is fine here.
class FailureLimiter {
  constructor({ max, windowMs }) {
    this.max = max;
    this.windowMs = windowMs;
    this.failures = new Map();
  }

  _recent(key, now) {
    const list = (this.failures.get(key) || []).filter((t) => now - t < this.windowMs);
    if (list.length) this.failures.set(key, list);
    else this.failures.delete(key);
    return list;
  }

  // Seconds until the key may try again, or 0 when it is not locked.
  retryAfter(key, now = Date.now()) {
    const list = this._recent(key, now);
    if (list.length < this.max) return 0;
    return Math.max(1, Math.ceil((list[list.length - this.max] + this.windowMs - now) / 1000));
  }

  fail(key, now = Date.now()) {
    const list = this._recent(key, now);
    list.push(now);
    this.failures.set(key, list);
  }

  clear(key) {
    this.failures.delete(key);
  }
}

module.exports = { FailureLimiter };
