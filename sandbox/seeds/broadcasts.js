'use strict';

const { defineSeed } = require('../lib/seed');

// The agency's broadcasts and whom each reached. The demo starts with none:
// every row here comes from a broadcast sent through the sandbox.
const SCHEMA = `
CREATE TABLE broadcasts (
  id              INTEGER PRIMARY KEY,
  agent_id        INTEGER NOT NULL REFERENCES agencies(id),
  sent_by         INTEGER NOT NULL REFERENCES users(id),
  message         TEXT NOT NULL,
  channels        TEXT NOT NULL,
  target_type     TEXT NOT NULL,
  target_id       INTEGER,
  target_role     TEXT,
  recipient_count INTEGER NOT NULL,
  created_at      TEXT NOT NULL
);
CREATE TABLE broadcast_recipients (
  broadcast_id   INTEGER NOT NULL REFERENCES broadcasts(id),
  recipient_type TEXT NOT NULL CHECK (recipient_type IN ('tenant', 'landlord', 'agent_staff')),
  recipient_id   INTEGER NOT NULL,
  user_id        INTEGER REFERENCES users(id),
  PRIMARY KEY (broadcast_id, recipient_type, recipient_id)
);
`;

module.exports = defineSeed({ name: 'broadcasts', after: ['unit-occupancy'], schema: SCHEMA });
