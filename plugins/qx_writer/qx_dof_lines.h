/* DOF lines in a model group's data text, mapped into the group's frame
 * before the text is written into a QX file. */
#ifndef PLUGINS_QX_WRITER_QX_DOF_LINES_H
#define PLUGINS_QX_WRITER_QX_DOF_LINES_H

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

#endif
