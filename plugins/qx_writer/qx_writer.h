/* The QX exporter: walks the host's object tree and writes a QX file and an
 * LOD mesh file for every object with geometry. */
#ifndef PLUGINS_QX_WRITER_QX_WRITER_H
#define PLUGINS_QX_WRITER_QX_WRITER_H

#include <stdio.h>

#include "host.h"

enum {
    QX_PATH_SIZE = 256,      /* qx_base_path: a path of up to 255 characters */
    QX_NAME_SIZE = 256,      /* a model name of up to 255 characters */
    QX_MAX_LODS = 5,         /* level slots of a [Model] record */
    QX_LOD_PATH_SIZE = 288,  /* qx_base_path, "%.3d" of any int and ".lod" */
    QX_NO_LEVEL = 999,       /* level number of a mesh object without a readable one */
    QX_NOT_A_MESH = -2       /* qx_write_object's result for every other object */
};

/* The exporter callback: 1 when the QX file and every mesh file were
 * written, else 0. */
int export_qx_file(const char *path, HostObject *object);
/* Writes object and everything below it; its level number for a mesh
 * object, QX_NOT_A_MESH for any other. */
int qx_write_object(FILE *file, HostObject *object);
int object_has_vertices(HostObject *object);
int object_has_children(HostObject *object);

#endif
