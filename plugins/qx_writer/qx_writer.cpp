#include "qx_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "number_text.h"
#include "plugin_frame.h"
#include "qx_read_back.h"

/* The one export's state. */
static QxExport qx_export;

/* What a group keeps while its children are written. */
typedef struct GroupState {
    int slots[QX_MAX_LODS];
    int slot_count;
    int mesh_count;
    int parts_number;
    int nested_count; /* children that a later import makes models of */
    Matrix4 matrix;   /* of the last mesh child that took a slot */
} GroupState;

static int has_vertices(HostObject *object)
{
    return plugin_read_contents(object).vertex_count != 0;
}

static int has_children(HostObject *object)
{
    return plugin_read_contents(object).child_count != 0;
}

static const char *name_for_message(HostObject *object)
{
    const char *name = host_object_get_name(object);
    return name != nullptr ? name : "(no name)";
}

/* Writes text with every LF as CR LF. */
static void write_text(FILE *file, const char *text)
{
    for (;;) {
        const char *lf = strchr(text, '\n');
        const size_t length = lf != nullptr ? (size_t)(lf - text) : strlen(text);
        fwrite(text, 1, length, file);
        if (lf == nullptr) {
            return;
        }
        fwrite("\r\n", 1, 2, file);
        text = lf + 1;
    }
}

/* The level's mesh file name, a line break in the base path too as CR LF. */
static void write_mesh_file_name(const QxExport *qx, FILE *file, int level)
{
    write_text(file, qx->base_path);
    fprintf(file, QX_LOD_FILE_LEVEL_FORMAT, level);
}

static void write_matrix_block(FILE *file, const float *m)
{
    fputs(QX_TAG_MATRIX "\r\n", file);
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            char number[NUMBER_TEXT_G10_SIZE];
            number_text_g10(number, (double)m[4 * row + column]);
            fputs(number, file);
            fputs(row < 3 ? " " : "\r\n", file);
        }
    }
}

/* The block as write_matrix_block writes it, and a dialog when a number of
 * it is not finite (a URL text can give "inf"): the import's transform, and
 * everything it places under the block, would become not-a-numbers. */
static void write_object_matrix_block(QxExport *qx, FILE *file, HostObject *object, const float *m)
{
    write_matrix_block(file, m);
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(m[i])) {
            windows_message_dialog("the [Matrix] block of '%s' holds a number that is not finite, "
                                   "from a URL text: a later import turns everything under it "
                                   "into not-a-numbers",
                                   name_for_message(object));
            qx->export_ok = 0;
            return;
        }
    }
}

/* The "%d" three characters in front of the name's first '.', or from the
 * start of a name whose '.' stands nearer to it; the cut at the first '.'
 * kept as the target system makes it. */
static int level_number_of(const char *name)
{
    enum { LEVEL_DIGITS = 3 };
    int level = QX_NO_LEVEL;
    if (name == nullptr) {
        return level;
    }
    const char *dot = strchr(name, '.');
    if (dot == nullptr) {
        return level;
    }
    const char *start = (dot - name >= LEVEL_DIGITS) ? dot - LEVEL_DIGITS : name;
    if (sscanf(start, "%d", &level) != 1) {
        level = QX_NO_LEVEL;
    }
    return level;
}

static int level_index(int level)
{
    return level >= QX_NAME_LEVEL_LOWEST && level <= QX_NAME_LEVEL_HIGHEST
               ? level - QX_NAME_LEVEL_LOWEST
               : -1;
}

static void claim_level(QxExport *qx, int level)
{
    const int index = level_index(level);
    if (index >= 0) {
        qx->level_claimed[index] = 1;
    }
}

static int level_is(const unsigned char *table, int level)
{
    const int index = level_index(level);
    return index >= 0 && table[index];
}

/* The level number of the next mesh file: the one the mesh's name gives,
 * unless that is -1 (an empty slot) or a mesh file of this export has it
 * already; then the lowest fresh one. */
