#pragma once

#include "foundation/http/envelope.h"
#include "properties/models/property.h"

// The envelope of one property: "success" in any form of true and false,
// every other field strict.
using PropertyResponse = envelope::Single<Property, envelope::Reading::Lenient>;
