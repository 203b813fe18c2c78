#include "qx_writer.h"

#include <math.h>
#include <string.h>

#include "lod_writer.h"
#include "number_text.h"
#include "plugin_frame.h"
#include "qx_dof_lines.h"
#include "transform_math.h"

/* State of one export. */
static char qx_base_path[QX_PATH_SIZE];
static int qx_group_counter;
static int qx_parts_counter;
static int qx_export_ok; /* cleared by every failure that lets the walk go on */
static Matrix4 qx_lod_matrix;
static Matrix4 qx_lod_matrix_inverse;
static HostPoint qx_lod_centre;
/* The host's coordinates of the mesh being written, put back exactly once
 * its file is written: moving it back by the inverse moves would leave it
 * rounded, and every vertex not-a-number once one of them is infinite. */
static HostVertex qx_saved_vertices[LOD_MAX_SOURCE_VERTICES];
/* Whether meshes are turned back into the current frame, and the mesh whose
 * URL text gives it (null for the identity). */
static int qx_frame_turns;
static HostObject *qx_frame_mesh;
/* Whether the file begins with a header record, without which a later
 * import does not read it. */
static int qx_header_first;

/* Working storage, used by one level of the walk at a time (a group uses it
 * only after its children are written), so that the stack holds no more per
 * level of the tree than a GroupState. */
static char qx_model_name[QX_NAME_SIZE];
static char qx_data_text[QX_TEXT_SIZE];
static char qx_lod_path[QX_LOD_PATH_SIZE];
static Matrix4 qx_url_matrix;
static Matrix4 qx_group_inverse;
static char qx_number[NUMBER_TEXT_G10_SIZE];
static HostMatrix3 qx_rotation;
static HostPoint qx_offset;

typedef struct ObjectContents {
    int vertex_count;
    int child_count;
    HostList *children;
} ObjectContents;

static ObjectContents qx_contents;

/* What a group keeps while its children are written. */
typedef struct GroupState {
    int slots[QX_MAX_LODS];
    int slot_count;
    int mesh_count;
    int parts_number;
    Matrix4 matrix; /* of the last mesh child that took a slot */
} GroupState;

/* Fills qx_contents; the caller takes what it needs before the next call. */
static void read_contents(HostObject *object)
{
    static int unused_count;
    static HostList *vertices, *surfaces;
    qx_contents.vertex_count = 0;
    qx_contents.child_count = 0;
    qx_contents.children = NULL;
    host_object_get_contents(object, &qx_contents.vertex_count, &unused_count,
                             &qx_contents.child_count, &vertices, &surfaces, &qx_contents.children);
}

int object_has_vertices(HostObject *object)
{
    read_contents(object);
    return qx_contents.vertex_count != 0;
}

int object_has_children(HostObject *object)
{
    read_contents(object);
    return qx_contents.child_count != 0;
}

static const char *name_for_message(HostObject *object)
{
    const char *name = host_object_get_name(object);
    return name != NULL ? name : "(no name)";
}

/* Writes text with every LF as CR LF. */
static void write_text(FILE *file, const char *text)
{
    for (;;) {
        const char *lf = strchr(text, '\n');
        const size_t length = lf != NULL ? (size_t)(lf - text) : strlen(text);
        fwrite(text, 1, length, file);
        if (lf == NULL)
            return;
        fwrite("\r\n", 1, 2, file);
        text = lf + 1;
    }
}

/* "%s%.3d.lod" of qx_base_path and level, a line break in the path too as
 * CR LF. */
static void write_mesh_file_name(FILE *file, int level)
{
    write_text(file, qx_base_path);
    fprintf(file, "%.3d.lod", level);
}

static void write_matrix_block(FILE *file, const float *m)
{
    fputs("[Matrix]\r\n", file);
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            number_text_g10(qx_number, (double)m[4 * row + column]);
            fputs(qx_number, file);
            fputs(row < 3 ? " " : "\r\n", file);
        }
    }
}

/* Sixteen numbers in storage order; those the text does not give keep the
 * identity's values. */
static void read_url_matrix(const char *url, float *m)
{
    matrix_identity(m);
    if (url == NULL)
        return;
    const int converted = sscanf(url, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &m[0],
                                 &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9],
                                 &m[10], &m[11], &m[12], &m[13], &m[14], &m[15]);
    (void)converted;
}