static int take_level(QxExport *qx, int own)
{
    int level = own;
    if (level == QX_EMPTY_SLOT || level_index(level) < 0 || level_is(qx->level_used, level)) {
        while (level_is(qx->level_claimed, qx->next_fresh_level) ||
               level_is(qx->level_used, qx->next_fresh_level)) {
            ++qx->next_fresh_level;
        }
        level = qx->next_fresh_level++;
    }
    const int index = level_index(level);
    if (index >= 0) {
        qx->level_used[index] = 1;
    }
    return level;
}

/* The text behind the first ']' of an object's name, or the whole name
 * when it has none; empty for an object without a name. */
static const char *model_name_of(const char *name)
{
    if (name == nullptr) {
        return "";
    }
    const char *bracket = strchr(name, ']');
    return bracket != nullptr ? bracket + 1 : name;
}

/* The object's model name into the model name, as much of it as an import
 * reads back: its first line, at most QX_NAME_SIZE - 1 characters. Returns
 * whether it names a file reference (holds a '/'). */
static int take_model_name(QxExport *qx, HostObject *object)
{
    const char *name = host_object_get_name(object);
    const char *model = model_name_of(name);
    size_t length = strcspn(model, "\r\n");
    if (model[length] != '\0') {
        windows_message_dialog("the model name of '%s' holds a line break; only its first line "
                               "is written",
                               name);
        qx->export_ok = 0;
    }
    if (length >= QX_NAME_SIZE) {
        windows_message_dialog("the model name of '%s' is longer than %d characters; "
                               "it is written cut short",
                               name, QX_NAME_SIZE - 1);
        qx->export_ok = 0;
        length = QX_NAME_SIZE - 1;
    }
    memcpy(qx->model_name, model, length);
    qx->model_name[length] = '\0';
    return memchr(model, '/', length) != nullptr;
}

/* Whether data maps into the data text with its numbers in that form, the
 * result shorter than limit. */
static int map_data_text_as(QxExport *qx, const char *data, const float *inverse,
                            QxDofNumbers numbers, size_t limit)
{
    return qx_dof_map_text(&qx->dof_buffers, inverse, QX_DOF_TO_FILE, numbers, data, qx->data_text,
                           sizeof qx->data_text) == QX_OK &&
           strlen(qx->data_text) < limit;
}

/* data with its DOF lines mapped by inverse, in the data text; null when a
 * line or the text does not fit. The numbers are written with ten digits, as
 * the target system writes them, unless that makes the text longer than the
 * importer takes for a model while their shortest forms do not. */
static const char *map_data_text(QxExport *qx, const char *data, const float *inverse)
{
    if (map_data_text_as(qx, data, inverse, QX_DOF_NUMBERS_G10, QX_MODEL_TEXT_SIZE) ||
        map_data_text_as(qx, data, inverse, QX_DOF_NUMBERS_SHORT, QX_MODEL_TEXT_SIZE) ||
        map_data_text_as(qx, data, inverse, QX_DOF_NUMBERS_G10, sizeof qx->data_text)) {
        return qx->data_text;
    }
    return nullptr;
}

/* Whether an object without vertices and children is a file reference as an
 * import makes one: its data text is the [FileReference] record of its
 * model name, which goes into the file instead of a [Model] record. */
static int is_file_reference(HostObject *object)
{
    static const char HEAD[] = QX_TAG_FILEREFERENCE "\n";
    const char *data = host_object_get_data(object);
    const char *model = model_name_of(host_object_get_name(object));
    const size_t length = strlen(model);
    if (data == nullptr || length >= QX_NAME_SIZE || strcspn(model, "\r\n") != length ||
        strncmp(data, HEAD, sizeof HEAD - 1) != 0) {
        return 0;
    }
    data += sizeof HEAD - 1;
    return strncmp(data, model, length) == 0 && strcmp(data + length, "\n") == 0;
}

/* Reports what a later import would not give back of a model's data text;
 * returns whether the text goes into the file. */
