#include "Common/ExceptClass.h"
