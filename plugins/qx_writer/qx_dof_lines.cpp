#include "qx_dof_lines.h"

#include <stdio.h>
#include <string.h>

#include "number_text.h"
#include "transform_math.h"

/* Working buffers, used by one call at a time. */
static char dof_result[QX_TEXT_SIZE];
static char dof_line[QX_LINE_SIZE];
static char dof_rewritten[QX_LINE_SIZE];
static char dof_tail[QX_LINE_SIZE];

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

int next_text_line(unsigned *position, const char *text, char *line)
{
    unsigned length = 0;
    for (;;) {
        const char c = text[*position];
        if (c == '\0') {
            line[length] = '\0';
            (*position)++;
            return 1;
        }
        if (length == QX_LINE_SIZE - 1) {
            line[length] = '\0';
            return 0;
        }
        line[length++] = c;
        (*position)++;
        if (c == '\n') {
            line[length] = '\0';
            return 1;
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
    if (start != NULL) {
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

/* Builds the rewritten form of line into out when it is a DOF line.
 * Returns 1 when rewritten, 0 when the line is no DOF line, -1 when the
 * rewritten line does not fit. */
static int rewrite_dof_line(const float *matrix, const char *line, char *out)
{
    enum { TRANSLATE_NUMBERS = 5, ROTATE_NUMBERS = 8 };
    float v[ROTATE_NUMBERS];
    const char *keyword;
    int count;
    if (sscanf(line, "(dofTranslate %f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4]) ==
        TRANSLATE_NUMBERS) {
        keyword = "(dofTranslate ";
        count = TRANSLATE_NUMBERS;
        dof_map(matrix, 1, &v[0]);
    } else if (sscanf(line, "(dofRotate %f,%f,%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3],
                      &v[4], &v[5], &v[6], &v[7]) == ROTATE_NUMBERS) {
        keyword = "(dofRotate ";
        count = ROTATE_NUMBERS;
        dof_map(matrix, 0, &v[0]);
        dof_map(matrix, 1, &v[3]);
    } else {
        return 0;
    }

    dof_line_tail(line, dof_tail);
    TextBuilder builder;
    builder_start(&builder, out, QX_LINE_SIZE);
    builder_append(&builder, keyword);
    for (int i = 0; i < count; i++) {
        if (i > 0)
            builder_append(&builder, ",");
        builder_append_number(&builder, v[i]);
    }
    builder_append(&builder, " ");
    builder_append(&builder, dof_tail);
    builder_append(&builder, "\n");
    return builder.overflow ? -1 : 1;
}

int qx_rewrite_dof_lines(const float *matrix, char *text)
{
    const size_t text_length = strlen(text);
    TextBuilder result;
    builder_start(&result, dof_result, sizeof dof_result);
    unsigned position = 0;
    while (position < text_length) {
        if (!next_text_line(&position, text, dof_line))
            return 0;
        const int rewritten = rewrite_dof_line(matrix, dof_line, dof_rewritten);
        if (rewritten < 0)
            return 0;
        builder_append(&result, rewritten ? dof_rewritten : dof_line);
    }
    if (result.overflow)
        return 0;
    memcpy(text, dof_result, result.length + 1);
    return 1;
}