static int data_text_is_written(QxExport *qx, HostObject *object, QxDataText kind)
{
    const char *change = nullptr;
    switch (kind) {
    case QX_DATA_EMPTY:
    case QX_DATA_READS_BACK: return 1;
    case QX_DATA_NOT_COMMENT:
        windows_message_dialog("the data string of '%s' is not a [Comment] block as an import "
                               "reads one, so it is left out",
                               name_for_message(object));
        qx->export_ok = 0;
        return 0;
    case QX_DATA_TOO_LONG:
        windows_message_dialog("the data string of '%s' is longer than an import reads back "
                               "(%d characters, its DOF lines written out), so it is left out",
                               name_for_message(object), QX_MODEL_TEXT_SIZE - 1);
        qx->export_ok = 0;
        return 0;
    case QX_DATA_DOF_LINE_CHANGES:
        change = "a DOF line in it does not come back as it stands (its numbers must stay "
                 "finite, and the group's frame must keep their digits)";
        break;
    case QX_DATA_CARRIAGE_RETURN: change = "an import drops its carriage returns"; break;
    case QX_DATA_UNBALANCED: change = "an import balances its parentheses"; break;
    case QX_DATA_EMPTY_COMMENT: change = "an empty comment reads back as no data string"; break;
    }
    windows_message_dialog("the data string of '%s' does not read back whole: %s",
                           name_for_message(object), change);
    qx->export_ok = 0;
    return 1;
}

/* Where a group's [Matrix] block stands beside its data text. */
typedef enum MatrixPlace { MATRIX_AFTER_DATA, MATRIX_BEFORE_DATA, NO_MATRIX } MatrixPlace;

/* The inverse of the map by which an import takes a DOF line out of the
 * frame of matrix: that map reads its first three rows alone, so the bottom
 * row, which a URL text may fill, plays no part. */
static void invert_import_map(const float *matrix, float *inverse)
{
    matrix_copy(inverse, matrix);
    inverse[12] = inverse[13] = inverse[14] = 0.0f;
    inverse[15] = 1.0f;
    matrix_invert(inverse, inverse);
}

/* The object's data text with its DOF lines mapped into the frame of matrix,
 * and the [Matrix] block of matrix where asked for. A data text that a
 * later import would not read is left out. */
static void write_data_and_matrix(QxExport *qx, FILE *file, HostObject *object, const float *matrix,
                                  MatrixPlace place)
{
    const char *data = host_object_get_data(object);
    Matrix4 group_inverse;
    invert_import_map(matrix, group_inverse);
    const char *written = data != nullptr ? map_data_text(qx, data, group_inverse) : nullptr;
    const int is_written =
        data_text_is_written(qx, object, qx_data_text_kind(&qx->read_back, data, matrix, written));
    if (place == MATRIX_BEFORE_DATA) {
        write_object_matrix_block(qx, file, object, matrix);
    }
    if (is_written && written != nullptr) {
        write_text(file, written);
    }
    if (place == MATRIX_AFTER_DATA) {
        write_object_matrix_block(qx, file, object, matrix);
    }
}

/* Without a mesh matrix the object's URL text gives the matrix; without
 * either the data text stands alone, in the frame the import gives it. */
static void write_transform_and_data(QxExport *qx, FILE *file, HostObject *object,
                                     const float *mesh_matrix, int is_reference)
{
    if (mesh_matrix != nullptr) {
        write_data_and_matrix(qx, file, object, mesh_matrix, MATRIX_AFTER_DATA);
        return;
    }
    Matrix4 url_matrix;
    const char *url = host_object_get_url(object);
    qx_read_url_matrix(url, url_matrix);
    if (url == nullptr) {
        write_data_and_matrix(qx, file, object, url_matrix, NO_MATRIX);
    } else {
        write_data_and_matrix(qx, file, object, url_matrix,
                              is_reference ? MATRIX_BEFORE_DATA : MATRIX_AFTER_DATA);
    }
}

static void write_model_record(const QxExport *qx, FILE *file, const int *slots, int parts_number)
{
    fputs(QX_TAG_MODEL "\r\n", file);
    write_text(file, qx->model_name);
    fputs("\r\n", file);
    for (int i = 0; i < QX_MAX_LODS; ++i) {
        if (slots[i] == QX_EMPTY_SLOT) {
            fputs("-1 ; no LOD specified\r\n", file);
        } else {
            fprintf(file, "%d ; ", slots[i]);
            write_mesh_file_name(qx, file, slots[i]);
            fputs("\r\n", file);
        }
    }
    if (parts_number >= 0) {
        fprintf(file, "%d ; Parts number\r\n", parts_number);
    } else {
        fputs("-1 ; no Parts specified\r\n", file);
    }
}

