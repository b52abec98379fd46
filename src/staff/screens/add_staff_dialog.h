#pragma once

#include "staff/screens/staff_form_dialog.h"
