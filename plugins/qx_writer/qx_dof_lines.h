/* DOF lines in a model group's data text, mapped into the group's frame
 * before the text is written into a QX file. */
#ifndef PLUGINS_QX_WRITER_QX_DOF_LINES_H
#define PLUGINS_QX_WRITER_QX_DOF_LINES_H

enum {
    QX_TEXT_SIZE = 32768, /* a data text and its rewritten form, terminator included */
    QX_LINE_SIZE = 8192   /* one line with its LF and terminator */
};

/* Copies the line of text that starts at *position into line (QX_LINE_SIZE
 * characters), with its LF when it has one, and advances *position past it;
 * at the end of the text *position ends one past the text's length.
 * Returns 1, or 0 when the line does not fit: then line holds its first
 * QX_LINE_SIZE - 1 characters and *position stands behind them. */
int next_text_line(unsigned *position, const char *text, char *line);

/* Maps the origin and axis of every DOF line of text (a QX_TEXT_SIZE buffer)
 * by matrix and reshapes the end of each such line; other lines pass
 * unchanged. Returns 1, or 0 when a line or the rewritten text would not
 * fit its buffer: then text is left as it was. */
int qx_rewrite_dof_lines(const float *matrix, char *text);

#endif