/* What an object without vertices and children stands for. */
typedef enum EmptyObjectKind {
    EMPTY_HOLDER,  /* a holder of QX records, copied out */
    EMPTY_NOTHING, /* neither a name nor a data string: nothing to write */
    EMPTY_MODEL    /* a model without levels or parts */
} EmptyObjectKind;

/* A holder is named after its records; an object without a name is one
 * when its data string holds them. */
static EmptyObjectKind empty_object_kind(HostObject *object)
{
    const char *name = host_object_get_name(object);
    if (name != nullptr) {
        return strcmp(name, QX_TAG_TEXTUREFILE) == 0 || strcmp(name, QX_TAG_FILEHEADER) == 0
                   ? EMPTY_HOLDER
                   : EMPTY_MODEL;
    }
    const char *data = host_object_get_data(object);
    if (data == nullptr || data[0] == '\0') {
        return EMPTY_NOTHING;
    }
    return qx_starts_with(data, QX_TAG_FILEHEADER) || qx_starts_with(data, QX_TAG_TEXTUREFILE)
               ? EMPTY_HOLDER
               : EMPTY_MODEL;
}

static int is_empty_model(HostObject *object)
{
    const ObjectContents contents = plugin_read_contents(object);
    return contents.vertex_count == 0 && contents.child_count == 0 &&
           empty_object_kind(object) == EMPTY_MODEL;
}

/* A holder's text goes into the file where it stands, if a later import
 * gives it back: the file's one header record stands at its start instead,
 * and every other text is left out with a dialog. */
static void write_holder(QxExport *qx, FILE *file, HostObject *object)
{
    const char *data = host_object_get_data(object);
    switch (qx_holder_text_kind(data)) {
    case QX_HOLDER_EMPTY: return;
    case QX_HOLDER_HEADER:
        if (object != qx->header_holder) {
            windows_message_dialog("'%s' is a second [FileHeader] holder: a QX file holds one "
                                   "[FileHeader] record, so its text is left out",
                                   name_for_message(object));
            qx->export_ok = 0;
        }
        return;
    case QX_HOLDER_TEXTURES: {
        /* An import keeps every texture record of the file in one text. */
        const size_t length = strlen(data);
        if (qx->texture_text_length + length >= QX_HOLDER_TEXT_SIZE) {
            windows_message_dialog("the [TextureFile] records of '%s' would make the file's "
                                   "texture records longer than the %d characters an import "
                                   "reads, so they are left out",
                                   name_for_message(object), QX_HOLDER_TEXT_SIZE - 1);
            qx->export_ok = 0;
            return;
        }
        qx->texture_text_length += length;
        write_text(file, data);
        return;
    }
    case QX_HOLDER_UNREADABLE: break;
    }
    windows_message_dialog("the text of '%s' is not a [FileHeader] or [TextureFile] record as "
                           "an import reads one, so it is left out",
                           name_for_message(object));
    qx->export_ok = 0;
}

/* The next [Group] number, for a block that holds one model ([Model] or
 * [FileReference] record). A later import refuses a file of more models
 * than its table holds: the first model beyond it is named in a dialog. */
static int next_group_number(QxExport *qx, HostObject *object)
{
    const int group_number = ++qx->group_counter;
    if (group_number == QX_MAX_MODELS) {
        windows_message_dialog("'%s' is model %d of the file; an import reads at most %d models "
                               "and will not read the file",
                               name_for_message(object), QX_MAX_MODELS + 1, QX_MAX_MODELS);
        qx->export_ok = 0;
    }
    return group_number;
}

/* An object without vertices and children: a holder's text, or a group
 * block without levels. */
