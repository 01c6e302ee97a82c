/* Constraints grammar: equivalent nets and pins, and datapaths. */
