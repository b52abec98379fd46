#pragma once

#include "landlords/models/landlord_form.h"

#include <qcoro/qcorotask.h>

// The landlord forms' schema with the controller's two choices filled in.
FormSchema::Schema landlordFormSchema(LandlordForm::Presentation presentation);

// "Cancel Landlord Creation": true when the user confirmed leaving (the
// dialog's "Yes, Cancel", the page's "Confirm"); an outside tap is false.
QCoro::Task<bool> confirmCancelLandlordCreation(QString confirmLabel, QString stayLabel);