static void write_empty_object(QxExport *qx, FILE *file, HostObject *object)
{
    const EmptyObjectKind kind = empty_object_kind(object);
    if (kind == EMPTY_HOLDER) {
        write_holder(qx, file, object);
    }
    if (kind != EMPTY_MODEL) {
        return;
    }
    const int group_number = next_group_number(qx, object);
    fprintf(file, QX_TAG_NUMBER_FORMAT(QX_TAG_GROUP) "\r\n", group_number);
    const int is_reference = take_model_name(qx, object);
    if (is_file_reference(object)) {
        /* The record takes the transform that holds where it stands. */
        const char *url = host_object_get_url(object);
        if (url != nullptr) {
            Matrix4 url_matrix;
            qx_read_url_matrix(url, url_matrix);
            write_object_matrix_block(qx, file, object, url_matrix);
        }
        write_text(file, host_object_get_data(object));
    } else {
        write_transform_and_data(qx, file, object, nullptr, is_reference);
        const int no_slots[QX_MAX_LODS] = {QX_EMPTY_SLOT, QX_EMPTY_SLOT, QX_EMPTY_SLOT,
                                           QX_EMPTY_SLOT, QX_EMPTY_SLOT};
        write_model_record(qx, file, no_slots, -1);
    }
    fprintf(file, QX_TAG_NUMBER_FORMAT(QX_TAG_ENDGROUP) "\r\n", group_number);
}

/* The first texture index of the mesh's written surfaces that a QX import
 * has no table entry for (it refuses the whole level for it); 0 when there
 * is none, as entry 0 is never looked up. */
static int texture_index_beyond_table(HostObject *object)
{
    HostList *const surfaces = plugin_read_contents(object).surfaces;
    for (HostList *node = surfaces; node != nullptr; node = node->next) {
        HostSurface *surface = (HostSurface *)node->item;
        if (!lod_is_exported_surface(surface)) {
            continue;
        }
        const HostMaterial *material = host_palette_get_material(surface->palette_index);
        const int index = material != nullptr ? lod_truncate_to_int(material->texture_index) : 0;
        if (index < 0 || index >= QX_MAX_TEXTURES) {
            return index;
        }
    }
    return 0;
}

/* Whether the mesh can be written so that a later import reads it back,
 * decided before it is moved: a mesh that is refused is left untouched.
 * Each refusal is shown in a dialog. */
static int mesh_can_be_written(HostObject *object)
{
    if (!qx_vertices_are_finite(object)) {
        windows_message_dialog("the mesh of '%s' has a vertex that is not a finite number; "
                               "it is not written",
                               name_for_message(object));
        return 0;
    }
    const int texture_index = texture_index_beyond_table(object);
    if (texture_index != 0) {
        windows_message_dialog("the mesh of '%s' has a surface whose texture index %d is outside "
                               "the 0 to %d an import reads; it is not written",
                               name_for_message(object), texture_index, QX_MAX_TEXTURES - 1);
        return 0;
    }
    /* The importer reads a level of a model into a smaller table than the
     * LOD importer's. */
    return lod_check_object(object, LOD_QX_LOAD_MAX_VERTICES) == LOD_OK;
}

/* Printed once per vertex of every mesh written; it names a routine of the
 * target system and is kept as that system writes it. */
static const char QX_LOD_VERTEX_MESSAGE[] =
    "lod_output_object - vertex normals are now in the SVertex structure\n";

/* The mesh goes to its file moved into the current frame (centred on its
 * centre, turned back by its rotation); the object is put back afterwards.
 * Returns 1 with its level number once its file and its [LOD:n] line are
 * written; 0 when it is left out (a dialog has said why), so that no slot
 * names a file this export did not write. */
