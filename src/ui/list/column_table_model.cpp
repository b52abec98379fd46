#include "ui/list/column_table_model.h"
