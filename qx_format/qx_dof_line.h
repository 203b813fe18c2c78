/* DOF lines: the degree-of-freedom lines a model group's data text carries,
 * "(dofTranslate " axis x, y, z, min, max and a name text, or "(dofRotate "
 * origin x, y, z, axis x, y, z, min, max and a name text. Both QX
 * deliverables parse, map and build them here: the importer builds one from
 * each [DOF] record and maps those an export left in a comment into the
 * scene's frame; the exporter maps them into the frame of the group's
 * [Matrix] block. */
#ifndef QX_FORMAT_QX_DOF_LINE_H
#define QX_FORMAT_QX_DOF_LINE_H

#include <cstddef>

#include "qx_format.h"
#include "table_guard.h"

/* The values are the [DOF] record's type numbers. */
typedef enum QxDofKind { QX_DOF_TRANSLATE = 1, QX_DOF_ROTATE = 2 } QxDofKind;

enum { QX_DOF_MAX_NUMBERS = 8 /* of a rotate line; a translate line has 5 */ };

/* One DOF line's numbers; a translate line has no origin. */
typedef struct QxDofLine {
    QxDofKind kind;
    float origin[3];
    float axis[3];
    float limit_min;
    float limit_max;
    /* The line the numbers were read from, null for a line built from a
     * [DOF] record; each number as read and where its text stands in that
     * line, in line order. */
    const char *source;
    float read[QX_DOF_MAX_NUMBERS];
    int number_start[QX_DOF_MAX_NUMBERS];
    int number_end[QX_DOF_MAX_NUMBERS];
} QxDofLine;

/* How a built line's numbers are written. */
typedef enum QxDofNumbers {
    QX_DOF_NUMBERS_G10, /* "%#.10g", as the target system writes them */
    /* A number that the mapping leaves as it was read keeps its text, any
     * other is written in the shortest text that reads back as the same
     * float; and on import an end stays as it is: mapped by the identity,
     * a line comes out as it went in. */
    QX_DOF_NUMBERS_SHORT
} QxDofNumbers;

/* Which way a text's DOF lines are mapped. */
typedef enum QxDofWay {
    /* Into a group's frame, for the file: every mapped line ends in LF, and
     * the end of a line is reshaped as the target system's exporter does it
     * wherever the importer turns it back into the same text. */
    QX_DOF_TO_FILE,
    /* From a model's frame into the scene's, on import: a mapped line keeps
     * its own line end, and an end the exporter reshaped gets its name's
     * parentheses back. */
    QX_DOF_FROM_FILE
} QxDofWay;

/* A bounded text under construction; once a piece does not fit, it stays
 * marked and takes nothing more. */
typedef struct QxTextBuilder {
    char *text;
    size_t size;
    size_t length;
    int overflow;
} QxTextBuilder;

void qx_text_start(QxTextBuilder *builder, char *text, size_t size);
void qx_text_append(QxTextBuilder *builder, const char *piece, size_t length);

/* Reads a DOF line's keyword and numbers as the scan formats
 * "(dofTranslate %f,%f,%f,%f,%f" and "(dofRotate %f,%f,%f,%f,%f,%f,%f,%f"
 * take them; dof keeps line as its source. Returns the offset behind the
 * last number, or -1 when line is no DOF line. */
int qx_dof_parse(const char *line, QxDofLine *dof);

/* The axis turned by the upper-left 3x3 of matrix (not normalised), the
 * origin moved by the whole matrix. */
void qx_dof_map(const float *matrix, QxDofLine *dof);

/* Appends the line's keyword and its numbers, separated by commas. */
void qx_dof_append(QxTextBuilder *builder, const QxDofLine *dof, QxDofNumbers numbers);

/* Working lines of one mapping, kept by the caller off the stack. */
typedef struct QxDofBuffers {
    char line[QX_LINE_SIZE];
    TABLE_GUARD(after_line);
    char mapped[QX_LINE_SIZE];
    TABLE_GUARD(after_mapped);
    char end[QX_LINE_SIZE];
    TABLE_GUARD(after_end);
    char check[QX_LINE_SIZE];
    TABLE_GUARD(after_check);
} QxDofBuffers;

/* Poisons the guards behind the buffers (table_guard.h). */
void qx_dof_guard_buffers(QxDofBuffers *buffers);

/* Copies text into out (size characters) with every DOF line mapped by
 * matrix the given way and its numbers written in the given form; other
 * lines pass unchanged. Returns QX_OK, QX_LINE_TOO_LONG when a line, as read
 * or as built, does not fit QX_LINE_SIZE with its LF, or QX_TEXT_TOO_LONG
 * when the result does not fit out. */
QxResult qx_dof_map_text(QxDofBuffers *buffers, const float *matrix, QxDofWay way,
                         QxDofNumbers numbers, const char *text, char *out, size_t size);

/* Whether written, a comment text as an export wrote it into the frame of
 * matrix, comes back from a later import as original: the importer maps it
 * by matrix into back (size characters, what it takes for the text), and
 * every line must come back as it was, a DOF line but for the form of its
 * numbers, which must be finite and close to the original's
 * (qx_within_read_back_tolerance). Returns QX_OK, QX_TEXT_TOO_LONG when the
 * text read back does not fit back, or QX_DOF_LINE_CHANGES. */
QxResult qx_dof_text_reads_back(QxDofBuffers *buffers, const float *matrix, const char *written,
                                const char *original, char *back, size_t size);

#endif
