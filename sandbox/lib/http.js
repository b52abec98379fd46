'use strict';

// Every answer, good or bad, travels in the same envelope so the client can
// read `success` and `message` without looking at the status first.

class HttpError extends Error {
  constructor(status, message, extra) {
    super(message);
    this.status = status;
    this.extra = extra || {};
  }
}

function ok(res, data, message, extra) {
  const body = { success: true, message: message || 'OK', data: data === undefined ? null : data };
  return res.status(200).json(Object.assign(body, extra || {}));
}

function created(res, data, message) {
  return res.status(201).json({ success: true, message: message || 'Created', data });
}

function fail(res, status, message, extra) {
  return res.status(status).json(Object.assign({ success: false, message }, extra || {}));
}

// Wraps an async handler so a rejected promise reaches the error middleware.
function route(handler) {
  return (req, res, next) => {
    Promise.resolve()
      .then(() => handler(req, res, next))
      .catch(next);
  };
}

function errorMiddleware(err, req, res, _next) {
  if (err instanceof HttpError) return fail(res, err.status, err.message, err.extra);
  if (err && err.type === 'entity.parse.failed') return fail(res, 400, 'Malformed JSON body');
  if (err && err.type === 'entity.too.large') return fail(res, 413, 'Request body is too large');
  if (err && typeof err.status === 'number' && err.status >= 400 && err.status < 500) {
    return fail(res, err.status, err.expose && err.message ? err.message : 'Bad request');
  }
  console.error('[sandbox] unexpected error on', req.method, req.path, err);
  return fail(res, 500, 'Internal server error');
}

function notFound(_req, res) {
  return fail(res, 404, 'Not found');
}

module.exports = { HttpError, ok, created, fail, route, errorMiddleware, notFound };
