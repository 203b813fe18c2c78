/* The reading core of the LOD mesh file, shared by the LOD importer and the
 * QX importer's mesh loading. The caller opens the stream, reads the header
 * with lod_read_header, the tables with lod_read_tables into tables of its
 * own, builds the object with lod_build_object, calls object_calc_normals
 * (after any texture) and closes the stream. */
#ifndef LOD_MESH_LOD_READER_H
#define LOD_MESH_LOD_READER_H

#include <stdio.h>

#include "lod_mesh.h"

enum {
    LOD_HEADER_WORD_SIZE = 256,
    LOD_BUILD_MAX_SURFACES = 4000 /* surfaces of one object built */
};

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

/* Builds the host object: one surface per record with one new palette
 * material named "%d,%d,%.2x", then new_object(0), its vertices and the
 * surfaces' corners. Does not call object_calc_normals. Returns null when
 * the host gives no object or surface, or more than LOD_BUILD_MAX_SURFACES
 * are asked for; and with *material_refused set, making no object, when the
 * host does not set a surface to its material's palette index (the palette
 * entries added so far stay). */
HostObject *lod_build_object(const LodVertex *vertices, int vertex_count,
                             const LodReadSurface *surfaces, int surface_count,
                             int *material_refused);

/* The level-switch key text "lodGate_2=%#.10g" of a distance. */
void lod_switch_key_text(char *out, float distance);

#endif
