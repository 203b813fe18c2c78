/* The frame the QX export writes a group's meshes in, that of one of its
 * level meshes (its URL rotation, with its centre as translation), and the
 * moves of a mesh into that frame and back. */
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "plugin_frame.h"
#include "qx_writer.h"

void qx_read_url_matrix(const char *url, float *m)
{
    matrix_identity(m);
    if (url == nullptr) {
        return;
    }
    (void)sscanf(url, "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &m[0], &m[1], &m[2], &m[3],
                 &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14],
                 &m[15]);
}

int qx_vertices_are_finite(HostObject *object)
{
    HostList *const vertices = plugin_read_contents(object).vertices;
    for (HostList *node = vertices; node != nullptr; node = node->next) {
        const HostVertex *vertex = (const HostVertex *)node->item;
        if (!std::isfinite(vertex->x) || !std::isfinite(vertex->y) || !std::isfinite(vertex->z)) {
            return 0;
        }
    }
    return 1;
}

/* Elements 0-2, 4-6 and 8-10 are numbers. */
static int rotation_is_finite(const float *m)
{
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (!std::isfinite(m[4 * row + column])) {
                return 0;
            }
        }
    }
    return 1;
}

void qx_take_frame_of(QxExport *qx, HostObject *mesh)
{
    qx->lod_centre = host_object_get_centre(mesh);
    qx_read_url_matrix(host_object_get_url(mesh), qx->lod_matrix);
    qx->lod_matrix[3] = qx->lod_centre.x;
    qx->lod_matrix[7] = qx->lod_centre.y;
    qx->lod_matrix[11] = qx->lod_centre.z;
    matrix_invert(qx->lod_matrix, qx->lod_matrix_inverse);
    /* Turning by a singular matrix's inverse would leave the host's mesh as
     * not-a-numbers; meshes in such a frame are written unturned. */
    qx->frame_turns =
        rotation_is_finite(qx->lod_matrix) && rotation_is_finite(qx->lod_matrix_inverse);
    qx->frame_mesh = mesh;
}

void qx_take_identity_frame(QxExport *qx)
{
    qx->lod_centre.x = qx->lod_centre.y = qx->lod_centre.z = 0.0f;
    matrix_identity(qx->lod_matrix);
    matrix_identity(qx->lod_matrix_inverse);
    qx->frame_turns = 1;
    qx->frame_mesh = nullptr;
}

/* Turns the mesh by the upper-left 3x3 of m, given the host column after
 * column. */
static void turn_mesh(HostObject *object, const float *m)
{
    static const int COLUMNS[9] = {0, 4, 8, 1, 5, 9, 2, 6, 10};
    HostMatrix3 rotation;
    for (int i = 0; i < 9; ++i) {
        rotation.m[i] = m[COLUMNS[i]];
    }
    HostPoint centre = {0.0f, 0.0f, 0.0f};
    object_rotate_matrix(object, &rotation, &centre);
}

/* Keeps the mesh's vertices in the saved vertices; returns how many, or -1
 * when they do not fit (the LOD mesh writer refuses such a mesh anyway). */
static int save_vertices(QxExport *qx, HostObject *object)
{
    int saved = 0;
    HostList *const vertices = plugin_read_contents(object).vertices;
    for (HostList *node = vertices; node != nullptr; node = node->next, ++saved) {
        if (saved >= LOD_MAX_SOURCE_VERTICES) {
            return -1;
        }
        qx->saved_vertices[saved] = *(const HostVertex *)node->item;
    }
    return saved;
}

static void restore_vertices(const QxExport *qx, HostObject *object, int saved)
{
    int i = 0;
    HostList *const vertices = plugin_read_contents(object).vertices;
    for (HostList *node = vertices; node != nullptr && i < saved; node = node->next, ++i) {
        *(HostVertex *)node->item = qx->saved_vertices[i];
    }
}

int qx_move_into_frame(QxExport *qx, HostObject *object)
{
    const int saved = save_vertices(qx, object);
    HostPoint offset = {-qx->lod_centre.x, -qx->lod_centre.y, -qx->lod_centre.z};
    translate_object(object, &offset);
    if (qx->frame_turns) {
        turn_mesh(object, qx->lod_matrix_inverse);
    }
    object_calc_normals_force(object);
    return saved;
}

double qx_saved_vertices_size(const QxExport *qx, int saved)
{
    double size = 0.0;
    for (int i = 0; i < saved; ++i) {
        const HostVertex *vertex = &qx->saved_vertices[i];
        size = std::fmax(size, std::fabs((double)vertex->x));
        size = std::fmax(size, std::fabs((double)vertex->y));
        size = std::fmax(size, std::fabs((double)vertex->z));
    }
    return size;
}

double qx_frame_read_back_distance(const QxExport *qx, HostObject *object, int saved)
{
    if (!qx->frame_turns || saved < 0) {
        return 0.0;
    }
    /* A host that turns and moves the mesh in floats, rounding each product
     * and sum, adds at most two float epsilons of the sum of the terms'
     * magnitudes. */
    const double rounding = 2.0 * FLT_EPSILON;
    const float *m = qx->lod_matrix;
    double farthest = 0.0;
    int i = 0;
    HostList *const vertices = plugin_read_contents(object).vertices;
    for (HostList *node = vertices; node != nullptr && i < saved; node = node->next, ++i) {
        const HostVertex *in_frame = (const HostVertex *)node->item;
        const double p[3] = {in_frame->x, in_frame->y, in_frame->z};
        const HostVertex *stood = &qx->saved_vertices[i];
        const double original[3] = {stood->x, stood->y, stood->z};
        for (int row = 0; row < 3; ++row) {
            double back = m[4 * row + 3];
            double magnitude = std::fabs(back);
            for (int column = 0; column < 3; ++column) {
                const double term = (double)m[4 * row + column] * p[column];
                back += term;
                magnitude += std::fabs(term);
            }
            const double distance = std::fabs(back - original[row]) + rounding * magnitude;
            if (!std::isfinite(distance)) {
                return HUGE_VAL; /* a float overflowed in the frame: no place at all */
            }
            farthest = std::fmax(farthest, distance);
        }
    }
    return farthest;
}

void qx_move_back_from_frame(const QxExport *qx, HostObject *object, int saved)
{
    /* Back through the moves the host is told of, then onto the exact
     * coordinates kept before the first move. */
    if (qx->frame_turns) {
        turn_mesh(object, qx->lod_matrix);
    }
    HostPoint offset = qx->lod_centre;
    translate_object(object, &offset);
    if (saved >= 0) {
        restore_vertices(qx, object, saved);
    }
    object_calc_normals_force(object);
}
