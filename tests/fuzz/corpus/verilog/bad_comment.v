module A (a);
  input a;
/* /* nested but never closed */