static int write_mesh_in_frame(QxExport *qx, FILE *file, HostObject *object, int *level)
{
    if (has_children(object)) {
        windows_message_dialog("'%s' is a mesh with children: a QX file holds no children of a "
                               "mesh, so they are left out",
                               name_for_message(object));
        qx->export_ok = 0;
    }
    if (!mesh_can_be_written(object)) {
        qx->export_ok = 0;
        return 0;
    }
    *level = take_level(qx, level_number_of(host_object_get_name(object)));
    const int path_length =
        snprintf(qx->lod_path, sizeof qx->lod_path, QX_LOD_FILE_NAME_FORMAT, qx->base_path, *level);
    if (path_length <= 0 || (size_t)path_length >= sizeof qx->lod_path) {
        qx->export_ok = 0;
        return 0;
    }
    if ((size_t)path_length >= QX_IMPORT_LOD_NAME_SIZE) {
        windows_message_dialog("the mesh file of '%s' would be '%s', longer than the %d "
                               "characters an import reads; it is not written",
                               name_for_message(object), qx->lod_path, QX_IMPORT_LOD_NAME_SIZE - 1);
        qx->export_ok = 0;
        return 0;
    }
    if (!qx->frame_turns) {
        /* The frame is the model's, given by its last level: name the
         * level that gives it and the one being written. */
        windows_message_dialog("the URL matrix of '%s' cannot be inverted; the mesh of '%s' is "
                               "written without turning it back",
                               name_for_message(qx->frame_mesh), name_for_message(object));
        qx->export_ok = 0;
    }

    const int saved = qx_move_into_frame(qx, object);
    const int written = lod_write_moved_file(qx->lod_path, object, QX_LOD_VERTEX_MESSAGE) == LOD_OK;
    const double moved = qx_frame_read_back_distance(qx, object, saved);
    qx_move_back_from_frame(qx, object, saved);

    if (written && !qx_within_read_back_tolerance(moved, qx_saved_vertices_size(qx, saved))) {
        windows_message_dialog(
            "a later import moves a vertex of the mesh of '%s' by up to %g: "
            "the frame of '%s', which every level of its model is written "
            "in, keeps too few of its digits",
            name_for_message(object), moved,
            name_for_message(qx->frame_mesh != nullptr ? qx->frame_mesh : object));
        qx->export_ok = 0;
    }

    if (!written) {
        qx->export_ok = 0;
        return 0;
    }
    if (qx->mesh_files_written++ == 0) {
        qx->first_level_written = *level;
    }
    fprintf(file, QX_TAG_NUMBER_FORMAT(QX_TAG_LOD) " ; ", *level);
    write_mesh_file_name(qx, file, *level);
    fputs("\r\n", file);
    return 1;
}

/* A mesh outside any group is written in its own frame, but no [Model]
 * record names it. */
static void write_mesh_object(QxExport *qx, FILE *file, HostObject *object)
{
    windows_message_dialog("'%s' is a mesh outside any model: no [Model] record names its "
                           "file, so a later import leaves it out",
                           name_for_message(object));
    qx->export_ok = 0;
    qx_take_frame_of(qx, object);
    int level = QX_EMPTY_SLOT;
    write_mesh_in_frame(qx, file, object, &level);
}

/* A group's level meshes, each written to its mesh file with its [LOD:n]
 * line, into the group's state; its children written later are counted. */
static void write_group_levels(QxExport *qx, FILE *file, HostObject *object, HostList *children,
                               GroupState *state)
{
    for (int i = 0; i < QX_MAX_LODS; ++i) {
        state->slots[i] = -1;
    }
    state->slot_count = 0;
    state->mesh_count = 0;
    state->parts_number = -1;

    /* Every child that a later import makes a model of must stand in the
     * group's [Parts] block to come back under the group. */
    state->nested_count = 0;
    for (HostList *node = children; node != nullptr; node = node->next) {
        if (has_children((HostObject *)node->item) || is_empty_model((HostObject *)node->item)) {
            ++state->nested_count;
        }
    }

    /* A later import places every level of the model by the one [Matrix]
     * block, so every level is written in the frame that block carries: that
     * of the last mesh child taking a slot (one whose vertices can be written
     * at all). */
    HostObject *frame_mesh = nullptr;
    int slot_meshes = 0;
    for (HostList *node = children; node != nullptr; node = node->next) {
        HostObject *child = (HostObject *)node->item;
        if (slot_meshes < QX_MAX_LODS && has_vertices(child)) {
            ++slot_meshes;
            if (qx_vertices_are_finite(child)) {
                frame_mesh = child;
            }
        }
    }
    if (frame_mesh != nullptr) {
        qx_take_frame_of(qx, frame_mesh);
    } else {
        qx_take_identity_frame(qx);
    }
    matrix_copy(state->matrix, qx->lod_matrix);

    for (HostList *node = children; node != nullptr; node = node->next) {
        HostObject *child = (HostObject *)node->item;
        int level = QX_EMPTY_SLOT;
        if (!has_vertices(child) || !write_mesh_in_frame(qx, file, child, &level)) {
            continue;
        }
        ++state->mesh_count;
        if (state->slot_count < QX_MAX_LODS) {
            state->slots[state->slot_count++] = level;
        }
    }
    if (state->mesh_count > QX_MAX_LODS) {
        /* A later import would not find the others: the file does not hold
         * the whole scene. */
        windows_message_dialog("'%s' has %d LOD meshes; only the first %d fill its [Model] "
                               "record, the others are written to their files alone",
                               name_for_message(object), state->mesh_count, QX_MAX_LODS);
        qx->export_ok = 0;
    }
}

