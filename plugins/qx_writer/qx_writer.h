/* The QX exporter: walks the host's object tree and writes a QX file and an
 * LOD mesh file for every object with geometry. */
#ifndef PLUGINS_QX_WRITER_QX_WRITER_H
#define PLUGINS_QX_WRITER_QX_WRITER_H

#include "host.h"
#include "lod_writer.h"
#include "qx_dof_line.h"
#include "qx_format.h"
#include "transform_math.h"

enum {
    QX_NO_LEVEL = 999, /* level number of a mesh object without a readable one */
    QX_NOT_A_MESH = -2 /* qx_write_object's result for every other object */
};

/* Everything one export keeps. One instance, in static storage for its
 * size: the stack holds no more per level of the tree than a group's few
 * numbers. */
typedef struct QxExport {
    char base_path[QX_EXPORT_PATH_SIZE]; /* the file's path cut at its first '.' */
    int group_counter;
    int parts_counter;
    int export_ok; /* cleared by every failure that lets the walk go on */
    /* Whether the file begins with a header record, without which a later
     * import does not read it. */
    int header_first;

    /* The frame the meshes are written in: lod_matrix is the URL rotation of
     * the mesh that gives it (frame_mesh, null for the identity) with that
     * mesh's centre as translation; frame_turns says whether meshes are
     * turned back into it. */
    Matrix4 lod_matrix;
    Matrix4 lod_matrix_inverse;
    HostPoint lod_centre;
    int frame_turns;
    HostObject *frame_mesh;

    /* The host's coordinates of the mesh being written, put back exactly once
     * its file is written: moving it back by the inverse moves would leave it
     * rounded, and every vertex not-a-number once one of them is infinite. */
    HostVertex saved_vertices[LOD_MAX_SOURCE_VERTICES];

    /* Working storage, used by one level of the walk at a time (a group uses
     * it only after its children are written). */
    char model_name[QX_NAME_SIZE];
    char data_text[QX_EXPORT_DATA_TEXT_SIZE];
    char lod_path[QX_EXPORT_LOD_PATH_SIZE];
    QxDofBuffers dof_buffers;
} QxExport;

/* The exporter callback: 1 when the QX file and every mesh file were
 * written, else 0. */
int export_qx_file(const char *path, HostObject *object);

#endif
