/* Constraints grammar: pad, floorplan, placement and grouping constraints. */
