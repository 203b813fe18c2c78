/* What a later import makes of the texts the QX exporter copies out of the
 * host's objects, so that the export can tell which of them read back as
 * they are. */
#ifndef PLUGINS_QX_WRITER_QX_READ_BACK_H
#define PLUGINS_QX_WRITER_QX_READ_BACK_H

#include <stddef.h>

#include "qx_format.h"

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

#endif
