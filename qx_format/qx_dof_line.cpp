#include "qx_dof_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "number_text.h"
#include "transform_math.h"

enum { QX_DOF_TRANSLATE_NUMBERS = 5, QX_DOF_ROTATE_NUMBERS = QX_DOF_MAX_NUMBERS };

void qx_text_start(QxTextBuilder *builder, char *text, size_t size)
{
    builder->text = text;
    builder->size = size;
    builder->length = 0;
    builder->overflow = 0;
    text[0] = '\0';
}

void qx_text_append(QxTextBuilder *builder, const char *piece, size_t length)
{
    if (builder->overflow || length >= builder->size - builder->length) {
        builder->overflow = 1;
        return;
    }
    memcpy(builder->text + builder->length, piece, length);
    builder->length += length;
    builder->text[builder->length] = '\0';
}

static void append_text(QxTextBuilder *builder, const char *piece)
{
    qx_text_append(builder, piece, strlen(piece));
}

int qx_dof_parse(const char *line, QxDofLine *dof)
{
    float *v = dof->read;
    int *start = dof->number_start;
    int *end = dof->number_end;
    for (int i = 0; i < QX_DOF_MAX_NUMBERS; ++i) {
        start[i] = end[i] = -1;
    }
    /* " %n" before each number: its text starts behind the white space that
     * "%f" would pass over anyway. */
    if (sscanf(line, QX_DOF_TRANSLATE_KEYWORD " %n%f%n, %n%f%n, %n%f%n, %n%f%n, %n%f%n", &start[0],
               &v[0], &end[0], &start[1], &v[1], &end[1], &start[2], &v[2], &end[2], &start[3],
               &v[3], &end[3], &start[4], &v[4], &end[4]) == QX_DOF_TRANSLATE_NUMBERS &&
        end[QX_DOF_TRANSLATE_NUMBERS - 1] >= 0) {
        dof->kind = QX_DOF_TRANSLATE;
        dof->origin[0] = dof->origin[1] = dof->origin[2] = 0.0f;
        memcpy(dof->axis, v, 3 * sizeof(float));
        dof->limit_min = v[3];
        dof->limit_max = v[4];
        dof->source = line;
        return end[QX_DOF_TRANSLATE_NUMBERS - 1];
    }
    for (int i = 0; i < QX_DOF_MAX_NUMBERS; ++i) {
        start[i] = end[i] = -1;
    }
    if (sscanf(line,
               QX_DOF_ROTATE_KEYWORD
               " %n%f%n, %n%f%n, %n%f%n, %n%f%n, %n%f%n, %n%f%n, %n%f%n, %n%f%n",
               &start[0], &v[0], &end[0], &start[1], &v[1], &end[1], &start[2], &v[2], &end[2],
               &start[3], &v[3], &end[3], &start[4], &v[4], &end[4], &start[5], &v[5], &end[5],
               &start[6], &v[6], &end[6], &start[7], &v[7], &end[7]) == QX_DOF_ROTATE_NUMBERS &&
        end[QX_DOF_ROTATE_NUMBERS - 1] >= 0) {
        dof->kind = QX_DOF_ROTATE;
        memcpy(dof->origin, v, 3 * sizeof(float));
        memcpy(dof->axis, v + 3, 3 * sizeof(float));
        dof->limit_min = v[6];
        dof->limit_max = v[7];
        dof->source = line;
        return end[QX_DOF_ROTATE_NUMBERS - 1];
    }
    return -1;
}

/* The four-vector (x, y, z, 1) through matrix; a direction skips the
 * translation. */
static void map_vector(const float *matrix, int is_direction, float *xyz)
{
    Matrix4 map;
    matrix_copy(map, matrix);
    if (is_direction) {
        map[3] = map[7] = map[11] = 0.0f;
    }
    const float in[4] = {xyz[0], xyz[1], xyz[2], 1.0f};
    float out[4];
    matrix_transform(out, in, map);
    memcpy(xyz, out, 3 * sizeof(float));
}

void qx_dof_map(const float *matrix, QxDofLine *dof)
{
    map_vector(matrix, 1, dof->axis);
    map_vector(matrix, 0, dof->origin);
}

static void append_number(QxTextBuilder *builder, float value, QxDofNumbers numbers)
{
    char text[NUMBER_TEXT_G10_SIZE];
    size_t length;
    if (numbers == QX_DOF_NUMBERS_SHORT && std::isfinite(value)) {
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
        length = (size_t)(written.ptr - text);
    } else {
        length = (size_t)number_text_g10(text, (double)value);
    }
    qx_text_append(builder, text, length);
}

