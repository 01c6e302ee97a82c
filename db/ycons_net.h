// Constraints file, net and path constraints: what the grammar actions call.
#pragma once
