/* The QX importer's state and routines.
 *
 * The record handlers return 1 when reading may go on and 0 when the record
 * broke a limit of the design or could not be read safely; they have printed
 * the reason on standard output by then, and the import fails. */
#ifndef PLUGINS_QX_READER_QX_READER_H
#define PLUGINS_QX_READER_QX_READER_H

#include <cstdio>

#include "host.h"
#include "lod_reader.h"
#include "qx_dof_line.h"
#include "qx_format.h"
#include "table_guard.h"
#include "transform_math.h"

typedef struct QxModel {
    char name[QX_NAME_SIZE];
    TABLE_GUARD(after_name);
    Matrix4 transform;
    int lod_numbers[QX_MAX_LODS]; /* -1 marks an empty slot */
    int parts_number;             /* -1 for none */
    int parent_parts;             /* -1 at the top level */
    char data[QX_MODEL_TEXT_SIZE];
    TABLE_GUARD(after_data);
    HostObject *object;
} QxModel;

/* The first model in file order of each parts number, hashed by that number
 * with linear probing, so that finding every model's owner takes linear time.
 * Twice as many slots as models keeps the probes short. */
enum { QX_OWNER_INDEX_BITS = 11, QX_OWNER_INDEX_SIZE = 1 << QX_OWNER_INDEX_BITS };
static_assert(QX_OWNER_INDEX_SIZE >= 2 * QX_MAX_MODELS, "room for every model and free slots");

/* Everything one import reads and builds. One instance, in static storage
 * for its size; the texture names stay from one import to the next. Each
 * table is followed by a guard (table_guard.h), poisoned at every import. */
typedef struct QxImport {
    /* Models read so far (qx_records.cpp). */
    QxModel models[QX_MAX_MODELS];
    TABLE_GUARD(after_models);
    int last_model; /* -1 before the first */

    /* Nesting state (qx_records.cpp). */
    Matrix4 current_transform;
    char pending_text[QX_MODEL_TEXT_SIZE];
    TABLE_GUARD(after_pending_text);
    /* The pending text's first characters that are lines built from [DOF]
     * records (they always stand in front of the comment texts). */
    int pending_dof_length;
    Matrix4 transform_stack[QX_LEVEL_STACK_SIZE];
    TABLE_GUARD(after_transform_stack);
    char text_stack[QX_LEVEL_STACK_SIZE][QX_MODEL_TEXT_SIZE];
    TABLE_GUARD(after_text_stack);
    int dof_length_stack[QX_LEVEL_STACK_SIZE];
    TABLE_GUARD(after_dof_length_stack);
    int level_depth;
    int parts_stack[QX_PARTS_STACK_SIZE];
    TABLE_GUARD(after_parts_stack);
    int parts_depth;

    /* Import-wide (qx_import.cpp, qx_transform_records.cpp). */
    char base_path[QX_IMPORT_BASE_PATH_SIZE];
    TABLE_GUARD(after_base_path);
    char texture_names[QX_MAX_TEXTURES][QX_NAME_SIZE];
    TABLE_GUARD(after_texture_names);
    HostObject *texture_holder; /* this import's "[TextureFile]" holder, once made */
    /* The holder's data string, its blocks in file order. */
    char texture_holder_text[QX_HOLDER_TEXT_SIZE];
    TABLE_GUARD(after_texture_holder_text);

    /* The DOF lines of a model's comment text mapped into the scene's frame
     * (qx_records.cpp). */
    QxDofBuffers dof_buffers;
    char mapped_comment[QX_MODEL_TEXT_SIZE];
    TABLE_GUARD(after_mapped_comment);

    /* The LOD mesh file of one level at a time (qx_lod_load.cpp). */
    LodVertex lod_vertices[LOD_QX_LOAD_MAX_VERTICES];
    TABLE_GUARD(after_lod_vertices);
    LodReadSurface lod_surfaces[LOD_QX_LOAD_MAX_SURFACES];
    TABLE_GUARD(after_lod_surfaces);
    HostSurface *lod_built_surfaces[LOD_QX_LOAD_MAX_SURFACES];
    TABLE_GUARD(after_lod_built_surfaces);
    LodReadBlocks lod_blocks;
    LodReadTables lod_tables;

    /* The build of the tree (qx_import.cpp). A slot of owner_index holds a
     * model's index plus 1; 0 marks it empty. */
    int model_owner[QX_MAX_MODELS];
    TABLE_GUARD(after_model_owner);
    int owner_index[QX_OWNER_INDEX_SIZE];
    TABLE_GUARD(after_owner_index);
} QxImport;

/* ---- Lines and nesting (qx_records.cpp) ---- */

int qx_add_pending_text(QxImport *qx, const char *text, int at_front);

/* Reads up to the next CR (dropped) and the LF behind it. Returns 0, with the
 * buffer holding its first size - 1 bytes, when the line does not fit. */
int qx_read_line(FILE *stream, char *buffer, size_t size);
void qx_skip_line(FILE *stream);
/* Reads a text up to the '#' that ends it (read, not kept) into buffer (size
 * characters), leaving out every CR and, when drop_lf, every LF. Returns
 * QX_OK, QX_NO_END_MARK when the file ends first, or QX_TEXT_TOO_LONG when
 * the text fills the buffer before its '#'. */
QxResult qx_read_marked_text(FILE *stream, char *buffer, size_t size, int drop_lf);
int qx_push_group(QxImport *qx);
int qx_push_parts(QxImport *qx, int parts_number);
void qx_pop_group(QxImport *qx);
void qx_pop_parts(QxImport *qx);
int qx_read_model(QxImport *qx, FILE *stream);
int qx_read_file_reference(QxImport *qx, FILE *stream);
int qx_read_comment(QxImport *qx, FILE *stream);
/* Returns 0, leaving the text unchanged, when the balanced text would not fit. */
int qx_balance_parentheses(char *text, size_t size);

/* ---- Transform, DOF and texture records (qx_transform_records.cpp) ---- */

void qx_read_translate(QxImport *qx, FILE *stream);
void qx_read_rotate(QxImport *qx, FILE *stream);
void qx_read_matrix(QxImport *qx, FILE *stream);
int qx_read_dof(QxImport *qx, FILE *stream);
int qx_read_texture_file(QxImport *qx, FILE *stream);

/* ---- LOD mesh loading (qx_lod_load.cpp) ---- */

/* Loads the mesh file of the level number into *mesh (null on any result but
 * LOD_OK); the reason is printed or shown in a dialog by then. A level that
 * does not load is left out, except for LOD_SURFACE_REFUSED: the host
 * refused a surface's material (its palette is full), and the import fails
 * rather than lose materials. */
LodResult qx_load_lod_file(QxImport *qx, int level_number, HostObject **mesh);

/* ---- The importer callback (qx_import.cpp) ---- */

/* new_object(type); a null result fails the import: it is printed, and the
 * "QX import failed" dialog and status are shown. */
HostObject *qx_new_object(int type);

HostObject *import_qx_file(const char *path);

#endif
