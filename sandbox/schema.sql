-- Sandbox database. Timestamps are ISO-8601 UTC text; money is KSh as REAL.

CREATE TABLE settings (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE agencies (
  id                          INTEGER PRIMARY KEY,
  name                        TEXT NOT NULL,
  trading_name                TEXT,
  email                       TEXT,
  phone                       TEXT,
  physical_address            TEXT,
  payment_integration_enabled INTEGER NOT NULL DEFAULT 0,
  portal_name                 TEXT,
  currency                    TEXT NOT NULL DEFAULT 'KES',
  created_at                  TEXT NOT NULL
);

CREATE TABLE users (
  id                    INTEGER PRIMARY KEY,
  agent_id              INTEGER REFERENCES agencies(id),
  user_type             TEXT NOT NULL CHECK (user_type IN ('agent_staff', 'landlord', 'tenant', 'guest')),
  email                 TEXT NOT NULL UNIQUE COLLATE NOCASE,
  phone                 TEXT,
  status                TEXT NOT NULL DEFAULT 'active',
  password_hash         TEXT NOT NULL,
  mfa_enabled           INTEGER NOT NULL DEFAULT 0,
  first_name            TEXT,
  middle_name           TEXT,
  last_name             TEXT,
  job_title             TEXT,
  department            TEXT,
  is_primary_contact    INTEGER NOT NULL DEFAULT 0,
  role                  TEXT,
  landlord_code         TEXT,
  company_name          TEXT,
  contact_name          TEXT,
  tenant_code           TEXT,
  identification_number TEXT,
  profile_picture_key   TEXT,
  last_login_at         TEXT,
  invited_at            TEXT,
  invited_by            INTEGER,
  email_verified        INTEGER NOT NULL DEFAULT 0,
  deleted_at            TEXT,
  permissions_json      TEXT,
  created_at            TEXT NOT NULL,
  updated_at            TEXT NOT NULL
);

-- Staff roles of an agency; users.role mirrors a member's first role.
CREATE TABLE roles (
  id          INTEGER PRIMARY KEY,
  agent_id    INTEGER NOT NULL REFERENCES agencies(id),
  role_name   TEXT NOT NULL,
  description TEXT,
  UNIQUE (agent_id, role_name)
);

CREATE TABLE staff_roles (
  user_id    INTEGER NOT NULL REFERENCES users(id),
  role_id    INTEGER NOT NULL REFERENCES roles(id),
  PRIMARY KEY (user_id, role_id)
);

-- One row per sign-in; every refresh token of a sign-in shares it, so
-- revoking the session ends the access token and the whole refresh chain.
CREATE TABLE sessions (
  id            TEXT PRIMARY KEY,
  user_id       INTEGER NOT NULL REFERENCES users(id),
  created_at    TEXT NOT NULL,
  revoked_at    TEXT,
  revoke_reason TEXT
);

CREATE TABLE refresh_tokens (
  id          TEXT PRIMARY KEY,
  session_id  TEXT NOT NULL REFERENCES sessions(id),
  token_hash  TEXT NOT NULL UNIQUE,
  expires_at  INTEGER NOT NULL,
  created_at  TEXT NOT NULL,
  rotated_at  TEXT
);

-- E-mailed codes, stored hashed. `payload` holds what a confirmed code applies
-- (the new password hash of a password change).
CREATE TABLE codes (
  id          INTEGER PRIMARY KEY,
  user_id     INTEGER NOT NULL REFERENCES users(id),
  purpose     TEXT NOT NULL CHECK (purpose IN ('login', 'password_reset', 'change_password')),
  code_hash   TEXT NOT NULL,
  payload     TEXT,
  attempts    INTEGER NOT NULL DEFAULT 0,
  expires_at  INTEGER NOT NULL,
  consumed_at TEXT,
  created_at  TEXT NOT NULL
);
CREATE INDEX codes_by_user ON codes (user_id, purpose);

CREATE TABLE landlords (
  id                     INTEGER PRIMARY KEY,
  agent_id               INTEGER NOT NULL REFERENCES agencies(id),
  user_id                INTEGER REFERENCES users(id),
  landlord_code          TEXT NOT NULL,
  company_name           TEXT,
  contact_name           TEXT,
  email                  TEXT,
  phone                  TEXT,
  alternate_phone        TEXT,
  identification_number  TEXT,
  preferred_contact_mode TEXT,
  status                 TEXT NOT NULL DEFAULT 'active',
  created_at             TEXT NOT NULL,
  updated_at             TEXT NOT NULL,
  physical_address       TEXT,
  notes                  TEXT,
  archived_at            TEXT
);

-- How the agency pays a landlord out; at most one primary record each.
CREATE TABLE landlord_payment_details (
  id                     INTEGER PRIMARY KEY,
  landlord_id            INTEGER NOT NULL REFERENCES landlords(id),
  payment_method         TEXT NOT NULL CHECK (payment_method IN ('bank_transfer', 'mobile_money', 'paybill', 'cheque', 'cash', 'other')),
  account_name           TEXT,
  account_number         TEXT,
  bank_name              TEXT,
  bank_branch            TEXT,
  mobile_money_number    TEXT,
  paybill_number         TEXT,
  paybill_account_number TEXT,
  status                 TEXT NOT NULL DEFAULT 'active',
  is_primary             INTEGER NOT NULL DEFAULT 0,
  notes                  TEXT,
  created_at             TEXT NOT NULL,
  updated_at             TEXT NOT NULL
);

CREATE TABLE properties (
  id                INTEGER PRIMARY KEY,
  agent_id          INTEGER NOT NULL REFERENCES agencies(id),
  landlord_id       INTEGER REFERENCES landlords(id),
  name              TEXT NOT NULL,
  town              TEXT,
  units_total       INTEGER NOT NULL,
  units_occupied    INTEGER NOT NULL,
  units_maintenance INTEGER NOT NULL DEFAULT 0,
  units_reserved    INTEGER NOT NULL DEFAULT 0,
  rent_per_unit     REAL NOT NULL,
  property_code     TEXT,
  description       TEXT,
  property_type     TEXT,
  status            TEXT NOT NULL DEFAULT 'active',
  address_line1     TEXT,
  address_line2     TEXT,
  city              TEXT,
  county            TEXT,
  postal_code       TEXT,
  country           TEXT,
  gps_latitude      REAL,
  gps_longitude     REAL,
  profile_photo     TEXT,
  amenities         TEXT,
  archived_at       TEXT,
  created_at        TEXT,
  updated_at        TEXT
);

-- The units of the catalogue; the dashboard counts them by status.
CREATE TABLE units (
  id                    INTEGER PRIMARY KEY,
  agent_id              INTEGER NOT NULL REFERENCES agencies(id),
  property_id           INTEGER NOT NULL REFERENCES properties(id),
  unit_code             TEXT NOT NULL,
  unit_label            TEXT NOT NULL,
  unit_type             TEXT NOT NULL DEFAULT 'apartment',
  status                TEXT NOT NULL DEFAULT 'vacant' CHECK (status IN ('vacant', 'occupied', 'maintenance', 'reserved')),
  bedrooms              INTEGER,
  bathrooms             INTEGER,
  floor_label           TEXT,
  square_feet           INTEGER,
  rent_amount           REAL,
  deposit_amount        REAL,
  agent_commission_rate REAL,
  availability_date     TEXT,
  amenities             TEXT,
  notes                 TEXT,
  created_by            INTEGER REFERENCES users(id),
  archived_at           TEXT,
  created_at            TEXT NOT NULL,
  updated_at            TEXT NOT NULL
);
CREATE INDEX units_by_property ON units (property_id, status);

CREATE TABLE activities (
  id            INTEGER PRIMARY KEY,
  agent_id      INTEGER NOT NULL REFERENCES agencies(id),
  type          TEXT NOT NULL,
  description   TEXT NOT NULL,
  property_name TEXT,
  occurred_at   TEXT NOT NULL
);

-- Dashboard figures the sandbox does not derive from other tables (service
-- levels of maintenance, the occupancy of past months).
CREATE TABLE dashboard_extras (
  agent_id INTEGER PRIMARY KEY REFERENCES agencies(id),
  record   TEXT NOT NULL
);

CREATE TABLE banks (
  id          INTEGER PRIMARY KEY,
  agent_id    INTEGER NOT NULL REFERENCES agencies(id),
  name        TEXT NOT NULL,
  description TEXT,
  is_active   INTEGER NOT NULL DEFAULT 1,
  created_at  TEXT NOT NULL,
  updated_at  TEXT NOT NULL
);

CREATE TABLE bank_accounts (
  id               INTEGER PRIMARY KEY,
  agent_id         INTEGER NOT NULL REFERENCES agencies(id),
  bank_id          INTEGER NOT NULL REFERENCES banks(id),
  account_name     TEXT NOT NULL,
  account_number   TEXT NOT NULL,
  account_type     TEXT NOT NULL,
  branch_code      TEXT,
  branch_name      TEXT,
  currency         TEXT NOT NULL DEFAULT 'KES',
  opening_balance  REAL NOT NULL DEFAULT 0,
  current_balance  REAL NOT NULL DEFAULT 0,
  minimum_balance  REAL NOT NULL DEFAULT 0,
  can_go_overdraft INTEGER NOT NULL DEFAULT 0,
  is_active        INTEGER NOT NULL DEFAULT 1,
  created_at       TEXT NOT NULL,
  updated_at       TEXT NOT NULL
);

-- The identifier is how incoming payment notices find the agency, so it is
-- unique across all agencies.
CREATE TABLE payment_channels (
  id              INTEGER PRIMARY KEY,
  agent_id        INTEGER NOT NULL REFERENCES agencies(id),
  channel_type    TEXT NOT NULL,
  provider        TEXT,
  identifier      TEXT NOT NULL UNIQUE COLLATE NOCASE,
  bank_account_id INTEGER NOT NULL REFERENCES bank_accounts(id),
  is_active       INTEGER NOT NULL DEFAULT 1,
  created_at      TEXT NOT NULL,
  updated_at      TEXT NOT NULL
);

CREATE TABLE notifications (
  id          INTEGER PRIMARY KEY,
  dispatch_id INTEGER NOT NULL,
  user_id     INTEGER NOT NULL REFERENCES users(id),
  event_type  TEXT NOT NULL,
  title       TEXT NOT NULL,
  body        TEXT NOT NULL,
  data        TEXT,
  created_at  TEXT NOT NULL,
  read_at     TEXT
);
CREATE INDEX notifications_by_user ON notifications (user_id, id);

CREATE TABLE notification_preferences (
  user_id  INTEGER NOT NULL REFERENCES users(id),
  channel  TEXT NOT NULL CHECK (channel IN ('push', 'email', 'sms')),
  category TEXT NOT NULL,
  enabled  INTEGER NOT NULL,
  PRIMARY KEY (user_id, channel, category)
);

CREATE TABLE device_tokens (
  id         INTEGER PRIMARY KEY,
  user_id    INTEGER NOT NULL REFERENCES users(id),
  token      TEXT NOT NULL UNIQUE,
  platform   TEXT,
  created_at TEXT NOT NULL
);

-- Contacts without an agency are the platform's own help desk.
CREATE TABLE support_contacts (
  id            INTEGER PRIMARY KEY,
  agent_id      INTEGER REFERENCES agencies(id),
  department    TEXT NOT NULL,
  description   TEXT,
  contact_email TEXT NOT NULL,
  sort_order    INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE helpdesk_tickets (
  id            INTEGER PRIMARY KEY,
  ticket_number TEXT UNIQUE,
  agent_id      INTEGER REFERENCES agencies(id),
  user_id       INTEGER NOT NULL REFERENCES users(id),
  subject       TEXT NOT NULL,
  description   TEXT NOT NULL,
  department    TEXT,
  priority      TEXT NOT NULL,
  status        TEXT NOT NULL,
  created_at    TEXT NOT NULL,
  updated_at    TEXT NOT NULL
);

CREATE TABLE uploads (
  id           TEXT PRIMARY KEY,
  user_id      INTEGER NOT NULL REFERENCES users(id),
  object_key   TEXT NOT NULL UNIQUE,
  file_name    TEXT NOT NULL,
  file_type    TEXT NOT NULL,
  file_size    INTEGER NOT NULL,
  expires_at   INTEGER NOT NULL,
  uploaded_at  TEXT,
  confirmed_at TEXT
);

CREATE TABLE objects (
  key          TEXT PRIMARY KEY,
  content_type TEXT NOT NULL,
  bytes        BLOB NOT NULL,
  created_at   TEXT NOT NULL
);

CREATE TABLE app_version_policy (
  platform           TEXT PRIMARY KEY,
  latest_version     TEXT,
  latest_build       INTEGER,
  min_version        TEXT,
  min_build          INTEGER,
  support_expires_at TEXT,
  download_url       TEXT,
  message            TEXT
);

-- The agency's audit trail; created_at carries the Nairobi offset.
CREATE TABLE system_logs (
  id          INTEGER PRIMARY KEY,
  agent_id    INTEGER NOT NULL REFERENCES agencies(id),
  entity_type TEXT NOT NULL,
  entity_id   INTEGER,
  user_id     INTEGER REFERENCES users(id),
  user_name   TEXT,
  severity    TEXT NOT NULL DEFAULT 'info',
  action      TEXT NOT NULL,
  created_at  TEXT NOT NULL
);
CREATE INDEX system_logs_by_date ON system_logs (agent_id, created_at);
