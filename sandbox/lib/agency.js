'use strict';

const { HttpError } = require('./http');

// The agency's primary administrator: the account flagged as primary
// contact, or one whose role reads "Super Admin".
function isPrimaryAdmin(user) {
  if (!user) return false;
  if (user.is_primary_contact) return true;
  return String(user.role || '').trim().toLowerCase().replace(/\s+/g, '_') === 'super_admin';
}

function requirePrimaryAdmin(req, _res, next) {
  if (!isPrimaryAdmin(req.user)) {
    return next(new HttpError(403, 'Only the primary administrator can access this section.'));
  }
  return next();
}

module.exports = { isPrimaryAdmin, requirePrimaryAdmin };
