/* Constraints grammar: routing constraints: prerouting and global routes. */
