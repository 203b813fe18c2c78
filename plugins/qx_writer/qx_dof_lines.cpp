#include "qx_dof_lines.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "number_text.h"
#include "transform_math.h"

/* A bounded text under construction; once full it stays marked. */
typedef struct TextBuilder {
    char *text;
    size_t size;
    size_t length;
    int overflow;
} TextBuilder;

static void builder_start(TextBuilder *builder, char *text, size_t size)
{
    builder->text = text;
    builder->size = size;
    builder->length = 0;
    builder->overflow = 0;
    text[0] = '\0';
}

static void builder_append(TextBuilder *builder, const char *piece)
{
    const size_t piece_length = strlen(piece);
    if (builder->overflow || piece_length >= builder->size - builder->length) {
        builder->overflow = 1;
        return;
    }
    memcpy(builder->text + builder->length, piece, piece_length + 1);
    builder->length += piece_length;
}

static void builder_append_number(TextBuilder *builder, float value)
{
    char number[NUMBER_TEXT_G10_SIZE];
    number_text_g10(number, (double)value);
    builder_append(builder, number);
}

/* Copies the line of text that starts at *position into line (QX_LINE_SIZE
 * characters), with its LF when it has one, and advances *position past it;
 * at the end of the text *position ends one past the text's length.
 * Returns QX_OK, or QX_LINE_TOO_LONG when the line does not fit: then line
 * holds its first QX_LINE_SIZE - 1 characters and *position stands behind
 * them. */
static QxResult next_text_line(unsigned *position, const char *text, char *line)
{
    unsigned length = 0;
    for (;;) {
        const char c = text[*position];
        if (c == '\0') {
            line[length] = '\0';
            (*position)++;
            return QX_OK;
        }
        if (length == QX_LINE_SIZE - 1) {
            line[length] = '\0';
            return QX_LINE_TOO_LONG;
        }
        line[length++] = c;
        (*position)++;
        if (c == '\n') {
            line[length] = '\0';
            return QX_OK;
        }
    }
}

/* What a rewritten line carries behind its numbers: the text from the first
 * blank followed by '(' on, that '(' made a blank, a final blank and then a
 * final ')' dropped; ")" when nothing is left. */
static void dof_line_tail(const char *line, char *tail)
{
    tail[0] = '\0';
    const char *start = strstr(line, " (");
    if (start != nullptr) {
        start++;
        size_t length = strlen(start);
        if (length > 0 && start[length - 1] == '\n')
            length--;
        memcpy(tail, start, length);
        tail[length] = '\0';
        tail[0] = ' ';
        if (length > 0 && tail[length - 1] == ' ')
            tail[--length] = '\0';
        if (length > 0 && tail[length - 1] == ')')
            tail[--length] = '\0';
    }
    if (tail[0] == '\0')
        strcpy(tail, ")");
}

/* The four-vector (x, y, z, 1) through matrix; a direction skips the
 * translation. */
static void dof_map(const float *matrix, int is_direction, float *xyz)
{
    float map[16];
    matrix_copy(map, matrix);
    if (is_direction)
        map[3] = map[7] = map[11] = 0.0f;
    const float in[4] = {xyz[0], xyz[1], xyz[2], 1.0f};
    float out[4];
    matrix_transform(out, in, map);
    xyz[0] = out[0];
    xyz[1] = out[1];
    xyz[2] = out[2];
}

enum { TRANSLATE_NUMBERS = 5, ROTATE_NUMBERS = 8 };

/* Reads the numbers of a DOF line into v, with the keyword and their count;
 * *end is where the text behind the numbers starts. QX_NOT_A_DOF_LINE when
 * the line is none. */
static QxResult scan_dof_line(const char *line, float *v, const char **keyword, int *count,
                              int *end)
{
    *end = -1;
    if (sscanf(line, "(dofTranslate %f,%f,%f,%f,%f%n", &v[0], &v[1], &v[2], &v[3], &v[4], end) ==
            TRANSLATE_NUMBERS &&
        *end >= 0) {
        *keyword = "(dofTranslate ";
        *count = TRANSLATE_NUMBERS;
        return QX_OK;
    }
    *end = -1;
    if (sscanf(line, "(dofRotate %f,%f,%f,%f,%f,%f,%f,%f%n", &v[0], &v[1], &v[2], &v[3], &v[4],
               &v[5], &v[6], &v[7], end) == ROTATE_NUMBERS &&
        *end >= 0) {
        *keyword = "(dofRotate ";
        *count = ROTATE_NUMBERS;
        return QX_OK;
    }
    return QX_NOT_A_DOF_LINE;
}