/* The group's own block, after its levels and parts. */
static void write_group_record(QxExport *qx, FILE *file, HostObject *object,
                               const GroupState *state)
{
    const int group_number = next_group_number(qx, object);
    fprintf(file, QX_TAG_NUMBER_FORMAT(QX_TAG_GROUP) "\r\n", group_number);
    const int is_reference = take_model_name(qx, object);
    write_transform_and_data(qx, file, object, state->slot_count > 0 ? state->matrix : nullptr,
                             is_reference);
    write_model_record(qx, file, state->slots, state->parts_number);
    fprintf(file, QX_TAG_NUMBER_FORMAT(QX_TAG_ENDGROUP) "\r\n", group_number);
}

/* What the writing needs to know of the whole tree before it starts, in a
 * walk that takes it as the writing does: the level numbers its meshes'
 * names give, and the first holder of a header record, which goes to the
 * start of the file. */
static void survey_tree(QxExport *qx, HostObject *object)
{
    const ObjectContents contents = plugin_read_contents(object);
    if (object != host_get_world() && contents.vertex_count != 0) {
        claim_level(qx, level_number_of(host_object_get_name(object)));
        return;
    }
    if (contents.child_count == 0 && qx->header_holder == nullptr &&
        empty_object_kind(object) == EMPTY_HOLDER &&
        qx_holder_text_kind(host_object_get_data(object)) == QX_HOLDER_HEADER) {
        qx->header_holder = object;
    }
    for (HostList *node = contents.children; node != nullptr; node = node->next) {
        survey_tree(qx, (HostObject *)node->item);
    }
}

/* Writes object and everything below it. A group writes its levels, then
 * its children without vertices (in a [Parts] block when any of them is a
 * model), then its own block. */
static void qx_write_object(QxExport *qx, FILE *file, HostObject *object)
{
    const ObjectContents contents = plugin_read_contents(object);
    if (object == host_get_world()) {
        for (HostList *node = contents.children; node != nullptr; node = node->next) {
            qx_write_object(qx, file, (HostObject *)node->item);
        }
        return;
    }
    if (contents.vertex_count != 0) {
        write_mesh_object(qx, file, object);
        return;
    }
    if (contents.child_count == 0) {
        write_empty_object(qx, file, object);
        return;
    }
    GroupState state;
    write_group_levels(qx, file, object, contents.children, &state);
    if (state.nested_count > 0) {
        state.parts_number = ++qx->parts_counter;
        fprintf(file, QX_TAG_NUMBER_FORMAT(QX_TAG_PARTS) "\r\n", state.parts_number);
    }
    for (HostList *node = contents.children; node != nullptr; node = node->next) {
        HostObject *child = (HostObject *)node->item;
        if (!has_vertices(child)) {
            qx_write_object(qx, file, child);
        }
    }
    if (state.nested_count > 0) {
        fprintf(file, QX_TAG_NUMBER_FORMAT(QX_TAG_ENDPARTS) "\r\n", state.parts_number);
    }
    write_group_record(qx, file, object, &state);
}

/* Whether the path's first '.' stands in a folder name, in front of the
 * file name. */
static int dot_before_file_name(const char *path)
{
    const char *dot = strchr(path, '.');
    const char *file_name = path;
    for (const char *c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') {
            file_name = c + 1;
        }
    }
    return dot != nullptr && dot < file_name;
}

