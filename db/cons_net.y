/* Constraints grammar: net and path constraints. */