/* The "%d" three characters in front of the name's first '.', or from the
 * start of a name whose '.' stands nearer to it. */
static int level_number_of(const char *name)
{
    enum { LEVEL_DIGITS = 3 };
    int level = QX_NO_LEVEL;
    if (name == NULL)
        return level;
    const char *dot = strchr(name, '.');
    if (dot == NULL)
        return level;
    const char *start = (dot - name >= LEVEL_DIGITS) ? dot - LEVEL_DIGITS : name;
    if (sscanf(start, "%d", &level) != 1)
        level = QX_NO_LEVEL;
    return level;
}

/* The text behind the first ']' of the object's name (the whole name when
 * it has none) into qx_model_name. Returns whether it names a file
 * reference (holds a '/'). */
static int take_model_name(HostObject *object)
{
    const char *name = host_object_get_name(object);
    if (name == NULL)
        name = "";
    const char *bracket = strchr(name, ']');
    const char *model = bracket != NULL ? bracket + 1 : name;
    size_t length = strlen(model);
    if (length >= QX_NAME_SIZE) {
        windows_message_dialog("the model name of '%s' is longer than %d characters; "
                               "it is written cut short",
                               name, QX_NAME_SIZE - 1);
        qx_export_ok = 0;
        length = QX_NAME_SIZE - 1;
    }
    memcpy(qx_model_name, model, length);
    qx_model_name[length] = '\0';
    return strchr(model, '/') != NULL;
}

/* The object's data text with its DOF lines mapped into the frame of matrix,
 * and the [Matrix] block of matrix, in the order asked for. */
static void write_data_and_matrix(FILE *file, HostObject *object, const float *matrix,
                                  int matrix_first)
{
    const char *data = host_object_get_data(object);
    if (data == NULL)
        data = "";
    const char *text = data;
    const size_t length = strlen(data);
    matrix_invert(matrix, qx_group_inverse);
    if (length < QX_TEXT_SIZE) {
        memcpy(qx_data_text, data, length + 1);
        if (qx_rewrite_dof_lines(qx_group_inverse, qx_data_text))
            text = qx_data_text;
    }
    if (text != qx_data_text) {
        windows_message_dialog("the data text of '%s' is too long to map its DOF lines "
                               "(at most %d characters, %d in a line); it is written unchanged",
                               name_for_message(object), QX_TEXT_SIZE - 1, QX_LINE_SIZE - 1);
        qx_export_ok = 0;
    }
    if (matrix_first)
        write_matrix_block(file, matrix);
    write_text(file, text);
    if (!matrix_first)
        write_matrix_block(file, matrix);
}

/* Without a mesh matrix the object's URL text gives the matrix; without
 * either nothing is written. */
static void write_transform_and_data(FILE *file, HostObject *object, const float *mesh_matrix,
                                     int is_reference)
{
    if (mesh_matrix != NULL) {
        write_data_and_matrix(file, object, mesh_matrix, 0);
        return;
    }
    const char *url = host_object_get_url(object);
    if (url == NULL)
        return;
    read_url_matrix(url, qx_url_matrix);
    write_data_and_matrix(file, object, qx_url_matrix, is_reference);
}

static void write_model_record(FILE *file, const int *slots, int parts_number)
{
    fputs("[Model]\r\n", file);
    write_text(file, qx_model_name);
    fputs("\r\n", file);
    for (int i = 0; i < QX_MAX_LODS; i++) {
        if (slots[i] == -1) {
            fputs("-1 ; no LOD specified\r\n", file);
        } else {
            fprintf(file, "%d ; ", slots[i]);
            write_mesh_file_name(file, slots[i]);
            fputs("\r\n", file);
        }
    }
    if (parts_number >= 0)
        fprintf(file, "%d ; Parts number\r\n", parts_number);
    else
        fputs("-1 ; no Parts specified\r\n", file);
}

static int vertices_are_finite(HostObject *object);
static void take_frame_of(HostObject *mesh);
static void take_identity_frame(void);
static int write_mesh_in_frame(FILE *file, HostObject *object);

