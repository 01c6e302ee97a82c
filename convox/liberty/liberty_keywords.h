// The library timing files' keywords and their tokens, in table order.
#pragma once

struct SYNKEYWORD {
  const char *word;
  int token;
};
extern const SYNKEYWORD synopsys_keywordsG[];
extern const int synopsys_keyword_countG;
