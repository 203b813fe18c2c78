/* The reading core of the LOD mesh file, shared by the LOD importer and the
 * QX importer's mesh loading. It keeps no state of its own: each importer
 * keeps the tables and blocks in its own record and turns the results into
 * its own messages: lod_read_file reads a whole file
 * into the tables, lod_build_object makes the host object of them; the
 * importer then sets any texture and calls object_calc_normals. */
#ifndef LOD_MESH_LOD_READER_H
#define LOD_MESH_LOD_READER_H

#include "lod_mesh.h"

/* The records of a file, in file order. */
typedef enum LodRecord {
    LOD_RECORD_FILE, /* the file as a whole: it does not open */
    LOD_RECORD_HEADER,
    LOD_RECORD_DISTANCE,
    LOD_RECORD_VERTEX_COUNT,
    LOD_RECORD_VERTEX,
    LOD_RECORD_SURFACE_COUNT,
    LOD_RECORD_SURFACE
} LodRecord;

/* The blocks a file's body is read through. */
typedef struct LodReadBlocks {
    char body[LOD_READ_BLOCK_SIZE];
    TABLE_GUARD(after_body);
    char skip[LOD_READ_SKIP_SIZE];
    TABLE_GUARD(after_skip);
} LodReadBlocks;

/* One file as read: the caller's tables and their capacities, and what
 * lod_read_file found in the file. built_surfaces has an entry for each of
 * surfaces: the host surfaces lod_build_object makes of them. */
typedef struct LodReadTables {
    LodVertex *vertices;
    int vertex_capacity;
    LodReadSurface *surfaces;
    HostSurface **built_surfaces;
    int surface_capacity;
    LodReadBlocks *blocks;
    float switch_distance; /* the third line */
    int vertex_count;
    int surface_count;
    /* Where reading stopped short of LOD_OK: the record, and the number of
     * the vertex or surface (from 0) or the count read; -1 for none. */
    LodRecord failed_record;
    int failed_number;
} LodReadTables;

/* Points tables at the caller's storage, for reads to come: vertices and
 * surfaces of the capacities given, built_surfaces as large as surfaces. */
void lod_read_tables_over(LodReadTables *tables, LodVertex *vertices, int vertex_capacity,
                          LodReadSurface *surfaces, HostSurface **built_surfaces,
                          int surface_capacity, LodReadBlocks *blocks);

/* Opens path as text, reads the header ("1 LODShape", a line that is not
 * tested, the switch distance) and the vertex and surface tables into
 * tables, and closes the file on every path. On any result but LOD_OK the
 * counts are 0. Results: LOD_OK, LOD_CANNOT_OPEN, LOD_NOT_LOD_FILE,
 * LOD_BAD_DISTANCE, LOD_BAD_ITEM, LOD_NEGATIVE_COUNT, LOD_COUNT_BEYOND_TABLE,
 * LOD_CORNERS_PAST_VERTICES. */
LodResult lod_read_file(const char *path, LodReadTables *tables);

/* Why lod_read_file gave result, naming the record that failed ("vertex 3
 * does not convert"), into out. */
void lod_read_failure_text(char out[LOD_FAILURE_TEXT_SIZE], LodResult result,
                           const LodReadTables *tables);

/* The dialog both importers show for a file whose first line is not the
 * LOD header. */
void lod_show_not_lod_file(const char *path);

/* Builds the host object of the tables read: one surface per record with
 * one new palette material named "%d,%d,%.2x", then new_object(HOST_OBJECT_PLAIN), its
 * vertices and the surfaces' corners. Does not call object_calc_normals.
 * On LOD_OK *object is the new object; otherwise it is null and no object
 * was made: LOD_COUNT_BEYOND_TABLE for more surfaces than the table holds, LOD_SURFACE_REFUSED when
 * the host gives no surface or does not set one to its material's palette index (the palette
 * entries added so far stay), LOD_NO_OBJECT when the host gives no object. */
LodResult lod_build_object(const LodReadTables *tables, HostObject **object);

/* Gives a newly read object the level-switch key of the distance read as
 * its data string, and the file's name (path after its last '/') as its
 * name. */
void lod_name_object(HostObject *object, const char *path, float switch_distance);

#endif
