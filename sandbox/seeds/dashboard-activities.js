'use strict';

const { defineSeed } = require('../lib/seed');

// Activities of the last day, more than the dashboard's five, with the
// back end's underscored type keys.
module.exports = defineSeed({
  name: 'dashboard-activities',
  run({ insert, kit, demo }) {
    const rows = [
      [12, 'payment_received', 'Payment of KSh 22,000 received for unit A3', 'Ruaka Gardens'],
      [75, 'bill_created', 'Water bill created for unit B7', 'Kilimani Heights'],
      [180, 'maintenance_request_created', 'Maintenance request: broken window latch in unit C2', 'Westlands Court'],
      [320, 'payment_received', 'Payment of KSh 18,500 received for unit D1', 'Nyali Breeze Apartments'],
      [540, 'bill_created', 'Service charge bills created for 30 units', 'Ruaka Gardens'],
      [900, 'maintenance_request_created', 'Maintenance request: no hot water in unit 2A', 'Kisumu Lakeview'],
    ].map(([minutes, type, description, property]) => ({
      agent_id: demo.agentId, type, description, property_name: property, occurred_at: kit.at(-minutes),
    }));
    insert('activities', rows);
  },
});
