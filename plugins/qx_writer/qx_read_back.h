/* What a later import makes of the texts the QX exporter copies out of the
 * host's objects, so that the export can tell which of them read back as
 * they are. */
#ifndef PLUGINS_QX_WRITER_QX_READ_BACK_H
#define PLUGINS_QX_WRITER_QX_READ_BACK_H

#include <cstddef>

#include "qx_dof_line.h"
#include "qx_format.h"
#include "table_guard.h"

/* Whether text begins with prefix. */
int qx_starts_with(const char *text, const char *prefix);

/* A holder object's text, as the importer reads it back. */
typedef enum QxHolderText {
    QX_HOLDER_EMPTY,     /* no text: nothing is written */
    QX_HOLDER_HEADER,    /* one [FileHeader] record as the importer keeps it */
    QX_HOLDER_TEXTURES,  /* [TextureFile] records as the importer keeps them */
    QX_HOLDER_UNREADABLE /* anything else: an import would refuse it or change it */
} QxHolderText;

/* The kind of a holder's text (null for none). A text reads back when the
 * importer, reading it from the file, keeps the very same text. */
QxHolderText qx_holder_text_kind(const char *text);

/* A model group's data text, as a later import gives it back. */
typedef enum QxDataText {
    QX_DATA_EMPTY,       /* no text: nothing is written */
    QX_DATA_READS_BACK,  /* a whole [Comment] block, given back as it is */
    QX_DATA_NOT_COMMENT, /* not a whole [Comment] block: it would break the file */
    QX_DATA_TOO_LONG,    /* longer than an import reads: it would break the file */
    /* A whole [Comment] block that an import reads, but gives back changed: */
    QX_DATA_DOF_LINE_CHANGES, /* a DOF line loses part of its text */
    QX_DATA_CARRIAGE_RETURN,  /* its carriage returns are dropped */
    QX_DATA_UNBALANCED,       /* its parentheses are balanced */
    QX_DATA_EMPTY_COMMENT     /* it reads back as no data text */
} QxDataText;

/* The working texts of one read-back check, kept by the caller off the
 * stack: the comment text as it stands, as written, and as read back. */
typedef struct QxDataReadBack {
    QxDofBuffers dof;
    char original[QX_EXPORT_DATA_TEXT_SIZE];
    TABLE_GUARD(after_original);
    char written[QX_EXPORT_DATA_TEXT_SIZE];
    TABLE_GUARD(after_written);
    char back[QX_MODEL_TEXT_SIZE];
    TABLE_GUARD(after_back);
} QxDataReadBack;

/* The kind of a model group's data text (null for none), written into the
 * frame of matrix: written is that text as the exporter writes it, its DOF
 * lines mapped, null when it could not be mapped. QX_DATA_NOT_COMMENT and
 * QX_DATA_TOO_LONG texts are left out of the file. */
QxDataText qx_data_text_kind(QxDataReadBack *read_back, const char *data, const float *matrix,
                             const char *written);

#endif