/* A translation's axis turns; a rotation's origin moves and its axis turns. */
static void map_dof_values(const float *matrix, float *v, int count)
{
    if (count == TRANSLATE_NUMBERS) {
        dof_map(matrix, 1, &v[0]);
    } else {
        dof_map(matrix, 0, &v[0]);
        dof_map(matrix, 1, &v[3]);
    }
}

/* Builds the rewritten form of line into out (QX_LINE_SIZE characters) when
 * it is a DOF line; tail is working storage of that size. */
static QxResult rewrite_dof_line(const float *matrix, const char *line, char *out, char *tail)
{
    float v[ROTATE_NUMBERS];
    const char *keyword;
    int count, end;
    if (scan_dof_line(line, v, &keyword, &count, &end) != QX_OK)
        return QX_NOT_A_DOF_LINE;
    map_dof_values(matrix, v, count);

    dof_line_tail(line, tail);
    TextBuilder builder;
    builder_start(&builder, out, QX_LINE_SIZE);
    builder_append(&builder, keyword);
    for (int i = 0; i < count; i++) {
        if (i > 0)
            builder_append(&builder, ",");
        builder_append_number(&builder, v[i]);
    }
    builder_append(&builder, " ");
    builder_append(&builder, tail);
    builder_append(&builder, "\n");
    return builder.overflow ? QX_LINE_TOO_LONG : QX_OK;
}

QxResult qx_rewrite_dof_lines(QxDofLineBuffers *buffers, const float *matrix, char *text)
{
    const size_t text_length = strlen(text);
    TextBuilder result;
    builder_start(&result, buffers->result, sizeof buffers->result);
    unsigned position = 0;
    while (position < text_length) {
        if (next_text_line(&position, text, buffers->line) != QX_OK)
            return QX_LINE_TOO_LONG;
        const QxResult rewritten =
            rewrite_dof_line(matrix, buffers->line, buffers->rewritten, buffers->tail);
        if (rewritten == QX_LINE_TOO_LONG)
            return QX_LINE_TOO_LONG;
        builder_append(&result, rewritten == QX_OK ? buffers->rewritten : buffers->line);
    }
    if (result.overflow)
        return QX_TEXT_TOO_LONG;
    memcpy(text, buffers->result, result.length + 1);
    return QX_OK;
}

static int all_finite(const float *v, int count)
{
    for (int i = 0; i < count; i++)
        if (!isfinite(v[i]))
            return 0;
    return 1;
}

QxResult qx_dof_line_reads_back(const float *matrix, const char *line, size_t length)
{
    char text[QX_LINE_SIZE];
    if (length >= sizeof text)
        return QX_LINE_TOO_LONG;
    memcpy(text, line, length);
    text[length] = '\0';
    float v[ROTATE_NUMBERS];
    const char *keyword;
    int count, end;
    if (scan_dof_line(text, v, &keyword, &count, &end) != QX_OK)
        return QX_NOT_A_DOF_LINE;
    /* The numbers, as they are and as mapped, must be numbers in the file. */
    if (!all_finite(v, count))
        return QX_DOF_LINE_CHANGES;
    map_dof_values(matrix, v, count);
    if (!all_finite(v, count))
        return QX_DOF_LINE_CHANGES;
    /* What an import gives back of the text behind the numbers: " )" as it
     * is, and a name text in parentheses from the rewritten tail. */
    const char *rest = text + end;
    const size_t rest_length = strlen(rest);
    if (strcmp(rest, " )") == 0 || (rest_length >= 4 && strncmp(rest, " (", 2) == 0 &&
                                    strcmp(rest + rest_length - 2, "))") == 0))
        return QX_OK;
    return QX_DOF_LINE_CHANGES;
}
