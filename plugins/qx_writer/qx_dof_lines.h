/* DOF lines in a model group's data text, mapped into the group's frame
 * before the text is written into a QX file. */
#ifndef PLUGINS_QX_WRITER_QX_DOF_LINES_H
#define PLUGINS_QX_WRITER_QX_DOF_LINES_H

#include <stddef.h>

#include "qx_format.h"

/* The working buffers of one rewrite, kept by the caller off the stack. */
typedef struct QxDofLineBuffers {
    char result[QX_EXPORT_DATA_TEXT_SIZE];
    char line[QX_LINE_SIZE];
    char rewritten[QX_LINE_SIZE];
    char tail[QX_LINE_SIZE];
} QxDofLineBuffers;

/* Maps the origin and axis of every DOF line of text (a
 * QX_EXPORT_DATA_TEXT_SIZE buffer) by matrix and reshapes the end of each
 * such line; other lines pass unchanged. Returns QX_OK, or QX_LINE_TOO_LONG
 * or QX_TEXT_TOO_LONG when a line or the rewritten text would not fit its
 * buffer: then text is left as it was. */
QxResult qx_rewrite_dof_lines(QxDofLineBuffers *buffers, const float *matrix, char *text);

/* Whether the line (length characters, without its LF) comes back as it is,
 * but for the form of its numbers, when it is rewritten with matrix and a
 * later import maps it back: QX_OK for a DOF line whose numbers are finite
 * before and after the mapping and that ends in " )" or in a name text in
 * parentheses closed by ')'; QX_DOF_LINE_CHANGES for any other DOF line;
 * QX_NOT_A_DOF_LINE for a line that is none; QX_LINE_TOO_LONG for a line
 * longer than a line buffer. */
QxResult qx_dof_line_reads_back(const float *matrix, const char *line, size_t length);

#endif
