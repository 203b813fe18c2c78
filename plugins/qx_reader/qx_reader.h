/* The QX importer's shared state and routines.
 *
 * The record handlers return 1 when reading may go on and 0 when the record
 * broke a limit of the design or could not be read safely; they have printed
 * the reason on standard output by then, and the import fails. */
#ifndef PLUGINS_QX_READER_QX_READER_H
#define PLUGINS_QX_READER_QX_READER_H

#include <cstdio>

#include "host.h"
#include "transform_math.h"

enum {
    QX_MAX_MODELS = 1000,
    QX_LEVEL_STACK_SIZE = 2000,  /* slot 0 is the top level's */
    QX_PARTS_STACK_SIZE = 3049,  /* the bottom entry included */
    QX_TEXT_SIZE = 8192,         /* pending text, model data, comment and DOF texts */
    QX_LINE_SIZE = 8192,         /* one record line */
    QX_NAME_SIZE = 256,          /* model and file-reference names, texture paths */
    QX_HEADER_WORD_SIZE = 64,
    QX_HOLDER_TEXT_SIZE = 32768, /* a holder object's data string */
    QX_BASE_PATH_SIZE = 260,
    QX_MAX_TEXTURES = 1000,
    QX_MAX_LODS = 5,
    QX_TAG_COUNT = 16,
    QX_TAG_TEXT_SIZE = 256,
    QX_LOD_FILE_NAME_SIZE = 256
};

typedef enum QxRecordKind {
    QX_KIND_ENDGROUP = 1,
    QX_KIND_ENDPARTS = 2,
    QX_KIND_FILEHEADER = 0x1BCD0000,
    QX_KIND_NAMELIST = 0x1BCD0001,
    QX_KIND_MATERIALTABLE = 0x1BCD0003,
    QX_KIND_GROUP = 0x1BCD0004,
    QX_KIND_PARTS = 0x1BCD0005,
    QX_KIND_LOD = 0x1BCD0006,
    QX_KIND_MODEL = 0x1BCD0007,
    QX_KIND_COMMENT = 0x1BCD0008,
    QX_KIND_FILEREFERENCE = 0x1BCD000A,
    QX_KIND_TRANSLATE = 0x1BCD000B,
    QX_KIND_ROTATE = 0x1BCD000C,
    QX_KIND_MATRIX = 0x1BCD000D,
    QX_KIND_DOF = 0x1BCD000E,
    QX_KIND_TEXTUREFILE = 0x1BCD000F
} QxRecordKind;

typedef struct QxModel {
    char name[QX_NAME_SIZE];
    Matrix4 transform;
    int lod_numbers[QX_MAX_LODS]; /* -1 marks an empty slot */
    int parts_number;             /* -1 for none */
    int parent_parts;             /* -1 at the top level */
    char data[QX_TEXT_SIZE];
    HostObject *object;
} QxModel;

/* ---- Parse state (qx_records.cpp) ---- */

extern QxModel qx_models[QX_MAX_MODELS];
extern int qx_last_model;
extern Matrix4 qx_current_transform;
extern char qx_pending_text[QX_TEXT_SIZE];
/* The pending text's first characters that are lines built from [DOF]
 * records (they always stand in front of the comment texts). */
extern int qx_pending_dof_length;
extern Matrix4 qx_transform_stack[QX_LEVEL_STACK_SIZE];
extern char qx_text_stack[QX_LEVEL_STACK_SIZE][QX_TEXT_SIZE];
extern int qx_dof_length_stack[QX_LEVEL_STACK_SIZE];
extern int qx_level_depth;
extern int qx_parts_stack[QX_PARTS_STACK_SIZE];
extern int qx_parts_depth;

/* ---- Import-wide state (qx_import.cpp, qx_transform_records.cpp) ---- */

extern char qx_base_path[QX_BASE_PATH_SIZE];
extern char qx_texture_names[QX_MAX_TEXTURES][QX_NAME_SIZE];

/* ---- Lines and nesting (qx_records.cpp) ---- */

int qx_add_pending_text(const char *text, int at_front);

/* Reads up to the next CR (dropped) and the LF behind it. Returns 0, with the
 * buffer holding its first size - 1 bytes, when the line does not fit. */
int qx_read_line(FILE *stream, char *buffer, size_t size);
void qx_skip_line(FILE *stream);
int qx_push_group(void);
int qx_push_parts(int parts_number);
void qx_pop_group(void);
void qx_pop_parts(void);
void qx_read_lod(FILE *stream);
int qx_read_model(FILE *stream);
int qx_read_file_reference(FILE *stream);
int qx_read_comment(FILE *stream);
/* Returns 0, leaving the text unchanged, when the balanced text would not fit. */
int balance_parentheses(char *text, size_t size);

/* ---- Transform, DOF and texture records (qx_transform_records.cpp) ---- */

void qx_read_translate(FILE *stream);
void qx_read_rotate(FILE *stream);
void qx_read_matrix(FILE *stream);
int qx_read_dof(FILE *stream);
int qx_read_texture_file(FILE *stream, HostObject **texture_holder);
void transform_dof(const float *matrix, float *axis, float *origin);
/* Copies comment text into out (size characters), each DOF line that the QX
 * writer left in it mapped by matrix into the scene's frame and its name put
 * back in parentheses, as a [DOF] record's line has it. Returns 0 when the
 * result does not fit. */
int qx_map_comment_dof_lines(const float *matrix, const char *text, char *out, size_t size);

/* ---- LOD mesh loading (qx_lod_load.cpp) ---- */

/* Set by qx_load_lod_file when the host refused a surface's material: the
 * palette is full, so the import fails rather than lose materials. */
extern int qx_material_refused;
HostObject *qx_load_lod_file(int level_number);

/* ---- The importer callback (qx_import.cpp) ---- */

HostObject *import_qx_file(const char *path);

#endif