static void write_group(FILE *file, HostObject *object, HostList *children)
{
    GroupState state;
    for (int i = 0; i < QX_MAX_LODS; i++)
        state.slots[i] = -1;
    state.slot_count = 0;
    state.mesh_count = 0;
    state.parts_number = -1;

    int nested_count = 0;
    for (HostList *node = children; node != NULL; node = node->next)
        if (object_has_children((HostObject *)node->item))
            nested_count++;

    /* A later import places every level of the model by the one [Matrix]
     * block, so every level is written in the frame that block carries: that
     * of the last mesh child taking a slot (one whose vertices can be written
     * at all). */
    HostObject *frame_mesh = NULL;
    int slot_meshes = 0;
    for (HostList *node = children; node != NULL; node = node->next) {
        HostObject *child = (HostObject *)node->item;
        if (slot_meshes < QX_MAX_LODS && object_has_vertices(child)) {
            slot_meshes++;
            if (vertices_are_finite(child))
                frame_mesh = child;
        }
    }
    if (frame_mesh != NULL)
        take_frame_of(frame_mesh);
    else
        take_identity_frame();
    matrix_copy(state.matrix, qx_lod_matrix);

    for (HostList *node = children; node != NULL; node = node->next) {
        HostObject *child = (HostObject *)node->item;
        if (!object_has_vertices(child))
            continue;
        const int level = write_mesh_in_frame(file, child);
        state.mesh_count++;
        if (state.slot_count < QX_MAX_LODS)
            state.slots[state.slot_count++] = level;
    }
    if (state.mesh_count > QX_MAX_LODS) {
        /* A later import would not find the others: the file does not hold
         * the whole scene. */
        windows_message_dialog("'%s' has %d LOD meshes; only the first %d fill its [Model] "
                               "record, the others are written to their files alone",
                               name_for_message(object), state.mesh_count, QX_MAX_LODS);
        qx_export_ok = 0;
    }

    if (nested_count > 0) {
        state.parts_number = ++qx_parts_counter;
        fprintf(file, "[Parts:%d]\r\n", state.parts_number);
    }
    for (HostList *node = children; node != NULL; node = node->next) {
        HostObject *child = (HostObject *)node->item;
        if (!object_has_vertices(child))
            qx_write_object(file, child);
    }
    if (nested_count > 0)
        fprintf(file, "[ENDParts:%d]\r\n", state.parts_number);

    const int group_number = ++qx_group_counter;
    fprintf(file, "[Group:%d]\r\n", group_number);
    const int is_reference = take_model_name(object);
    write_transform_and_data(file, object, state.slot_count > 0 ? state.matrix : NULL,
                             is_reference);
    write_model_record(file, state.slots, state.parts_number);
    fprintf(file, "[ENDGroup:%d]\r\n", group_number);
}

static int is_holder(HostObject *object)
{
    const char *name = host_object_get_name(object);
    return name == NULL || strcmp(name, "[TextureFile]") == 0 ||
           strcmp(name, "[FileHeader]") == 0;
}

/* An object without vertices and children: a holder's text, or a group
 * block without levels. */
static void write_empty_object(FILE *file, HostObject *object)
{
    if (is_holder(object)) {
        const char *data = host_object_get_data(object);
        if (data != NULL) {
            if (ftell(file) == 0 && strncmp(data, "[FileHeader]", 12) == 0)
                qx_header_first = 1;
            write_text(file, data);
        }
        return;
    }
    const int group_number = ++qx_group_counter;
    fprintf(file, "[Group:%d]\r\n", group_number);
    const int is_reference = take_model_name(object);
    write_transform_and_data(file, object, NULL, is_reference);
    if (!is_reference) {
        const int no_slots[QX_MAX_LODS] = {-1, -1, -1, -1, -1};
        write_model_record(file, no_slots, -1);
    }
    fprintf(file, "[ENDGroup:%d]\r\n", group_number);
}

/* The upper-left 3x3 of m, column after column. */
static void rotate_object(HostObject *object, const float *m)
{
    static const int columns[9] = {0, 4, 8, 1, 5, 9, 2, 6, 10};
    for (int i = 0; i < 9; i++)
        qx_rotation.m[i] = m[columns[i]];
    qx_offset.x = qx_offset.y = qx_offset.z = 0.0f;
    object_rotate_matrix(object, &qx_rotation, &qx_offset);
}

