/* Constraints grammar: the row and site section. */
