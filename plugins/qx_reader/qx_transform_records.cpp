/* The QX importer's transform, DOF and texture-file records. */
#include <cstring>

#include "number_text.h"
#include "qx_reader.h"

/* current := current * local: the record's own transform acts on a model
 * point first. */
static void apply_local_transform(QxImport *qx, const float *local)
{
    matrix_multiply(qx->current_transform, local, qx->current_transform);
}

/* A field whose number does not convert keeps the value its caller gave it,
 * so the records below leave their scan results unread. */

void qx_read_translate(QxImport *qx, FILE *stream)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    (void)fscanf(stream, "%f %f %f\r\n", &x, &y, &z);
    Matrix4 local;
    matrix_identity(local);
    matrix_translate(local, x, y, z);
    apply_local_transform(qx, local);
}

void qx_read_rotate(QxImport *qx, FILE *stream)
{
    float about_x = 0.0f, about_y = 0.0f, about_z = 0.0f;
    (void)fscanf(stream, "%f %f %f\r\n", &about_x, &about_y, &about_z);
    Matrix4 local;
    matrix_identity(local);
    matrix_rotate(local, about_z, 0.0f, 0.0f, 1.0f);
    matrix_rotate(local, about_y, 0.0f, 1.0f, 0.0f);
    matrix_rotate(local, about_x, 1.0f, 0.0f, 0.0f);
    apply_local_transform(qx, local);
}

void qx_read_matrix(QxImport *qx, FILE *stream)
{
    Matrix4 local;
    matrix_identity(local);
    for (int column = 0; column < 4; ++column) {
        (void)fscanf(stream, "%f %f %f %f\r\n", &local[column], &local[4 + column],
                     &local[8 + column], &local[12 + column]);
    }
    apply_local_transform(qx, local);
}

/* The axis turned by matrix without its translation, the origin moved by
 * the whole matrix. */
static void map_dof_axis_and_origin(const float *matrix, float *axis, float *origin)
{
    Matrix4 rotation;
    matrix_copy(rotation, matrix);
    rotation[3] = 0.0f;
    rotation[7] = 0.0f;
    rotation[11] = 0.0f;
    float in[4] = {axis[0], axis[1], axis[2], 1.0f};
    float out[4];
    matrix_transform(out, in, rotation);
    memcpy(axis, out, 3 * sizeof(float));
    float point[4] = {origin[0], origin[1], origin[2], 1.0f};
    matrix_transform(out, point, matrix);
    memcpy(origin, out, 3 * sizeof(float));
}

/* Appends length characters to out (size characters, used so far); 0 when
 * they do not fit with the terminator. */
static int append_text(char *out, size_t size, size_t *used, const char *text, size_t length)
{
    if (*used + length >= size) {
        return 0;
    }
    memcpy(out + *used, text, length);
    *used += length;
    out[*used] = '\0';
    return 1;
}

/* One DOF line (without its LF) mapped and re-formed into out. Recognised as
 * the QX writer recognises the lines it rewrites. */
