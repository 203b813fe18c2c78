/* The reading core of the LOD mesh file, shared by the LOD importer and the
 * QX importer's mesh loading. The caller opens the stream, reads the header
 * with lod_read_header, the tables with lod_read_tables into tables of its
 * own, builds the object with lod_build_object, calls object_calc_normals
 * (after any texture) and closes the stream. */
#ifndef LOD_MESH_LOD_READER_H
#define LOD_MESH_LOD_READER_H

#include <stdio.h>

#include "lod_mesh.h"

enum { LOD_HEADER_WORD_SIZE = 256 };

/* One surface line, readers' form. */
typedef struct LodReadSurface {
    unsigned int colour_word;
    unsigned int texture_index;
    int vertex_count;
    int aux_value;
    unsigned int flags;
    float normal_x, normal_y, normal_z;
    int first_vertex;
} LodReadSurface;

/* Lines 1-3: "1 %s\n" whose word must be "LODShape", "1\n", "%f\n".
 * Returns 1 and the distance, or 0 when the header is not an LOD header.
 * When the distance does not convert, the stream is left at its end so that
 * lod_read_tables then fails. */
int lod_read_header(FILE *stream, float *switch_distance);

/* Reads the vertex and surface tables after line 3 into the caller's
 * tables. Returns 1, or 0 when an item does not convert, a count is negative
 * or beyond a capacity, or a surface's corners reach past the vertices read. */
int lod_read_tables(FILE *stream, LodVertex *vertices, int vertex_capacity, int *vertex_count,
                    LodReadSurface *surfaces, int surface_capacity, int *surface_count);

/* Builds the host object: new_object(0), its vertices, one surface per
 * record with one new palette material named "%d,%d,%.2x". Does not call
 * object_calc_normals. Returns null when the host gives no object. */
HostObject *lod_build_object(const LodVertex *vertices, int vertex_count,
                             const LodReadSurface *surfaces, int surface_count);

/* The level-switch key text "lodGate_2=%#.10g" of a distance. */
void lod_switch_key_text(char *out, float distance);

#endif
