// The suite's heap, 1-based vectors and block pools.
#pragma once
#include <cstddef>

struct YHASH;

// Heap error codes left in errno.
constexpr int YMALLOC_ERR_CORRUPT = 0x40060001;
constexpr int YMALLOC_ERR_NOMEM = 0x40060002;

void *Ymalloc_malloc(long bytes);
void *Ymalloc_calloc(long count, long size);
void *Ymalloc_realloc(void *ptr, long bytes);
void Ymalloc_free(void *ptr);
void malloc_cfree(void *ptr);
void Ymalloc_init(long bytes);
long Ymalloc_use();
long Ymalloc_maxUse();
void Ymalloc_debug(int bits);
void Ymalloc_dump();
typedef void (*YMALLOC_INFO_FUNC)(long allocated, long in_use);
void Ymalloc_info_func(YMALLOC_INFO_FUNC func);
int Ymalloc_quiet(int n);
int Ymalloc_info_state(int n);
void malloc_error(const char *text);
// The heap's last error code (0, YMALLOC_ERR_CORRUPT or YMALLOC_ERR_NOMEM);
// safe to read from a signal handler.
int Ymalloc_last_error();
int Ymalloc_check();
// Payload bytes of an in-use block (its size less the two 8-byte tags), or -1.
long Ymalloc_block_size(void *ptr);
long Ymalloc_check_object(void *ptr);
long Yvector_block_size(void *vec, long lo, long elsize);
long getListSize(void *first, void *next_field);
void Ymemswap(void *a, void *b, long bytes);

// Vectors lo..hi addressed through a pointer offset by -lo elements; the
// block also holds the slots between index 0 and the range, so the same lo
// must be passed to every call on a vector.
void *Yvector_alloc(long lo, long hi, long elsize);
void *Yvector_calloc(long lo, long hi, long elsize);
void *Yvector_realloc(void *vec, long lo, long hi, long elsize);
void Yvector_free(void *vec, long lo, long elsize);
// The vector made able to hold lo..hi: when its block is too small, it moves
// to one with room for twice as many elements (a null vector is allocated),
// so that a vector filled one element at a time grows in amortised constant
// time.
void *Yvector_grow(void *vec, long lo, long hi, long elsize);

// Typed conveniences over the heap and vectors.
#define YMALLOC(n, type) ((type *)Ymalloc_malloc((long)(n) * (long)sizeof(type)))
#define YCALLOC(n, type) ((type *)Ymalloc_calloc((long)(n), (long)sizeof(type)))
#define YREALLOC(p, n, type) ((type *)Ymalloc_realloc((p), (long)(n) * (long)sizeof(type)))
#define YFREE(p) Ymalloc_free(p)
#define YVECTOR_MALLOC(lo, hi, type) ((type *)Yvector_alloc((lo), (hi), (long)sizeof(type)))
#define YVECTOR_CALLOC(lo, hi, type) ((type *)Yvector_calloc((lo), (hi), (long)sizeof(type)))
#define YVECTOR_REALLOC(v, lo, hi, type) ((type *)Yvector_realloc((v), (lo), (hi), (long)sizeof(type)))
#define YVECTOR_FREE(v, lo) Yvector_free((v), (lo), (long)sizeof(*(v)))
#define YVECTOR_GROW(v, lo, hi, type) ((type *)Yvector_grow((v), (lo), (hi), (long)sizeof(type)))

// Block pools.  An identifier <= 0 means "no pool": every call then uses the heap.
struct YBLKCURSOR {
  void *chunk = nullptr;
  long index = 0;
};
void Ymalloc_blk_enable(int flag);
int Ymalloc_blk_install();
void Ymalloc_blk_disable();
int Ymalloc_blk_init(long count, long size);
void *Ymalloc_blk(int id, long size);
void *Ycalloc_blk(int id, long size);
void Yfree_blk(int id, void *block);
int Yfree_blk_fin(int id);
void Ymalloc_blk_incr(int id, long n);
void Ymalloc_blk_count(int id, long n);
int Ymalloc_blk_reset(int id, int flag);
void *Ymalloc_blk_enumerate(int id, YBLKCURSOR *cursor);
YHASH *Ymalloc_blk_compact(int id, int move);
