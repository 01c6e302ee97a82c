// Constraints file, the row and site section: what the grammar actions call.
#pragma once
