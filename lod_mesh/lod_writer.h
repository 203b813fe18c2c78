/* The LOD mesh writer: one host object as an LOD mesh file.
 *
 * It is not part of the lod_mesh library. Each deliverable compiles it in
 * itself, with its own per-vertex standard-output message, and links lod_mesh:
 *
 *   target_sources(<target> PRIVATE ${PROJECT_SOURCE_DIR}/lod_mesh/lod_writer.cpp)
 *   target_compile_definitions(<target> PRIVATE
 *     LOD_VERTEX_MESSAGE="normals are now stored in the SVertex structure\\n")
 *   target_link_libraries(<target> PRIVATE lod_mesh)
 *
 * (CMake needs the backslash doubled so that the compiler sees "\n".)
 *
 * The working tables are static in each deliverable: one object at a time.
 * The caller opens the stream with "wb": the writer ends every line in CR LF
 * itself. */
#ifndef LOD_MESH_LOD_WRITER_H
#define LOD_MESH_LOD_WRITER_H

#include <stdio.h>

#include "lod_mesh.h"

enum {
    LOD_MAX_SOURCE_VERTICES = 24000, /* host vertices of one object */
    LOD_MAX_SURFACES = 4000,         /* surfaces of type 0 of one object */
    LOD_MAX_OUTPUT_VERTICES = 12500  /* corners of one object, all surfaces together */
};

/* 1 when the writer can write the object. Otherwise shows a dialog that
 * names the object and the limit it breaks (or the corner that is not one of
 * its vertices) and returns 0. Prints nothing; lets a caller test the object
 * before it opens (and so empties) the file. lod_output_object called next
 * for the same object, with the scene unchanged in between, relies on this
 * check and does not repeat it. */
int lod_check_object(HostObject *object);

/* Writes the whole file for one object: prints "outputing <name>" and a
 * message per vertex on standard output, then the file to the stream. An
 * object without vertices writes nothing. Returns 1 when written, 0 when the
 * object was refused (checked here unless lod_check_object has just passed
 * it; the dialog has shown why; nothing is written) or
 * the stream reports a write error (no dialog: the caller knows the path). */
int lod_output_object(FILE *stream, HostObject *object);

#endif