static QxResult map_comment_dof_line(const float *matrix, const char *line, char *out, size_t size)
{
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float axis[3];
    float limit_min, limit_max;
    int translate_end = -1;
    int rotate_end = -1;
    const int translate = sscanf(line, "(dofTranslate %f,%f,%f,%f,%f%n", &axis[0], &axis[1],
                                 &axis[2], &limit_min, &limit_max, &translate_end) == 5 &&
                          translate_end >= 0;
    if (!translate &&
        (sscanf(line, "(dofRotate %f,%f,%f,%f,%f,%f,%f,%f%n", &origin[0], &origin[1], &origin[2],
                &axis[0], &axis[1], &axis[2], &limit_min, &limit_max, &rotate_end) != 8 ||
         rotate_end < 0)) {
        return QX_NOT_A_DOF_LINE;
    }
    const int end = translate ? translate_end : rotate_end;
    const QxResult no_room = QX_LINE_TOO_LONG;
    map_dof_axis_and_origin(matrix, axis, origin);

    size_t used = 0;
    out[0] = '\0';
    const char *keyword = translate ? "(dofTranslate " : "(dofRotate ";
    if (!append_text(out, size, &used, keyword, strlen(keyword))) {
        return no_room;
    }
    const float rotate_values[8] = {origin[0], origin[1], origin[2], axis[0],
                                    axis[1],   axis[2],   limit_min, limit_max};
    const float *values = translate ? rotate_values + 3 : rotate_values;
    const int count = translate ? 5 : 8;
    for (int i = 0; i < count; ++i) {
        char number[NUMBER_TEXT_G10_SIZE];
        number_text_g10(number, values[i]);
        if ((i > 0 && !append_text(out, size, &used, ",", 1)) ||
            !append_text(out, size, &used, number, strlen(number))) {
            return no_room;
        }
    }
    /* The writer turns a name text "(NAME)" into two blanks, NAME and the
     * line's ')'; the name gets its parentheses back. Any other end of the
     * line stays as it is. */
    const char *rest = line + end;
    const size_t rest_length = strlen(rest);
    if (rest_length >= 3 && rest[0] == ' ' && rest[1] == ' ' && rest[rest_length - 1] == ')') {
        const int fits = append_text(out, size, &used, " (", 2) &&
                         append_text(out, size, &used, rest + 2, rest_length - 2) &&
                         append_text(out, size, &used, ")", 1);
        return fits ? QX_OK : no_room;
    }
    return append_text(out, size, &used, rest, rest_length) ? QX_OK : no_room;
}

QxResult qx_map_comment_dof_lines(const float *matrix, const char *text, char *out, size_t size)
{
    size_t used = 0;
    out[0] = '\0';
    while (*text != '\0') {
        const char *lf = strchr(text, '\n');
        const size_t length = lf != nullptr ? (size_t)(lf - text) : strlen(text);
        char line[QX_MODEL_TEXT_SIZE];
        char mapped[QX_MODEL_TEXT_SIZE];
        const char *piece = text;
        size_t piece_length = length;
        if (length >= sizeof line) {
            return QX_LINE_TOO_LONG;
        }
        memcpy(line, text, length);
        line[length] = '\0';
        const QxResult mapped_line = map_comment_dof_line(matrix, line, mapped, sizeof mapped);
        if (mapped_line == QX_OK) {
            piece = mapped;
            piece_length = strlen(mapped);
        } else if (mapped_line != QX_NOT_A_DOF_LINE) {
            return mapped_line;
        }
        if (!append_text(out, size, &used, piece, piece_length) ||
            (lf != nullptr && !append_text(out, size, &used, "\n", 1))) {
            return QX_TEXT_TOO_LONG;
        }
        text += length + (lf != nullptr ? 1 : 0);
    }
    return QX_OK;
}

/* The name text runs to its '#' with every CR and LF dropped; the '#' must be
 * followed by CR LF. Returns 0 (reported) otherwise. */
static int read_dof_name(FILE *stream, char *name, size_t size)
{
    /* A name text that fills its buffer has no '#' in reach. */
    if (qx_read_marked_text(stream, name, size, 1) != QX_OK) {
        printf("error: <cr> expected");
        return 0;
    }
    if (fgetc(stream) != '\r') {
        printf("error: <cr> expected");
        return 0;
    }
    if (fgetc(stream) != '\n') {
        printf("error: <lf> expected");
        return 0;
    }
    return 1;
}

