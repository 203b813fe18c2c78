/* The QX exporter: walks the host's object tree and writes a QX file and an
 * LOD mesh file for every object with geometry. */
#ifndef PLUGINS_QX_WRITER_QX_WRITER_H
#define PLUGINS_QX_WRITER_QX_WRITER_H

#include <cstddef>

#include "host.h"
#include "lod_writer.h"
#include "qx_dof_line.h"
#include "qx_format.h"
#include "qx_read_back.h"
#include "table_guard.h"
#include "transform_math.h"

enum {
    /* The level number, not a host object type, of a mesh object whose name
     * gives no readable one: it names a mesh file as any level does. */
    QX_NO_LEVEL = 999,
    QX_EMPTY_SLOT = -1, /* a [Model] slot without a level; no mesh file takes it */
    QX_FIRST_FRESH_LEVEL = 1,
    QX_NAME_LEVEL_COUNT = QX_NAME_LEVEL_HIGHEST - QX_NAME_LEVEL_LOWEST + 1
};

/* Everything one export keeps. One instance, in static storage for its
 * size: the stack holds no more per level of the tree than a group's few
 * numbers. */
typedef struct QxExport {
    char base_path[QX_EXPORT_PATH_SIZE]; /* the file's path cut at its first '.' */
    TABLE_GUARD(after_base_path);
    int group_counter;
    int parts_counter;
    int export_ok; /* cleared by every failure that lets the walk go on */
    int mesh_files_written;
    int first_level_written;

    /* Every mesh file of one export holds one mesh: the level numbers that
     * the names of the export's meshes give (claimed) and those that a mesh
     * file has taken (used), by number from QX_NAME_LEVEL_LOWEST. A mesh
     * whose number is -1 or taken already gets the lowest one from
     * QX_FIRST_FRESH_LEVEL up that no mesh claims; next_fresh_level is where
     * that search goes on. */
    unsigned char level_claimed[QX_NAME_LEVEL_COUNT];
    TABLE_GUARD(after_level_claimed);
    unsigned char level_used[QX_NAME_LEVEL_COUNT];
    TABLE_GUARD(after_level_used);
    int next_fresh_level;
    /* The holder whose header record begins the file (a later import reads
     * no file without one), null when the tree holds none; and the length
     * of the texture records written, which an import keeps in one text. */
    HostObject *header_holder;
    size_t texture_text_length;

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
    TABLE_GUARD(after_saved_vertices);

    /* Working storage, used by one level of the walk at a time (a group uses
     * it only after its children are written). */
    char model_name[QX_NAME_SIZE];
    TABLE_GUARD(after_model_name);
    char data_text[QX_EXPORT_DATA_TEXT_SIZE];
    TABLE_GUARD(after_data_text);
    char lod_path[QX_EXPORT_LOD_PATH_SIZE];
    TABLE_GUARD(after_lod_path);
    QxDofBuffers dof_buffers;
    QxDataReadBack read_back;
    char file_buffer[QX_EXPORT_FILE_BUFFER_SIZE];
    TABLE_GUARD(after_file_buffer);
} QxExport;

/* ---- The frame meshes are written in (qx_frame.cpp) ---- */

/* Sixteen numbers of an object's URL text in storage order into m; those
 * the text does not give keep the identity's values. */
void qx_read_url_matrix(const char *url, float *m);
/* Whether every vertex of the object is a finite point. */
int qx_vertices_are_finite(HostObject *object);
/* The frame the next meshes are written in: that of the mesh given... */
void qx_take_frame_of(QxExport *qx, HostObject *mesh);
/* ... or, for a group none of whose level meshes can give one, the identity. */
void qx_take_identity_frame(QxExport *qx);
/* Moves the mesh into the frame (centred on its centre, turned back by its
 * rotation where the frame turns), its vertices kept first in the saved
 * vertices; returns how many were kept, -1 when they do not fit. */
int qx_move_into_frame(QxExport *qx, HostObject *object);
/* For a mesh moved into a frame that turns, with saved vertices kept: the
 * farthest that a later import, which places the mesh by the frame's
 * matrix, would take one of its vertices from where it stood, with the
 * rounding that import adds at that size; 0 when nothing can be said. */
double qx_frame_read_back_distance(const QxExport *qx, HostObject *object, int saved);
/* The largest magnitude of any coordinate of the saved vertices. */
double qx_saved_vertices_size(const QxExport *qx, int saved);
/* Moves the mesh back and puts back the vertices kept. */
void qx_move_back_from_frame(const QxExport *qx, HostObject *object, int saved);

/* ---- The exporter (qx_writer.cpp) ---- */

/* The exporter callback: 1 when the QX file and every mesh file were
 * written, else 0. */
int export_qx_file(const char *path, HostObject *object);

#endif
