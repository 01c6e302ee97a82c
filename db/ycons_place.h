// Constraints file, pad, floorplan, placement and grouping constraints: what the grammar actions call.
#pragma once
