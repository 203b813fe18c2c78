/* The LOD mesh writer: one host object as an LOD mesh file.
 *
 * Its working tables are static: one object at a time. Each deliverable
 * passes its own per-vertex standard-output message. The file is opened
 * with "wb": the writer ends every line in CR LF itself. It formats the
 * whole file in one static buffer and writes it with one call. */
#ifndef LOD_MESH_LOD_WRITER_H
#define LOD_MESH_LOD_WRITER_H

#include "lod_mesh.h"

/* LOD_OK when the object can be written as an LOD mesh file that reads
 * back: it has a surface with corners, the writer's tables hold it, its
 * corners are no more than corner_limit (LOD_MAX_OUTPUT_VERTICES, or a
 * reader's lower limit) and every number of its vertex lines is finite.
 * Otherwise shows a dialog that names the object and why (the limit it
 * breaks, the corner that is not one of its vertices) and returns
 * LOD_OBJECT_REFUSED. Prints nothing; lets a caller test the object before
 * it changes anything. */
LodResult lod_check_object(HostObject *object, int corner_limit);

/* 1 when the writer writes the surface: one of the kind the exports write,
 * with corners. */
int lod_is_exported_surface(HostSurface *surface);

/* Writes the whole file for one object at path. The object is checked as
 * lod_check_object does before the file is opened, so a refused object
 * leaves an earlier file of that name as it was (LOD_OBJECT_REFUSED, the
 * dialog has shown why). Then prints "outputing <name>" and vertex_message
 * once per vertex on standard output and writes the file. LOD_CANNOT_OPEN and LOD_WRITE_ERROR show
 * a dialog with the path. */
LodResult lod_write_file(const char *path, HostObject *object, const char *vertex_message);

/* As lod_write_file, for the object that lod_check_object accepted last,
 * moved since (its vertices and so its surfaces' normals) but not otherwise
 * changed: only its vertices and normals are read again. */
LodResult lod_write_moved_file(const char *path, HostObject *object, const char *vertex_message);

#endif
