// Constraints file, equivalent nets and pins, and datapaths: what the grammar actions call.
#pragma once
