/* The QX importer's nesting state and the records that keep it: group and
 * parts levels, models, file references, comments. */
#include <cstring>

#include "qx_reader.h"

int qx_read_line(FILE *stream, char *buffer, size_t size)
{
    if (feof(stream)) {
        return 1; /* nothing left: the caller's buffer stays as it was */
    }
    size_t length = 0;
    int byte;
    for (;;) {
        byte = fgetc(stream);
        if (byte == EOF || byte == '\r') {
            break;
        }
        if (length + 1 >= size) {
            buffer[length] = '\0';
            return 0;
        }
        buffer[length++] = (char)byte;
    }
    buffer[length] = '\0';
    if (byte == EOF) {
        return 1; /* the last line needs no line end */
    }
    if (fgetc(stream) != '\n') {
        printf("error: expecting <lf>\r\n");
    }
    return 1;
}

void qx_skip_line(FILE *stream)
{
    int byte;
    do {
        byte = fgetc(stream);
    } while (byte != EOF && byte != '\r');
    if (byte == EOF) {
        return;
    }
    if (fgetc(stream) != '\n') {
        printf("error: expecting <lf>\r\n");
    }
}

QxResult qx_read_marked_text(FILE *stream, char *buffer, size_t size, int drop_lf)
{
    size_t length = 0;
    for (;;) {
        int byte = fgetc(stream);
        if (byte == EOF) {
            return QX_NO_END_MARK;
        }
        if (byte == '#') {
            break;
        }
        if (byte == '\r' || (drop_lf && byte == '\n')) {
            continue;
        }
        if (length + 1 >= size) {
            return QX_TEXT_TOO_LONG;
        }
        buffer[length++] = (char)byte;
    }
    buffer[length] = '\0';
    return QX_OK;
}

/* Both texts have QX_MODEL_TEXT_SIZE bytes and the source is always terminated. */
static void copy_text(char *destination, const char *source)
{
    memcpy(destination, source, strlen(source) + 1);
}

static void reset_to_baseline(QxImport *qx)
{
    matrix_copy(qx->current_transform, qx->transform_stack[qx->level_depth]);
    copy_text(qx->pending_text, qx->text_stack[qx->level_depth]);
    qx->pending_dof_length = qx->dof_length_stack[qx->level_depth];
}

int qx_push_group(QxImport *qx)
{
    if (qx->level_depth + 1 >= QX_LEVEL_STACK_SIZE) {
        printf("error: more than %d nested levels\r\n", QX_LEVEL_STACK_SIZE - 1);
        return 0;
    }
    ++qx->level_depth;
    matrix_copy(qx->transform_stack[qx->level_depth], qx->current_transform);
    copy_text(qx->text_stack[qx->level_depth], qx->pending_text);
    qx->dof_length_stack[qx->level_depth] = qx->pending_dof_length;
    return 1;
}

int qx_push_parts(QxImport *qx, int parts_number)
{
    if (qx->parts_depth + 1 >= QX_PARTS_STACK_SIZE) {
        printf("error: more than %d open parts blocks\r\n", QX_PARTS_STACK_SIZE - 1);
        return 0;
    }
    if (!qx_push_group(qx)) {
        return 0;
    }
    qx->pending_text[0] = '\0';
    qx->pending_dof_length = 0;
    ++qx->parts_depth;
    qx->parts_stack[qx->parts_depth] = parts_number;
    return 1;
}

/* An END record never takes a stack below its bottom slot: with no open
 * level the transform and text stay as they are. */
void qx_pop_group(QxImport *qx)
{
    if (qx->level_depth == 0) {
        return;
    }
    qx->level_depth--;
    reset_to_baseline(qx);
}

void qx_pop_parts(QxImport *qx)
{
    qx_pop_group(qx);
    if (qx->parts_depth > 0) {
        qx->parts_depth--;
    }
}

static void read_leading_number(FILE *stream, int *field)
{
    /* No number: the field keeps its value, a slot or parts number an earlier
     * import may have left in that model entry, as the target system reads it. */
    (void)fscanf(stream, "%d", field);
    qx_skip_line(stream);
}

/* The next model entry with its name line read, or null (reported) when the
 * table is full or the name does not fit. */
static QxModel *qx_next_model(QxImport *qx, FILE *stream)
{
    if (qx->last_model + 1 >= QX_MAX_MODELS) {
        printf("error: more than %d models\r\n", QX_MAX_MODELS);
        return nullptr;
    }
    char name[QX_NAME_SIZE];
    name[0] = '\0';
    if (!qx_read_line(stream, name, sizeof name)) {
        printf("error: model name longer than %d characters\r\n", QX_NAME_SIZE - 1);
        return nullptr;
    }
    ++qx->last_model;
    QxModel *model = &qx->models[qx->last_model];
    memcpy(model->name, name, strlen(name) + 1);
    return model;
}

