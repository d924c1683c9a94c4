#include "Common/ExceptClass.h"

TExceptClassEx *ExceptionHandler = nullptr;