int qx_read_dof(QxImport *qx, FILE *stream)
{
    int type = 0;
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float axis[3] = {0.0f, 0.0f, 0.0f};
    float limit_min = 0.0f, limit_max = 0.0f;
    (void)fscanf(stream, "%d", &type);
    qx_skip_line(stream);
    (void)fscanf(stream, "%f %f %f ; origin\r\n", &origin[0], &origin[1], &origin[2]);
    (void)fscanf(stream, "%f %f %f ; axis\r\n", &axis[0], &axis[1], &axis[2]);
    (void)fscanf(stream, "%f %f ; min max\r\n", &limit_min, &limit_max);

    char name[QX_MODEL_TEXT_SIZE];
    if (!read_dof_name(stream, name, sizeof name) || !qx_balance_parentheses(name, sizeof name)) {
        return 0;
    }
    map_dof_axis_and_origin(qx->current_transform, axis, origin);

    char number[8][NUMBER_TEXT_G10_SIZE];
    char line[QX_MODEL_TEXT_SIZE];
    int length;
    if (type == 1) {
        const float values[5] = {axis[0], axis[1], axis[2], limit_min, limit_max};
        for (int i = 0; i < 5; ++i) {
            number_text_g10(number[i], values[i]);
        }
        length = snprintf(line, sizeof line, "(dofTranslate %s,%s,%s,%s,%s %s)\n", number[0],
                          number[1], number[2], number[3], number[4], name);
    } else if (type == 2) {
        const float values[8] = {origin[0], origin[1], origin[2], axis[0],
                                 axis[1],   axis[2],   limit_min, limit_max};
        for (int i = 0; i < 8; ++i) {
            number_text_g10(number[i], values[i]);
        }
        length = snprintf(line, sizeof line, "(dofRotate %s,%s,%s,%s,%s,%s,%s,%s %s)\n", number[0],
                          number[1], number[2], number[3], number[4], number[5], number[6],
                          number[7], name);
    } else {
        printf("invalid DOF\n");
        return 1;
    }
    if (length < 0 || (size_t)length >= sizeof line) {
        printf("error: DOF line longer than %d characters\r\n", QX_MODEL_TEXT_SIZE - 1);
        return 0;
    }
    return qx_add_pending_text(qx, line, 1);
}

int qx_read_texture_file(QxImport *qx, FILE *stream)
{
    char path[QX_NAME_SIZE];
    path[0] = '\0';
    if (!qx_read_line(stream, path, sizeof path)) {
        printf("error: texture path longer than %d characters\r\n", QX_NAME_SIZE - 1);
        return 0;
    }
    int texindex = 0, width = 0, height = 0, crc = 0;
    float model_dist = 0.0f;
    unsigned int flags = 0;
    (void)fscanf(stream, "%d ; texindex\r\n", &texindex);
    (void)fscanf(stream, "%d ; width\r\n", &width);
    (void)fscanf(stream, "%d ; height\r\n", &height);
    (void)fscanf(stream, "%f ; modelDist\r\n", &model_dist);
    (void)fscanf(stream, "%x ; flags\r\n", &flags);
    (void)fscanf(stream, "%d ; CRC\r\n", &crc);
    if (texindex < 0 || texindex >= QX_MAX_TEXTURES) {
        printf("error: texture index %d outside 0 to %d\r\n", texindex, QX_MAX_TEXTURES - 1);
        return 0;
    }

    if (qx->texture_holder == nullptr) {
        HostObject *holder = new_object(0);
        object_set_name(holder, QX_TAG_TEXTUREFILE);
        object_add_child(host_get_world(), holder);
        qx->texture_holder = holder;
    }
    const char *data = host_object_get_data(qx->texture_holder);
    char distance[NUMBER_TEXT_G10_SIZE];
    number_text_g10(distance, model_dist);
    int length = snprintf(qx->texture_holder_text, sizeof qx->texture_holder_text,
                          "%s" QX_TEXTURE_HOLDER_BLOCK_FORMAT, data != nullptr ? data : "", path,
                          (unsigned int)texindex, (unsigned int)width, (unsigned int)height,
                          distance, flags, (unsigned int)crc);
    if (length < 0 || (size_t)length >= sizeof qx->texture_holder_text) {
        printf("error: texture file text longer than %d characters\r\n", QX_HOLDER_TEXT_SIZE - 1);
        return 0;
    }
    object_set_userdata(qx->texture_holder, qx->texture_holder_text);
    memcpy(qx->texture_names[texindex], path, strlen(path) + 1);
    return 1;
}