void qx_dof_append(QxTextBuilder *builder, const QxDofLine *dof, QxDofNumbers numbers)
{
    const float values[QX_DOF_MAX_NUMBERS] = {dof->origin[0], dof->origin[1], dof->origin[2],
                                              dof->axis[0],   dof->axis[1],   dof->axis[2],
                                              dof->limit_min, dof->limit_max};
    const int translate = dof->kind == QX_DOF_TRANSLATE;
    append_text(builder, translate ? QX_DOF_TRANSLATE_KEYWORD : QX_DOF_ROTATE_KEYWORD);
    const int first = translate ? QX_DOF_ROTATE_NUMBERS - QX_DOF_TRANSLATE_NUMBERS : 0;
    for (int i = first; i < QX_DOF_MAX_NUMBERS; ++i) {
        const int read = i - first; /* its place in the line */
        if (i > first) {
            append_text(builder, ",");
        }
        if (numbers == QX_DOF_NUMBERS_SHORT && dof->source != nullptr &&
            memcmp(&values[i], &dof->read[read], sizeof(float)) == 0) {
            qx_text_append(builder, dof->source + dof->number_start[read],
                           (size_t)(dof->number_end[read] - dof->number_start[read]));
        } else {
            append_number(builder, values[i], numbers);
        }
    }
}

/* Character i of the tail that starts at the '(' of start: that '(' reads
 * as a blank. */
static char tail_char(const char *start, size_t i)
{
    return i == 0 ? ' ' : start[i];
}

/* What the exporter writes behind the numbers: a blank and the tail, the
 * text from the first blank followed by '(' on with that '(' made a blank, a
 * final blank and then a final ')' dropped; ")" when nothing is left. */
static void export_end(QxTextBuilder *end, const char *rest)
{
    append_text(end, " ");
    const char *start = strstr(rest, " (");
    size_t length = 0;
    if (start != nullptr) {
        ++start;
        length = strlen(start);
        if (length > 0 && tail_char(start, length - 1) == ' ') {
            length--;
        }
        if (length > 0 && tail_char(start, length - 1) == ')') {
            length--;
        }
    }
    if (length == 0) {
        append_text(end, ")");
        return;
    }
    append_text(end, " ");
    qx_text_append(end, start + 1, length - 1);
}

/* The exporter's end "  NAME)" back to " (NAME))", as a [DOF] record's line
 * has it; any other end stays as it is. */
static void import_end(QxTextBuilder *end, const char *rest)
{
    const size_t length = strlen(rest);
    if (length >= 3 && rest[0] == ' ' && rest[1] == ' ' && rest[length - 1] == ')') {
        append_text(end, " (");
        qx_text_append(end, rest + 2, length - 2);
        append_text(end, ")");
        return;
    }
    qx_text_append(end, rest, length);
}

/* The end that the exporter writes, into end (buffers->end). An end that
 * the importer would not turn back into the same text (a name without
 * parentheses, further numbers, anything before or after the name's
 * parentheses) is written as it stands, so that no part of it is lost. */
static void file_end(QxDofBuffers *buffers, QxTextBuilder *end, const char *rest)
{
    export_end(end, rest);
    QxTextBuilder back;
    qx_text_start(&back, buffers->check, sizeof buffers->check);
    import_end(&back, end->text);
    if (end->overflow || back.overflow || strcmp(back.text, rest) != 0) {
        qx_text_start(end, buffers->end, sizeof buffers->end);
        append_text(end, rest);
    }
}

/* The mapped form of the DOF line held in buffers->line (without its LF),
 * whose numbers end at rest_at, into buffers->mapped. */
static QxResult map_line(QxDofBuffers *buffers, const float *matrix, QxDofWay way,
                         QxDofNumbers numbers, QxDofLine *dof, int rest_at, int has_lf)
{
    const char *rest = buffers->line + rest_at;
    QxTextBuilder end;
    qx_text_start(&end, buffers->end, sizeof buffers->end);
    if (way == QX_DOF_FROM_FILE) {
        if (numbers == QX_DOF_NUMBERS_SHORT) {
            append_text(&end, rest);
        } else {
            import_end(&end, rest);
        }
    } else {
        file_end(buffers, &end, rest);
    }

    qx_dof_map(matrix, dof);
    QxTextBuilder mapped;
    qx_text_start(&mapped, buffers->mapped, sizeof buffers->mapped);
    qx_dof_append(&mapped, dof, numbers);
    qx_text_append(&mapped, end.text, end.length);
    if (way == QX_DOF_TO_FILE || has_lf) {
        append_text(&mapped, "\n");
    }
    return end.overflow || mapped.overflow ? QX_LINE_TOO_LONG : QX_OK;
}

void qx_dof_guard_buffers(QxDofBuffers *buffers)
{
    TABLE_GUARD_SET(buffers, after_line);
    TABLE_GUARD_SET(buffers, after_mapped);
    TABLE_GUARD_SET(buffers, after_end);
    TABLE_GUARD_SET(buffers, after_check);
}

