// The expression solver that explores a design space block by block.
#pragma once
#include "esolve.h"
