#include "convox_fixture.h"
