// Constraints file, routing constraints: prerouting and global routes: what the grammar actions call.
#pragma once
