#include "ui/list/column_spec_model.h"
