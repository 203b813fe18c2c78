/* Guards between the tables of one state record, in the address-sanitizer
 * builds only. The sanitizer sees a write past a static table, but not one
 * from a table into the next field of the same record; there each table of
 * a state record is followed by a guard whose bytes are poisoned, so such a
 * write, or a read, is reported where it happens. In every other build a
 * guard is nothing and the records keep their layout. */
#ifndef PLUGINS_FRAME_TABLE_GUARD_H
#define PLUGINS_FRAME_TABLE_GUARD_H

#if defined(__SANITIZE_ADDRESS__)
#define TABLE_GUARDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABLE_GUARDS 1
#endif
#endif

#if defined(TABLE_GUARDS)
#include <sanitizer/asan_interface.h>
/* A member right behind a table: TABLE_GUARD(after_models); */
#define TABLE_GUARD(name) unsigned char name[32]
/* Poisons the guard of a record; it stays so until the module is unloaded. */
#define TABLE_GUARD_SET(record, name)                                                              \
    ASAN_POISON_MEMORY_REGION((record)->name, sizeof(record)->name)
#else
#define TABLE_GUARD(name)             static_assert(true, "no guard in this build")
#define TABLE_GUARD_SET(record, name) ((void)(record))
#endif

#endif
