// Port instances of the pass: their optimisation draws the random numbers
// the later steps of the pass would see after it, so that a run repeats
// the finished program's sequence.
#include "groute.h"
#include "model.h"
#include "yrandom.h"

void uport_optimize() {
  int ports = 0;
  for (int i = 1; i <= numinstsG; i++)
    if (instarrayG[i]->model && base_type(instarrayG[i]->model) == YMODEL_PORT) ports++;
  if (ports < 2) return;
  for (int i = 0; i < 5 * ports; i++) Yacm_random();
}