/* The guards between the tables (table_guard.h). */
static void qx_guard_tables(QxExport *qx)
{
    TABLE_GUARD_SET(qx, after_base_path);
    TABLE_GUARD_SET(qx, after_level_claimed);
    TABLE_GUARD_SET(qx, after_level_used);
    TABLE_GUARD_SET(qx, after_saved_vertices);
    TABLE_GUARD_SET(qx, after_model_name);
    TABLE_GUARD_SET(qx, after_data_text);
    TABLE_GUARD_SET(qx, after_lod_path);
    TABLE_GUARD_SET(qx, after_file_buffer);
    TABLE_GUARD_SET(&qx->read_back, after_original);
    TABLE_GUARD_SET(&qx->read_back, after_written);
    TABLE_GUARD_SET(&qx->read_back, after_back);
    qx_dof_guard_buffers(&qx->dof_buffers);
    qx_dof_guard_buffers(&qx->read_back.dof);
}

int export_qx_file(const char *path, HostObject *object)
{
    QxExport *qx = &qx_export;
    qx_guard_tables(qx);
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    const size_t length = strlen(path);
    if (length >= QX_EXPORT_PATH_SIZE) {
        windows_message_dialog("can't write '%s': a path may hold at most %d characters", path,
                               QX_EXPORT_PATH_SIZE - 1);
        return 0;
    }
    memcpy(qx->base_path, path, length + 1);
    FILE *file = fopen(qx->base_path, "wb");
    if (file == nullptr) {
        windows_message_dialog("can't open file '%s' for writing", path);
        return 0;
    }
    setvbuf(file, qx->file_buffer, _IOFBF, sizeof qx->file_buffer);
    /* The cut at the first '.' of the whole path, not of the file name,
     * kept as the target system makes it. */
    char *dot = strchr(qx->base_path, '.');
    if (dot != nullptr) {
        *dot = '\0';
    }
    qx->group_counter = -1;
    qx->parts_counter = -1;
    qx->export_ok = 1;
    qx->mesh_files_written = 0;
    qx->texture_text_length = 0;
    memset(qx->level_claimed, 0, sizeof qx->level_claimed);
    memset(qx->level_used, 0, sizeof qx->level_used);
    qx->next_fresh_level = QX_FIRST_FRESH_LEVEL;
    qx->header_holder = nullptr;
    survey_tree(qx, object);

    /* A later import reads the file only when it begins with its header. */
    if (qx->header_holder != nullptr) {
        write_text(file, host_object_get_data(qx->header_holder));
    }
    qx_write_object(qx, file, object);

    const int header_missing = ftell(file) > 0 && qx->header_holder == nullptr;
    /* Flushed here: some C libraries' fclose does not report a failed last
     * write. */
    int written = fflush(file) == 0 && !ferror(file);
    if (fclose(file) != 0) {
        written = 0;
    }
    if (!written) {
        windows_message_dialog("error writing file '%s'", path);
        return 0;
    }
    /* The mesh files follow the target system's cut at the first '.' of the
     * whole path, and a later import finds them there; but a user who chose
     * the folder expects them beside the file. */
    if (qx->mesh_files_written > 0 && dot_before_file_name(path)) {
        windows_message_dialog(
            "the path '%s' holds a '.' before its file name: the mesh files "
            "are named after the path cut at that '.', as '" QX_LOD_FILE_NAME_FORMAT "'",
            path, qx->base_path, qx->first_level_written);
    }
    /* The file's lines hold no line break: each reference to a mesh file
     * would read back as two lines, and a later import would not find it. */
    if (qx->mesh_files_written > 0 && strpbrk(qx->base_path, "\r\n") != nullptr) {
        windows_message_dialog("the path '%s' holds a line break: the file's references to its "
                               "mesh files break with it, and a later import will not find them",
                               path);
        return 0;
    }
    const char *tag = qx->mesh_files_written > 0 ? qx_tag_read_before_lod(qx->base_path) : nullptr;
    if (tag != nullptr) {
        windows_message_dialog("the path '%s' holds the tag text '%s': the file's lines that name "
                               "its mesh files read back as that record, and a later import "
                               "goes wrong on them",
                               path, tag);
        return 0;
    }
    /* No header of our own: only an imported file has one to copy. */
    if (header_missing) {
        windows_message_dialog("the file '%s' has no [FileHeader] record; a later import will "
                               "not read it",
                               path);
        return 0;
    }
    return qx->export_ok;
}

extern const PluginRow PLUGIN_ROW =
    plugin_file_exporter("QX", ".QX", "QX", export_qx_file, "QX file exporter plugin 1.0a",
                         "QX Export Plugin - Version 1.0a");