/* The model's data: "[Comment]\n", the pending text and "#\n". The comment
 * text's DOF lines come from an export, in this model's frame: they go into
 * the scene's frame as the model's meshes do. Their numbers are written in
 * the target system's ten-digit form where the text fits, else each in the
 * shortest form that reads back as the same float, so that a text that fits
 * unmapped still fits when mapped by the identity. Returns 0 when neither
 * fits. */
static int qx_model_text(QxImport *qx, QxModel *model)
{
    static const QxDofNumbers FORMS[] = {QX_DOF_NUMBERS_G10, QX_DOF_NUMBERS_SHORT};
    for (QxDofNumbers numbers : FORMS) {
        if (qx_dof_map_text(&qx->dof_buffers, model->transform, QX_DOF_FROM_FILE, numbers,
                            qx->pending_text + qx->pending_dof_length, qx->mapped_comment,
                            sizeof qx->mapped_comment) != QX_OK) {
            continue;
        }
        const int length = snprintf(model->data, sizeof model->data, QX_TAG_COMMENT "\n%.*s%s#\n",
                                    qx->pending_dof_length, qx->pending_text, qx->mapped_comment);
        if (length >= 0 && (size_t)length < sizeof model->data) {
            return 1;
        }
    }
    return 0;
}

int qx_read_model(QxImport *qx, FILE *stream)
{
    QxModel *model = qx_next_model(qx, stream);
    if (model == nullptr) {
        return 0;
    }
    for (int slot = 0; slot < QX_MAX_LODS; ++slot) {
        read_leading_number(stream, &model->lod_numbers[slot]);
    }
    read_leading_number(stream, &model->parts_number);
    model->parent_parts = qx->parts_stack[qx->parts_depth];
    matrix_copy(model->transform, qx->current_transform);
    model->data[0] = '\0';
    if (qx->pending_text[0] != '\0' && !qx_model_text(qx, model)) {
        printf("error: model text longer than %d characters\r\n", QX_MODEL_TEXT_SIZE - 1);
        return 0;
    }
    reset_to_baseline(qx);
    return 1;
}

int qx_read_file_reference(QxImport *qx, FILE *stream)
{
    QxModel *model = qx_next_model(qx, stream);
    if (model == nullptr) {
        return 0;
    }
    for (int slot = 0; slot < QX_MAX_LODS; ++slot) {
        model->lod_numbers[slot] = -1;
    }
    model->parts_number = -1;
    model->parent_parts = qx->parts_stack[qx->parts_depth];
    matrix_copy(model->transform, qx->current_transform);
    snprintf(model->data, sizeof model->data, QX_TAG_FILEREFERENCE "\n%s\n", model->name);
    reset_to_baseline(qx); /* text pending before a file reference is not taken */
    return 1;
}

/* Puts text in front of the pending text (at_front) or behind it; 0 with a
 * message when the two together would not fit. */
int qx_add_pending_text(QxImport *qx, const char *text, int at_front)
{
    size_t pending_length = strlen(qx->pending_text);
    size_t text_length = strlen(text);
    if (pending_length + text_length >= QX_MODEL_TEXT_SIZE) {
        printf("error: comment text for one model longer than %d characters\r\n",
               QX_MODEL_TEXT_SIZE - 1);
        return 0;
    }
    if (at_front) {
        memmove(qx->pending_text + text_length, qx->pending_text, pending_length + 1);
        memcpy(qx->pending_text, text, text_length);
        qx->pending_dof_length += (int)text_length;
    } else {
        memcpy(qx->pending_text + pending_length, text, text_length + 1);
    }
    return 1;
}

int qx_read_comment(QxImport *qx, FILE *stream)
{
    char text[QX_MODEL_TEXT_SIZE];
    const QxResult read = qx_read_marked_text(stream, text, sizeof text, 0);
    if (read == QX_NO_END_MARK) {
        printf("error: comment text without '#'\r\n");
        return 0;
    }
    if (read != QX_OK) {
        printf("error: comment text longer than %d characters\r\n", QX_MODEL_TEXT_SIZE - 1);
        return 0;
    }
    if (fgetc(stream) != '\r') {
        printf("error: <cr> expected");
    }
    if (fgetc(stream) != '\n') {
        printf("error: <lf> expected");
    }
    if (!qx_balance_parentheses(text, sizeof text)) {
        return 0;
    }
    return qx_add_pending_text(qx, text, 0);
}

int qx_balance_parentheses(char *text, size_t size)
{
    size_t open = 0;
    size_t close = 0;
    size_t length = 0;
    for (; text[length] != '\0'; ++length) {
        if (text[length] == '(') {
            ++open;
        } else if (text[length] == ')') {
            ++close;
        }
    }
    size_t missing = open > close ? open - close : close - open;
    if (length + missing >= size) {
        printf("error: text longer than %d characters with its parentheses balanced\r\n",
               (int)size - 1);
        return 0;
    }
    if (open > close) {
        memset(text + length, ')', missing);
    } else if (close > open) {
        memmove(text + missing, text, length);
        memset(text, '(', missing);
    }
    text[length + missing] = '\0';
    return 1;
}
