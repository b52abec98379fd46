'use strict';

const { fail } = require('./http');

function isLoopbackAddress(address) {
  if (typeof address !== 'string') return false;
  const a = address.startsWith('::ffff:') ? address.slice(7) : address;
  return a === '::1' || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(a);
}

// Only names of this machine may be asked for: a web page that rebinds its
// own host name to 127.0.0.1 is refused instead of reading the sandbox.
function hostAllowed(req) {
  const host = req.headers.host;
  if (!host) return false;
  const name = host.startsWith('[') ? host.slice(0, host.indexOf(']') + 1) : host.split(':')[0];
  return ['127.0.0.1', 'localhost', '[::1]'].includes(name.toLowerCase());
}

function guardHost(req, res, next) {
  if (!hostAllowed(req)) return fail(res, 403, 'Host not allowed');
  return next();
}

function loopbackOnly(req, res, next) {
  if (!isLoopbackAddress(req.socket.remoteAddress)) return fail(res, 403, 'Development routes answer only on loopback');
  return next();
}

module.exports = { isLoopbackAddress, hostAllowed, guardHost, loopbackOnly };