/* Elements 0-2, 4-6 and 8-10 are numbers. */
static int rotation_is_finite(const float *m)
{
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++)
            if (!isfinite(m[4 * row + column]))
                return 0;
    return 1;
}

/* Keeps the mesh's vertices in qx_saved_vertices; returns how many, or -1
 * when they do not fit (the LOD mesh writer refuses such a mesh anyway). */
static int save_vertices(HostObject *object)
{
    int vertex_count = 0, unused_count = 0, child_count = 0;
    HostList *vertices = NULL, *surfaces = NULL, *children = NULL;
    host_object_get_contents(object, &vertex_count, &unused_count, &child_count, &vertices,
                             &surfaces, &children);
    int saved = 0;
    for (HostList *node = vertices; node != NULL; node = node->next, saved++) {
        if (saved >= LOD_MAX_SOURCE_VERTICES)
            return -1;
        qx_saved_vertices[saved] = *(const HostVertex *)node->item;
    }
    return saved;
}

static void restore_vertices(HostObject *object, int saved)
{
    int vertex_count = 0, unused_count = 0, child_count = 0;
    HostList *vertices = NULL, *surfaces = NULL, *children = NULL;
    host_object_get_contents(object, &vertex_count, &unused_count, &child_count, &vertices,
                             &surfaces, &children);
    int i = 0;
    for (HostList *node = vertices; node != NULL && i < saved; node = node->next, i++)
        *(HostVertex *)node->item = qx_saved_vertices[i];
}

static int vertices_are_finite(HostObject *object)
{
    int vertex_count = 0, unused_count = 0, child_count = 0;
    HostList *vertices = NULL, *surfaces = NULL, *children = NULL;
    host_object_get_contents(object, &vertex_count, &unused_count, &child_count, &vertices,
                             &surfaces, &children);
    for (HostList *node = vertices; node != NULL; node = node->next) {
        const HostVertex *vertex = (const HostVertex *)node->item;
        if (!isfinite(vertex->x) || !isfinite(vertex->y) || !isfinite(vertex->z))
            return 0;
    }
    return 1;
}

/* The frame the next meshes are written in: qx_lod_matrix is the URL
 * rotation of the mesh that gives it, with that mesh's centre as
 * translation. */
static void take_frame_of(HostObject *mesh)
{
    qx_lod_centre = host_object_get_centre(mesh);
    read_url_matrix(host_object_get_url(mesh), qx_lod_matrix);
    qx_lod_matrix[3] = qx_lod_centre.x;
    qx_lod_matrix[7] = qx_lod_centre.y;
    qx_lod_matrix[11] = qx_lod_centre.z;
    matrix_invert(qx_lod_matrix, qx_lod_matrix_inverse);
    /* Turning by a singular matrix's inverse would leave the host's mesh as
     * not-a-numbers; meshes in such a frame are written unturned. */
    qx_frame_turns =
        rotation_is_finite(qx_lod_matrix) && rotation_is_finite(qx_lod_matrix_inverse);
    qx_frame_mesh = mesh;
}

/* For a group none of whose level meshes can give a frame. */
static void take_identity_frame(void)
{
    qx_lod_centre.x = qx_lod_centre.y = qx_lod_centre.z = 0.0f;
    matrix_identity(qx_lod_matrix);
    matrix_identity(qx_lod_matrix_inverse);
    qx_frame_turns = 1;
    qx_frame_mesh = NULL;
}

/* Whether the mesh can be written, decided before it is moved: a mesh that
 * is refused is left untouched. Each refusal is shown in a dialog. */
static int mesh_can_be_written(HostObject *object)
{
    if (!vertices_are_finite(object)) {
        windows_message_dialog("the mesh of '%s' has a vertex that is not a finite number; "
                               "it is not written",
                               name_for_message(object));
        return 0;
    }
    return lod_check_object(object);
}

/* Printed once per vertex of every mesh written; it names a routine of the
 * target system and is kept as that system writes it. */
static const char qx_lod_vertex_message[] =
    "lod_output_object - vertex normals are now in the SVertex structure\n";

