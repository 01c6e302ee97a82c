// The SDL grammar's actions.
#pragma once
#include "svr_state.h"

int SDL_yyparse();
void init_sdl_lib();
void sdl_level(const char *name);
void sdl_type(const char *name);
void sdl_inst(const char *instance, const char *model);  // model null: the line's current model
void sdl_net(const char *name);
void sdl_bind_pin(const char *instance, const char *pin);
void sdl_end();
// "@" joined to a name, kept until the read ends.
const char *sdl_at_name(const char *name);
// The SDL keyword table, for the writer's check of names.
const SvrKeyword *sdl_keywords(int *count);
