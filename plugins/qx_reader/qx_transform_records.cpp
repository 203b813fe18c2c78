/* The QX importer's transform, DOF and texture-file records. */
#include <cstring>

#include "number_text.h"
#include "qx_reader.h"

/* current := current * local: the record's own transform acts on a model
 * point first. */
static void apply_local_transform(QxImport *qx, const float *local)
{
    // The record's matrix goes on the right of the current transform, so a later record nests
    // inside earlier ones: after a translate and then a rotate, a model point is rotated first and
    // then translated.
    matrix_multiply(qx->current_transform, local, qx->current_transform);
}

/* A field whose number does not convert keeps the value its caller gave it,
 * so the records below leave their scan results unread. */

void qx_read_translate(QxImport *qx, FILE *stream)
{
    // A coordinate that does not convert stays 0 and gives no move along its axis. The "\r\n" in
    // the format matches any run of whitespace, so it also takes the line end.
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
    // Onto the identity the angles go in a fixed order: z, then y, then x. Rotations about
    // different axes do not commute, so swapping the order changes the result whenever two of the
    // angles are nonzero.
    matrix_rotate(local, about_z, 0.0f, 0.0f, 1.0f);
    matrix_rotate(local, about_y, 0.0f, 1.0f, 0.0f);
    matrix_rotate(local, about_x, 1.0f, 0.0f, 0.0f);
    apply_local_transform(qx, local);
}

void qx_read_matrix(QxImport *qx, FILE *stream)
{
    Matrix4 local;
    matrix_identity(local);
    // Each line of the file fills one column of local, which is indexed 4 * row + column. The
    // second line goes into local[1], [5], [9] and [13]. A number that does not convert keeps its
    // identity value.
    for (int column = 0; column < 4; ++column) {
        (void)fscanf(stream, "%f %f %f %f\r\n", &local[column], &local[4 + column],
                     &local[8 + column], &local[12 + column]);
    }
    apply_local_transform(qx, local);
}

/* The name text runs to its '#' with every CR and LF dropped; the '#' must be
 * followed by CR LF. Returns 0 (reported) otherwise. */
static int read_dof_name(FILE *stream, char *name, size_t size)
{
    /* A name text that fills its buffer has no '#' in reach. */
    if (qx_read_marked_text(stream, name, size, 1) != QX_OK) {
        // A missing '#' and a name too long for its buffer both end here with the same message.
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

// The type, origin, axis and limits are read before the type is checked. Fields that do not
// convert stay 0.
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
    // An unknown type is met only after the name has been read, so the whole record is taken.
    // Reading goes on with that record left out.
    if (type != QX_DOF_TRANSLATE && type != QX_DOF_ROTATE) {
        printf("invalid DOF\n");
        return 1;
    }
    QxDofLine dof = {};
    dof.kind = (QxDofKind)type;
    memcpy(dof.origin, origin, sizeof dof.origin);
    memcpy(dof.axis, axis, sizeof dof.axis);
    dof.limit_min = limit_min;
    dof.limit_max = limit_max;
    // Origin and axis are mapped by the current transform before the line is written. The line
    // ends with the balanced name and ")\n".
    qx_dof_map(qx->current_transform, &dof);
    char line[QX_MODEL_TEXT_SIZE];
    QxTextBuilder builder;
    qx_text_start(&builder, line, sizeof line);
    qx_dof_append(&builder, &dof, QX_DOF_NUMBERS_G10);
    qx_text_append(&builder, " ", 1);
    qx_text_append(&builder, name, strlen(name));
    qx_text_append(&builder, ")\n", 2);
    // The builder marks overflow and keeps it, so a single check after all the appends is enough.
    if (builder.overflow) {
        printf("error: DOF line longer than %d characters\r\n", QX_MODEL_TEXT_SIZE - 1);
        return 0;
    }
    // Each DOF line goes in front of the pending text, so several DOF records end up in reverse
    // file order. They still stand ahead of the comment texts, and pending_dof_length grows by the
    // line's length.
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
    // texindex selects a row of texture_names, so it must lie in 0 to QX_MAX_TEXTURES - 1.
    if (texindex < 0 || texindex >= QX_MAX_TEXTURES) {
        printf("error: texture index %d outside 0 to %d\r\n", texindex, QX_MAX_TEXTURES - 1);
        return 0;
    }

    // The holder is made on the first texture record of an import and hung under the world. Later
    // records only append to its text.
    if (qx->texture_holder == nullptr) {
        HostObject *holder = qx_new_object(HOST_OBJECT_PLAIN);
        if (holder == nullptr) {
            return 0;
        }
        object_set_name(holder, QX_TAG_TEXTUREFILE);
        object_add_child(host_get_world(), holder);
        qx->texture_holder = holder;
    }
    const char *data = host_object_get_data(qx->texture_holder);
    char distance[NUMBER_TEXT_G10_SIZE];
    number_text_g10(distance, model_dist);
    // The holder's current data is copied ahead of this record's block. The whole text is rebuilt
    // in texture_holder_text on every record.
    int length = snprintf(qx->texture_holder_text, sizeof qx->texture_holder_text,
                          "%s" QX_TEXTURE_HOLDER_BLOCK_FORMAT, data != nullptr ? data : "", path,
                          (unsigned int)texindex, (unsigned int)width, (unsigned int)height,
                          distance, flags, (unsigned int)crc);
    if (length < 0 || (size_t)length >= sizeof qx->texture_holder_text) {
        printf("error: texture file text longer than %d characters\r\n", QX_HOLDER_TEXT_SIZE - 1);
        return 0;
    }
    object_set_userdata(qx->texture_holder, qx->texture_holder_text);
    // A second record with the same index replaces the earlier name here, but the holder text
    // keeps both blocks.
    memcpy(qx->texture_names[texindex], path, strlen(path) + 1);
    return 1;
}