/* The mesh goes to its file moved into the current frame (centred on its
 * centre, turned back by its rotation); the object is put back afterwards. */
static int write_mesh_in_frame(FILE *file, HostObject *object)
{
    const int level = level_number_of(host_object_get_name(object));
    fprintf(file, "[LOD:%d] ; ", level);
    write_mesh_file_name(file, level);
    fputs("\r\n", file);

    const int path_length =
        snprintf(qx_lod_path, sizeof qx_lod_path, "%s%.3d.lod", qx_base_path, level);
    if (path_length <= 0 || (size_t)path_length >= sizeof qx_lod_path ||
        !mesh_can_be_written(object)) {
        qx_export_ok = 0;
        return level;
    }
    const int saved = save_vertices(object);
    if (!qx_frame_turns) {
        windows_message_dialog("the URL matrix of '%s' cannot be inverted; its mesh is written "
                               "without turning it back",
                               name_for_message(qx_frame_mesh));
        qx_export_ok = 0;
    }

    qx_offset.x = -qx_lod_centre.x;
    qx_offset.y = -qx_lod_centre.y;
    qx_offset.z = -qx_lod_centre.z;
    translate_object(object, &qx_offset);
    if (qx_frame_turns)
        rotate_object(object, qx_lod_matrix_inverse);
    object_calc_normals_force(object);
    if (lod_write_file(qx_lod_path, object, qx_lod_vertex_message) != LOD_OK)
        qx_export_ok = 0;

    /* Back through the moves the host is told of, then onto the exact
     * coordinates kept before the first move. */
    if (qx_frame_turns)
        rotate_object(object, qx_lod_matrix);
    qx_offset = qx_lod_centre;
    translate_object(object, &qx_offset);
    if (saved >= 0)
        restore_vertices(object, saved);
    object_calc_normals_force(object);
    return level;
}

/* A mesh outside any group is written in its own frame. */
static int write_mesh_object(FILE *file, HostObject *object)
{
    take_frame_of(object);
    return write_mesh_in_frame(file, object);
}

int qx_write_object(FILE *file, HostObject *object)
{
    read_contents(object);
    HostList *const children = qx_contents.children;
    if (object == host_get_world()) {
        for (HostList *node = children; node != NULL; node = node->next)
            qx_write_object(file, (HostObject *)node->item);
        return QX_NOT_A_MESH;
    }
    if (qx_contents.vertex_count != 0)
        return write_mesh_object(file, object);
    if (qx_contents.child_count != 0)
        write_group(file, object, children);
    else
        write_empty_object(file, object);
    return QX_NOT_A_MESH;
}

int export_qx_file(const char *path, HostObject *object)
{
    if (path == NULL || path[0] == '\0')
        return 0;
    const size_t length = strlen(path);
    if (length >= QX_PATH_SIZE) {
        windows_message_dialog("can't write '%s': a path may hold at most %d characters", path,
                               QX_PATH_SIZE - 1);
        return 0;
    }
    memcpy(qx_base_path, path, length + 1);
    FILE *file = fopen(qx_base_path, "wb");
    if (file == NULL) {
        windows_message_dialog("can't open file '%s' for writing", path);
        return 0;
    }
    char *dot = strchr(qx_base_path, '.');
    if (dot != NULL)
        *dot = '\0';
    qx_group_counter = -1;
    qx_parts_counter = -1;
    qx_export_ok = 1;
    qx_header_first = 0;

    qx_write_object(file, object);

    const int header_missing = ftell(file) > 0 && !qx_header_first;
    int written = !ferror(file);
    if (fclose(file) != 0)
        written = 0;
    if (!written) {
        windows_message_dialog("error writing file '%s'", path);
        return 0;
    }
    /* No header of our own: only an imported file has one to copy. */
    if (header_missing)
        windows_message_dialog("the file '%s' has no [FileHeader] record; a later import will "
                               "not read it",
                               path);
    return qx_export_ok;
}

extern const PluginRow plugin_row =
    plugin_file_exporter("QX", ".QX", "QX", export_qx_file, "QX file exporter plugin 1.0a",
                         "QX Export Plugin - Version 1.0a");