QxResult qx_dof_map_text(QxDofBuffers *buffers, const float *matrix, QxDofWay way,
                         QxDofNumbers numbers, const char *text, char *out, size_t size)
{
    QxTextBuilder result;
    qx_text_start(&result, out, size);
    while (*text != '\0') {
        const char *lf = strchr(text, '\n');
        const size_t length = lf != nullptr ? (size_t)(lf - text) : strlen(text);
        const int has_lf = lf != nullptr;
        if (length + (size_t)has_lf >= sizeof buffers->line) {
            return QX_LINE_TOO_LONG;
        }
        memcpy(buffers->line, text, length);
        buffers->line[length] = '\0';

        QxDofLine dof;
        const int rest_at = qx_dof_parse(buffers->line, &dof);
        if (rest_at < 0) {
            qx_text_append(&result, text, length + (size_t)has_lf);
        } else {
            const QxResult mapped = map_line(buffers, matrix, way, numbers, &dof, rest_at, has_lf);
            if (mapped != QX_OK) {
                return mapped;
            }
            append_text(&result, buffers->mapped);
        }
        text += length + (size_t)has_lf;
    }
    return result.overflow ? QX_TEXT_TOO_LONG : QX_OK;
}

/* The length of the line at text, without its LF. */
static size_t line_length(const char *text)
{
    return strcspn(text, "\n");
}

static int number_count(QxDofKind kind)
{
    return kind == QX_DOF_TRANSLATE ? QX_DOF_TRANSLATE_NUMBERS : QX_DOF_ROTATE_NUMBERS;
}

/* Whether the DOF line at line (length characters) has only finite numbers;
 * its numbers are read into dof from a copy in copy. */
static int finite_dof_line(const char *line, size_t length, char *copy, QxDofLine *dof,
                           int *rest_at)
{
    memcpy(copy, line, length);
    copy[length] = '\0';
    *rest_at = qx_dof_parse(copy, dof);
    if (*rest_at < 0) {
        return 0;
    }
    const int count = number_count(dof->kind);
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(dof->read[i])) {
            return 0;
        }
    }
    return 1;
}

/* Whether every number of the line read back is within the read-back
 * tolerance of the original's. */
static int dof_numbers_come_back(const QxDofLine *was, const QxDofLine *is)
{
    const int count = number_count(was->kind);
    for (int i = 0; i < count; ++i) {
        const double original = was->read[i];
        if (!qx_within_read_back_tolerance(std::fabs(is->read[i] - original),
                                           std::fabs(original))) {
            return 0;
        }
    }
    return 1;
}

/* Whether a line of the text read back gives the original line: the same
 * text, or for a DOF line the same kind and end with finite numbers close
 * to the original's. */
static int line_reads_back(QxDofBuffers *buffers, const char *original, size_t original_length,
                           const char *back, size_t back_length)
{
    if (original_length == back_length && memcmp(original, back, original_length) == 0) {
        return 1;
    }
    if (original_length >= sizeof buffers->line || back_length >= sizeof buffers->check) {
        return 0;
    }
    QxDofLine was, is;
    int was_rest, is_rest;
    return finite_dof_line(original, original_length, buffers->line, &was, &was_rest) &&
           finite_dof_line(back, back_length, buffers->check, &is, &is_rest) &&
           was.kind == is.kind && strcmp(buffers->line + was_rest, buffers->check + is_rest) == 0 &&
           dof_numbers_come_back(&was, &is);
}

QxResult qx_dof_text_reads_back(QxDofBuffers *buffers, const float *matrix, const char *written,
                                const char *original, char *back, size_t size)
{
    /* As the importer maps a comment: ten-digit numbers where the text fits,
     * else the shortest ones. */
    if (qx_dof_map_text(buffers, matrix, QX_DOF_FROM_FILE, QX_DOF_NUMBERS_G10, written, back,
                        size) != QX_OK &&
        qx_dof_map_text(buffers, matrix, QX_DOF_FROM_FILE, QX_DOF_NUMBERS_SHORT, written, back,
                        size) != QX_OK) {
        return QX_TEXT_TOO_LONG;
    }
    const char *read = back;
    for (;;) {
        const size_t original_length = line_length(original);
        const size_t read_length = line_length(read);
        if (!line_reads_back(buffers, original, original_length, read, read_length) ||
            (original[original_length] == '\n') != (read[read_length] == '\n')) {
            return QX_DOF_LINE_CHANGES;
        }
        if (original[original_length] == '\0') {
            return QX_OK;
        }
        original += original_length + 1;
        read += read_length + 1;
    }
}
