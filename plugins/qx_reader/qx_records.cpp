/* The QX importer's nesting state and the records that keep it: group and
 * parts levels, models, file references, comments. */
#include <cstring>

#include "qx_reader.h"

QxModel qx_models[QX_MAX_MODELS];
int qx_last_model = -1;
Matrix4 qx_current_transform;
char qx_pending_text[QX_TEXT_SIZE];
int qx_pending_dof_length;
Matrix4 qx_transform_stack[QX_LEVEL_STACK_SIZE];
char qx_text_stack[QX_LEVEL_STACK_SIZE][QX_TEXT_SIZE];
int qx_dof_length_stack[QX_LEVEL_STACK_SIZE];
int qx_level_depth;
int qx_parts_stack[QX_PARTS_STACK_SIZE];
int qx_parts_depth;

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

/* Both texts have QX_TEXT_SIZE bytes and the source is always terminated. */
static void copy_text(char *destination, const char *source)
{
    memcpy(destination, source, strlen(source) + 1);
}

static void reset_to_baseline(void)
{
    matrix_copy(qx_current_transform, qx_transform_stack[qx_level_depth]);
    copy_text(qx_pending_text, qx_text_stack[qx_level_depth]);
    qx_pending_dof_length = qx_dof_length_stack[qx_level_depth];
}

int qx_push_group(void)
{
    if (qx_level_depth + 1 >= QX_LEVEL_STACK_SIZE) {
        printf("error: more than %d nested levels\r\n", QX_LEVEL_STACK_SIZE - 1);
        return 0;
    }
    qx_level_depth++;
    matrix_copy(qx_transform_stack[qx_level_depth], qx_current_transform);
    copy_text(qx_text_stack[qx_level_depth], qx_pending_text);
    qx_dof_length_stack[qx_level_depth] = qx_pending_dof_length;
    return 1;
}

int qx_push_parts(int parts_number)
{
    if (qx_parts_depth + 1 >= QX_PARTS_STACK_SIZE) {
        printf("error: more than %d open parts blocks\r\n", QX_PARTS_STACK_SIZE - 1);
        return 0;
    }
    if (!qx_push_group()) {
        return 0;
    }
    qx_pending_text[0] = '\0';
    qx_pending_dof_length = 0;
    qx_parts_depth++;
    qx_parts_stack[qx_parts_depth] = parts_number;
    return 1;
}

/* An END record never takes a stack below its bottom slot: with no open
 * level the transform and text stay as they are. */
void qx_pop_group(void)
{
    if (qx_level_depth == 0) {
        return;
    }
    qx_level_depth--;
    reset_to_baseline();
}

void qx_pop_parts(void)
{
    qx_pop_group();
    if (qx_parts_depth > 0) {
        qx_parts_depth--;
    }
}

void qx_read_lod(FILE *stream)
{
    (void)stream; /* the level numbers that count stand in the [Model] record */
}

static void read_leading_number(FILE *stream, int *field)
{
    int converted = fscanf(stream, "%d", field); /* no number: the field keeps its value */
    (void)converted;
    qx_skip_line(stream);
}

/* The next model entry with its name line read, or null (reported) when the
 * table is full or the name does not fit. */
static QxModel *qx_next_model(FILE *stream)
{
    if (qx_last_model + 1 >= QX_MAX_MODELS) {
        printf("error: more than %d models\r\n", QX_MAX_MODELS);
        return nullptr;
    }
    char name[QX_NAME_SIZE];
    name[0] = '\0';
    if (!qx_read_line(stream, name, sizeof name)) {
        printf("error: model name longer than %d characters\r\n", QX_NAME_SIZE - 1);
        return nullptr;
    }
    qx_last_model++;
    QxModel *model = &qx_models[qx_last_model];
    memcpy(model->name, name, strlen(name) + 1);
    return model;
}

int qx_read_model(FILE *stream)
{
    QxModel *model = qx_next_model(stream);
    if (model == nullptr) {
        return 0;
    }
    for (int slot = 0; slot < QX_MAX_LODS; ++slot) {
        read_leading_number(stream, &model->lod_numbers[slot]);
    }
    read_leading_number(stream, &model->parts_number);
    model->parent_parts = qx_parts_stack[qx_parts_depth];
    matrix_copy(model->transform, qx_current_transform);
    model->data[0] = '\0';
    if (qx_pending_text[0] != '\0') {
        /* The comment text's DOF lines come from an export, in this model's
         * frame: they go into the scene's frame as the model's meshes do. */
        char comment[QX_TEXT_SIZE];
        int length = -1;
        if (qx_map_comment_dof_lines(model->transform, qx_pending_text + qx_pending_dof_length,
                                     comment, sizeof comment)) {
            length = snprintf(model->data, sizeof model->data, "[Comment]\n%.*s%s#\n",
                              qx_pending_dof_length, qx_pending_text, comment);
        }
        if (length < 0 || (size_t)length >= sizeof model->data) {
            printf("error: model text longer than %d characters\r\n", QX_TEXT_SIZE - 1);
            return 0;
        }
    }
    reset_to_baseline();
    return 1;
}

int qx_read_file_reference(FILE *stream)
{
    QxModel *model = qx_next_model(stream);
    if (model == nullptr) {
        return 0;
    }
    for (int slot = 0; slot < QX_MAX_LODS; ++slot) {
        model->lod_numbers[slot] = -1;
    }
    model->parts_number = -1;
    model->parent_parts = qx_parts_stack[qx_parts_depth];
    matrix_copy(model->transform, qx_current_transform);
    snprintf(model->data, sizeof model->data, "[FileReference]\n%s\n", model->name);
    reset_to_baseline(); /* text pending before a file reference is not taken */
    return 1;
}

/* Puts text in front of the pending text (at_front) or behind it; 0 with a
 * message when the two together would not fit. */
int qx_add_pending_text(const char *text, int at_front)
{
    size_t pending_length = strlen(qx_pending_text);
    size_t text_length = strlen(text);
    if (pending_length + text_length >= QX_TEXT_SIZE) {
        printf("error: comment text for one model longer than %d characters\r\n", QX_TEXT_SIZE - 1);
        return 0;
    }
    if (at_front) {
        memmove(qx_pending_text + text_length, qx_pending_text, pending_length + 1);
        memcpy(qx_pending_text, text, text_length);
        qx_pending_dof_length += (int)text_length;
    } else {
        memcpy(qx_pending_text + pending_length, text, text_length + 1);
    }
    return 1;
}

int qx_read_comment(FILE *stream)
{
    char text[QX_TEXT_SIZE];
    size_t length = 0;
    for (;;) {
        int byte = fgetc(stream);
        if (byte == EOF) {
            printf("error: comment text without '#'\r\n");
            return 0;
        }
        if (byte == '#') {
            break;
        }
        if (byte == '\r') {
            continue;
        }
        if (length + 1 >= sizeof text) {
            printf("error: comment text longer than %d characters\r\n", QX_TEXT_SIZE - 1);
            return 0;
        }
        text[length++] = (char)byte;
    }
    text[length] = '\0';
    if (fgetc(stream) != '\r') {
        printf("error: <cr> expected");
    }
    if (fgetc(stream) != '\n') {
        printf("error: <lf> expected");
    }
    if (!balance_parentheses(text, sizeof text)) {
        return 0;
    }
    return qx_add_pending_text(text, 0);
}

int balance_parentheses(char *text, size_t size)
{
    size_t open = 0;
    size_t close = 0;
    size_t length = 0;
    for (; text[length] != '\0'; ++length) {
        if (text[length] == '(') {
            open++;
        } else if (text[length] == ')') {
            close++;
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
